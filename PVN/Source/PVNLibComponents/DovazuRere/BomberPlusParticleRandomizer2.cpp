// Particle value input: a colour between Minimum and Maximum chosen by a hash of the particle's seed.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleRandomizer2 final
    : public ComponentGeneration<ParticleValueInput, ParticleValueInput::RANDOMIZER_2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRandomizer2)
