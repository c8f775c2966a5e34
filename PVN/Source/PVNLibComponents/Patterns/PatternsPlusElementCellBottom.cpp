// Element input Cell Bottom: the bottom edge of the element's cell, as grey.
#include "PVNLibComponents/Patterns/ElementInput.h"

namespace PVNLib
{

class PatternsPlusElementCellBottom final : public ElementInput<10>
{
public:
    using ElementInput::ElementInput;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PatternsPlusElementCellBottom)
