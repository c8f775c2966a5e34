// The current Dovazu Rere.
#include "PVNLibComponents/DovazuRere/DovazuRere.h"

namespace PVNLib
{

using BomberPlus3 = ComponentGeneration<DovazuRere, 3>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlus3)
