// Fade curve: the "Source" curve faded in from "FadeFrom" near x = 0 and out to "FadeTo" near x = 1 by sine
// transitions whose total width is "Percentage"; "FadeFrom" below 0 and "FadeTo" above 1.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class FadeCurve : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(FadeCurve)

public:
    void refresh() override
    {
        m_from.update();
        m_to.update();
        m_percentage.update();
        m_source.update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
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
                g = (Zelk::Math::sin((x / e * 2.0 - 1.0) * HALF_PI) + 1.0) * 0.5;
            else if (x > 1.0 - e)
                g = (Zelk::Math::sin(((1.0 - x) / e * 2.0 - 1.0) * HALF_PI) + 1.0) * 0.5;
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
    CurveSourceInput m_source;
};

FadeCurve::FadeCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : CurveComponent(manager, params, get_class_interface_description()), m_from(input_point(*this, L"FadeFrom")),
      m_to(input_point(*this, L"FadeTo")), m_percentage(input_point(*this, L"Percentage")),
      m_source(input_point(*this, L"Source"))
{
    construct_curve(*this, [&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        m_percentage.constant = 0.5;
        m_percentage.point->apply_default_real_value(defaults, 0.5);
        m_to.constant = 1.0;
        m_to.point->apply_default_real_value(defaults, 1.0);
        m_from.point->apply_default_real_value(defaults, 0.0);
    });
}

const ClassInfo& FadeCurve::get_class_info_static()
{
    static const ClassInfo info = curve_class_info(L"FadeCurve", L"Fade", L"Curve Ops");
    return info;
}

ComponentInterfaceDescription FadeCurve::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"FadeFrom", L"Fade From", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"FadeTo", L"Fade To", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"Percentage", L"Percentage", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
    description.set_default_connection(L"Percentage", DEFAULT_MAP);
    description.set_default_connection(L"Source", DEFAULT_CURVE);
    return description;
}

namespace
{

const bool fade_registered = ComponentRegistrar<FadeCurve>::register_class();

} // namespace

} // namespace PVNLib
