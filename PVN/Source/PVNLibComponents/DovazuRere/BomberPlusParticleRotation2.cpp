// Particle value input: the particle's rotation in turns, folded into 0..1, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleRotation2 = ComponentGeneration<ParticleValueInput, ParticleValueInput::ROTATION_2>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRotation2)
