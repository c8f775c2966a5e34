// Reverse curves: the "Source" curve passed through, read at 1 - x while "Reverse" is on. The first
// generation reverses by default; the current one does not, and lets a map drive "Reverse". Both share the
// engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class ReverseCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_source.update();
        m_reverse.update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        if (m_reverse.sample(record, context, states, key))
            record.value = m_source.sample_at(record, context, states, key, 1.0 - record.t);
        else
            m_source.sample_here(record, context, states, key);
    }

protected:
    ReverseCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description, bool reverse)
        : CurveComponent(manager, params, description), m_source(input_point(*this, L"Source")),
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

PVN_CURVE_GENERATION(ReverseCurve, ReverseCurveEngine, L"ReverseCurve", L"Reverse 6.002", L"Obsolete", (0), true)
PVN_CURVE_GENERATION(ReverseCurve2, ReverseCurveEngine, L"ReverseCurve2", L"Reverse", L"Curve Ops", (16), false)

} // namespace PVNLib
