// The current Dovazu Rere.
#include "PVNLibComponents/DovazuRere/DovazuRere.h"

namespace PVNLib
{

class BomberPlus3 final : public ComponentGeneration<DovazuRere, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlus3)
