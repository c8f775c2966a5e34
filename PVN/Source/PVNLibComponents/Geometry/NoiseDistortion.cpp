// The noise distortions: each point moved by two independent fractal noise fields, one per axis (lattice
// offsets 0 and 1 of the noise engine), by up to "Distortion" units either way, and the Source read there.
// The usual noise settings (Scale, Stretch, Angle, Details, Roughness, Variation) shape the fields. The first
// generation reads its Source clamped, the second unclamped.
#include "PVNLibComponents/Geometry/GeometryFrame.h"
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

template <int Generation>
class NoiseDistortionGeneration : public ComponentFrame<NoiseDistortionGeneration<Generation>, BasicNoise>
{
    using Frame = ComponentFrame<NoiseDistortionGeneration<Generation>, BasicNoise>;
    static constexpr bool HDR = Generation == 2;

public:
    NoiseDistortionGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            m_distortion = ValueInput(this->input(L"Distortion"));
            m_distortion.apply_default(defaults, 1.0, 1);
            this->input(L"Angle").apply_default_real_value(defaults, 0.0);
            ConnectionPoint& scale = this->input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            scale.apply_default_real_value(defaults, 2.5);
            this->input(L"Stretch").apply_default_real_value(defaults, 0.0);
            ConnectionPoint& roughness = this->input(L"Roughness");
            roughness.apply_default_real_value(defaults, 0.1);
            roughness.set_perks(POINT_PERK_FORWARDS_KEYS);
            this->input(L"Variation").apply_default_unsigned_value(defaults, 1);
            this->input(L"Details").apply_default_real_value(defaults, 1.0);
        });
    }
    ~NoiseDistortionGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            HDR ? current_class_info(L"NoiseDistortion2", L"Noise Distortion", L"Processing", CLASS_TYPE_MAP)
                : obsolete_class_info(L"NoiseDistortion", L"Noise Distortion 1.017", CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description = describe_noise_inputs(
            {
                {L"Source", L"Source", CONNECTION_POINT_COLOR,
                 CONNECTION_POINT_REQUIRED | (HDR ? CONNECTION_POINT_HDR : 0u)},
                {L"Distortion", L"Distortion", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Stretch", L"Stretch", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Angle", L"Angle", CONNECTION_POINT_ANGLE, 0},
                {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
            },
            false);
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

    bool clamps_output() const final { return HDR; }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        BasicNoise::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        m_distortion.update();
        this->m_roughness_input->update();
        this->m_angle = this->input(L"Angle").get_real_value();
        double s = 0.0;
        double c = 1.0;
        Zelk::Math::sin_cos(this->m_angle * 3.141592653589793 / 180.0, s, c);
        const double k = this->m_frequency_x;
        const double f = this->m_frequency_y;
        this->prepare_gradient_octaves(k * c, k * s, -f * s, f * c, c, s);
        if (!this->roughness_is_mapped())
            this->compute_octave_weights(this->m_gradient_octaves, this->roughness_constant());
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        const double d = m_distortion.sample(record, context, states, key, false);
        const BasicNoiseImplementation::GradientOctaveTable* table = &this->m_gradient_octaves;
        BasicNoiseImplementation::GradientOctaveTableCopy weighted_copy;
        if (this->roughness_is_mapped())
        {
            BasicNoiseImplementation::GradientOctaveTable& weighted = weighted_copy.make(this->m_gradient_octaves);
            this->compute_octave_weights(weighted,
                                         this->m_roughness_input->sample(record, context, states, key, false));
            table = &weighted;
        }
        const double u = this->sum_plain_octaves(record, *table, 0);
        const double v = this->sum_plain_octaves(record, *table, 1);
        sample_source_at(m_source, record, record.x - d * (2.0 * u - 1.0), record.y - d * (2.0 * v - 1.0), context,
                         states, key, HDR);
    }

private:
    ColorInput m_source;
    ValueInput m_distortion;
};

class NoiseDistortion final : public NoiseDistortionGeneration<1>
{
public:
    using NoiseDistortionGeneration::NoiseDistortionGeneration;
};

class NoiseDistortion2 final : public NoiseDistortionGeneration<2>
{
public:
    using NoiseDistortionGeneration::NoiseDistortionGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(NoiseDistortion)
PVN_REGISTER_COMPONENT(NoiseDistortion2)
