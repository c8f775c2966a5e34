// Element input Cell Right: the right edge of the element's cell, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellRight = ElementInput<9>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellRight)
