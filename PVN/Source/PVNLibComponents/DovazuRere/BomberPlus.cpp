// The Dovazu Rere up to 5.006: as 6.003, with the 5.006 randomizer and rotation inputs and its corners published unwrapped.
#include "PVNLibComponents/DovazuRere/DovazuRere.h"

namespace PVNLib
{

class BomberPlus final : public ComponentGeneration<DovazuRere, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlus)
