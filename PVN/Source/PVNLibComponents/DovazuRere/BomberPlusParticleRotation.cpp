// Particle value input up to 5.006: the particle's rotation in turns, unfolded, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleRotation final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::ROTATION>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRotation)
