// Particle value input: the y of one corner of the particle (the corner may come from a map), as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusParticleCornerY2 final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::CORNER_Y_2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusParticleCornerY2)
