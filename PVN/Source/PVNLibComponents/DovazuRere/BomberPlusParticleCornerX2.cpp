// Particle value input: the x of one corner of the particle (the corner may come from a map), as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCornerX2 final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_X_2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerX2)
