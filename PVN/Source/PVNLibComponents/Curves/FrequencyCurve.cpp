// Frequency curve: the "Source" curve with its argument compressed or stretched around 0.5 by a factor that
// runs from Minimum x 100 to Maximum x 100 as "Frequency" goes from 0 to 1.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

#include <utility>

namespace PVNLib
{

class FrequencyCurve : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(FrequencyCurve)

public:
    void refresh() override
    {
        m_frequency.update();
        m_source.update();
        m_factor_minimum = input_point(*this, L"Minimum").get_real_value() * 100.0;
        m_factor_maximum = input_point(*this, L"Maximum").get_real_value() * 100.0;
        if (m_factor_maximum < m_factor_minimum)
            std::swap(m_factor_minimum, m_factor_maximum);
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const double f = m_frequency.sample(record, context, states, key, false);
        const double k = (m_factor_maximum - m_factor_minimum) * f + m_factor_minimum;
        const double argument = (((2.0 * record.t) - 1.0) * k + 1.0) * 0.5;
        record.value = m_source.sample_at(record, context, states, key, argument);
    }

private:
    ValueInput m_frequency;
    double m_factor_maximum = 0.1;
    double m_factor_minimum = 0.01;
    CurveSourceInput m_source;
};

FrequencyCurve::FrequencyCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : CurveComponent(manager, params, get_class_interface_description()), m_frequency(input_point(*this, L"Frequency")),
      m_source(input_point(*this, L"Source"))
{
    construct_curve(*this, [&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        m_frequency.constant = 0.5;
        m_frequency.point->apply_default_real_value(defaults, 0.5);
        input_point(*this, L"Minimum").apply_default_real_value(defaults, 0.01);
        input_point(*this, L"Maximum").apply_default_real_value(defaults, 0.1);
    });
}

const ClassInfo& FrequencyCurve::get_class_info_static()
{
    static const ClassInfo info = curve_class_info(L"FrequencyCurve", L"Frequency", L"Curve Ops");
    return info;
}

ComponentInterfaceDescription FrequencyCurve::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Frequency", L"Frequency", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"Minimum", L"Minimum", CONNECTION_POINT_GRAYSCALE, 0);
    description.add_connection_point(L"Maximum", L"Maximum", CONNECTION_POINT_GRAYSCALE, 0);
    description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
    description.set_default_connection(L"Frequency", DEFAULT_MAP);
    description.set_default_connection(L"Source", DEFAULT_CURVE);
    return description;
}

namespace
{

const bool frequency_registered = ComponentRegistrar<FrequencyCurve>::register_class();

} // namespace

} // namespace PVNLib
