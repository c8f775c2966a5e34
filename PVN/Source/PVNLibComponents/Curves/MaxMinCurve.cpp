// Maximum and minimum curves: the larger or the smaller of the curves on "SourceA" and "SourceB" at each
// argument; a tie or a NaN takes A. Both share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class ExtremumCurveEngine : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source_a.update();
        m_source_b.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double b = m_source_b.sample_here(record, context, states, key);
        const double a = m_source_a.sample_here(record, context, states, key);
        const bool takes_b = m_maximum ? b > a : b < a;
        record.value = takes_b ? b : a;
        merge_choice(record, get_checksum_salt() ^ (takes_b ? 1u : 2u));
    }

protected:
    ExtremumCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, bool maximum)
        : Curve(manager, params, describe()), m_source_a(input_point(*this, L"SourceA")),
          m_source_b(input_point(*this, L"SourceB")), m_maximum(maximum)
    {
    }

    static ComponentInterfaceDescription describe()
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"SourceA", L"Source A", CONNECTION_POINT_CURVE, 8);
        description.add_connection_point(L"SourceB", L"Source B", CONNECTION_POINT_CURVE, 8);
        description.set_default_connection(L"SourceA", DEFAULT_CURVE);
        return description;
    }

private:
    CurveSourceInput m_source_a;
    CurveSourceInput m_source_b;
    bool m_maximum;
};

class MaxCurve : public ExtremumCurveEngine, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(MaxCurve)
};

class MinCurve : public ExtremumCurveEngine, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(MinCurve)
};

MaxCurve::MaxCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : ExtremumCurveEngine(manager, params, true)
{
}

const ClassInfo& MaxCurve::get_class_info_static()
{
    static const ClassInfo info(L"MaxCurve", L"Max", L"Curve Ops", PLACEMENT_CURVES, true, CLASS_TYPE_CURVE);
    return info;
}

ComponentInterfaceDescription MaxCurve::get_class_interface_description()
{
    return describe();
}

MinCurve::MinCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : ExtremumCurveEngine(manager, params, false)
{
}

const ClassInfo& MinCurve::get_class_info_static()
{
    static const ClassInfo info(L"MinCurve", L"Min", L"Curve Ops", PLACEMENT_CURVES, true, CLASS_TYPE_CURVE);
    return info;
}

ComponentInterfaceDescription MinCurve::get_class_interface_description()
{
    return describe();
}

namespace
{

const bool max_registered = ComponentRegistrar<MaxCurve>::register_class();
const bool min_registered = ComponentRegistrar<MinCurve>::register_class();

} // namespace

} // namespace PVNLib
