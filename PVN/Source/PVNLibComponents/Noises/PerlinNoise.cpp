// Perlin noise: fractal gradient noise deciding, through a contrast ramp, the opacity of the Noise colour over
// the Background colour. The current generation reads its colours in high dynamic range and leaves the
// composited colour unclamped; the first generation clamps both.
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

template <int Generation>
class PerlinNoiseGeneration : public ComponentFrame<PerlinNoiseGeneration<Generation>, BasicNoise>
{
    using Frame = ComponentFrame<PerlinNoiseGeneration<Generation>, BasicNoise>;
    static constexpr bool HDR = Generation == 2;

public:
    PerlinNoiseGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_noise_input = ColorInput(this->input(L"Noise"));
            m_background_input = ColorInput(this->input(L"Background"));
            m_contrast_input = ValueInput(this->input(L"Contrast"));
            m_noise_input.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_noise_input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_background_input.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_background_input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_contrast_input.apply_default(defaults, 0.25);
            m_contrast_input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            this->input(L"Angle").apply_default_real_value(defaults, 0.0);
            ConnectionPoint& scale = this->input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            scale.apply_default_real_value(defaults, 2.5);
            this->input(L"Stretch").apply_default_real_value(defaults, 0.0);
            ConnectionPoint& roughness = this->input(L"Roughness");
            roughness.apply_default_real_value(defaults, 0.2);
            roughness.set_perks(POINT_PERK_FORWARDS_KEYS);
            this->input(L"Variation").apply_default_unsigned_value(defaults, 1);
            this->input(L"Details").apply_default_real_value(defaults, this->m_details);
            ConnectionPoint& profile = this->input(L"OctaveCurve");
            for (const wchar_t* preset : {L"Camouflage", L"Electricity", L"Ghost", L"Organic"})
                profile.add_string(preset);
            // A new component shows "Linear", the preset its list selects at index 0.
            profile.apply_default_unsigned_value(defaults, 0);
        });
    }
    ~PerlinNoiseGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            HDR ? ClassInfo(L"PerlinNoise2", L"Perlin Noise", L"Noise", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                : ClassInfo(L"PerlinNoise", L"Perlin Noise 1.017", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t colour = HDR ? CONNECTION_POINT_HDR : 0u;
        return describe_noise_inputs({
            {L"Noise", L"Noise", CONNECTION_POINT_COLOR, colour},
            {L"Background", L"Background", CONNECTION_POINT_COLOR, colour},
            {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
            {L"Stretch", L"Stretch", CONNECTION_POINT_GRAYSCALE, 0},
            {L"Angle", L"Angle", CONNECTION_POINT_ANGLE, 0},
            {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
            {L"Contrast", L"Contrast", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
            {L"OctaveCurve", L"Profile", CONNECTION_POINT_CURVE, 0},
        });
    }

    bool clamps_output() const final { return HDR; }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        BasicNoise::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_background_input.update();
        m_noise_input.update();
        m_contrast_input.update();
        m_constant_slope = contrast_slope(m_contrast_input.constant);
        this->m_angle = this->input(L"Angle").get_real_value();
        double s = 0.0;
        double c = 1.0;
        Zelk::Math::sin_cos(this->m_angle * 3.141592653589793 / 180.0, s, c);
        const double fx = this->m_frequency_x;
        const double fy = this->m_frequency_y;
        this->prepare_gradient_octaves(fx * c, fx * s, -fy * s, fy * c, c, s);
        if (this->m_roughness_input && this->m_roughness_input->map == nullptr)
            this->compute_octave_weights(this->m_gradient_octaves, this->m_roughness_input->constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        const double k = m_contrast_input.sample(record, context, states, key, false);
        const BasicNoiseImplementation::GradientOctaveTable* table = &this->m_gradient_octaves;
        BasicNoiseImplementation::GradientOctaveTableCopy weighted_copy;
        if (this->roughness_is_mapped())
        {
            BasicNoiseImplementation::GradientOctaveTable& weighted = weighted_copy.make(this->m_gradient_octaves);
            this->compute_octave_weights(weighted,
                                         this->m_roughness_input->sample(record, context, states, key, false));
            table = &weighted;
        }
        const double v = this->sum_octaves(record, context, states, key, *table, 0);
        m_noise_input.sample(record, context, states, key, HDR);
        const double noise[4] = {record.red, record.green, record.blue, record.alpha};
        m_background_input.sample(record, context, states, key, HDR);
        const double background[4] = {record.red, record.green, record.blue, record.alpha};
        const double g = m_contrast_input.map == nullptr ? m_constant_slope : contrast_slope(k);
        const double a = 0.5 / g;
        double l;
        if (0.5 - a >= v)
        {
            l = 0.0;
            this->merge_choice(record, 1);
        }
        else if (v > a + 0.5)
        {
            l = 1.0;
            this->merge_choice(record, 2);
        }
        else
            l = (v - 0.5) * g + 0.5;
        composite_noise(record, noise, background, clamp_unit(l), !HDR);
    }

private:
    ColorInput m_noise_input;
    ColorInput m_background_input;
    ValueInput m_contrast_input;
    // The slope of a constant Contrast, worked out once per pass.
    double m_constant_slope = 1.0;
};

// Filter files hold the generations by the ids "PerlinNoise" and "PerlinNoise2".
class FractalNoise final : public PerlinNoiseGeneration<1>
{
public:
    using PerlinNoiseGeneration::PerlinNoiseGeneration;
};

class FractalNoise2 final : public PerlinNoiseGeneration<2>
{
public:
    using PerlinNoiseGeneration::PerlinNoiseGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(FractalNoise)
PVN_REGISTER_COMPONENT(FractalNoise2)
