// Element input Cell Center Y: the y of the element's cell centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementCellCenterY final : public ElementInput<6>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellCenterY)
