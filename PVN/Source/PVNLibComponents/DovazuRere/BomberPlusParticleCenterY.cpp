// Particle value input: the y of the particle's centre, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleCenterY = ComponentGeneration<ParticleValueInput, ParticleValueInput::CENTER_Y>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCenterY)
