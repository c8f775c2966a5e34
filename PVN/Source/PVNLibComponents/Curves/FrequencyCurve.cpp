// Frequency curve: the "Source" curve with its argument compressed or stretched around 0.5 by a factor that
// runs from Minimum x 100 to Maximum x 100 as "Frequency" goes from 0 to 1.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include <utility>

namespace PVNLib
{

class FrequencyCurve : public CurveFrame<FrequencyCurve>
{
public:
    FrequencyCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        construct([&] {
            m_frequency = ValueInput(input(L"Frequency"));
            m_source = CurveInput(input(L"Source"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_frequency.apply_default(defaults, 0.5);
            input(L"Minimum").apply_default_real_value(defaults, 0.01);
            input(L"Maximum").apply_default_real_value(defaults, 0.1);
        });
    }
    ~FrequencyCurve() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            current_class_info(L"FrequencyCurve", L"Frequency", L"Curve Ops", CLASS_TYPE_CURVE);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description =
            describe_inputs({value_input(L"Frequency"),
                             value_input(L"Minimum", 0),
                             value_input(L"Maximum", 0),
                             {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                            L"Frequency");
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveFrame::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_frequency.update();
        m_source.update();
        m_factor_minimum = input(L"Minimum").get_real_value() * 100.0;
        m_factor_maximum = input(L"Maximum").get_real_value() * 100.0;
        if (m_factor_maximum < m_factor_minimum)
            std::swap(m_factor_minimum, m_factor_maximum);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double f = m_frequency.sample(record, context, states, key, false);
        const double k = (m_factor_maximum - m_factor_minimum) * f + m_factor_minimum;
        const double argument = (((2.0 * record.t) - 1.0) * k + 1.0) * 0.5;
        record.value = m_source.sample(record, context, states, key, argument);
    }

private:
    ValueInput m_frequency;
    double m_factor_maximum = 0.1;
    double m_factor_minimum = 0.01;
    CurveInput m_source;
};

PVN_REGISTER_COMPONENT(FrequencyCurve)

} // namespace PVNLib
