// Particle value input: a colour between Minimum and Maximum chosen by a hash of the particle's seed.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusParticleRandomizer2 = ComponentGeneration<ParticleValueInput, ParticleValueInput::RANDOMIZER_2>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRandomizer2)
