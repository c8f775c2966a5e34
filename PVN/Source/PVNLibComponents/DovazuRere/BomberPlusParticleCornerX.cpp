// Particle value input up to 6.003: the x of one fixed corner of the particle, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleCornerX = ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_X>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerX)
