// Element input Randomizer: the element identifier turned into a number per element that blends Minimum and Maximum.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementID final : public ElementInput<4>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementID)
