// Math curves: the sum, difference or product of the curves on "SourceA" and "SourceB", clamped to 0..1.
// The current generation lets a map choose the operation per sample; both share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

namespace
{

constexpr uint32_t MATH_OPERATIONS = 3;

} // namespace

class MathCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_source_a.update();
        m_source_b.update();
        m_operation.update();
        // An index outside the operations leaves the previous choice (the sum from construction) in force.
        if (m_operation.constant < MATH_OPERATIONS)
            m_operation_choice = m_operation.constant;
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const double b = m_source_b.sample_here(record, context, states, key);
        const double a = m_source_a.sample_here(record, context, states, key);
        const uint32_t operation =
            m_operation.map != nullptr ? m_operation.sample(record, context, states, key) : m_operation_choice;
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
            merge_choice(record, get_checksum_salt() ^ 1u);
        }
        else if (y > 1.0)
        {
            y = 1.0;
            merge_choice(record, get_checksum_salt() ^ 2u);
        }
        record.value = y;
    }

protected:
    MathCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                    const ComponentInterfaceDescription& description)
        : CurveComponent(manager, params, description), m_source_a(input_point(*this, L"SourceA")),
          m_source_b(input_point(*this, L"SourceB")), m_operation(input_point(*this, L"Operation"))
    {
        construct_curve(*this, [&] {
            m_source_a.point->set_perks(1);
            m_source_b.point->set_perks(1);
            for (const wchar_t* item : {L"A + B", L"A - B", L"A * B"})
                m_operation.point->add_string(item);
            m_operation.point->apply_default_unsigned_value(params.get_defaults(), 0);
        });
    }

    static ComponentInterfaceDescription describe(uint32_t operation_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Operation", L"Operation", CONNECTION_POINT_LIST, operation_flags);
        description.add_connection_point(L"SourceA", L"Source A", CONNECTION_POINT_CURVE, 8);
        description.add_connection_point(L"SourceB", L"Source B", CONNECTION_POINT_CURVE, 8);
        description.set_default_connection(L"SourceA", DEFAULT_CURVE);
        return description;
    }

private:
    CurveSourceInput m_source_a;
    CurveSourceInput m_source_b;
    IntegerInput m_operation;
    // The operation of an unconnected "Operation": the last valid index read, the sum until then.
    uint32_t m_operation_choice = 0;
};

PVN_CURVE_GENERATION(MathCurve, MathCurveEngine, L"MathCurve", L"Math 6.003", L"Obsolete", (0))
PVN_CURVE_GENERATION(MathCurve2, MathCurveEngine, L"MathCurve2", L"Math", L"Curve Ops", (16))

} // namespace PVNLib
