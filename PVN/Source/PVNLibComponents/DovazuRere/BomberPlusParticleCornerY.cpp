// Particle value input up to 6.003: the y of one fixed corner of the particle, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCornerY final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_Y>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerY)
