// Tone Curve: each of red, green and blue through the connected curve, or, with Preserve Color, only the
// luminance, the chroma kept and the channels clamped to [0, 1]. The three generations share one engine:
//   1  precise luminance weights and the clamped luminance setting; Preserve Color read once per pass;
//   2  the plain weights; Preserve Color read once per pass;
//   3  as 2, with Preserve Color drivable by a map.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
class ToneCurveEngine : public MapFrame<ToneCurveEngine<GENERATION>>
{
    using Frame = MapFrame<ToneCurveEngine<GENERATION>>;
    static constexpr bool MAPPED_PRESERVE = GENERATION == 3;

public:
    ToneCurveEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            m_source = ColorInput(this->input(L"Source"));
            m_curve = CurveInput(this->input(L"Curve"));
            if constexpr (MAPPED_PRESERVE)
            {
                m_preserve_color = BoolInput(this->input(L"PreserveColor"));
                m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
                m_preserve_color.apply_default(params.get_defaults(), false);
            }
            else
            {
                m_preserve_color = false;
                m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
                this->input(L"PreserveColor").apply_default_bool_value(params.get_defaults(), false);
            }
        });
    }
    ~ToneCurveEngine() override { this->prepare_destruction(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        m_curve.update();
        if constexpr (MAPPED_PRESERVE)
            m_preserve_color.update();
        else
            m_preserve_color = this->input(L"PreserveColor").get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool preserve = false;
        if constexpr (MAPPED_PRESERVE)
            preserve = m_preserve_color.sample(record, context, states, key);
        else
            preserve = m_preserve_color;
        m_source.sample(record, context, states, key, false);
        if (preserve)
        {
            if (GENERATION == 1)
            {
                const double y = (record.red * 0.298839 + record.green * 0.586811) + record.blue * 0.11435;
                const double curved = m_curve.sample(record, context, states, key, y);
                Utils::set_luminance_clamped(record.red, record.green, record.blue, curved);
                return;
            }
            const double y = ColorAdjustments::simple_luminance(record.red, record.green, record.blue);
            const double curved = m_curve.sample(record, context, states, key, y);
            Utils::set_luminance(record.red, record.green, record.blue, curved);
            record.red = ColorAdjustments::clamp_unit(record.red);
            record.green = ColorAdjustments::clamp_unit(record.green);
            record.blue = ColorAdjustments::clamp_unit(record.blue);
            return;
        }
        record.red = m_curve.sample(record, context, states, key, record.red);
        record.green = m_curve.sample(record, context, states, key, record.green);
        record.blue = m_curve.sample(record, context, states, key, record.blue);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 3 ? ColorAdjustments::adjustment_class(L"ToneCurve3", L"Tone Curve")
                                      : GENERATION == 2
                                          ? ColorAdjustments::obsolete_class(L"ToneCurve2", L"Tone Curve 6.002")
                                          : ColorAdjustments::obsolete_class(L"ToneCurve", L"Tone Curve 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description =
            describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                             {L"Curve", L"Curve", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                             {L"PreserveColor", L"Preserve Color", CONNECTION_POINT_BOOL,
                              GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                            L"Source");
        description.set_default_connection(L"Curve", DEFAULT_CURVE);
        return description;
    }

private:
    ColorInput m_source;
    CurveInput m_curve;
    // A map may drive the current generation's Preserve Color; the older ones read it once per pass.
    std::conditional_t<MAPPED_PRESERVE, BoolInput, bool> m_preserve_color{};
};

class ToneCurve final : public ToneCurveEngine<1>
{
public:
    using ToneCurveEngine::ToneCurveEngine;
};

class ToneCurve2 final : public ToneCurveEngine<2>
{
public:
    using ToneCurveEngine::ToneCurveEngine;
};

class ToneCurve3 final : public ToneCurveEngine<3>
{
public:
    using ToneCurveEngine::ToneCurveEngine;
};

PVN_REGISTER_COMPONENT(ToneCurve)
PVN_REGISTER_COMPONENT(ToneCurve2)
PVN_REGISTER_COMPONENT(ToneCurve3)

} // namespace PVNLib
