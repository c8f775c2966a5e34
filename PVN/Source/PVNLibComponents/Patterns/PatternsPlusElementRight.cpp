// Element input Element Right: the element's right edge, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementRight = ElementInput<15>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementRight)
