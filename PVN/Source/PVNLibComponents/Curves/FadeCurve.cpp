// Fade curve: the "Source" curve faded in from "FadeFrom" near x = 0 and out to "FadeTo" near x = 1 by sine
// transitions whose total width is "Percentage"; "FadeFrom" below 0 and "FadeTo" above 1.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class FadeCurve : public CurveFrame<FadeCurve>
{
public:
    FadeCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        construct([&] {
            m_from = ValueInput(input(L"FadeFrom"));
            m_to = ValueInput(input(L"FadeTo"));
            m_percentage = ValueInput(input(L"Percentage"));
            m_source = CurveInput(input(L"Source"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_percentage.apply_default(defaults, 0.5);
            m_to.apply_default(defaults, 1.0);
            m_from.apply_default(defaults, 0.0);
        });
    }
    ~FadeCurve() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"FadeCurve", L"Fade", L"Curve Ops", CLASS_TYPE_CURVE);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description =
            describe_inputs({{L"FadeFrom", L"Fade From", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                             {L"FadeTo", L"Fade To", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                             value_input(L"Percentage"),
                             {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                            L"Percentage");
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveFrame::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_from.update();
        m_to.update();
        m_percentage.update();
        m_source.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double from = m_from.sample(record, context, states, key, false);
        const double to = m_to.sample(record, context, states, key, false);
        const double p = m_percentage.sample(record, context, states, key, false);
        const double s = m_source.sample_here(record, context, states, key);
        const double x = record.t;
        const double e = p * 0.5;
        double g = 1.0;
        if (e != 0.0)
        {
            if (x < e)
                g = Curves::sine_ease(x / e);
            else if (x > 1.0 - e)
                g = Curves::sine_ease((1.0 - x) / e);
        }
        if (x < 0.0)
            record.value = from;
        else if (x > 1.0)
            record.value = to;
        else
        {
            const double anchor = x <= 0.5 ? from : to;
            record.value = g * (s - anchor) + anchor;
        }
    }

private:
    ValueInput m_from;
    ValueInput m_to;
    ValueInput m_percentage;
    CurveInput m_source;
};

PVN_REGISTER_COMPONENT(FadeCurve)

} // namespace PVNLib
