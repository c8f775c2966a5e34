// Particle value input: the particle's squash, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleSquash = ComponentGeneration<ParticleValueInput, ParticleValueInput::SQUASH>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleSquash)
