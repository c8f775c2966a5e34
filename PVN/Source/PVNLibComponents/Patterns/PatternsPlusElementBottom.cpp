// Element input Element Bottom: the element's bottom edge, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementBottom = ElementInput<16>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementBottom)
