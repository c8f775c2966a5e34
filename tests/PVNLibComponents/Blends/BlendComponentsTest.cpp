// The blend components through the component bench: class information, the modes of every generation at
// known colours, the per-point mode, the HDR forms, the oldest generations' own formulas, hostile values and
// a filter round trip per class.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

struct ClassRow
{
    const wchar_t* name;
    const wchar_t* display;
    const wchar_t* category;
    uint32_t placement;
    uint32_t modes;
    bool hdr;
};

const ClassRow CLASSES[] = {
    {L"Blend6", L"Blend", L"Processing", PLACEMENT_MAPS, 19, false},
    {L"Blend5", L"Blend 6.003", L"Obsolete", PLACEMENT_OTHERS, 19, false},
    {L"BlendHDR2", L"Blend (HDR)", L"Processing", PLACEMENT_MAPS, 10, true},
    {L"BlendHDR", L"Blend (HDR) 6.003", L"Obsolete", PLACEMENT_OTHERS, 10, true},
    {L"Blend", L"Blend 1.002", L"Obsolete", PLACEMENT_OTHERS, 15, false},
    {L"Blend2", L"Blend 1.003", L"Obsolete", PLACEMENT_OTHERS, 19, false},
    {L"Blend3", L"Blend 1.005", L"Obsolete", PLACEMENT_OTHERS, 19, false},
    {L"Blend4", L"Blend 1.017", L"Obsolete", PLACEMENT_OTHERS, 19, false},
};

void set_colours(ComponentBench& bench, Map& map, const Rgba& foreground, const Rgba& background, double opacity)
{
    bench.point(map, L"Foreground").set_color_value({foreground[0], foreground[1], foreground[2], foreground[3]});
    bench.point(map, L"Background").set_color_value({background[0], background[1], background[2], background[3]});
    bench.point(map, L"Opacity").set_real_value(opacity);
}

void expect_rgba(const Rgba& actual, const Rgba& expected, double tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

TEST(BlendComponents, ClassInformationAndModeLists)
{
    ComponentBench bench;
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        Map& map = bench.create_map(row.name);
        const ClassInfo& info = map.get_class_info();
        expect_class_info(info, {row.name, row.display, row.category, row.placement}, CLASS_TYPE_MAP);
        EXPECT_EQ(map.clamps_output(), row.hdr);
        ConnectionPoint& mode = bench.point(map, L"Mode");
        EXPECT_EQ(mode.get_unsigned_value(), 0u);
        EXPECT_EQ(mode.get_string(row.modes - 1), L"Luminosity");
        // The point refuses an index past the captions, so a pass never meets an unknown mode.
        EXPECT_ANY_THROW(mode.set_unsigned_value(row.modes));
        // A new component is white over black at one half in Normal: mid grey everywhere.
        bench.start_pass(map, 16, 16);
        expect_rgba(rgba_of(bench.sample(map, 3.0, 5.0)), {0.5, 0.5, 0.5, 1.0}, 1e-15);
        bench.end_pass();
    }
}

// Foreground (0.8, 0.4, 0.2) over mid grey at full opacity, by mode name; the same in every generation that
// has the mode (the 1.017 formulas agree with the current ones there).
TEST(BlendComponents, ModesAtKnownColours)
{
    struct Row
    {
        const wchar_t* class_name;
        uint32_t mode;
        Rgba expected;
    };
    const Rgba normal{0.8, 0.4, 0.2, 1.0}, multiply{0.4, 0.2, 0.1, 1.0}, burn{0.375, 0.0, 0.0, 1.0},
        screen{0.9, 0.7, 0.6, 1.0}, difference{0.3, 0.1, 0.3, 1.0};
    const Row rows[] = {
        {L"Blend6", 0, normal},
        {L"Blend6", 2, multiply},
        {L"Blend6", 3, burn},
        {L"Blend6", 6, screen},
        {L"Blend6", 14, difference},
        {L"Blend5", 0, normal},
        {L"Blend5", 2, multiply},
        {L"Blend5", 3, burn},
        {L"Blend5", 6, screen},
        {L"Blend5", 14, difference},
        {L"Blend4", 0, normal},
        {L"Blend4", 2, multiply},
        {L"Blend4", 3, burn},
        {L"Blend4", 6, screen},
        {L"Blend4", 14, difference},
        {L"Blend", 0, normal},
        {L"Blend", 2, multiply},
        {L"Blend", 3, burn},
        {L"Blend", 5, screen},
        {L"Blend", 10, difference},
        {L"Blend2", 6, screen},
        {L"Blend3", 14, difference},
        {L"BlendHDR2", 0, normal},
        {L"BlendHDR2", 2, multiply},
        {L"BlendHDR2", 5, difference},
        {L"BlendHDR", 5, difference},
        // Index 4 is Lighten in 1.002 and Linear Burn ((0.5 + f) - 1, limited) from 1.003 on.
        {L"Blend", 4, {0.8, 0.5, 0.5, 1.0}},
        {L"Blend2", 4, {0.3, 0.0, 0.0, 1.0}},
        {L"Blend6", 8, {1.0, 0.9, 0.7, 1.0}},
        {L"BlendHDR2", 4, {1.3, 0.9, 0.7, 1.0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name) + " mode " + std::to_string(row.mode));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        set_colours(bench, map, {0.8, 0.4, 0.2, 1.0}, {0.5, 0.5, 0.5, 1.0}, 1.0);
        bench.point(map, L"Mode").set_unsigned_value(row.mode);
        bench.start_pass(map, 16, 16);
        expect_rgba(rgba_of(bench.sample(map, 1.0, 1.0, true)), row.expected, 1e-12);
        bench.end_pass();
    }
}

// A map on Mode picks the mode by its grey level, unclamped; indexes past the list take the last mode.
TEST(BlendComponents, ModeMapChoosesPerPoint)
{
    struct Row
    {
        const wchar_t* class_name;
        double grey;
        uint32_t same_as;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {L"Blend6", 0.3, 0},   {L"Blend6", 0.5, 1},          {L"Blend6", 2.4, 2},    {L"Blend6", 2.5, 3},
        {L"Blend6", 40.0, 18}, {L"Blend6", -3.0, 0},         {L"Blend6", nan, 0},    {L"Blend6", inf, 0},
        {L"Blend6", 1e300, 0}, {L"Blend6", 4294967298.0, 2}, {L"BlendHDR2", 5.0, 5}, {L"BlendHDR2", 25.0, 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name) + " grey " + std::to_string(row.grey));
        ComponentBench bench;
        Map& mapped = bench.create_map(row.class_name);
        Map& fixed = bench.create_map(row.class_name);
        for (Map* map : {&mapped, &fixed})
            set_colours(bench, *map, {0.9, 0.3, 0.6, 0.8}, {0.2, 0.7, 0.4, 0.9}, 0.7);
        bench.point(fixed, L"Mode").set_unsigned_value(row.same_as);
        bench.connect_constant(mapped, L"Mode", {row.grey, row.grey, row.grey, 1.0});
        bench.start_pass(mapped, 16, 16);
        const SampleRecord a = bench.sample(mapped, 2.0, 2.0);
        bench.start_pass(fixed, 16, 16);
        const SampleRecord b = bench.sample(fixed, 2.0, 2.0);
        EXPECT_EQ(rgba_of(a), rgba_of(b));
        // The chosen index marks the path.
        EXPECT_NE(a.checksum, b.checksum);
        bench.end_pass();
    }
}

TEST(BlendComponents, HdrBlendsKeepValuesBeyondOne)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"BlendHDR2");
    bench.connect_constant(map, L"Foreground", {4.0, 2.0, 1.0, 1.0});
    bench.point(map, L"Opacity").set_real_value(1.0);
    bench.start_pass(map, 16, 16);
    expect_rgba(rgba_of(bench.sample(map, 1.0, 1.0, true)), {4.0, 2.0, 1.0, 1.0}, 1e-12);
    expect_rgba(rgba_of(bench.sample(map, 1.0, 1.0, false)), {1.0, 1.0, 1.0, 1.0}, 1e-12);
    // An opacity map above one is clamped before use.
    bench.connect_constant(map, L"Opacity", {3.0, 3.0, 3.0, 1.0});
    bench.point(map, L"Background").set_color_value({0.0, 0.0, 0.0, 1.0});
    bench.start_pass(map, 16, 16);
    expect_rgba(rgba_of(bench.sample(map, 1.0, 1.0, true)), {4.0, 2.0, 1.0, 1.0}, 1e-12);
    bench.end_pass();

    // Linear Dodge of two opaque 0.8 greys: 1.6 in the old generation too.
    Map& dodge = bench.create_map(L"BlendHDR");
    bench.point(dodge, L"Mode").set_unsigned_value(4);
    set_colours(bench, dodge, {0.8, 0.8, 0.8, 1.0}, {0.8, 0.8, 0.8, 1.0}, 1.0);
    bench.start_pass(dodge, 16, 16);
    expect_rgba(rgba_of(bench.sample(dodge, 1.0, 1.0, true)), {1.6, 1.6, 1.6, 1.0}, 1e-12);
    bench.end_pass();
}

// The oldest generations' own formulas where they part from the current ones.
TEST(BlendComponents, OldestGenerationsFormulas)
{
    struct Row
    {
        const wchar_t* class_name;
        uint32_t mode;
        Rgba foreground;
        Rgba background;
        double opacity;
        Rgba expected;
        double tolerance;
    };
    const Row rows[] = {
        // Linear Burn over an opaque background with a transparent foreground: 1.003 still burns, 1.017 not.
        {L"Blend2", 4, {0.6, 0.6, 0.6, 0.0}, {0.8, 0.5, 0.2, 1.0}, 1.0, {0.4, 0.1, 0.0, 1.0}, 1e-12},
        {L"Blend4", 4, {0.6, 0.6, 0.6, 0.0}, {0.8, 0.5, 0.2, 1.0}, 1.0, {0.8, 0.5, 0.2, 1.0}, 1e-12},
        // Vivid Light at f = 1: 1.005 gives 1 for every b; 1.017 gives 1 for b > 0 and 0 for b = 0.
        {L"Blend3", 12, {1.0, 1.0, 1.0, 1.0}, {0.0, 0.3, 0.9, 1.0}, 1.0, {1.0, 1.0, 1.0, 1.0}, 1e-12},
        {L"Blend4", 12, {1.0, 1.0, 1.0, 1.0}, {0.0, 0.3, 0.9, 1.0}, 1.0, {0.0, 1.0, 1.0, 1.0}, 1e-12},
        // Vivid Light 1.003 at f = 0.5 keeps the background; at f = 0 it flattens it to grey.
        {L"Blend2", 12, {0.5, 0.5, 0.5, 1.0}, {0.1, 0.3, 0.9, 1.0}, 1.0, {0.1, 0.3, 0.9, 1.0}, 1e-15},
        {L"Blend2", 12, {0.0, 0.0, 0.0, 1.0}, {0.1, 0.3, 0.9, 1.0}, 1.0, {0.5, 0.5, 0.5, 1.0}, 1e-15},
        // Luminosity over a transparent background: coverage o·Ab up to 1.005, o·Af in 1.017.
        {L"Blend", 14, {0.9, 0.1, 0.2, 1.0}, {0.3, 0.6, 0.4, 0.0}, 0.5, {0.3, 0.6, 0.4, 0.0}, 0.0},
        {L"Blend3", 18, {0.9, 0.1, 0.2, 1.0}, {0.3, 0.6, 0.4, 0.0}, 0.5, {0.3, 0.6, 0.4, 0.0}, 0.0},
        {L"Blend4", 18, {0.9, 0.1, 0.2, 1.0}, {0.3, 0.6, 0.4, 0.0}, 0.5, {0.9, 0.1, 0.2, 0.5}, 1e-12},
        // Difference with a half-transparent background: |b·Ab − f·Af| = |0.1 − 0.6|.
        {L"Blend2", 14, {0.6, 0.6, 0.6, 1.0}, {0.2, 0.2, 0.2, 0.5}, 1.0, {0.5, 0.5, 0.5, 1.0}, 1e-12},
        // Colour Burn: b = 1 stays 1; f = 1 gives b / K.
        {L"Blend", 3, {0.3, 1.0, 1.0, 1.0}, {1.0, 0.5, 0.25, 1.0}, 1.0, {1.0, 0.5, 0.25, 1.0}, 1e-15},
        // Hue of a grey foreground over an opaque colour: a grey at the background's luma.
        {L"Blend", 11, {0.5, 0.5, 0.5, 1.0}, {1.0, 0.0, 0.0, 1.0}, 1.0, {0.298839, 0.298839, 0.298839, 1.0}, 1e-12},
        // Soft Light of a negative background channel: the NaN of its square root is limited to 0.
        {L"Blend4", 10, {0.8, 0.8, 0.8, 1.0}, {-0.5, 0.5, 0.5, 1.0}, 1.0, {0.0, 0.6, 0.6, 1.0}, 0.2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name) + " mode " + std::to_string(row.mode));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        // Constant colours keep values outside [0, 1] where a test needs them.
        bench.connect_constant(map, L"Foreground", row.foreground);
        bench.connect_constant(map, L"Background", row.background);
        bench.point(map, L"Opacity").set_real_value(row.opacity);
        bench.point(map, L"Mode").set_unsigned_value(row.mode);
        bench.start_pass(map, 16, 16);
        const Rgba result = rgba_of(bench.sample(map, 1.0, 1.0, true));
        expect_rgba(result, row.expected, row.tolerance);
        for (double channel : result)
            EXPECT_FALSE(std::isnan(channel));
        bench.end_pass();
    }
}

// NaN, infinities, huge values and the range ends in every colour channel and the opacity, in every mode
// of every class: every read runs without a fault (the sanitizer build checks the conversions).
TEST(BlendComponents, HostileValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {nan, inf, -inf, 1e300, -1e300, 0.0, 1.0};
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        for (uint32_t mode = 0; mode < row.modes; ++mode)
        {
            bench.point(map, L"Mode").set_unsigned_value(mode);
            for (double v : values)
            {
                bench.connect_constant(map, L"Foreground", {v, 0.5, v, 1.0});
                bench.connect_constant(map, L"Background", {0.3, v, v, 0.7});
                bench.connect_constant(map, L"Opacity", {v, v, v, 1.0});
                bench.start_pass(map, 8, 8);
                EXPECT_NO_THROW(bench.sample(map, 1.0, 1.0, false));
                EXPECT_NO_THROW(bench.sample(map, 2.0, 1.0, true));
            }
        }
        bench.end_pass();
    }
}

TEST(BlendComponents, EveryClassLoadsAndSavesByteForByte)
{
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        set_colours(bench, map, {0.25, 0.5, 0.75, 1.0}, {0.1, 0.2, 0.3, 0.4}, 0.3);
        bench.point(map, L"Mode").set_unsigned_value(row.modes - 1);
        expect_round_trip(bench, row.name);
    }
}

} // namespace
