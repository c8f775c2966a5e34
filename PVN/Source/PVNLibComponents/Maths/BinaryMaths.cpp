// Maths of two colours, channel by channel: Add, Subtract, Multiply, Min and Max; Divide, Modulo, Power, Root
// and Log with an error colour where the operation is undefined; and the two-argument arc tangent. All share
// one engine told its operation by a table row; results are unclamped, so that chains keep values outside
// 0..1 (plain readers get them clamped).
#include "PVNLibComponents/Maths/MathsSupport.h"

#include "Zelk_Core/Math.h"

#include <cmath>

namespace PVNLib
{

namespace
{

enum BinaryOperation
{
    ADD,
    SUBTRACT,
    MULTIPLY,
    MIN,
    MAX,
    DIVIDE,
    MODULO,
    MODULO2,
    POWER,
    POWER2,
    ROOT,
    ROOT2,
    LOG,
    ARC_TANGENT,
    ARC_TANGENT2,
};

struct BinaryRow
{
    const wchar_t* class_name;
    const wchar_t* display_name; // the versioned name of an obsolete generation
    bool obsolete;
    const wchar_t* first;
    const wchar_t* first_caption;
    const wchar_t* second;
    const wchar_t* second_caption;
    bool has_error;
    RGBAColor first_default;
    RGBAColor second_default;
};

// Indexed by BinaryOperation.
const BinaryRow BINARY_ROWS[] = {
    {L"Add",
     L"Add",
     false,
     L"SourceA",
     L"Source A",
     L"SourceB",
     L"Source B",
     false,
     {0.1, 0.5, 0.9, 1},
     {0.9, 0.5, 0.1, 1}},
    {L"Subtract",
     L"Subtract",
     false,
     L"SourceA",
     L"Source A",
     L"SourceB",
     L"Source B",
     false,
     {1, 1, 1, 1},
     {0.1, 0.3, 0.5, 1}},
    {L"Multiply",
     L"Multiply",
     false,
     L"SourceA",
     L"Source A",
     L"SourceB",
     L"Source B",
     false,
     {0.1, 0.3, 0.5, 1},
     {2, 2, 2, 1}},
    {L"Min",
     L"Min",
     false,
     L"SourceA",
     L"Source A",
     L"SourceB",
     L"Source B",
     false,
     {0.1, 0.5, 0.9, 1},
     {0.9, 0.5, 0.1, 1}},
    {L"Max",
     L"Max",
     false,
     L"SourceA",
     L"Source A",
     L"SourceB",
     L"Source B",
     false,
     {0.1, 0.5, 0.9, 1},
     {0.9, 0.5, 0.1, 1}},
    {L"Divide", L"Divide", false, L"Dividend", L"Dividend", L"Divisor", L"Divisor", true, {4, 2, 1, 1}, {4, 4, 4, 1}},
    {L"Modulo",
     L"Modulo 6.008",
     true,
     L"Dividend",
     L"Dividend",
     L"Divisor",
     L"Divisor",
     true,
     {4, 2, 1, 1},
     {4, 4, 4, 1}},
    {L"Modulo2", L"Modulo", false, L"Dividend", L"Dividend", L"Divisor", L"Divisor", true, {4, 2, 1, 1}, {4, 4, 4, 1}},
    {L"Power", L"Power 5.008", true, L"Base", L"Base", L"Exponent", L"Exponent", true, {3, 2, 1, 1}, {2, 2, 2, 1}},
    {L"Power2", L"Power", false, L"Base", L"Base", L"Exponent", L"Exponent", true, {3, 2, 1, 1}, {2, 2, 2, 1}},
    {L"Root", L"Root 5.008", true, L"Source", L"Source", L"Degree", L"Degree", true, {1, 4, 9, 1}, {2, 2, 2, 1}},
    {L"Root2", L"Root", false, L"Source", L"Source", L"Degree", L"Degree", true, {1, 4, 9, 1}, {2, 2, 2, 1}},
    {L"Log", L"Log", false, L"Source", L"Source", L"Base", L"Base", true, {1, 10, 100, 1}, {10, 10, 10, 1}},
    {L"BinaryArcTangent",
     L"ArcTangent 2 6.003",
     true,
     L"PointY",
     L"Point Y",
     L"PointX",
     L"Point X",
     false,
     {-1.1, -2.2, -3.3, 1},
     {1.1, 2.2, 3.3, 1}},
    {L"BinaryArcTangent2",
     L"ArcTangent 2",
     false,
     L"PointY",
     L"Point Y",
     L"PointX",
     L"Point X",
     false,
     {-1.1, -2.2, -3.3, 1},
     {1.1, 2.2, 3.3, 1}},
};

} // namespace

class BinaryMathEngine : public MapEngine
{
public:
    static ClassInfo class_info(int operation)
    {
        const BinaryRow& row = BINARY_ROWS[operation];
        return maths_class_info(row.class_name, row.display_name, row.obsolete);
    }

    static ComponentInterfaceDescription describe(int operation)
    {
        const BinaryRow& row = BINARY_ROWS[operation];
        ComponentInterfaceDescription description;
        declare_input(description, colour_input(row.first, row.first_caption));
        declare_input(description, colour_input(row.second, row.second_caption));
        if (row.has_error)
            declare_input(description, colour_input(L"Error", L"Error"));
        if (operation == ARC_TANGENT || operation == ARC_TANGENT2)
            declare_input(description, units_input(operation == ARC_TANGENT2));
        description.set_default_connection(row.first, DEFAULT_MAP);
        return description;
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_first.update();
        m_second.update();
        if (m_error.point != nullptr)
            m_error.update();
        if (m_operation == ARC_TANGENT)
            m_units_divisor = units_divisor_checked(*this, m_units.point->get_unsigned_value());
        else if (m_operation == ARC_TANGENT2)
            m_units.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

protected:
    BinaryMathEngine(ComponentManager* manager, const ComponentCreateParams& params, int operation)
        : MapEngine(manager, params, describe(operation)), m_operation(operation)
    {
        construct([&] {
            const BinaryRow& row = BINARY_ROWS[operation];
            const Serialization::DataItem* defaults = params.get_defaults();
            m_first = ColorInput(input(row.first));
            m_second = ColorInput(input(row.second));
            m_first.apply_default(defaults, row.first_default);
            m_first.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_second.apply_default(defaults, row.second_default);
            m_second.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if (row.has_error)
            {
                m_error = ColorInput(input(L"Error"));
                m_error.apply_default(defaults, ERROR_COLOUR);
                m_error.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            if (operation == ARC_TANGENT || operation == ARC_TANGENT2)
                m_units = make_units_input(input(L"Units"), defaults);
            // The current generation gives its cached list the default index once more.
            if (operation == ARC_TANGENT2)
                m_units.apply_default(defaults, 0);
        });
    }

private:
    // The whole record becomes the error colour; code 1 marks the branch.
    void fail(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        m_error.sample(record, context, states, key, true);
        merge_choice(record, 1);
    }

    int m_operation;
    ColorInput m_first;
    ColorInput m_second;
    ColorInput m_error;
    IntegerInput m_units;
    // The obsolete arc tangent's divisor, read once per pass.
    double m_units_divisor = 1.0;
};

void BinaryMathEngine::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                      uint64_t key)
{
    double* const channels[4] = {&record.red, &record.green, &record.blue, &record.alpha};
    double err[3] = {0.0, 0.0, 0.0};
    // Power2 and both Roots read the error colour first, on every sample.
    const bool per_channel_error = m_operation == POWER2 || m_operation == ROOT || m_operation == ROOT2;
    if (per_channel_error)
    {
        m_error.sample(record, context, states, key, true);
        err[0] = record.red;
        err[1] = record.green;
        err[2] = record.blue;
    }
    double divisor = 1.0;
    if (m_operation == ARC_TANGENT)
        divisor = m_units_divisor;
    else if (m_operation == ARC_TANGENT2)
        divisor = units_divisor_checked(*this, m_units.sample(record, context, states, key));

    m_second.sample(record, context, states, key, true);
    const double b[4] = {record.red, record.green, record.blue, record.alpha};
    m_first.sample(record, context, states, key, true);

    switch (m_operation)
    {
    case ADD:
        for (int k = 0; k < 3; ++k)
            *channels[k] += b[k];
        return;
    case SUBTRACT:
        for (int k = 0; k < 3; ++k)
            *channels[k] -= b[k];
        return;
    case MULTIPLY:
        for (int k = 0; k < 3; ++k)
            *channels[k] *= b[k];
        return;
    case MIN:
    case MAX:
        for (int k = 0; k < 4; ++k)
        {
            const double a = *channels[k];
            const bool take_b = m_operation == MIN ? a > b[k] : a < b[k];
            if (take_b)
                *channels[k] = b[k];
            merge_choice(record, take_b ? 2u * k + 1u : 2u * k + 2u);
        }
        return;
    case DIVIDE:
        if (b[0] == 0.0 || b[1] == 0.0 || b[2] == 0.0)
            return fail(record, context, states, key);
        for (int k = 0; k < 3; ++k)
            *channels[k] /= b[k];
        return;
    case MODULO:
    case MODULO2:
        if (b[0] == 0.0 || b[1] == 0.0 || b[2] == 0.0)
            return fail(record, context, states, key);
        for (int k = 0; k < 3; ++k)
        {
            const double x = *channels[k];
            const double quotient = x / b[k];
            // The quotient code wraps: the shifts of the current generation run in unsigned 32-bit arithmetic.
            uint32_t code = static_cast<uint32_t>(Zelk::Math::truncate_to_int(quotient));
            if (m_operation == MODULO2 && k < 2)
                code <<= (k == 0 ? 20 : 10);
            merge_choice(record, code);
            *channels[k] = x - Zelk::Math::floor(quotient) * b[k];
        }
        return;
    case POWER:
    {
        bool failed = false;
        for (int k = 0; k < 3; ++k)
        {
            *channels[k] = Zelk::Math::pow(*channels[k], b[k]);
            failed = failed || std::isnan(*channels[k]);
        }
        if (failed)
            fail(record, context, states, key);
        return;
    }
    case POWER2:
    case ROOT:
    case ROOT2:
    {
        bool failed = false;
        for (int k = 0; k < 3; ++k)
        {
            const double base = *channels[k];
            double exponent = b[k];
            bool bad = false;
            if (m_operation != POWER2)
            {
                bad = exponent == 0.0;
                exponent = 1.0 / exponent;
            }
            bad = bad || (exponent <= 0.0 && base == 0.0);
            const double v = bad ? 0.0 : Zelk::Math::pow(base, exponent);
            bad = bad || std::isnan(v);
            *channels[k] = bad ? err[k] : v;
            failed = failed || bad;
        }
        if (failed)
            merge_choice(record, 1);
        return;
    }
    case LOG:
    {
        bool failed = false;
        for (int k = 0; k < 3; ++k)
            failed = failed || b[k] <= 0.0 || *channels[k] <= 0.0 || b[k] == 1.0;
        if (failed)
            return fail(record, context, states, key);
        for (int k = 0; k < 3; ++k)
            *channels[k] = Zelk::Math::log(*channels[k]) / Zelk::Math::log(b[k]);
        return;
    }
    default:
        for (int k = 0; k < 3; ++k)
            *channels[k] = Zelk::Math::atan2(*channels[k], b[k]) / divisor;
        return;
    }
}

class Add final : public ComponentGeneration<BinaryMathEngine, ADD>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Subtract final : public ComponentGeneration<BinaryMathEngine, SUBTRACT>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Multiply final : public ComponentGeneration<BinaryMathEngine, MULTIPLY>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ChannelMin final : public ComponentGeneration<BinaryMathEngine, MIN>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ChannelMax final : public ComponentGeneration<BinaryMathEngine, MAX>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Divide final : public ComponentGeneration<BinaryMathEngine, DIVIDE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Modulo final : public ComponentGeneration<BinaryMathEngine, MODULO>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Modulo2 final : public ComponentGeneration<BinaryMathEngine, MODULO2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Power final : public ComponentGeneration<BinaryMathEngine, POWER>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Power2 final : public ComponentGeneration<BinaryMathEngine, POWER2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class InversePower final : public ComponentGeneration<BinaryMathEngine, ROOT>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class InversePower2 final : public ComponentGeneration<BinaryMathEngine, ROOT2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Logarithm final : public ComponentGeneration<BinaryMathEngine, LOG>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class BinaryArcTangent final : public ComponentGeneration<BinaryMathEngine, ARC_TANGENT>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class BinaryArcTangent2 final : public ComponentGeneration<BinaryMathEngine, ARC_TANGENT2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Add)
PVN_REGISTER_COMPONENT(Subtract)
PVN_REGISTER_COMPONENT(Multiply)
PVN_REGISTER_COMPONENT(ChannelMin)
PVN_REGISTER_COMPONENT(ChannelMax)
PVN_REGISTER_COMPONENT(Divide)
PVN_REGISTER_COMPONENT(Modulo)
PVN_REGISTER_COMPONENT(Modulo2)
PVN_REGISTER_COMPONENT(Power)
PVN_REGISTER_COMPONENT(Power2)
PVN_REGISTER_COMPONENT(InversePower)
PVN_REGISTER_COMPONENT(InversePower2)
PVN_REGISTER_COMPONENT(Logarithm)
PVN_REGISTER_COMPONENT(BinaryArcTangent)
PVN_REGISTER_COMPONENT(BinaryArcTangent2)

} // namespace PVNLib
