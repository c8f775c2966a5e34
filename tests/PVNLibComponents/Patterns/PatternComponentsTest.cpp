// Bricks, Pavements and Tiles through the component bench: what the settings give the bond layout, the mortar
// and compositing rules, the fill modes (also driven by a map, hostile values included) and a round trip.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/Patterns/PatternBench.h"

#include "PVNLibComponents/Patterns/Patterns.h"

#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const BondLayout& layout_of(Map& map)
{
    if (const auto* current = dynamic_cast<const Patterns2*>(&map))
        return current->get_layout();
    return dynamic_cast<Patterns&>(map).get_layout();
}

// Plain colours: no variation, hard edges, no jitter.
void plain_elements(ComponentBench& bench, Map& map)
{
    for (const wchar_t* name : {L"HRange", L"LRange", L"SRange", L"BevelWidth", L"Chaos"})
        bench.point(map, name).set_real_value(0.0);
}

} // namespace

TEST(PatternComponents, ClassesAndInputs)
{
    PatternBench bench;
    const struct
    {
        ExpectedClass row;
        std::vector<const wchar_t*> inputs;
    } classes[] = {
        {{L"Bricks2", L"Bricks", L"Patterns", PLACEMENT_MAPS},
         {L"Color", L"Mortar", L"HRange", L"LRange", L"SRange", L"MortarWidth", L"BevelWidth", L"Corners", L"Bond",
          L"BrickType", L"FillMode", L"Repeat", L"Chaos", L"Variation", L"Bevel"}},
        {{L"Pavements2", L"Pavements", L"Patterns", PLACEMENT_MAPS},
         {L"Color", L"Mortar", L"HRange", L"LRange", L"SRange", L"MortarWidth", L"BevelWidth", L"Corners", L"Bond",
          L"FillMode", L"Repeat", L"Chaos", L"Variation", L"Bevel"}},
        {{L"Tiles2", L"Tiles", L"Patterns", PLACEMENT_MAPS},
         {L"Color", L"Mortar", L"HRange", L"LRange", L"SRange", L"MortarWidth", L"BevelWidth", L"Corners", L"FillMode",
          L"RowShift", L"RepeatH", L"RepeatV", L"Chaos", L"Variation", L"Bevel"}},
        {{L"Bricks", L"Bricks 6.003", L"Obsolete", PLACEMENT_OTHERS}, {}},
        {{L"Pavements", L"Pavements 6.003", L"Obsolete", PLACEMENT_OTHERS}, {}},
        {{L"Tiles", L"Tiles 6.003", L"Obsolete", PLACEMENT_OTHERS}, {}},
    };
    for (const auto& entry : classes)
    {
        SCOPED_TRACE(narrow(entry.row.class_name));
        Map& map = bench.create_map(entry.row.class_name);
        expect_class_info(map.get_class_info(), entry.row, CLASS_TYPE_MAP);
        if (!entry.inputs.empty())
            expect_inputs(get_component_class_registry().find(entry.row.class_name)->get_class_interface_description(),
                          entry.inputs);
        const bool current = entry.row.placement == PLACEMENT_MAPS;
        EXPECT_EQ((bench.point(map, L"FillMode").get_flags() & CONNECTION_POINT_SAMPLABLE) != 0, current);
        set_off_defaults(bench, map);
    }
    expect_round_trip(bench, L"Pavements2");
}

TEST(PatternComponents, SettingsReachTheBond)
{
    PatternBench bench;
    Map& bricks = bench.create_map(L"Bricks2");
    bench.start_pass(bricks, 16, 16);
    EXPECT_EQ(layout_of(bricks).get_bond(), 1);
    EXPECT_EQ(layout_of(bricks).get_brick_type(), 1);
    EXPECT_EQ(layout_of(bricks).get_element_width(), 0.5);
    EXPECT_EQ(layout_of(bricks).get_element_height(), 1.0 / 6.0);
    EXPECT_EQ(layout_of(bricks).get_alt_width(), 0.25);
    EXPECT_EQ(layout_of(bricks).repeat_h, 3u);
    bench.point(bricks, L"BrickType").set_unsigned_value(1);
    bench.point(bricks, L"Bond").set_unsigned_value(9);
    bench.start_pass(bricks, 16, 16);
    EXPECT_EQ(layout_of(bricks).get_brick_type(), 3);
    EXPECT_EQ(layout_of(bricks).get_element_width(), 1.0 / 3.0);
    EXPECT_EQ(layout_of(bricks).get_bond(), 10);

    EXPECT_EQ(bench.point(bricks, L"Bond").get_string(3), L"Racking Left");
    EXPECT_EQ(bench.point(bricks, L"BrickType").get_string(1), L"Jumbo");
    Map& pavements = bench.create_map(L"Pavements");
    EXPECT_EQ(bench.point(pavements, L"Bond").get_string(3), L"Flanders Weave");
    EXPECT_EQ(bench.point(pavements, L"Bond").get_string(6), L"Herring Bone");
    EXPECT_EQ(bench.point(pavements, L"Bond").get_string(8), L"De La Robia Weave");
    const struct
    {
        uint32_t index;
        int32_t bond;
    } weaves[] = {{0, 13}, {3, 20}, {4, 16}, {8, 21}};
    for (const auto& weave : weaves)
    {
        bench.point(pavements, L"Bond").set_unsigned_value(weave.index);
        bench.start_pass(pavements, 16, 16);
        EXPECT_EQ(layout_of(pavements).get_bond(), weave.bond);
        EXPECT_EQ(layout_of(pavements).repeat_h, 1u);
    }

    // The tiles double their repeat counts once per changed pass, never twice.
    Map& tiles = bench.create_map(L"Tiles2");
    bench.start_pass(tiles, 16, 16);
    EXPECT_EQ(layout_of(tiles).repeat_h, 10u);
    bench.start_pass(tiles, 16, 16);
    EXPECT_EQ(layout_of(tiles).repeat_h, 10u);
    EXPECT_FALSE(layout_of(tiles).row_shift);
}

TEST(PatternComponents, MortarAndCompositing)
{
    PatternBench bench;
    Map& bricks = bench.create_map(L"Bricks2");
    plain_elements(bench, bricks);
    bench.point(bricks, L"Repeat").set_unsigned_value(1);
    bench.point(bricks, L"Color").set_color_value({0.2, 0.4, 0.6, 1.0});
    bench.point(bricks, L"Mortar").set_color_value({0.9, 0.1, 0.1, 1.0});
    bench.start_pass(bricks, 16, 16);
    expect_rgba(rgba_of(bench.sample(bricks, 0.25, 0.08)), {0.2, 0.4, 0.6, 1.0});
    // The mortar between the two bricks of course 0.
    expect_rgba(rgba_of(bench.sample(bricks, 0.5, 0.08)), {0.9, 0.1, 0.1, 1.0});

    // Mortar width 1 paints only mortar and merges the salt.
    bench.point(bricks, L"MortarWidth").set_real_value(1.0);
    bench.start_pass(bricks, 16, 16);
    expect_rgba(rgba_of(bench.sample(bricks, 0.25, 0.08)), {0.9, 0.1, 0.1, 1.0});

    // A transparent element leaves the mortar; a transparent mortar under a transparent element keeps the
    // mortar's channels with alpha 0.
    bench.point(bricks, L"MortarWidth").set_real_value(0.05);
    bench.point(bricks, L"Color").set_color_value({0.2, 0.4, 0.6, 0.0});
    bench.start_pass(bricks, 16, 16);
    expect_rgba(rgba_of(bench.sample(bricks, 0.25, 0.08)), {0.9, 0.1, 0.1, 1.0});
    bench.point(bricks, L"Mortar").set_color_value({0.9, 0.1, 0.1, 0.0});
    bench.start_pass(bricks, 16, 16);
    expect_rgba(rgba_of(bench.sample(bricks, 0.25, 0.08)), {0.9, 0.1, 0.1, 0.0});
}

TEST(PatternComponents, FillModesFromTheListAndFromAMap)
{
    PatternBench bench;
    Map& bricks = bench.create_map(L"Bricks2");
    plain_elements(bench, bricks);
    bench.point(bricks, L"Repeat").set_unsigned_value(1);
    bench.connect_probe(bricks, L"Color");
    // (0.3, 0.3) lies in the brick of course 1 whose centre is (0.5, 0.25).
    const Rgba normal{0.3, 0.3, 0.0, 1.0};
    const Rgba solid{0.5, 0.25, 0.0, 1.0};
    bench.point(bricks, L"FillMode").set_unsigned_value(2);
    bench.start_pass(bricks, 16, 16);
    expect_rgba(rgba_of(bench.sample(bricks, 0.3, 0.3)), solid);
    EXPECT_TRUE(bench.point(bricks, L"Color").has_perks(8));

    const struct
    {
        double grey;
        const Rgba* expected;
    } greys[] = {{0.4, &normal},
                 {0.6, nullptr},
                 {1.5, &solid},
                 {1e300, &normal},
                 {-3.0, &normal},
                 {std::numeric_limits<double>::quiet_NaN(), &normal},
                 {std::numeric_limits<double>::infinity(), &normal}};
    for (const auto& row : greys)
    {
        SCOPED_TRACE(row.grey);
        bench.connect_grey(bricks, L"FillMode", row.grey);
        bench.start_pass(bricks, 16, 16);
        const Rgba result = rgba_of(bench.sample(bricks, 0.3, 0.3));
        if (row.expected != nullptr)
            expect_rgba(result, *row.expected);
        else
            EXPECT_GT(std::abs(result[0] - 0.3) + std::abs(result[0] - 0.5), 1e-3);
    }

    // The first generation reads its mode once per pass and gives "Jumble" the perk mask 5.
    Map& old = bench.create_map(L"Bricks");
    bench.point(old, L"FillMode").set_unsigned_value(1);
    bench.start_pass(old, 16, 16);
    EXPECT_TRUE(bench.point(old, L"Color").has_perks(4));
    EXPECT_FALSE(bench.point(old, L"Color").has_perks(8));
    EXPECT_THROW(bench.connect_grey(old, L"FillMode", 0.5), Zelk::Exception);
}

TEST(PatternComponents, ConstructionGivesPerksToTheMortarAndTheWidths)
{
    PatternBench bench;
    const uint32_t others = ~static_cast<uint32_t>(POINT_PERK_FORWARDS_KEYS);
    for (const wchar_t* name : {L"Bricks2", L"Bricks"})
    {
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        // The element colour keeps a new point's perks until a pass sets them by the fill mode.
        EXPECT_TRUE(bench.point(map, L"Color").has_perks(POINT_PERK_MIXES_KEY));
        for (const wchar_t* point :
             {L"Mortar", L"MortarWidth", L"BevelWidth", L"Corners", L"HRange", L"LRange", L"SRange"})
        {
            SCOPED_TRACE(narrow(point));
            EXPECT_TRUE(bench.point(map, point).has_perks(POINT_PERK_FORWARDS_KEYS));
            EXPECT_FALSE(bench.point(map, point).has_perks(others));
        }
    }
    // A pattern master gives its element colour the perks 1 at once.
    Map& master = bench.create_map(L"BricksPlus2");
    EXPECT_TRUE(bench.point(master, L"Color").has_perks(POINT_PERK_FORWARDS_KEYS));
    EXPECT_FALSE(bench.point(master, L"Color").has_perks(others));
}

TEST(PatternComponents, VariationChangesColoursNotGeometryWithoutChaos)
{
    PatternBench bench;
    Map& bricks = bench.create_map(L"Bricks2");
    bench.point(bricks, L"Chaos").set_real_value(0.0);
    bench.point(bricks, L"Mortar").set_color_value({0.0, 0.0, 0.0, 0.0});
    const auto picture = [&] { return bench.render(bricks, 24, 24, 24.0); };
    const std::vector<Rgba> first = picture();
    bench.point(bricks, L"Variation").set_unsigned_value(9);
    const std::vector<Rgba> second = picture();
    size_t recoloured = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i][3] == 0.0, second[i][3] == 0.0) << i;
        if (first[i] != second[i])
            ++recoloured;
    }
    EXPECT_GT(recoloured, first.size() / 2);
}

// Points far outside the plane, not-a-number points and widths, and seamless renders: every class answers
// with some colour (no trap, no undefined conversion) and the same colour from the same point.
TEST(PatternComponents, HostilePointsAndWidths)
{
    PatternBench bench;
    bench.sample_flow = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double points[][2] = {{nan, 0.3},           {0.3, nan},   {inf, -inf}, {1e300, -1e300},
                                {-2147483648.5, 3e9}, {-1.0, -2.0}, {0.0, 0.0}};
    for (const wchar_t* name : {L"Bricks2", L"Pavements2", L"Tiles2", L"Bricks", L"Checker5", L"Checker", L"Checker2",
                                L"Frame2", L"Frame", L"BricksPlus2", L"TilesPlus", L"PavementsPlus2"})
    {
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        const bool frame = std::wstring(name).find(L"Frame") == 0;
        const bool checker = std::wstring(name).find(L"Checker") == 0;
        if (checker)
            bench.point(map, L"Inclined").set_bool_value(true);
        else if (!frame)
        {
            bench.connect_grey(map, L"MortarWidth", nan);
            bench.connect_grey(map, L"Corners", 1e300);
        }
        else
            bench.connect_grey(map, L"FrameWidth", nan);
        if (std::wstring(name).find(L"Pavements") == 0)
            bench.point(map, L"Bond").set_unsigned_value(8);
        for (bool seamless : {false, true})
        {
            bench.start_pass(map, 7, 5, 3.0, seamless);
            for (const auto& point : points)
            {
                const Rgba first = rgba_of(bench.compute(map, point[0], point[1]));
                const Rgba second = rgba_of(bench.compute(map, point[0], point[1]));
                for (int c = 0; c < 4; ++c)
                    EXPECT_TRUE(first[c] == second[c] || (first[c] != first[c] && second[c] != second[c]));
            }
        }
    }
}

// A stored component default outside an input's range or items refuses the creation with the point's message;
// stored defaults in range replace the built-in ones.
TEST(PatternComponents, StoredDefaults)
{
    using namespace PVNLib::Serialization;
    PatternBench bench;
    struct Forget
    {
        ~Forget() { ComponentDefaults::get_instance().remove_defaults(L"Bricks2"); }
    } forget;
    const auto store = [](const wchar_t* class_name, const wchar_t* input, uint32_t value) {
        DataItem item(class_name);
        item.add_unique_item(input).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
        ComponentDefaults::get_instance().set_defaults(class_name, item);
    };
    const auto refusal = [&](const wchar_t* class_name) {
        try
        {
            bench.create_map(class_name);
        }
        catch (const Zelk::Exception& error)
        {
            return narrow(error.get_message());
        }
        return std::string("(created)");
    };
    store(L"Bricks2", L"Repeat", 101);
    EXPECT_EQ(refusal(L"Bricks2").rfind("Value (101) is out of range [1, 100] for connection point ", 0), 0u);
    store(L"Bricks2", L"Repeat", 0);
    EXPECT_EQ(refusal(L"Bricks2").rfind("Value (0) is out of range [1, 100] for connection point ", 0), 0u);
    store(L"Bricks2", L"Bond", 10);
    EXPECT_EQ(refusal(L"Bricks2").rfind("Strings index 10 is out of range for connection point ", 0), 0u);
    store(L"Bricks2", L"Bond", 8);
    Map& american = bench.create_map(L"Bricks2");
    bench.start_pass(american, 8, 8);
    EXPECT_EQ(layout_of(american).get_bond(), 9);
}

// "Jumble" reads the colour map at the point moved by the element's own two draws (column 0, row 0 is element 1;
// variation 1 under the render's 1 gives seed 0).
TEST(PatternComponents, JumbleMovesThePointPerElement)
{
    PatternBench bench;
    Map& bricks = bench.create_map(L"Bricks2");
    plain_elements(bench, bricks);
    bench.point(bricks, L"Repeat").set_unsigned_value(1);
    bench.point(bricks, L"FillMode").set_unsigned_value(1);
    bench.connect_probe(bricks, L"Color");
    bench.start_pass(bricks, 16, 16);
    const double dx = Zelk::Math::integer_noise(1 << 8) - 0.5;
    const double dy = Zelk::Math::integer_noise(1 << 16) - 0.5;
    const auto probe = [](double v) { return std::clamp(v, 0.0, 1.0); };
    for (const auto& point : {std::pair{0.2, 0.05}, std::pair{0.4, 0.1}})
    {
        const Rgba result = rgba_of(bench.sample(bricks, point.first, point.second));
        EXPECT_NEAR(result[0], probe(point.first + dx), 1e-12);
        EXPECT_NEAR(result[1], probe(point.second + dy), 1e-12);
    }
}

TEST(PatternComponents, BothGenerationsProfileTheirOwnRecords)
{
    // A standard brick's box at origin (1, 2) with Repeat 3, mortar 0.1 and bevel 0.2, centred (chaos 0): the
    // centre is the cell's over the repeat count; a point past the bevel is at profile 1, one in the mortar is
    // mortar, and the identities wrap 32-bit products.
    PatternBench bench;
    auto& current = dynamic_cast<Patterns2&>(bench.create_map(L"Bricks2"));
    auto& first = dynamic_cast<Patterns&>(bench.create_map(L"Bricks"));
    bench.start_pass(current, 16, 16);
    bench.start_pass(first, 16, 16);
    const Patterns2::ElementBox box = Patterns2::make_element_box(0, 0.5, 1.0 / 6.0, 0.1, 0.2, 0.0, 0.0);
    struct Case
    {
        double u;
        double v;
        uint32_t id;
        double profile;
    };
    const Case cases[] = {{0.25, 1.0 / 12.0, 7u, 1.0}, {0.25, 0.001, 0u, 0.0}, {0.001, 1.0 / 12.0, 0u, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        Patterns2::Result result;
        result.m_id = 7;
        result.m_local_x = c.u;
        result.m_local_y = c.v;
        result.m_origin_x = 1.0;
        result.m_origin_y = 2.0;
        Patterns::Result same = result;
        current.compute_profile(box, result);
        first.compute_profile(box, same);
        EXPECT_EQ(result.m_id, c.id);
        EXPECT_EQ(result.m_profile, c.profile);
        EXPECT_EQ(result.m_center_x, 1.25 / 3.0);
        EXPECT_EQ(result.m_center_y, (2.0 + 1.0 / 12.0) / 3.0);
        EXPECT_EQ(same.m_id, result.m_id);
        EXPECT_EQ(same.m_profile, result.m_profile);
    }
    int32_t column = -1;
    int32_t row = 0;
    EXPECT_EQ(current.get_element_id(column, row, false), 3592572218u);
    EXPECT_EQ(first.get_element_id(column, row, false), 3592572218u);
}
