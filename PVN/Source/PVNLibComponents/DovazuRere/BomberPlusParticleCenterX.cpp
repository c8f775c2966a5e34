// Particle value input: the x of the particle's centre, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCenterX final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CENTER_X>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCenterX)
