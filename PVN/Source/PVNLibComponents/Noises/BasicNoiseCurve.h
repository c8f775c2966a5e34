// The base of the noise curves: a curve joined with the noise engine. Its initialisation turns the noise
// inputs a curve class declares (Scale, Stretch, Details, Variation, Randomizable) into the engine's
// parameters and makes the seamless period 1 over the curve's argument; it offers the fractal noise along x.
// The engine's seamless flag is the curve's own "periodic" choice, set by the class.
#pragma once

#include "PVNLibComponents/Noises/BasicNoise.h"
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/Curve.h"

namespace PVNLib
{

class BasicNoiseCurve : public Curve, public BasicNoiseImplementation
{
public:
    // The class must declare "Roughness" (ArgumentError "Connection point '%ls' not found in component
    // interface %p." otherwise); the subclass refreshes and reads it.
    BasicNoiseCurve(ComponentManager* manager, const ComponentCreateParams& params,
                    const ComponentInterfaceDescription& description);
    ~BasicNoiseCurve() override;

    // Randomizable, so that a new render variation marks the curve changed; not sizable.
    Perks get_own_perks() const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

    // Fractal gradient noise at (x, 0): octave i with lattice offset first + i, blended towards period 1 while
    // the engine is seamless. Nominally 0 to 1, not clamped; x is used as given.
    double sum_octaves(const GradientOctaveTable& table, uint32_t first, double x) const;

protected:
    ValueInput m_roughness_input;
};

} // namespace PVNLib
