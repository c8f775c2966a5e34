// Element input Cell Left: the left edge of the element's cell, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellLeft = ElementInput<7>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellLeft)
