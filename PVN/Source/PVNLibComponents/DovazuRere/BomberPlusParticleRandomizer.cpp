// Particle value input up to 5.006: the randomizer whose preview counts tenths.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleRandomizer = ComponentGeneration<ParticleValueInput, ParticleValueInput::RANDOMIZER>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRandomizer)
