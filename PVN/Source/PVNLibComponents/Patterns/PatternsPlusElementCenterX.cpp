// Element input Element Center X: the x of the element's centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCenterX = ElementInput<11>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCenterX)
