// The noise gradient: bands of one colour family. Three fractal noises along one axis shift the base colour's
// hue, lightness and saturation (each through a soft limiter), and a contrast ramp then steepens its
// luminance. Three generations stay registered:
//   1: Vertical read once per pass; the ramp measures and sets the luminance with the 0.298839 weights;
//   2: the ramp uses the 0.3, 0.59, 0.11 weights;
//   3: Vertical may be fed by a map.
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "PVNLib/Core/Utils.h"

#include <type_traits>

namespace PVNLib
{

template <int Generation>
class NoiseGradientGeneration : public ComponentFrame<NoiseGradientGeneration<Generation>, BasicNoise>
{
    using Frame = ComponentFrame<NoiseGradientGeneration<Generation>, BasicNoise>;
    static constexpr bool MAPPED_VERTICAL = Generation >= 3;
    static constexpr bool PRECISE_LUMINANCE = Generation == 1;

public:
    NoiseGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_base_color = ColorInput(this->input(L"BaseColor"));
            m_h_range = ValueInput(this->input(L"HRange"));
            m_l_range = ValueInput(this->input(L"LRange"));
            m_s_range = ValueInput(this->input(L"SRange"));
            m_contrast = ValueInput(this->input(L"Contrast"));
            if constexpr (MAPPED_VERTICAL)
                m_vertical = BoolInput(this->input(L"Vertical"));
            m_base_color.apply_default(defaults, {0.0, 0.7501960784313726, 0.3749019607843137, 1.0});
            m_base_color.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            for (auto [input, value] :
                 {std::pair{&m_h_range, 0.6}, {&m_l_range, 0.8}, {&m_s_range, 0.9}, {&m_contrast, 0.2}})
            {
                input->apply_default(defaults, value);
                input->point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            if constexpr (MAPPED_VERTICAL)
                m_vertical.apply_default(defaults, true);
            else
            {
                m_vertical = true;
                this->input(L"Vertical").apply_default_bool_value(defaults, true);
            }
            ConnectionPoint& roughness = this->input(L"Roughness");
            roughness.apply_default_real_value(defaults, 0.2);
            roughness.set_perks(POINT_PERK_FORWARDS_KEYS);
            ConnectionPoint& scale = this->input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            scale.apply_default_real_value(defaults, 1.77);
            this->m_stretch = 1.0;
            this->input(L"Details").apply_default_real_value(defaults, this->m_details);
            this->input(L"Variation").apply_default_unsigned_value(defaults, 1);
            this->input(L"Randomizable").apply_default_bool_value(defaults, true);
            // The limiter passes |z| up to the knee and maps 2 to 1.
            m_limit_knee = 0.9;
            m_limit_scale = solve_log_scale(m_limit_knee, 2.0);
        });
    }
    ~NoiseGradientGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            Generation == 3
                ? ClassInfo(L"NoiseGradient3", L"Noise Gradient", L"Gradients", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                : ClassInfo(Generation == 2 ? L"NoiseGradient2" : L"NoiseGradient",
                            Generation == 2 ? L"Noise Gradient 6.002" : L"Noise Gradient 1.017", L"Obsolete",
                            PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t samplable = CONNECTION_POINT_SAMPLABLE;
        ComponentInterfaceDescription description = describe_noise_inputs(
            {
                {L"BaseColor", L"Base Color", CONNECTION_POINT_COLOR, 0},
                {L"HRange", L"H Range", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"LRange", L"L Range", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"SRange", L"S Range", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Vertical", L"Vertical", CONNECTION_POINT_BOOL, MAPPED_VERTICAL ? samplable : 0u},
                {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Contrast", L"Contrast", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
                {L"Randomizable", L"Randomizable", CONNECTION_POINT_BOOL, 0},
            },
            false);
        description.set_default_connection(L"BaseColor", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        BasicNoise::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if constexpr (MAPPED_VERTICAL)
            m_vertical.update();
        m_base_color.update();
        m_h_range.update();
        m_l_range.update();
        m_s_range.update();
        if (this->m_roughness_input)
            this->m_roughness_input->update();
        if constexpr (!MAPPED_VERTICAL)
            m_vertical = this->input(L"Vertical").get_bool_value();
        m_contrast.update();
        this->prepare_gradient_octaves(this->m_frequency_x, 0.0, 0.0, this->m_frequency_y, 1.0, 0.0);
        if (!this->roughness_is_mapped())
            this->compute_octave_weights(this->m_gradient_octaves, this->roughness_constant());
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        bool vertical = false;
        if constexpr (MAPPED_VERTICAL)
            vertical = m_vertical.sample(record, context, states, key);
        else
            vertical = m_vertical;
        const double contrast = m_contrast.sample(record, context, states, key, false);
        const BasicNoiseImplementation::GradientOctaveTable* table = &this->m_gradient_octaves;
        BasicNoiseImplementation::GradientOctaveTableCopy weighted_copy;
        if (this->roughness_is_mapped())
        {
            BasicNoiseImplementation::GradientOctaveTable& weighted = weighted_copy.make(this->m_gradient_octaves);
            this->compute_octave_weights(weighted,
                                         this->m_roughness_input->sample(record, context, states, key, false));
            table = &weighted;
        }
        double noise[3];
        for (uint32_t channel = 0; channel < 3; ++channel)
            noise[channel] = this->sum_axis_octaves(record, context, states, key, *table, vertical, channel);
        const double h_range = m_h_range.sample(record, context, states, key, false);
        const double l_range = m_l_range.sample(record, context, states, key, false);
        const double s_range = m_s_range.sample(record, context, states, key, false);
        m_base_color.sample(record, context, states, key, false);

        double hue;
        double lightness;
        double saturation;
        double alpha;
        Utils::rgba_to_hlsa(record.red, record.green, record.blue, record.alpha, hue, lightness, saturation, alpha);
        hue += h_range * limit(2.0 * noise[0]) * 180.0;
        lightness = clamp_unit(lightness + l_range * limit(2.0 * noise[1]) * 0.5);
        saturation = clamp_unit(saturation + s_range * limit(2.0 * noise[2]) * 0.5);
        Utils::hlsa_to_rgba(hue, lightness, saturation, alpha, record.red, record.green, record.blue, record.alpha);

        const double slope = contrast_slope(contrast);
        const double d = PRECISE_LUMINANCE ? 0.298839 * record.red + 0.586811 * record.green + 0.11435 * record.blue
                                           : 0.3 * record.red + 0.59 * record.green + 0.11 * record.blue;
        double target;
        if (d <= 0.5 - 0.5 / slope)
        {
            this->merge_choice(record, 1);
            target = 0.0;
        }
        else if (d > 0.5 + 0.5 / slope)
        {
            this->merge_choice(record, 2);
            target = 1.0;
        }
        else
            target = slope * (d - 0.5) + 0.5;
        if constexpr (PRECISE_LUMINANCE)
            Utils::set_luminance_clamped(record.red, record.green, record.blue, target);
        else
        {
            Utils::set_luminance(record.red, record.green, record.blue, target);
            record.red = clamp_unit(record.red);
            record.green = clamp_unit(record.green);
            record.blue = clamp_unit(record.blue);
        }
    }

private:
    double limit(double z) const { return apply_log_scale(z, m_limit_knee, m_limit_scale); }

    ColorInput m_base_color;
    ValueInput m_h_range;
    ValueInput m_l_range;
    ValueInput m_s_range;
    ValueInput m_contrast;
    // "Vertical": a setting read per pass in the first two generations, an input in the third.
    std::conditional_t<MAPPED_VERTICAL, BoolInput, bool> m_vertical{};
    double m_limit_scale = 1.0;
    double m_limit_knee = 0.0;
};

class NoiseGradient final : public NoiseGradientGeneration<1>
{
public:
    using NoiseGradientGeneration::NoiseGradientGeneration;
};

class NoiseGradient2 final : public NoiseGradientGeneration<2>
{
public:
    using NoiseGradientGeneration::NoiseGradientGeneration;
};

class NoiseGradient3 final : public NoiseGradientGeneration<3>
{
public:
    using NoiseGradientGeneration::NoiseGradientGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(NoiseGradient)
PVN_REGISTER_COMPONENT(NoiseGradient2)
PVN_REGISTER_COMPONENT(NoiseGradient3)
