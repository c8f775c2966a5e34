// The Dovazu Rere up to 6.003: its blend mode and layer order lists take no maps, its corner actions create the 6.003 corner inputs.
#include "PVNLibComponents/DovazuRere/DovazuRere.h"

namespace PVNLib
{

using BomberPlus2 = ComponentGeneration<DovazuRere, 2>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlus2)
