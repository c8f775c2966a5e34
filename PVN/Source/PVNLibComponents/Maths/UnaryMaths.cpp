// Maths of one colour, channel by channel: Negate and Abs; Ceil, Floor and Round to a granularity; sine,
// cosine, tangent and their inverses in rotations, radians or degrees, with an error colour where the arc
// sine or cosine is undefined. All share one engine told its operation by a table row; only red, green and
// blue are transformed, and results are unclamped (plain readers get them clamped).
#include "PVNLibComponents/Maths/MathsSupport.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

namespace
{

enum UnaryOperation
{
    NEGATE,
    ABS,
    CEIL,
    FLOOR,
    ROUND,
    CEIL2,
    FLOOR2,
    ROUND2,
    SINE,
    COSINE,
    TANGENT,
    ARC_SINE,
    ARC_COSINE,
    ARC_TANGENT,
    SINE2,
    COSINE2,
    TANGENT2,
    ARC_SINE2,
    ARC_COSINE2,
    ARC_TANGENT2,
};

enum UnaryShape
{
    PLAIN,        // Source only
    GRANULARITY,  // Source and Granularity
    TRIGONOMETRY, // Source and Units
    GUARDED,      // Source, Error and Units
};

struct UnaryRow
{
    const wchar_t* class_name;
    const wchar_t* display_name; // the versioned name of an obsolete generation
    bool obsolete;
    UnaryShape shape;
    RGBAColor source_default;
};

constexpr RGBAColor ROUNDING_SOURCE = {3.7, 2.3, 1.1, 1};
constexpr RGBAColor ARC_SOURCE = {1, 0, -1, 1};
constexpr RGBAColor GRANULARITY_DEFAULT = {0.5, 0.5, 0.5, 1};
// The colour of a cached input before any default.
constexpr RGBAColor BASE_SOURCE = {0, 0, 0, 1};

// Indexed by UnaryOperation.
const UnaryRow UNARY_ROWS[] = {
    {L"Negate", L"Negate", false, PLAIN, {-0.1, -0.2, -0.3, 1}},
    {L"Abs", L"Abs", false, PLAIN, {-0.3, -0.5, -0.7, 1}},
    {L"Ceil", L"Ceil 2.003", true, GRANULARITY, {3.7, 2.3, 1.13, 1}},
    {L"Floor", L"Floor 2.003", true, GRANULARITY, ROUNDING_SOURCE},
    {L"Round", L"Round 2.003", true, GRANULARITY, ROUNDING_SOURCE},
    {L"Ceil2", L"Ceil", false, GRANULARITY, ROUNDING_SOURCE},
    {L"Floor2", L"Floor", false, GRANULARITY, ROUNDING_SOURCE},
    {L"Round2", L"Round", false, GRANULARITY, ROUNDING_SOURCE},
    {L"Sine", L"Sine 6.003", true, TRIGONOMETRY, {0.25, 0.125, 0.75, 1}},
    {L"Cosine", L"Cosine 6.003", true, TRIGONOMETRY, {0.5, 0, -0.5, 1}},
    {L"Tangent", L"Tangent 6.003", true, TRIGONOMETRY, {0.125, 0, -0.625, 1}},
    {L"ArcSine", L"ArcSine 6.003", true, GUARDED, ARC_SOURCE},
    {L"ArcCosine", L"ArcCosine 6.003", true, GUARDED, ARC_SOURCE},
    {L"ArcTangent", L"ArcTangent 6.003", true, TRIGONOMETRY, ARC_SOURCE},
    {L"Sine2", L"Sine", false, TRIGONOMETRY, {0.25, 0.125, 0.75, 1}},
    {L"Cosine2", L"Cosine", false, TRIGONOMETRY, {0.5, 0, -0.5, 1}},
    {L"Tangent2", L"Tangent", false, TRIGONOMETRY, {0.125, 0, -0.625, 1}},
    {L"ArcSine2", L"ArcSine", false, GUARDED, ARC_SOURCE},
    {L"ArcCosine2", L"ArcCosine", false, GUARDED, ARC_SOURCE},
    {L"ArcTangent2", L"ArcTangent", false, TRIGONOMETRY, ARC_SOURCE},
};

// The function of a trigonometry operation, the same in both generations.
double trigonometry(int operation, double v, double divisor)
{
    switch (operation)
    {
    case SINE:
    case SINE2:
        return Zelk::Math::sin(v * divisor);
    case COSINE:
    case COSINE2:
        return Zelk::Math::cos(v * divisor);
    case TANGENT:
    case TANGENT2:
        return Zelk::Math::tan(v * divisor);
    case ARC_SINE:
    case ARC_SINE2:
        return Zelk::Math::asin(v) / divisor;
    case ARC_COSINE:
    case ARC_COSINE2:
        return Zelk::Math::acos(v) / divisor;
    default:
        return Zelk::Math::atan(v) / divisor;
    }
}

} // namespace

class UnaryMathEngine : public MapEngine
{
public:
    static ClassInfo class_info(int operation)
    {
        const UnaryRow& row = UNARY_ROWS[operation];
        return maths_class_info(row.class_name, row.display_name, row.obsolete);
    }

    static ComponentInterfaceDescription describe(int operation)
    {
        const UnaryRow& row = UNARY_ROWS[operation];
        ComponentInterfaceDescription description;
        declare_input(description, colour_input(L"Source", L"Source"));
        if (row.shape == GRANULARITY)
            declare_input(description, colour_input(L"Granularity", L"Granularity"));
        if (row.shape == GUARDED)
            declare_input(description, colour_input(L"Error", L"Error"));
        if (row.shape == TRIGONOMETRY || row.shape == GUARDED)
            declare_input(description, units_input(!row.obsolete));
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        if (m_second.point != nullptr)
            m_second.update();
        if (m_units.point == nullptr)
            return;
        if (!m_obsolete)
        {
            m_units.update();
            return;
        }
        // Checked before it is kept (the divisor keeps its former value).
        m_units_divisor = units_divisor_checked(*this, input(L"Units").get_unsigned_value());
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

protected:
    UnaryMathEngine(ComponentManager* manager, const ComponentCreateParams& params, int operation)
        : MapEngine(manager, params, describe(operation)), m_operation(operation),
          m_obsolete(UNARY_ROWS[operation].obsolete)
    {
        construct([&] {
            const UnaryRow& row = UNARY_ROWS[operation];
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            if (row.shape == GRANULARITY)
                m_second = ColorInput(input(L"Granularity"));
            if (row.shape == GUARDED)
                m_second = ColorInput(input(L"Error"));
            // The base's defaults first (the granularity's and the error colour with the source's), then the
            // units list, then the class's own source default and the perks.
            m_source.apply_default(defaults, BASE_SOURCE);
            if (row.shape == GRANULARITY)
                m_second.apply_default(defaults, GRANULARITY_DEFAULT);
            if (row.shape == GUARDED)
                m_second.apply_default(defaults, ERROR_COLOUR);
            if (row.shape == TRIGONOMETRY || row.shape == GUARDED)
                m_units = make_units_input(input(L"Units"), defaults);
            m_source.apply_default(defaults, row.source_default);
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if (row.shape == GRANULARITY)
            {
                m_second.apply_default(defaults, GRANULARITY_DEFAULT);
                m_second.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            if (row.shape == GUARDED)
                input(L"Error").set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }

private:
    double units_divisor(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                         uint64_t key) const
    {
        return m_obsolete ? m_units_divisor
                          : units_divisor_checked(*this, m_units.sample(record, context, states, key));
    }

    void round_to_granularity(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                              uint64_t key) const;

    int m_operation;
    bool m_obsolete;
    ColorInput m_source;
    // Granularity or Error.
    ColorInput m_second;
    IntegerInput m_units;
    // The obsolete trigonometry's divisor, read once per pass.
    double m_units_divisor = 1.0;
};

void UnaryMathEngine::round_to_granularity(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                           uint64_t key) const
{
    // The obsolete generation reads a connected granularity clamped.
    m_second.sample(record, context, states, key, !m_obsolete);
    const double g[3] = {record.red, record.green, record.blue};
    m_source.sample(record, context, states, key, true);
    double* const channels[3] = {&record.red, &record.green, &record.blue};
    for (int k = 0; k < 3; ++k)
    {
        if (!(Zelk::Math::abs(g[k]) > 2.220446049250313e-16))
            continue;
        const double s = *channels[k] / g[k];
        double q;
        if (m_operation == CEIL || m_operation == CEIL2)
            q = Zelk::Math::ceil(s);
        else if (m_operation == FLOOR || m_operation == FLOOR2)
            q = Zelk::Math::floor(s);
        else
            q = Zelk::Math::round(s);
        // The quotient as a wrapping word: NaN, infinite and out-of-range quotients give 0.
        merge_choice(record, Zelk::Math::truncate_to_low_word(q));
        *channels[k] = g[k] * q;
    }
}

void UnaryMathEngine::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                     uint64_t key)
{
    double* const channels[3] = {&record.red, &record.green, &record.blue};
    switch (m_operation)
    {
    case NEGATE:
        m_source.sample(record, context, states, key, true);
        for (double* v : channels)
            *v = -*v;
        return;
    case ABS:
        m_source.sample(record, context, states, key, true);
        for (uint32_t k = 0; k < 3; ++k)
        {
            // Unsalted words, unlike the codes of the other classes.
            if (*channels[k] < 0.0)
                record.checksum = merge_sample_checksum(record.checksum, k + 1);
            *channels[k] = Zelk::Math::abs(*channels[k]);
        }
        return;
    case CEIL:
    case FLOOR:
    case ROUND:
    case CEIL2:
    case FLOOR2:
    case ROUND2:
        round_to_granularity(record, context, states, key);
        return;
    case ARC_SINE:
    case ARC_COSINE:
    case ARC_SINE2:
    case ARC_COSINE2:
    {
        m_source.sample(record, context, states, key, true);
        for (double* v : channels)
            if (*v > 1.0 || *v < -1.0)
            {
                // Outside the domain: the whole error colour; the units are not read.
                m_second.sample(record, context, states, key, true);
                merge_choice(record, 1);
                return;
            }
        const double divisor = units_divisor(record, context, states, key);
        for (double* v : channels)
            *v = trigonometry(m_operation, *v, divisor);
        return;
    }
    default:
    {
        // The units come first, before Source is read.
        const double divisor = units_divisor(record, context, states, key);
        m_source.sample(record, context, states, key, true);
        for (double* v : channels)
            *v = trigonometry(m_operation, *v, divisor);
        return;
    }
    }
}

class Negate final : public ComponentGeneration<UnaryMathEngine, NEGATE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Abs final : public ComponentGeneration<UnaryMathEngine, ABS>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Ceil final : public ComponentGeneration<UnaryMathEngine, CEIL>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Floor final : public ComponentGeneration<UnaryMathEngine, FLOOR>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Round final : public ComponentGeneration<UnaryMathEngine, ROUND>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Ceil2 final : public ComponentGeneration<UnaryMathEngine, CEIL2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Floor2 final : public ComponentGeneration<UnaryMathEngine, FLOOR2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Round2 final : public ComponentGeneration<UnaryMathEngine, ROUND2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Sine final : public ComponentGeneration<UnaryMathEngine, SINE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Cosine final : public ComponentGeneration<UnaryMathEngine, COSINE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Tangent final : public ComponentGeneration<UnaryMathEngine, TANGENT>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcSine final : public ComponentGeneration<UnaryMathEngine, ARC_SINE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcCosine final : public ComponentGeneration<UnaryMathEngine, ARC_COSINE>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcTangent final : public ComponentGeneration<UnaryMathEngine, ARC_TANGENT>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Sine2 final : public ComponentGeneration<UnaryMathEngine, SINE2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Cosine2 final : public ComponentGeneration<UnaryMathEngine, COSINE2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Tangent2 final : public ComponentGeneration<UnaryMathEngine, TANGENT2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcSine2 final : public ComponentGeneration<UnaryMathEngine, ARC_SINE2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcCosine2 final : public ComponentGeneration<UnaryMathEngine, ARC_COSINE2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcTangent2 final : public ComponentGeneration<UnaryMathEngine, ARC_TANGENT2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Negate)
PVN_REGISTER_COMPONENT(Abs)
PVN_REGISTER_COMPONENT(Ceil)
PVN_REGISTER_COMPONENT(Floor)
PVN_REGISTER_COMPONENT(Round)
PVN_REGISTER_COMPONENT(Ceil2)
PVN_REGISTER_COMPONENT(Floor2)
PVN_REGISTER_COMPONENT(Round2)
PVN_REGISTER_COMPONENT(Sine)
PVN_REGISTER_COMPONENT(Cosine)
PVN_REGISTER_COMPONENT(Tangent)
PVN_REGISTER_COMPONENT(ArcSine)
PVN_REGISTER_COMPONENT(ArcCosine)
PVN_REGISTER_COMPONENT(ArcTangent)
PVN_REGISTER_COMPONENT(Sine2)
PVN_REGISTER_COMPONENT(Cosine2)
PVN_REGISTER_COMPONENT(Tangent2)
PVN_REGISTER_COMPONENT(ArcSine2)
PVN_REGISTER_COMPONENT(ArcCosine2)
PVN_REGISTER_COMPONENT(ArcTangent2)

} // namespace PVNLib
