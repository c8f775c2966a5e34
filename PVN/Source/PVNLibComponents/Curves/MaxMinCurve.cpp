// Maximum and minimum curves: the larger or the smaller of the curves on "SourceA" and "SourceB" at each
// argument; a tie or a NaN takes A. Both share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class ExtremumCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_source_a.update();
        m_source_b.update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const double b = m_source_b.sample_here(record, context, states, key);
        const double a = m_source_a.sample_here(record, context, states, key);
        const bool takes_b = m_maximum ? b > a : b < a;
        record.value = takes_b ? b : a;
        merge_choice(record, get_checksum_salt() ^ (takes_b ? 1u : 2u));
    }

protected:
    ExtremumCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                        const ComponentInterfaceDescription& description, bool maximum)
        : CurveComponent(manager, params, description), m_source_a(input_point(*this, L"SourceA")),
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

PVN_CURVE_GENERATION(MaxCurve, ExtremumCurveEngine, L"MaxCurve", L"Max", L"Curve Ops", (), true)
PVN_CURVE_GENERATION(MinCurve, ExtremumCurveEngine, L"MinCurve", L"Min", L"Curve Ops", (), false)

} // namespace PVNLib
