// Blend curve: from the curve on "SourceA" to the curve on "SourceB" by "Percentage", not clamped.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class BlendCurve : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(BlendCurve)

public:
    void refresh() override
    {
        m_source_a.update();
        m_source_b.update();
        m_percentage.update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const double p = m_percentage.sample(record, context, states, key, false);
        const double a = m_source_a.sample_here(record, context, states, key);
        const double b = m_source_b.sample_here(record, context, states, key);
        record.value = p * (b - a) + a;
    }

private:
    CurveSourceInput m_source_a;
    CurveSourceInput m_source_b;
    ValueInput m_percentage;
};

BlendCurve::BlendCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : CurveComponent(manager, params, get_class_interface_description()), m_source_a(input_point(*this, L"SourceA")),
      m_source_b(input_point(*this, L"SourceB")), m_percentage(input_point(*this, L"Percentage"))
{
    construct_curve(*this, [&] {
        m_percentage.constant = 0.5;
        m_percentage.point->apply_default_real_value(params.get_defaults(), 0.5);
    });
}

const ClassInfo& BlendCurve::get_class_info_static()
{
    static const ClassInfo info = curve_class_info(L"BlendCurve", L"Blend", L"Curve Ops");
    return info;
}

ComponentInterfaceDescription BlendCurve::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"SourceA", L"Source A", CONNECTION_POINT_CURVE, 8);
    description.add_connection_point(L"SourceB", L"Source B", CONNECTION_POINT_CURVE, 8);
    description.add_connection_point(L"Percentage", L"Percentage", CONNECTION_POINT_GRAYSCALE, 16);
    description.set_default_connection(L"SourceA", DEFAULT_CURVE);
    description.set_default_connection(L"Percentage", DEFAULT_MAP);
    return description;
}

namespace
{

const bool blend_registered = ComponentRegistrar<BlendCurve>::register_class();

} // namespace

} // namespace PVNLib
