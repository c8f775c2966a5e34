// Particle value input up to 5.006: the randomizer whose preview counts tenths.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleRandomizer final
    : public ComponentGeneration<ParticleValueInput, ParticleValueInput::RANDOMIZER>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRandomizer)
