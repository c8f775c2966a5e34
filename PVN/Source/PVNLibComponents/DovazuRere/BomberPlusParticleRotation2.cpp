// Particle value input: the particle's rotation in turns, folded into 0..1, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleRotation2 final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::ROTATION_2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleRotation2)
