// Element input Element Center Y: the y of the element's centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementCenterY final : public ElementInput<12>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCenterY)
