// Particle value input: the particle's size, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleSize = ComponentGeneration<ParticleValueInput, ParticleValueInput::SIZE>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleSize)
