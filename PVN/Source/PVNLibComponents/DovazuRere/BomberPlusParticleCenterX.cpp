// Particle value input: the x of the particle's centre, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleCenterX = ComponentGeneration<ParticleValueInput, ParticleValueInput::CENTER_X>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCenterX)
