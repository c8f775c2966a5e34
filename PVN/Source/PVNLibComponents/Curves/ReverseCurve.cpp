// Reverse curves: the "Source" curve passed through, read at 1 - x while "Reverse" is on. The first
// generation reverses by default; the current one does not, and lets a map drive "Reverse". Both share the
// engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class ReverseCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"ReverseCurve", L"Reverse 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"ReverseCurve2", L"Reverse", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({bool_input(L"Reverse", generation != 1),
                                {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                               L"Source", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        m_reverse.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
            record.value = 0.0;
        else if (m_reverse.sample(record, context, states, key))
            record.value = m_source.sample(record, context, states, key, 1.0 - record.t);
        else
            m_source.sample_here(record, context, states, key);
    }

protected:
    ReverseCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation))
    {
        construct([&] {
            m_source = CurveInput(input(L"Source"));
            m_reverse = BoolInput(input(L"Reverse"));
            m_reverse.apply_default(params.get_defaults(), generation == 1);
        });
    }

private:
    CurveInput m_source;
    BoolInput m_reverse;
};

class ReverseCurve final : public ComponentGeneration<ReverseCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ReverseCurve2 final : public ComponentGeneration<ReverseCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(ReverseCurve)
PVN_REGISTER_COMPONENT(ReverseCurve2)

} // namespace PVNLib
