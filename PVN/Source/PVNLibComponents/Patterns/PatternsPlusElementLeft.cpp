// Element input Element Left: the element's left edge, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementLeft = ElementInput<13>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementLeft)
