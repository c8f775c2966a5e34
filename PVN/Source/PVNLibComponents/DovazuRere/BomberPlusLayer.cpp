// Particle value input: the particle's layer times Multiplier plus Offset, as grey.
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

namespace PVNLib
{

using BomberPlusLayer = ComponentGeneration<ParticleValueInput, ParticleValueInput::LAYER>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BomberPlusLayer)
