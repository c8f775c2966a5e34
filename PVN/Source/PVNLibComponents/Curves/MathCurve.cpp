// Math curves: the sum, difference or product of the curves on "SourceA" and "SourceB", clamped to 0..1.
// The current generation lets a map choose the operation per sample; both share the engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class MathCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"MathCurve", L"Math 6.003", CLASS_TYPE_CURVE);
        return current_class_info(L"MathCurve2", L"Math", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs(
            {{L"Operation", L"Operation", CONNECTION_POINT_LIST, generation != 1 ? CONNECTION_POINT_SAMPLABLE : 0u},
             {L"SourceA", L"Source A", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED},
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
        if (m_generation != 1)
        {
            m_operation.update();
            return;
        }
        // The obsolete generation chooses its operation once per pass, from the list's selected index.
        m_operation_choice = m_operation.point->get_unsigned_value();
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
        const uint32_t operation =
            m_generation != 1 ? m_operation.sample(record, context, states, key) : m_operation_choice;
        double y = a;
        switch (operation)
        {
        case 0:
            y = a + b;
            break;
        case 1:
            y = a - b;
            break;
        case 2:
            y = a * b;
            break;
        default:
            break;
        }
        if (y < 0.0)
        {
            y = 0.0;
            merge_choice(record, 1);
        }
        else if (y > 1.0)
        {
            y = 1.0;
            merge_choice(record, 2);
        }
        record.value = y;
    }

protected:
    MathCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_source_a = CurveInput(input(L"SourceA"));
            m_source_b = CurveInput(input(L"SourceB"));
            m_operation = IntegerInput(input(L"Operation"));
            m_source_a.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_source_b.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            for (const wchar_t* item : {L"A + B", L"A - B", L"A * B"})
                m_operation.point->add_string(item);
            m_operation.apply_default(params.get_defaults(), 0);
        });
    }

private:
    int m_generation;
    CurveInput m_source_a;
    CurveInput m_source_b;
    IntegerInput m_operation;
    // The obsolete generation's operation, read in initialize.
    uint32_t m_operation_choice = 0;
};

class MathCurve final : public ComponentGeneration<MathCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class MathCurve2 final : public ComponentGeneration<MathCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(MathCurve)
PVN_REGISTER_COMPONENT(MathCurve2)

} // namespace PVNLib
