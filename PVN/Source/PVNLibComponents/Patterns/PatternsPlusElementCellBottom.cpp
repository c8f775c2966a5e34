// Element input Cell Bottom: the bottom edge of the element's cell, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementCellBottom = ElementInput<10>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellBottom)
