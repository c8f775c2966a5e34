// Particle value input: the y of the particle's centre, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCenterY final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CENTER_Y>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCenterY)
