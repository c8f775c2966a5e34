// The checker in its five generations: two colours laid out as a checkerboard of 2 x RepeatH by 2 x RepeatV
// cells per unit, or inclined as diamonds; with Solid Fill a connected colour map is read once at the centre
// of each cell. The generations differ in what a map may drive, where the settings are read, whether the
// point is wrapped into the seamless region and the diamond indices wrapped by the region, and how the
// colour points' perks are set.
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

using Zelk::Math::floor;
using Zelk::Math::floor_to_int;
using Zelk::Math::truncate_to_int;

} // namespace

class CheckerEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        switch (generation)
        {
        case 1:
            return ClassInfo(L"Checker", L"Checker 1.017", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        case 2:
            return ClassInfo(L"Checker2", L"Checker 2.009", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        case 3:
            return ClassInfo(L"Checker3", L"Checker 6.002", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        case 4:
            return ClassInfo(L"Checker4", L"Checker 6.003", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        default:
            return ClassInfo(L"Checker5", L"Checker", L"Patterns", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        }
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t colour = generation == 1 ? 0u : CONNECTION_POINT_HDR;
        const uint32_t repeat = generation == 5 ? CONNECTION_POINT_SAMPLABLE : 0u;
        const uint32_t flag = generation >= 4 ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_inputs(
            {
                {L"Color1", L"Color 1", CONNECTION_POINT_COLOR, colour},
                {L"Color2", L"Color 2", CONNECTION_POINT_COLOR, colour},
                {L"RepeatH", L"Repeat H", CONNECTION_POINT_UNSIGNED, repeat, 1, 100},
                {L"RepeatV", L"Repeat V", CONNECTION_POINT_UNSIGNED, repeat, 1, 100},
                {L"SolidFill", L"Solid Fill", CONNECTION_POINT_BOOL, flag},
                {L"Inclined", L"Inclined", CONNECTION_POINT_BOOL, flag},
            },
            L"Color1");
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_DISCRETE] = 1;
        perks[PERK_SIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    bool clamps_output() const override { return m_generation != 1; }

    void prepare(Renderer& renderer) override
    {
        MapEngine::prepare(renderer);
        if (m_generation > 3 || !is_changed())
            return;
        const uint32_t perks =
            input(L"SolidFill").get_bool_value()
                ? static_cast<uint32_t>(POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY | POINT_PERK_DOUBLE_WEIGHT)
                : static_cast<uint32_t>(POINT_PERK_FORWARDS_KEYS);
        m_color1.point->set_perks(perks);
        m_color2.point->set_perks(perks);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_color1.update();
        m_color2.update();
        if (m_generation >= 4)
        {
            m_solid.update();
            m_inclined.update();
        }
        else
        {
            m_solid.constant = input(L"SolidFill").get_bool_value();
            m_inclined.constant = input(L"Inclined").get_bool_value();
        }
        if (m_generation == 5)
        {
            m_repeat_h.update();
            m_repeat_v.update();
        }
        else
        {
            m_repeat_h.value = input(L"RepeatH").get_unsigned_value();
            m_repeat_v.value = input(L"RepeatV").get_unsigned_value();
        }
        // The cells per unit and their sizes for the pass's repeat counts (doubled as unsigned 32-bit).
        m_columns = static_cast<double>(2u * m_repeat_h.value);
        m_rows = static_cast<double>(2u * m_repeat_v.value);
        m_column_width = 1.0 / m_columns;
        m_row_height = 1.0 / m_rows;
        if (wraps_indices())
        {
            m_last_column = static_cast<int32_t>(
                static_cast<uint32_t>(truncate_to_int(get_seamless_region_x())) * m_repeat_h.value - 1u);
            m_last_row = static_cast<int32_t>(
                static_cast<uint32_t>(truncate_to_int(get_seamless_region_y())) * m_repeat_v.value - 1u);
        }
        m_diagonal_tolerance = get_sampling_scale() * 1e-14;
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t nh = m_repeat_h.sample(record, context, states, key);
        const uint32_t nv = m_repeat_v.sample(record, context, states, key);
        const bool inclined = m_inclined.sample(record, context, states, key);
        const bool solid = m_solid.sample(record, context, states, key);
        const Choice choice = choose(record.x, record.y, nh, nv, inclined);
        const ColorInput& colour = choice.first ? m_color1 : m_color2;
        if (solid && colour.map != nullptr)
        {
            SampleRecord centre = fresh_sample_record(record);
            centre.x = choice.cu;
            centre.y = choice.cv;
            colour.map->sample_hdr_cached(centre, context, states, input_sample_key(*colour.point, key));
            record.checksum = merge_sample_checksum(record.checksum, centre.checksum);
            record.red = centre.red;
            record.green = centre.green;
            record.blue = centre.blue;
            record.alpha = centre.alpha;
        }
        else
            colour.sample(record, context, states, key, m_generation != 1);
        merge_choice(record, choice.cell);
    }

protected:

    CheckerEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_color1 = ColorInput(input(L"Color1"));
            m_color2 = ColorInput(input(L"Color2"));
            m_solid = BoolInput(input(L"SolidFill"));
            m_inclined = BoolInput(input(L"Inclined"));
            m_repeat_h = IntegerInput(input(L"RepeatH"));
            m_repeat_v = IntegerInput(input(L"RepeatV"));
            if (m_generation <= 3)
            {
                m_color2.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
                m_color1.apply_default(defaults, {0.0, 0.0, 1.0, 1.0});
                m_repeat_h.apply_default(defaults, 2);
                m_repeat_v.apply_default(defaults, 2);
                m_inclined.apply_default(defaults, false);
                m_solid.apply_default(defaults, false);
            }
            else
            {
                m_color1.apply_default(defaults, {0.0, 0.0, 1.0, 1.0});
                m_color2.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
                m_solid.apply_default(defaults, false);
                m_inclined.apply_default(defaults, false);
                m_repeat_h.apply_default(defaults, 2);
                m_repeat_v.apply_default(defaults, 2);
            }
            m_repeat_h.value = 2;
            m_repeat_v.value = 2;
        });
    }

private:
    // Which colour a point takes, the cell it lies in (merged into the checksum) and the cell's centre.
    struct Choice
    {
        bool first;
        uint32_t cell;
        double cu;
        double cv;
    };


    Choice choose(double x, double y, uint32_t nh, uint32_t nv, bool inclined) const
    {
        if (wraps_indices())
            wrap_point(x, y);
        // The pass's cells unless a map drives the repeat counts, which then sets them per point.
        const bool per_pass = nh == m_repeat_h.value && nv == m_repeat_v.value;
        const double two_h = per_pass ? m_columns : static_cast<double>(2u * nh);
        const double two_v = per_pass ? m_rows : static_cast<double>(2u * nv);

        bool first;
        uint32_t cell = 0;
        double cu = 0.0;
        double cv = 0.0;
        const double rh = per_pass ? m_column_width : 1.0 / two_h;
        const double rv = per_pass ? m_row_height : 1.0 / two_v;
        if (!inclined)
        {
            const int32_t a = truncate_to_int(Zelk::Math::positive_fraction(x) * two_h);
            const int32_t b = truncate_to_int(Zelk::Math::positive_fraction(y) * two_v);
            first = ((static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & 1u) == 0;
            const uint32_t tile = ((static_cast<uint32_t>(floor_to_int(x)) & 0x7FFFu) << 15) |
                                  (static_cast<uint32_t>(floor_to_int(y)) & 0x7FFFu);
            cell = (static_cast<uint32_t>(truncate_to_int(b * two_h)) + static_cast<uint32_t>(a)) ^ tile;
            cu = rh * (a + 0.5) + floor(x);
            cv = rv * (b + 0.5) + floor(y);
        }
        else
        {
            const double fx = Zelk::Math::positive_fraction(x);
            const double fy = Zelk::Math::positive_fraction(y);
            const double sx = fx * nh;
            const double frac_x = Zelk::Math::fraction(sx);
            const double sy = fy * nv;
            const double frac_y = Zelk::Math::fraction(sy);
            const double e = m_diagonal_tolerance;
            const bool upper_half = e + frac_x >= frac_y;
            const bool lower_left = frac_x - e + frac_y <= 1.0;
            int32_t i = Zelk::Math::round_to_int(floor(x) * nh + (sx - frac_x));
            int32_t j = Zelk::Math::round_to_int(floor(y) * nv + (sy - frac_y));
            if (lower_left)
            {
                if (upper_half)
                {
                    j = (wraps_indices() && j <= 0) ? m_last_row : decrement(j);
                    first = true;
                }
                else
                {
                    i = (wraps_indices() && i <= 0) ? m_last_column : decrement(i);
                    first = false;
                }
            }
            else
                first = !upper_half;
            cell = static_cast<uint32_t>(i) + nh * static_cast<uint32_t>(j);
            if (first)
                cell ^= 0x80000000u;
            cu = rh * (first ? 2.0 * i + 1.0 : 2.0 * i + 2.0);
            cv = rv * (first ? 2.0 * j + 2.0 : 2.0 * j + 1.0);
        }
        return {first, cell, cu, cv};
    }

    // The two oldest generations wrap the point into the seamless region and the diamond indices at 0 by
    // the region's last column and row (also outside seamless renders, as they always did).
    bool wraps_indices() const { return m_generation <= 2; }
    // i - 1 in 32-bit wrapping arithmetic (the index is INT_MIN for a point that is not a number).
    static int32_t decrement(int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) - 1u); }

    int m_generation;
    ColorInput m_color1;
    ColorInput m_color2;
    BoolInput m_solid;
    BoolInput m_inclined;
    IntegerInput m_repeat_h;
    IntegerInput m_repeat_v;
    double m_columns = 0.0;
    double m_rows = 0.0;
    double m_column_width = 0.0;
    double m_row_height = 0.0;
    double m_diagonal_tolerance = 0.0;
    int32_t m_last_column = 0;
    int32_t m_last_row = 0;
};

// The registered classes: the first generation (release 1.017), those of 2.009, 6.002 and 6.003, and the
// current one.
class Checker final : public ComponentGeneration<CheckerEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Checker2 final : public ComponentGeneration<CheckerEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Checker3 final : public ComponentGeneration<CheckerEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Checker4 final : public ComponentGeneration<CheckerEngine, 4>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Checker5 final : public ComponentGeneration<CheckerEngine, 5>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Checker)
PVN_REGISTER_COMPONENT(Checker2)
PVN_REGISTER_COMPONENT(Checker3)
PVN_REGISTER_COMPONENT(Checker4)
PVN_REGISTER_COMPONENT(Checker5)

} // namespace PVNLib
