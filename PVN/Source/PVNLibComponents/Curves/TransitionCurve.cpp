// Transition curve: blends from curve A to curve B along the argument, weighted by a third curve (a preset:
// "Linear", "Smooth1" or "Steep"). Inactive, giving 0, while A or B has no curve.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

namespace
{

// The index of "Smooth1" in the Transition point's presets, after the built-in "Linear".
constexpr uint32_t SMOOTH1_PRESET = 1;

} // namespace

class TransitionCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int)
    {
        return current_class_info(L"TransitionCurve", L"Transition", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int)
    {
        return describe_inputs({{L"SourceA", L"Source A", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                                {L"SourceB", L"Source B", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                                {L"Transition", L"Transition", CONNECTION_POINT_CURVE, 0}},
                               L"SourceA", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        // The weight is taken whatever feeds it: unconnected, it is the chosen preset.
        m_weight.take();
        m_a.update();
        m_b.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double a = m_a.sample_here(record, context, states, key);
        const double b = m_b.sample_here(record, context, states, key);
        double t;
        if (m_weight.curve != nullptr)
            t = m_weight.sample_here(record, context, states, key);
        else
            t = record.t > 0.0 ? (record.t < 1.0 ? record.t : 1.0) : 0.0;
        record.value = a + (b - a) * t;
    }

protected:
    TransitionCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation))
    {
        construct([&] {
            m_a = CurveInput(input(L"SourceA"));
            m_b = CurveInput(input(L"SourceB"));
            m_weight = CurveInput(input(L"Transition"));
            // The point lists the built-in "Linear" first (index 0), then these presets; "Smooth1" is selected.
            m_weight.point->add_string(L"Smooth1");
            m_weight.point->add_string(L"Steep");
            m_weight.apply_default(params.get_defaults(), SMOOTH1_PRESET);
        });
    }

private:
    CurveInput m_a;
    CurveInput m_b;
    CurveInput m_weight;
};

class TransitionCurve final : public ComponentGeneration<TransitionCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(TransitionCurve)

} // namespace PVNLib
