// Element input Element Center Y: the y of the element's centre, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCenterY = ElementInput<12>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCenterY)
