// Remap curve ("Remap Amplitude"): chains two curves, the Source curve's value becoming the argument of the
// Remap curve. Inactive, giving 0, while either input has no curve.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class RemapCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int)
    {
        return Curves::current_curve_class(L"RemapAmplitudeCurve", L"Remap Amplitude", L"Curve Ops");
    }

    static ComponentInterfaceDescription describe(int)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        description.add_connection_point(L"Remap", L"Remap", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        Curves::take_curve(m_source, m_source_point);
        Curves::take_curve(m_remap, m_remap_point);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete() || m_source == nullptr)
        {
            record.value = 0.0;
            return;
        }
        const double v = Curves::sample_curve_here(*m_source, m_source_point, record, context, states, key);
        record.value =
            sample_curve_input(record, context, states, Curves::curve_input_key(m_remap_point, key), m_remap, v);
    }

protected:
    RemapCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_source_point(Curves::find_point(*this, L"Source")),
          m_remap_point(Curves::find_point(*this, L"Remap"))
    {
    }

private:
    ConnectionPoint& m_source_point;
    ConnectionPoint& m_remap_point;
    Curve* m_source = nullptr;
    Curve* m_remap = nullptr;
};

using RemapCurve = Curves::CurveGeneration<RemapCurveEngine, 1>;

namespace
{

const bool registered = Curves::register_generations<RemapCurveEngine, 1>();

} // namespace

} // namespace PVNLib
