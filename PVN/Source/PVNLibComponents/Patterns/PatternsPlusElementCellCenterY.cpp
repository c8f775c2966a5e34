// Element input Cell Center Y: the y of the element's cell centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellCenterY = ElementInput<6>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellCenterY)
