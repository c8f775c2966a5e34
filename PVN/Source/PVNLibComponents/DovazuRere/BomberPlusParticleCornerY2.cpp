// Particle value input: the y of one corner of the particle (the corner may come from a map), as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleCornerY2 = ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_Y_2>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerY2)
