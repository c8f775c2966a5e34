// Particle value input up to 6.003: the x of one fixed corner of the particle, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCornerX final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_X>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerX)
