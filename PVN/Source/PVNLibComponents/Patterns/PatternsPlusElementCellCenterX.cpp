// Element input Cell Center X: the x of the element's cell centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellCenterX = ElementInput<5>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellCenterX)
