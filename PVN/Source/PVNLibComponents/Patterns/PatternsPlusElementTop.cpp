// Element input Element Top: the element's top edge, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementTop = ElementInput<14>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementTop)
