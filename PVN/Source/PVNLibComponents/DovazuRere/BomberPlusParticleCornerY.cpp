// Particle value input up to 6.003: the y of one fixed corner of the particle, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleCornerY = ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_Y>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerY)
