// Gamma: each colour channel raised to 0.1^(2 Gamma - 1) (Gamma 0.5 keeps it, 0 darkens with the exponent 10,
// 1 brightens with 0.1), the sign of a channel kept. The older generation reads its Source clamped; the
// current one reads it unclamped and declares HDR output.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

template <int GENERATION>
class GammaEngine : public MapFrame<GammaEngine<GENERATION>>
{
    using Frame = MapFrame<GammaEngine<GENERATION>>;

public:
    GammaEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            m_source = ColorInput(this->input(L"Source"));
            m_gamma = ValueInput(this->input(L"Gamma"));
            m_gamma.point->set_real_ui_range(-1.0, 1.0);
            m_gamma.apply_default(params.get_defaults(), 0.5);
            m_gamma.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }
    ~GammaEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_gamma.update();
        m_source.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        adjust(record, context, states, key,
               [&](SampleRecord& at, bool hdr) { m_source.sample(at, context, states, key, hdr); });
    }

    // The adjustment at the record's point, Source read through read_source(record, hdr).
    template <class ReadSource>
    void adjust(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                const ReadSource& read_source)
    {
        const double g = m_gamma.sample(record, context, states, key, false);
        const double p = Zelk::Math::pow(0.1, 2.0 * g - 1.0);
        read_source(record, GENERATION >= 2);
        for (double* channel : {&record.red, &record.green, &record.blue})
        {
            const double power = Zelk::Math::pow(Zelk::Math::abs(*channel), p);
            *channel = *channel > 0.0 ? power : -power;
        }
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 2 ? ColorAdjustments::adjustment_class(L"Gamma2", L"Gamma")
                                                      : ColorAdjustments::obsolete_class(L"Gamma", L"Gamma 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"Gamma", L"Gamma", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE}},
                               L"Source");
    }

private:
    ColorInput m_source;
    ValueInput m_gamma;
};

class Gamma final : public GammaEngine<1>
{
public:
    using GammaEngine::GammaEngine;
};

class Gamma2 final : public GammaEngine<2>
{
public:
    using GammaEngine::GammaEngine;
};

PVN_REGISTER_COMPONENT(Gamma)
PVN_REGISTER_COMPONENT(Gamma2)

} // namespace PVNLib
