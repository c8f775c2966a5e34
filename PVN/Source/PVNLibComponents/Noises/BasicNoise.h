// The base of the noise maps: a map joined with the noise engine. Its initialisation turns the noise inputs
// that all noises share (Scale, Stretch, Details, Roughness, Variation, Randomizable, OctaveCurve; a class
// declares those it has) into the engine's parameters, and it offers the octave sums its classes sample:
// gradient noise over the point or along one axis, with or without the Profile curve, and cellular noise.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include <optional>
#include <vector>

namespace PVNLib
{

class BasicNoise : public Map, public BasicNoiseImplementation
{
public:
    BasicNoise(ComponentManager* manager, const ComponentCreateParams& params,
               const ComponentInterfaceDescription& description);
    ~BasicNoise() override;

    void release() override;
    void dispose() override {}
    Perks get_own_perks() const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

    // Seamless gradient noise at the record's (wrapped) point; octave i uses lattice offset first + i and
    // passes the Profile curve. Nominally 0 to 1, not clamped.
    double sum_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                       const GradientOctaveTable& table, uint32_t first) const;
    // The same over noise along x (at the point's x) or along y; nominally -1 to 1.
    double sum_axis_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                            const GradientOctaveTable& table, bool along_x, uint32_t first) const;
    // Seamless gradient noise with one lattice offset for every octave and no Profile curve.
    double sum_plain_octaves(const SampleRecord& record, const GradientOctaveTable& table, uint32_t offset) const;
    // Cellular noise of every active octave, shaped, weighted and summed; each octave's wrapped feature point
    // goes into the table (which must be the caller's own) and, hashed, into the record's checksum.
    double sum_cellular_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t key, CellularOctaveTable& table) const;

protected:
    // The input of that name, or none when the class does not declare it.
    ConnectionPoint* find_input(const wchar_t* name) const { return get_interface().find_connection_point(name); }
    // The Profile curve applied to an octave value in -1..1: the curve of the OctaveCurve record sampled at
    // (v + 1) / 2, its checksum merged into the record; v itself without the input.
    double shape_octave(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                        double v) const
    {
        if (!m_octave_curve_input)
            return v;
        return 2.0 * m_octave_curve_input->sample(record, context, states, key, (v + 1.0) * 0.5) - 1.0;
    }
    double roughness_constant() const { return m_roughness_input ? m_roughness_input->constant : 0.0; }
    bool roughness_is_mapped() const { return m_roughness_input && m_roughness_input->map != nullptr; }

    std::optional<ValueInput> m_roughness_input;
    std::optional<CurveInput> m_octave_curve_input;
};

// The octave sum S of weighted noise values, times the table's normaliser, mapped from about +-1.731628995
// onto 0..1 (not clamped).
inline double unit_octave_sum(double sum, double normaliser)
{
    return (sum * normaliser + 1.731628995) * 0.28874545381471856;
}

// The base frequency of a Scale setting (0 to 3): 300 at 0, 0.2 at 3; a larger Scale gives larger features.
double noise_scale(double setting);
// The stretch of a Stretch setting (0 to 1): 1 at 0, 0 at 1, with no lower bound.
double noise_stretch(double setting);
// The seed of a noise component: its "Variation" XOR the render's variation, unless its "Randomizable" is
// off; the previous seed when it has no "Variation".
int32_t noise_seed(const ComponentInterface& inputs, int32_t render_variation, int32_t previous);

// The inputs of a noise class in order; a declared "Scale" takes the range 0 to 3 and "Variation" 1 to
// 30000. With default connections, map sources join "Noise" and curve sources "OctaveCurve".
ComponentInterfaceDescription describe_noise_inputs(const std::vector<InputDeclaration>& inputs,
                                                    bool default_connections = true);

// Slope of a contrast ramp: tan((c + 1) pi / 4), with a contrast of exactly 1 moved just below it so that the
// tangent stays finite.
double contrast_slope(double contrast);

// A colour clamped to 0..1, NaN to 0.
inline double clamp_unit(double v)
{
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// The noise colour composited over the background, with the terms that depend on the two colours alone worked
// out first.
class NoiseComposite
{
public:
    NoiseComposite(const double (&noise)[4], const double (&background)[4])
        : m_noise_alpha(noise[3]), m_background_alpha(background[3]), m_covered(1.0 - background[3])
    {
        for (int c = 0; c < 3; ++c)
        {
            m_background[c] = background[c];
            m_premultiplied[c] = background[c] * background[3];
            m_difference[c] = noise[c] - m_premultiplied[c];
        }
    }

    // The noise at `opacity` over the background into rgba (alpha clamped, NaN to 0); with clamp set each colour
    // channel too. A transparent result keeps the background's channels.
    void apply(double opacity, bool clamp, double* rgba) const
    {
        const double m = m_noise_alpha * opacity;
        const double alpha = clamp_unit(m_covered * m + m_background_alpha);
        for (int c = 0; c < 3; ++c)
        {
            if (alpha == 0.0)
            {
                rgba[c] = m_background[c];
                continue;
            }
            const double v = (m_difference[c] * m + m_premultiplied[c]) / alpha;
            rgba[c] = clamp ? clamp_unit(v) : v;
        }
        rgba[3] = alpha;
    }

private:
    double m_noise_alpha;
    double m_background_alpha;
    double m_covered;
    double m_background[3];
    double m_premultiplied[3];
    double m_difference[3];
};

// The noise colour with opacity m composited over the background (NoiseComposite::apply) into a sample.
void composite_noise(SampleRecord& record, const double (&noise)[4], const double (&background)[4], double opacity,
                     bool clamp);

} // namespace PVNLib
