// Blend curve: from the curve on "SourceA" to the curve on "SourceB" by "Percentage", not clamped.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class BlendCurve : public CurveFrame<BlendCurve>
{
public:
    BlendCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        construct([&] {
            m_source_a = CurveInput(input(L"SourceA"));
            m_source_b = CurveInput(input(L"SourceB"));
            m_percentage = ValueInput(input(L"Percentage"));
            m_percentage.apply_default(params.get_defaults(), 0.5);
        });
    }
    ~BlendCurve() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"BlendCurve", L"Blend", L"Curve Ops", CLASS_TYPE_CURVE);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description =
            describe_inputs({{L"SourceA", L"Source A", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                             {L"SourceB", L"Source B", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                             value_input(L"Percentage")},
                            L"SourceA", DEFAULT_CURVE);
        description.set_default_connection(L"Percentage", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveFrame::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source_a.update();
        m_source_b.update();
        m_percentage.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double p = m_percentage.sample(record, context, states, key, false);
        const double a = m_source_a.sample_here(record, context, states, key);
        const double b = m_source_b.sample_here(record, context, states, key);
        record.value = p * (b - a) + a;
    }

private:
    CurveInput m_source_a;
    CurveInput m_source_b;
    ValueInput m_percentage;
};

PVN_REGISTER_COMPONENT(BlendCurve)

} // namespace PVNLib
