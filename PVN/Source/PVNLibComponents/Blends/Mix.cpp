// Mix: Color1 to Color2 by an amount shaped by an optional curve; every channel, alpha included, clamped.
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

namespace PVNLib
{

class Mix final : public MapFrame<Mix>
{
public:
    Mix(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_color1 = ColorInput(input(L"Color1"));
            m_color2 = ColorInput(input(L"Color2"));
            m_mix = ValueInput(input(L"Mix"));
            m_curve = CurveInput(input(L"MixCurve"));
            m_color1.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_color2.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_mix.apply_default(defaults, 0.5);
            m_curve.apply_default(defaults, 0);
        });
    }
    ~Mix() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"Mix", L"Mix", L"Debug", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({
            {L"Color1", L"Color1", CONNECTION_POINT_COLOR, 0},
            {L"Color2", L"Color2", CONNECTION_POINT_COLOR, 0},
            {L"Mix", L"Mix", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"MixCurve", L"Mix Curve", CONNECTION_POINT_CURVE, 0},
        });
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_curve.update();
        m_mix.update();
        m_color2.update();
        m_color1.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const double t = m_mix.sample(record, context, states, key, false);
        m_color2.sample(record, context, states, key, false);
        const double c2[4] = {record.red, record.green, record.blue, record.alpha};
        m_color1.sample(record, context, states, key, false);
        const double c1[4] = {record.red, record.green, record.blue, record.alpha};
        const double s = m_curve.sample(record, context, states, key, t);
        record.red = BlendMaths::clamp_unit(c1[0] + (c2[0] - c1[0]) * s);
        record.green = BlendMaths::clamp_unit(c1[1] + (c2[1] - c1[1]) * s);
        record.blue = BlendMaths::clamp_unit(c1[2] + (c2[2] - c1[2]) * s);
        record.alpha = BlendMaths::clamp_unit(c1[3] + (c2[3] - c1[3]) * s);
    }

private:
    ColorInput m_color1;
    ColorInput m_color2;
    ValueInput m_mix;
    CurveInput m_curve;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Mix)
