// The map switches (positions, rounding modes, the continuous blend, map-driven settings, selectors outside
// [0, 1]) and the curve switches (per-point and per-pass choice), with their class information and round
// trips.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Source names count from 1, while the positions that a map switch merges into its checksum count
// from 0, so position 4 is Source5.
std::wstring source(uint32_t n)
{
    return L"Source" + std::to_wstring(n);
}

// Source n has red n / 10 and green 1 - n / 10.
void number_sources(ComponentBench& bench, Map& map)
{
    // Red names the source that was picked. Red and green add up to 1 in every source and
    // therefore in any weighted blend of two, which gives PositionsByMode a second check on the
    // weights.
    for (uint32_t n = 1; n <= 10; ++n)
        bench.point(map, source(n)).set_color_value({0.1 * n, 1.0 - 0.1 * n, 0.0, 1.0});
}

TEST(MapSwitch, ClassInformationAndDefaults)
{
    ComponentBench bench;
    Map& current = bench.create_map(L"MapSwitch2");
    Map& old = bench.create_map(L"MapSwitch");
    EXPECT_EQ(current.get_class_info().get_display_name(), L"Map Switch");
    EXPECT_EQ(current.get_class_info().get_category(), L"Processing");
    EXPECT_EQ(old.get_class_info().get_display_name(), L"Map Switch 6.003");
    EXPECT_EQ(old.get_class_info().get_category(), L"Obsolete");
    EXPECT_EQ(old.get_class_info().get_placement(), uint32_t(PLACEMENT_OTHERS));
    for (Map* map : {&current, &old})
    {
        // A new pass is started for each class before it is computed, and one end_pass after the
        // loop closes the last of them.
        EXPECT_TRUE(map->clamps_output());
        // Selector 1 over ten sources: the last, magenta.
        bench.start_pass(*map, 8, 8);
        EXPECT_EQ(rgba_of(bench.compute(*map, 1.0, 1.0)), (Rgba{1.0, 0.0, 1.0, 1.0}));
    }
    bench.end_pass();
}

TEST(MapSwitch, PositionsByMode)
{
    struct Row
    {
        uint32_t max_source;
        double selector;
        uint32_t mode;
        double red;
        uint32_t merged;
    };
    // The position is Selector times (MaxSource - 1), counted from 0. Ten sources at 0.5 give 4.5:
    // mode 1 rounds it to 4, mode 2 goes down to 4, mode 3 goes up to 5, and mode 0 blends Source5
    // and Source6 half and half into red 0.55. Mode 1 sends halves to the even neighbour, as four
    // sources show: 1.5 becomes 2, which is Source3. A blend merges the upper position times 65536
    // plus the lower one, while a whole position, such as 1 for three sources, merges alone even
    // in mode 0.
    const Row rows[] = {
        {1, 0.7, 1, 0.1, 0},
        {10, 0.5, 1, 0.5, 4},
        {10, 0.5, 2, 0.5, 4},
        {10, 0.5, 3, 0.6, 5},
        {10, 0.5, 0, 0.55, 5 * 65536 + 4},
        {10, 1.0, 0, 1.0, 9},
        {10, 1.0, 2, 1.0, 9},
        {10, 0.0, 3, 0.1, 0},
        {4, 0.5, 1, 0.3, 2},
        {3, 0.5, 0, 0.2, 1},
    };
    for (const wchar_t* class_name : {L"MapSwitch2", L"MapSwitch"})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(narrow(class_name) + " sources " + std::to_string(row.max_source) + " selector " +
                         std::to_string(row.selector) + " mode " + std::to_string(row.mode));
            ComponentBench bench;
            Map& map = bench.create_map(class_name);
            number_sources(bench, map);
            bench.point(map, L"MaxSource").set_unsigned_value(row.max_source);
            bench.point(map, L"Selector").set_real_value(row.selector);
            bench.point(map, L"Mode").set_unsigned_value(row.mode);
            bench.start_pass(map, 8, 8);
            const SampleRecord r = bench.compute(map, 1.0, 1.0);
            // The tolerance is needed because 0.1 * n is not always the double nearest to the
            // decimal in the table: 0.1 * 3 gives 0.30000000000000004.
            EXPECT_NEAR(r.red, row.red, 1e-15);
            EXPECT_NEAR(r.red + r.green, 1.0, 1e-15);
            EXPECT_EQ(r.alpha, 1.0);
            // The position is merged without a salt and in a single merge, also for a blend, where
            // one word carries both positions.
            EXPECT_EQ(r.checksum, merge_sample_checksum(0, row.merged));
            bench.end_pass();
        }
}

// A Selector map outside [0, 1] (an HDR map read clamped, or one that does not clamp) and NaN stay within the
// sources in use: above 1 gives the last, below 0 and NaN the first.
TEST(MapSwitch, SelectorsOutsideTheUnitStayWithinTheSources)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // With six sources in use the ends are positions 0 and 5. Both are whole numbers, so all four
    // modes have to agree on them and one expected red serves every mode.
    const std::pair<double, double> rows[] = {{1.5, 0.6}, {-0.5, 0.1}, {nan, 0.1},
                                              {inf, 0.6}, {-inf, 0.1}, {1e300, 0.6}};
    for (const wchar_t* class_name : {L"MapSwitch2", L"MapSwitch"})
        for (uint32_t mode = 0; mode < 4; ++mode)
            for (const auto& [grey, red] : rows)
            {
                SCOPED_TRACE(narrow(class_name) + " mode " + std::to_string(mode) + " grey " + std::to_string(grey));
                ComponentBench bench;
                Map& map = bench.create_map(class_name);
                number_sources(bench, map);
                // Ten sources are filled but six are in use, so a selector limited to the full
                // list instead of to MaxSource would show up as red 1.0 in place of 0.6.
                bench.point(map, L"MaxSource").set_unsigned_value(6);
                bench.point(map, L"Mode").set_unsigned_value(mode);
                bench.connect_constant(map, L"Selector", {grey, grey, grey, 1.0});
                bench.start_pass(map, 8, 8);
                EXPECT_NEAR(bench.compute(map, 1.0, 1.0).red, red, 1e-15);
                bench.end_pass();
            }
}

// A Selector map that does not clamp its output (its clamped read passes 1.5 and -0.5 through) still picks
// a source in use: the selector is held to [0, 1] before the position is taken.
TEST(MapSwitch, UnclampedSelectorMapsStayWithinTheSources)
{
    // 3e9 lies beyond a signed 32-bit integer, and five times as much lies beyond an unsigned one,
    // so a position converted before the limit is applied could not be relied on to give the last
    // source.
    const std::pair<double, double> rows[] = {{1.5, 0.6}, {-0.5, 0.1}, {3e9, 0.6}};
    for (const wchar_t* class_name : {L"MapSwitch2", L"MapSwitch"})
        for (uint32_t mode = 0; mode < 4; ++mode)
            for (const auto& [grey, red] : rows)
            {
                SCOPED_TRACE(narrow(class_name) + " mode " + std::to_string(mode) + " grey " + std::to_string(grey));
                ComponentBench bench;
                Map& map = bench.create_map(class_name);
                number_sources(bench, map);
                bench.point(map, L"MaxSource").set_unsigned_value(6);
                bench.point(map, L"Mode").set_unsigned_value(mode);
                bench.connect_grey(map, L"Selector", grey);
                bench.start_pass(map, 8, 8);
                EXPECT_NEAR(bench.compute(map, 1.0, 1.0).red, red, 1e-15);
                bench.end_pass();
            }
}

// Maps on MaxSource and Mode in the current generation: levels rounded and limited to their ranges.
TEST(MapSwitch, MappedSettings)
{
    struct Row
    {
        double max_source_grey;
        double mode_grey;
        double red;
    };
    // MaxSource is limited to 1 to 10: grey 0 leaves Source1 alone, and grey 40 counts as 10,
    // where mode 2 takes 4.5 down to Source5. Mode stops at 3, so grey 5 rounds up to Source6 and
    // gives 0.6.
    const Row rows[] = {{0.0, 1.0, 0.1}, {10.0, 0.0, 0.55}, {10.0, 5.0, 0.6}, {40.0, 2.0, 0.5}, {4.0, 1.0, 0.3}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.max_source_grey) + " " + std::to_string(row.mode_grey));
        ComponentBench bench;
        Map& map = bench.create_map(L"MapSwitch2");
        number_sources(bench, map);
        bench.point(map, L"Selector").set_real_value(0.5);
        bench.connect_constant(map, L"MaxSource", {row.max_source_grey, row.max_source_grey, row.max_source_grey, 1.0});
        bench.connect_constant(map, L"Mode", {row.mode_grey, row.mode_grey, row.mode_grey, 1.0});
        bench.start_pass(map, 8, 8);
        EXPECT_NEAR(bench.compute(map, 1.0, 1.0).red, row.red, 1e-15);
        bench.end_pass();
    }
}

TEST(CurveSwitch, ClassInformationAndChoice)
{
    struct Row
    {
        const wchar_t* name;
        const wchar_t* display;
        const wchar_t* category;
        uint32_t placement;
        uint32_t sources;
    };
    // The last column is both the number of sources a class has and the highest Selector it
    // accepts. The oldest class stops at 5, the other two at 12.
    const Row rows[] = {{L"SwitchCurve3", L"Switch", L"Curve Ops", PLACEMENT_CURVES, 12},
                        {L"SwitchCurve2", L"Switch 6.003", L"Obsolete", PLACEMENT_OTHERS, 12},
                        {L"SwitchCurve", L"Switch 1.002", L"Obsolete", PLACEMENT_OTHERS, 5}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Curve& curve = bench.create_curve(row.name);
        const ClassInfo& info = curve.get_class_info();
        expect_class_info(info, {row.name, row.display, row.category, row.placement}, CLASS_TYPE_CURVE);
        // Nothing connected: every source is "Linear", whatever the Selector.
        bench.start_pass(curve, 8, 8);
        EXPECT_EQ(bench.curve_value(curve, 0.3), 0.3);
        // Selector is the source number itself, counted from 1, so one more than the number of
        // sources is the first value refused: 13 or 6.
        EXPECT_ANY_THROW(bench.point(curve, L"Selector").set_unsigned_value(row.sources + 1));
        // Source n becomes the constant 0.01 * n, so the value read names the chosen source
        // whatever the curve's input is.
        for (uint32_t n = 1; n <= row.sources; ++n)
            bench.connect_constant_curve(curve, source(n), 0.01 * n);
        bench.point(curve, L"Selector").set_unsigned_value(row.sources);
        bench.start_pass(curve, 8, 8);
        EXPECT_NEAR(bench.curve_value(curve, 0.3), 0.01 * row.sources, 1e-15);
        // The choice changes on the next pass.
        bench.point(curve, L"Selector").set_unsigned_value(2);
        // The switch settles its choice when a pass starts, so without this call the new Selector
        // would not be sure to take effect.
        bench.start_pass(curve, 8, 8);
        EXPECT_NEAR(bench.curve_value(curve, 0.3), 0.02, 1e-15);
        bench.end_pass();
    }
}

TEST(CurveSwitch, SelectorMapAtTheImagePoint)
{
    // A mapped level counts from 0, unlike the plain Selector value: 2.6 rounds to 3 and picks
    // Source4, and 0.4 rounds to 0 and picks Source1. Negative levels give the first source and 99
    // is limited to the twelfth, but 1e300 is expected to give Source1 and not the last one.
    const std::pair<double, uint32_t> rows[] = {{2.6, 4}, {0.4, 1}, {-3.0, 1}, {99.0, 12}, {1e300, 1}};
    for (const auto& [grey, chosen] : rows)
    {
        SCOPED_TRACE(grey);
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"SwitchCurve3");
        for (uint32_t n = 1; n <= 12; ++n)
            bench.connect_constant_curve(curve, source(n), 0.01 * n);
        bench.connect_constant(curve, L"Selector", {grey, grey, grey, 1.0});
        bench.start_pass(curve, 8, 8);
        // The last two arguments are the image point at which the Selector map is read. The map is
        // constant, so the choice does not depend on them here.
        EXPECT_NEAR(bench.curve_value(curve, 0.5, 2.0, 3.0), 0.01 * chosen, 1e-15);
        bench.end_pass();
    }
}

TEST(CurveSwitch, TheChosenCurvesChecksumJoinsTheRecordAsItStands)
{
    // Source n merges the word 100 + n. A choice made per pass adds nothing of its own: the switch's entry
    // holds exactly the checksum that a read of the chosen curve carries, and a read of the switch merges that.
    const std::pair<const wchar_t*, uint32_t> classes[] = {
        {L"SwitchCurve3", 12}, {L"SwitchCurve2", 12}, {L"SwitchCurve", 5}};
    for (const auto& [name, sources] : classes)
    {
        SCOPED_TRACE(narrow(name));
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        // The connected curves are kept so that the chosen one can also be sampled on its own.
        // With Selector at the number of sources, that is the last one added.
        std::vector<Curve*> linear;
        for (uint32_t n = 1; n <= sources; ++n)
            linear.push_back(&bench.connect_linear_curve(curve, source(n), 1.0, 0.01 * n, 100 + n));
        bench.point(curve, L"Selector").set_unsigned_value(sources);
        bench.start_pass(curve, 8, 8);
        const SampleRecord switched = bench.sample_curve(curve, 0.3);
        const SampleRecord alone = bench.sample_curve(*linear.back(), 0.3);
        // Every source has slope 1 and its own offset, so the value shows the choice as well:
        // Source12 at 0.3 gives 0.42.
        EXPECT_NEAR(switched.value, 0.3 + 0.01 * sources, 1e-15);
        EXPECT_EQ(switched.checksum, merge_sample_checksum(0, alone.checksum));
        bench.end_pass();
    }
    // A Selector map of grey 2.6 chooses Source4 and merges 4, then Source4's own checksum.
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"SwitchCurve3");
    for (uint32_t n = 1; n <= 12; ++n)
        bench.connect_linear_curve(curve, source(n), 1.0, 0.01 * n, 100 + n);
    bench.connect_grey(curve, L"Selector", 2.6);
    bench.start_pass(curve, 8, 8);
    const uint32_t source4 = merge_sample_checksum(0, 104);
    // The order of the merges matters to this expectation: the switch first merges the chosen
    // number 4, counted from 1, and then the checksum 104 has produced in Source4. Reading the
    // switch adds one more merge around the whole, as the last check spells out.
    const uint32_t switch_entry = merge_sample_checksum(merge_sample_checksum(0, 4), source4);
    const SampleRecord switched = bench.sample_curve(curve, 0.3, 1.0, 1.0);
    EXPECT_NEAR(switched.value, 0.34, 1e-15);
    EXPECT_EQ(switched.checksum, merge_sample_checksum(0, switch_entry));
    bench.end_pass();
}

TEST(MapAndCurveSwitches, EveryClassLoadsAndSavesByteForByte)
{
    for (const wchar_t* class_name : {L"MapSwitch2", L"MapSwitch", L"SwitchCurve3", L"SwitchCurve2", L"SwitchCurve"})
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        FilterComponent& component = bench.create_component(class_name);
        // The test is true for the curve switches, whose names do not begin with MapSwitch. The
        // two kinds need different setters for the same point name: Selector is a whole source
        // number on a curve switch and a real number on a map switch.
        if (std::wstring(class_name).find(L"MapSwitch") != 0)
            bench.point(component, L"Selector").set_unsigned_value(2);
        else
        {
            // These settings have to be in place before the round trip. Selector 0.25 and
            // MaxSource 7 differ from the defaults of 1 and 10, so a value lost on the way would
            // not be hidden by a default.
            bench.point(component, L"Selector").set_real_value(0.25);
            bench.point(component, L"Mode").set_unsigned_value(3);
            bench.point(component, L"MaxSource").set_unsigned_value(7);
        }
        expect_round_trip(bench, class_name);
    }
}

} // namespace
