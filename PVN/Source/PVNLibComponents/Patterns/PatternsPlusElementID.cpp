// Element input Randomizer: the element identifier turned into a number per element that blends Minimum and Maximum.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

using PatternsPlusElementID = ElementInput<4>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementID)
