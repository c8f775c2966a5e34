// Particle value input: a colour between Minimum and Maximum by the particle's layer scaled to 0..1.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusNormalizedLayer final
    : public ComponentGeneration<ParticleValueInput, ParticleValueInput::NORMALIZED_LAYER>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusNormalizedLayer)
