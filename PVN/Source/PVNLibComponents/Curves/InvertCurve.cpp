// Invert curve: passes the curve connected to Source through, turned upside down (1 - y) when Invert is set.
// The first generation reads Invert once per pass; the current one lets a map drive it per point. Without a
// Source the curve is inactive and gives 0.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class InvertCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return Curves::obsolete_curve_class(L"InvertCurve", L"Invert 6.002");
        return Curves::current_curve_class(L"InvertCurve2", L"Invert", L"Curve Ops");
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        Curves::take_curve(m_source, m_source_point);
        m_invert.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete() || m_source == nullptr)
        {
            record.value = 0.0;
            return;
        }
        const bool invert = m_invert.sample(record, context, states, key);
        const double y = Curves::sample_curve_here(*m_source, m_source_point, record, context, states, key);
        if (invert)
            record.value = 1.0 - y;
    }

protected:
    InvertCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_source_point(Curves::find_point(*this, L"Source")),
          m_invert(Curves::find_point(*this, L"Invert"))
    {
        Curves::construct_component(*this, [&] {
            m_invert.constant = true;
            m_invert.point->apply_default_bool_value(params.get_defaults(), true);
        });
    }

private:
    ConnectionPoint& m_source_point;
    BoolInput m_invert;
    Curve* m_source = nullptr;
};

using InvertCurve = Curves::CurveGeneration<InvertCurveEngine, 1>;
using InvertCurve2 = Curves::CurveGeneration<InvertCurveEngine, 2>;

namespace
{

const bool registered = Curves::register_generations<InvertCurveEngine, 1, 2>();

} // namespace

} // namespace PVNLib
