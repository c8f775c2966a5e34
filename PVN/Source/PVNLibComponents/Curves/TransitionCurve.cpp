// Transition curve: blends from curve A to curve B along the argument, weighted by a third curve (a preset:
// "Linear", "Smooth1" or "Steep"). Inactive, giving 0, while A or B has no curve.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class TransitionCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int)
    {
        return Curves::current_curve_class(L"TransitionCurve", L"Transition", L"Curve Ops");
    }

    static ComponentInterfaceDescription describe(int)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"SourceA", L"Source A", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        description.add_connection_point(L"SourceB", L"Source B", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        description.add_connection_point(L"Transition", L"Transition", CONNECTION_POINT_CURVE, 0);
        description.set_default_connection(L"SourceA", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        Curves::take_curve(m_weight, m_weight_point);
        Curves::take_curve(m_a, m_a_point);
        Curves::take_curve(m_b, m_b_point);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete() || m_a == nullptr || m_b == nullptr)
        {
            record.value = 0.0;
            return;
        }
        const double a = Curves::sample_curve_here(*m_a, m_a_point, record, context, states, key);
        const double b = Curves::sample_curve_here(*m_b, m_b_point, record, context, states, key);
        double t;
        if (m_weight != nullptr)
            t = Curves::sample_curve_here(*m_weight, m_weight_point, record, context, states, key);
        else
            t = record.t > 0.0 ? (record.t < 1.0 ? record.t : 1.0) : 0.0;
        record.value = a + (b - a) * t;
    }

protected:
    TransitionCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_a_point(Curves::find_point(*this, L"SourceA")),
          m_b_point(Curves::find_point(*this, L"SourceB")), m_weight_point(Curves::find_point(*this, L"Transition"))
    {
        Curves::construct_component(*this, [&] {
            // The point lists the built-in "Linear" first (index 0, selected), then these presets.
            m_weight_point.add_string(L"Smooth1");
            m_weight_point.add_string(L"Steep");
            m_weight_point.apply_default_unsigned_value(params.get_defaults(), 0);
        });
    }

private:
    ConnectionPoint& m_a_point;
    ConnectionPoint& m_b_point;
    ConnectionPoint& m_weight_point;
    Curve* m_a = nullptr;
    Curve* m_b = nullptr;
    Curve* m_weight = nullptr;
};

using TransitionCurve = Curves::CurveGeneration<TransitionCurveEngine, 1>;

namespace
{

const bool registered = Curves::register_generations<TransitionCurveEngine, 1>();

} // namespace

} // namespace PVNLib
