// The switches in every generation: class information, constant and map-driven selectors, clamped and HDR
// sources, the perks each generation collects, hostile selector maps and the round trip.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/Noises/NoiseBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

std::wstring source(uint32_t n)
{
    return L"Source" + std::to_wstring(n);
}

struct ClassRow
{
    const wchar_t* name;
    const wchar_t* display;
    const wchar_t* category;
    uint32_t placement;
    uint32_t sources;
    bool hdr;
};

const ClassRow CLASSES[] = {
    {L"Switch5", L"Switch", L"Processing", PLACEMENT_MAPS, 12, true},
    {L"Switch4", L"Switch 6.003", L"Obsolete", PLACEMENT_OTHERS, 12, true},
    {L"Switch3", L"Switch 2.009", L"Obsolete", PLACEMENT_OTHERS, 12, true},
    {L"Switch2", L"Switch 1.017", L"Obsolete", PLACEMENT_OTHERS, 12, false},
    {L"Switch", L"Switch 1.002", L"Obsolete", PLACEMENT_OTHERS, 5, false},
};

TEST(Switches, ClassInformationAndConstantSelector)
{
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        const ClassInfo& info = map.get_class_info();
        expect_class_info(info, {row.name, row.display, row.category, row.placement}, CLASS_TYPE_MAP);
        EXPECT_EQ(map.clamps_output(), row.hdr);
        // The Selector refuses values past the sources.
        EXPECT_ANY_THROW(bench.point(map, L"Selector").set_unsigned_value(row.sources + 1));
        bench.point(map, L"Selector").set_unsigned_value(row.sources);
        bench.start_pass(map, 8, 8);
        // The last source's built-in colour: white for twelve, cyan for five.
        const Rgba expected = row.sources == 12 ? Rgba{1.0, 1.0, 1.0, 1.0} : Rgba{0.0, 1.0, 1.0, 1.0};
        const SampleRecord r = bench.compute(map, 1.0, 1.0);
        EXPECT_EQ(rgba_of(r), expected);
        EXPECT_EQ(r.checksum, 0u);
        // Another selector on the next pass refreshes the newly chosen source.
        bench.point(map, L"Selector").set_unsigned_value(3);
        bench.point(map, source(3)).set_color_value({0.1, 0.2, 0.3, 0.4});
        bench.start_pass(map, 8, 8);
        EXPECT_EQ(rgba_of(bench.compute(map, 1.0, 1.0)), (Rgba{0.1, 0.2, 0.3, 0.4}));
        bench.end_pass();
    }
}

// The current switch chooses per point by the Selector map's grey, rounded halves away from zero, limited to
// the sources; the choice index + 1 is merged into the path.
TEST(Switches, SelectorMapChoosesPerPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        Rgba selector;
        uint32_t source;
        uint32_t merged;
    };
    const Row rows[] = {
        {{0.49, 0.49, 0.49, 1.0}, 1, 1},    {{0.5, 0.5, 0.5, 1.0}, 2, 2},
        {{11.5, 11.5, 11.5, 1.0}, 12, 13},  {{1000, 1000, 1000, 1.0}, 12, 1001},
        {{-4.0, -4.0, -4.0, 1.0}, 1, 1},    {{5.0, 5.0, 5.0, 0.0}, 1, 1},
        {{nan, nan, nan, 1.0}, 1, 1},       {{inf, inf, inf, 1.0}, 1, 1},
        {{1e300, 1e300, 1e300, 1.0}, 1, 1}, {{4294967302.0, 4294967302.0, 4294967302.0, 1.0}, 7, 7},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.selector[0]);
        ComponentBench bench;
        Map& map = bench.create_map(L"Switch5");
        for (uint32_t n = 1; n <= 12; ++n)
            bench.point(map, source(n)).set_color_value({0.05 * n, 0.0, 0.0, 1.0});
        bench.connect_constant(map, L"Selector", row.selector);
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 1.0, 1.0);
        EXPECT_NEAR(r.red, 0.05 * row.source, 1e-15);
        // The constant selector map merges nothing of its own: the path holds the choice alone.
        EXPECT_EQ(r.checksum, merge_sample_checksum(0, row.merged));
        bench.end_pass();
    }
}

// Sources are read in HDR from 2.009 on, clamped before.
TEST(Switches, HdrSources)
{
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        bench.connect_constant(map, L"Source1", {3.0, -1.0, 0.5, 1.0});
        bench.start_pass(map, 8, 8);
        const Rgba hdr = rgba_of(bench.sample(map, 1.0, 1.0, true));
        EXPECT_EQ(hdr, (row.hdr ? Rgba{3.0, -1.0, 0.5, 1.0} : Rgba{1.0, 0.0, 0.5, 1.0}));
        EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0, false)), (Rgba{1.0, 0.0, 0.5, 1.0}));
        bench.end_pass();
    }
}

// A randomizable noise on the current Selector does not count; one on Source2 counts always, but in 6.003
// only while the Selector names it.
TEST(Switches, PerksOfEachGeneration)
{
    struct Row
    {
        const wchar_t* name;
        bool selector_counts;
        bool source_counts_when_chosen;
        bool source_counts_when_not;
    };
    const Row rows[] = {{L"Switch5", false, true, true},
                        {L"Switch4", false, true, false},
                        {L"Switch3", true, true, true},
                        {L"Switch2", true, true, true},
                        {L"Switch", true, true, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.name));
        NoiseBench bench;
        // Only the current Selector takes a map.
        if (std::wstring(row.name) == L"Switch5")
        {
            Map& on_selector = bench.create_map(row.name);
            Map& noise = bench.create_map(L"PerlinNoise2");
            bench.point(on_selector, L"Selector").connect(&noise);
            PerksMemo memo;
            EXPECT_EQ(on_selector.get_perks(memo)[PERK_RANDOMIZABLE] != 0, row.selector_counts);
        }

        Map& on_source = bench.create_map(row.name);
        Map& noise2 = bench.create_map(L"PerlinNoise2");
        bench.point(on_source, L"Source2").connect(&noise2);
        bench.point(on_source, L"Selector").set_unsigned_value(2);
        PerksMemo chosen;
        EXPECT_EQ(on_source.get_perks(chosen)[PERK_RANDOMIZABLE] != 0, row.source_counts_when_chosen);
        bench.point(on_source, L"Selector").set_unsigned_value(1);
        PerksMemo not_chosen;
        EXPECT_EQ(on_source.get_perks(not_chosen)[PERK_RANDOMIZABLE] != 0, row.source_counts_when_not);
    }
}

TEST(Switches, EveryClassLoadsAndSavesByteForByte)
{
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        bench.point(map, L"Selector").set_unsigned_value(row.sources - 1);
        bench.point(map, L"Source2").set_color_value({0.25, 0.5, 0.75, 1.0});
        expect_round_trip(bench, row.name);
    }
}

} // namespace
