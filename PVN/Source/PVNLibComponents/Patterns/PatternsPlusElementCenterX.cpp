// Element input Element Center X: the x of the element's centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementCenterX final : public ElementInput<11>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCenterX)
