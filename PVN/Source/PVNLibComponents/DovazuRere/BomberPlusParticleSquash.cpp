// Particle value input: the particle's squash, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleSquash final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::SQUASH>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleSquash)
