// Reverse curves: the "Source" curve passed through, read at 1 - x while "Reverse" is on. The first
// generation reverses by default; the current one does not, and lets a map drive "Reverse". Both share the
// engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class ReverseCurveEngine : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        m_reverse.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        if (m_reverse.sample(record, context, states, key))
            record.value = m_source.sample_at(record, context, states, key, 1.0 - record.t);
        else
            m_source.sample_here(record, context, states, key);
    }

protected:
    ReverseCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description, bool reverse)
        : Curve(manager, params, description), m_source(input_point(*this, L"Source")),
          m_reverse(input_point(*this, L"Reverse"))
    {
        m_reverse.constant = reverse;
        construct_curve(*this, [&] { m_reverse.point->apply_default_bool_value(params.get_defaults(), reverse); });
    }

    static ComponentInterfaceDescription describe(uint32_t reverse_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Reverse", L"Reverse", CONNECTION_POINT_BOOL, reverse_flags);
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

private:
    CurveSourceInput m_source;
    BoolInput m_reverse;
};

class ReverseCurve : public ReverseCurveEngine, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(ReverseCurve)
};

class ReverseCurve2 : public ReverseCurveEngine, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(ReverseCurve2)
};

ReverseCurve::ReverseCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : ReverseCurveEngine(manager, params, get_class_interface_description(), true)
{
}

const ClassInfo& ReverseCurve::get_class_info_static()
{
    static const ClassInfo info(L"ReverseCurve", L"Reverse 6.002", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_CURVE);
    return info;
}

ComponentInterfaceDescription ReverseCurve::get_class_interface_description()
{
    return describe(0);
}

ReverseCurve2::ReverseCurve2(ComponentManager* manager, const ComponentCreateParams& params)
    : ReverseCurveEngine(manager, params, get_class_interface_description(), false)
{
}

const ClassInfo& ReverseCurve2::get_class_info_static()
{
    static const ClassInfo info(L"ReverseCurve2", L"Reverse", L"Curve Ops", PLACEMENT_CURVES, true,
                                CLASS_TYPE_CURVE);
    return info;
}

ComponentInterfaceDescription ReverseCurve2::get_class_interface_description()
{
    return describe(16);
}

namespace
{

const bool reverse_registered = ComponentRegistrar<ReverseCurve>::register_class();
const bool reverse2_registered = ComponentRegistrar<ReverseCurve2>::register_class();

} // namespace

} // namespace PVNLib
