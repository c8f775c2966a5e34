// The noise curve: fractal gradient noise along the argument, scaled by "Amplitude" around the middle of the
// output range, compressed softly towards its ends and mapped from "Minimum" to "Maximum". "Periodic" makes it
// repeat with period 1; a map on "Roughness" reweighs the octaves per sample.
#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Noises/BasicNoiseCurve.h"

#include "Zelk_Core/Math.h"

#include <utility>

namespace PVNLib
{

class PerlinNoiseCurve final : public ComponentFrame<PerlinNoiseCurve, BasicNoiseCurve>
{
public:
    PerlinNoiseCurve(ComponentManager* manager, const ComponentCreateParams& params) : ComponentFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_amplitude = ValueInput(input(L"Amplitude"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            // Magnitudes up to the knee pass unchanged; the steepness makes 2 reach 1.
            m_knee = 0.9;
            const auto value_default = [&](ValueInput& record, double value) {
                record.apply_default(defaults, value);
                record.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            };
            value_default(m_amplitude, 0.5);
            value_default(m_minimum, 0.0);
            value_default(m_maximum, 1.0);
            ConnectionPoint& scale = input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            scale.apply_default_real_value(defaults, 1.6);
            m_roughness_input.apply_default(defaults, 0.2);
            m_roughness_input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            input(L"Variation").apply_default_unsigned_value(defaults, 1);
            input(L"Details").apply_default_real_value(defaults, 0.4);
            input(L"Periodic").apply_default_bool_value(defaults, true);
            input(L"Randomizable").apply_default_bool_value(defaults, true);
            m_steepness = solve_log_scale(m_knee, 2.0);
        });
    }
    ~PerlinNoiseCurve() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"NoiseCurve", L"Noise", L"Curves", PLACEMENT_CURVES, true, CLASS_TYPE_CURVE);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description = describe_noise_inputs(
            {
                {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Amplitude", L"Amplitude", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Minimum", L"Minimum", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Maximum", L"Maximum", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
                {L"Periodic", L"Periodic", CONNECTION_POINT_BOOL, 0},
                {L"Randomizable", L"Randomizable", CONNECTION_POINT_BOOL, 0},
            },
            false);
        description.set_default_connection(L"Amplitude", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        BasicNoiseCurve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_amplitude.update();
        m_minimum.update();
        m_maximum.update();
        m_roughness_input.update();
        m_seamless = input(L"Periodic").get_bool_value();
        prepare_gradient_octaves(m_frequency_x, 0.0, 0.0, m_frequency_y, 1.0, 0.0);
        if (m_roughness_input.map == nullptr)
            compute_octave_weights(m_gradient_octaves, m_roughness_input.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        double x = record.t;
        // Into 0..1, a negative whole number onto 1; the whole part is taken in double, so that any argument
        // has a defined fraction (infinities and NaN give NaN).
        if (m_seamless)
        {
            if (x >= 1.0)
                x = Zelk::Math::fraction(x);
            else if (x < 0.0)
                x = Zelk::Math::fraction(x) + 1.0;
        }
        const double amplitude = m_amplitude.sample(record, context, states, key, false);
        double top = m_maximum.sample(record, context, states, key, false);
        double bottom = m_minimum.sample(record, context, states, key, false);
        if (bottom > top)
        {
            merge_choice(record, 1);
            std::swap(bottom, top);
        }
        const GradientOctaveTable* table = &m_gradient_octaves;
        GradientOctaveTableCopy weighted_copy;
        if (m_roughness_input.map != nullptr)
        {
            GradientOctaveTable& weighted = weighted_copy.make(m_gradient_octaves);
            compute_octave_weights(weighted, m_roughness_input.sample(record, context, states, key, false));
            table = &weighted;
        }
        const double n = sum_octaves(*table, 0, x);
        const double s = apply_log_scale(4.0 * amplitude * (2.0 * n - 1.0), m_knee, m_steepness);
        const double u = clamp_unit((s + 1.0) * 0.5);
        record.value = u * (top - bottom) + bottom;
    }

private:
    ValueInput m_amplitude;
    ValueInput m_maximum;
    ValueInput m_minimum;
    double m_steepness = 1.0;
    double m_knee = 0.0;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(PerlinNoiseCurve)
