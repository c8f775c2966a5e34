// Invert curve: passes the curve connected to Source through, turned upside down (1 - y) when Invert is set.
// The first generation reads Invert once per pass; the current one lets a map drive it per point. Without a
// Source the curve is inactive and gives 0.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class InvertCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"InvertCurve", L"Invert 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"InvertCurve2", L"Invert", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
                                bool_input(L"Invert", generation != 1)},
                               L"Source", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        if (m_generation == 1)
            m_invert.constant = input(L"Invert").get_bool_value();
        else
            m_invert.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const bool invert = m_invert.sample(record, context, states, key);
        const double y = m_source.sample_here(record, context, states, key);
        if (invert)
            record.value = 1.0 - y;
    }

protected:
    InvertCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_source = CurveInput(input(L"Source"));
            m_invert = BoolInput(input(L"Invert"));
            m_invert.apply_default(params.get_defaults(), true);
        });
    }

private:
    CurveInput m_source;
    BoolInput m_invert;
    int m_generation;
};

class InvertCurve final : public ComponentGeneration<InvertCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class InvertCurve2 final : public ComponentGeneration<InvertCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(InvertCurve)
PVN_REGISTER_COMPONENT(InvertCurve2)

} // namespace PVNLib
