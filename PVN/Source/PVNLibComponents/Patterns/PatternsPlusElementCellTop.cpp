// Element input Cell Top: the top edge of the element's cell, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellTop = ElementInput<8>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellTop)
