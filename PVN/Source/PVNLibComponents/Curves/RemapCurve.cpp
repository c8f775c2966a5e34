// Remap curve ("Remap Amplitude"): chains two curves, the Source curve's value becoming the argument of the
// Remap curve. Inactive, giving 0, while either input has no curve.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class RemapCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int)
    {
        return current_class_info(L"RemapAmplitudeCurve", L"Remap Amplitude", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int)
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                                {L"Remap", L"Remap", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                               L"Source", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        m_remap.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double v = m_source.sample_here(record, context, states, key);
        record.value = m_remap.sample(record, context, states, key, v);
    }

protected:
    RemapCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation))
    {
        construct([&] {
            m_source = CurveInput(input(L"Source"));
            m_remap = CurveInput(input(L"Remap"));
        });
    }

private:
    CurveInput m_source;
    CurveInput m_remap;
};

class RemapCurve final : public ComponentGeneration<RemapCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(RemapCurve)

} // namespace PVNLib
