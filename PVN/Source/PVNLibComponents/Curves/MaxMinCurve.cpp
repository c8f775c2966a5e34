// Maximum and minimum curves: the larger or the smaller of the curves on "SourceA" and "SourceB" at each
// argument; a tie or a NaN takes A. Both share the engine below (generation 1 the maximum, 2 the minimum).
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class ExtremumCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return current_class_info(L"MaxCurve", L"Max", L"Curve Ops", CLASS_TYPE_CURVE);
        return current_class_info(L"MinCurve", L"Min", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int)
    {
        return describe_inputs({{L"SourceA", L"Source A", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                                {L"SourceB", L"Source B", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                               L"SourceA", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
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
        merge_choice(record, takes_b ? 1u : 2u);
    }

protected:
    ExtremumCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_maximum(generation == 1)
    {
        construct([&] {
            m_source_a = CurveInput(input(L"SourceA"));
            m_source_b = CurveInput(input(L"SourceB"));
        });
    }

private:
    CurveInput m_source_a;
    CurveInput m_source_b;
    bool m_maximum;
};

class MaxCurve final : public ComponentGeneration<ExtremumCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class MinCurve final : public ComponentGeneration<ExtremumCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(MaxCurve)
PVN_REGISTER_COMPONENT(MinCurve)

} // namespace PVNLib
