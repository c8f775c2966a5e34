// Particle value input: the particle's layer times Multiplier plus Offset, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

class BomberPlusLayer final : public ComponentGeneration<ParticleValueInput, ParticleValueInput::LAYER>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusLayer)
