// The Dovazu Rere up to 6.003: its blend mode and layer order lists take no maps, its corner actions create the 6.003 corner inputs.
#include "PVNLibComponents/DovazuRere/DovazuRere.h"

namespace PVNLib
{

class BomberPlus2 final : public ComponentGeneration<DovazuRere, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlus2)
