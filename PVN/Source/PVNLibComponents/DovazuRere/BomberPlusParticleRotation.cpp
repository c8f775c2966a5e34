// Particle value input up to 5.006: the particle's rotation in turns, unfolded, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleRotation = ComponentGeneration<ParticleValueInput, ParticleValueInput::ROTATION>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRotation)
