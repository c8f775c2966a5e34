// Element input Element Right: the element's right edge, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementRight final : public ElementInput<15>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementRight)
