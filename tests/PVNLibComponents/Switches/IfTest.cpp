// The If components: the per-channel choice under each operation in both generations, NaN channels, the
// operation from a map, HDR results and the round trip.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Then is white and Else is transparent black, so a result channel reads 1 where its test held and
// 0 where it failed, and an expected colour is a truth table over the four channels. Each call
// overwrites whatever a test has put in Then and Else.
void set_inputs(ComponentBench& bench, Map& map, const Rgba& a, const Rgba& b)
{
    bench.connect_constant(map, L"SourceA", a);
    bench.connect_constant(map, L"SourceB", b);
    bench.point(map, L"Then").set_color_value({1.0, 1.0, 1.0, 1.0});
    bench.point(map, L"Else").set_color_value({0.0, 0.0, 0.0, 0.0});
}

TEST(ChannelIf, ClassInformation)
{
    ComponentBench bench;
    Map& current = bench.create_map(L"If2");
    expect_class_info(current.get_class_info(), {L"If2", L"If", L"RGB Math", PLACEMENT_MAPS}, CLASS_TYPE_MAP);
    Map& old = bench.create_map(L"If");
    expect_class_info(old.get_class_info(), {L"If", L"If 6.003", L"Obsolete", PLACEMENT_OTHERS}, CLASS_TYPE_MAP);
    for (Map* map : {&current, &old})
    {
        EXPECT_TRUE(map->clamps_output());
        EXPECT_EQ(bench.point(*map, L"Operation").get_string(5), L"A != B");
        // The list runs from 0 to 5, so 6 is the first index past its end and has to be refused.
        EXPECT_ANY_THROW(bench.point(*map, L"Operation").set_unsigned_value(6));
    }
}

// A = (0.2, 0.8, 0.5, 1) against B = mid grey, Then white, Else transparent black; NaN channels take Else
// under <, >, = and Then under the others. Both generations give the same colour and path.
TEST(ChannelIf, EveryOperationPerChannel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        uint32_t operation;
        Rgba a;
        Rgba expected;
    };
    const Rgba a{0.2, 0.8, 0.5, 1.0};
    const Rgba with_nan{nan, 0.8, 0.5, nan};
    // The operations form opposite pairs: 0 with 3, 1 with 2 and 4 with 5. Within a pair the two
    // expected colours add up to 1 in every channel, and this still holds in the NaN rows. A plain
    // <= on a NaN red would be false and give 0, but the row for operation 2 expects 1, the
    // opposite of what > gives. Blue is 0.5 on both sides and covers equality.
    const Row rows[] = {
        {0, a, {1, 0, 0, 0}},        {1, a, {0, 1, 0, 1}},        {2, a, {1, 0, 1, 0}},
        {3, a, {0, 1, 1, 1}},        {4, a, {0, 0, 1, 0}},        {5, a, {1, 1, 0, 1}},
        {0, with_nan, {0, 0, 0, 0}}, {1, with_nan, {0, 1, 0, 0}}, {2, with_nan, {1, 0, 1, 1}},
        {3, with_nan, {1, 1, 1, 1}}, {4, with_nan, {0, 0, 1, 0}}, {5, with_nan, {1, 1, 0, 1}},
    };
    const Rgba b{0.5, 0.5, 0.5, 0.5};
    for (const Row& row : rows)
    {
        SCOPED_TRACE("operation " + std::to_string(row.operation) + (std::isnan(row.a[0]) ? " with NaN" : ""));
        ComponentBench bench;
        Map& current = bench.create_map(L"If2");
        Map& old = bench.create_map(L"If");
        SampleRecord results[2];
        int i = 0;
        for (Map* map : {&current, &old})
        {
            set_inputs(bench, *map, row.a, b);
            bench.point(*map, L"Operation").set_unsigned_value(row.operation);
            bench.start_pass(*map, 8, 8);
            results[i++] = bench.sample(*map, 1.0, 1.0, true);
        }
        // The comparison is exact because a channel is picked from Then or Else and not computed.
        // No expected channel is NaN, which would never compare equal, since the sources are only
        // tested and do not reach the result.
        EXPECT_EQ(rgba_of(results[0]), row.expected);
        EXPECT_EQ(rgba_of(results[1]), row.expected);
        bench.end_pass();
    }
}

// Each channel merges its salted choice code: 1 or 2 for red, 3 or 4 for green, 5 or 6 for blue, 7 or 8 for
// alpha (odd when the test holds); both generations alike.
TEST(ChannelIf, ChoicesMarkThePath)
{
    ComponentBench bench;
    for (const wchar_t* class_name : {L"If2", L"If"})
    {
        SCOPED_TRACE(narrow(class_name));
        Map& map = bench.create_map(class_name);
        bench.point(map, L"SourceA").set_color_value({0.2, 0.8, 0.5, 1.0});
        bench.point(map, L"SourceB").set_color_value({0.5, 0.5, 0.5, 1.0});
        bench.point(map, L"Operation").set_unsigned_value(3);
        bench.start_pass(map, 8, 8);
        const SampleRecord r = bench.compute(map, 1.0, 1.0);
        // The expected checksum is a chain that starts from 0 and takes the codes in channel
        // order, red first and alpha last. The salt is read from the map under test, so the same
        // loop serves both classes whatever their salts are.
        uint32_t expected = 0;
        for (uint32_t code : {1u, 4u, 6u, 8u})
            expected = merge_sample_checksum(expected, map.get_checksum_salt() ^ code);
        EXPECT_EQ(r.checksum, expected);
        bench.end_pass();
    }
}

// The operation from a map's grey level: halves away from zero, limited to the list, negative gives 0.
TEST(ChannelIf, OperationFromAMap)
{
    // The two halves tell the rounding rule apart: rounding to even would turn 4.5 into 4 and 2.5
    // into 2, where 5 and 3 are expected.
    const std::pair<double, uint32_t> rows[] = {{4.5, 5}, {7.0, 5}, {-2.0, 0}, {1.4, 1}, {2.5, 3}};
    for (const auto& [grey, operation] : rows)
    {
        SCOPED_TRACE(grey);
        ComponentBench bench;
        Map& mapped = bench.create_map(L"If2");
        Map& fixed = bench.create_map(L"If2");
        set_inputs(bench, mapped, {0.2, 0.8, 0.5, 1.0}, {0.5, 0.5, 0.5, 1.0});
        set_inputs(bench, fixed, {0.2, 0.8, 0.5, 1.0}, {0.5, 0.5, 0.5, 1.0});
        bench.connect_constant(mapped, L"Operation", {grey, grey, grey, 1.0});
        bench.point(fixed, L"Operation").set_unsigned_value(operation);
        bench.start_pass(mapped, 8, 8);
        const Rgba a = rgba_of(bench.sample(mapped, 1.0, 1.0, true));
        bench.start_pass(fixed, 8, 8);
        // For these sources the six operations give six different colours, for example (1, 0, 0,
        // 0) for 0 and (1, 0, 1, 1) for 2. Equal colours therefore prove that the mapped level
        // chose the same operation as the fixed value.
        EXPECT_EQ(a, rgba_of(bench.sample(fixed, 1.0, 1.0, true)));
        bench.end_pass();
    }
}

TEST(ChannelIf, HdrColoursPassUnclamped)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"If2");
    bench.connect_constant(map, L"Then", {3.0, -1.0, 0.5, 2.0});
    bench.start_pass(map, 8, 8);
    // Defaults: A = (0.1, 0.5, 0.9, 1) < B = (0.9, 0.5, 0.1, 1) in red only.
    EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0, true)), (Rgba{3.0, 0.0, 0.0, 1.0}));
    // The last argument decides whether the colour is read unclamped: the same point gives red 3
    // with true and 1 with false. Alpha is 1 in both reads because equal alphas fail the < test
    // and the default Else supplies it.
    EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0, false)), (Rgba{1.0, 0.0, 0.0, 1.0}));
    bench.end_pass();
}

TEST(ChannelIf, HostileValuesAndRoundTrip)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const wchar_t* class_name : {L"If2", L"If"})
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        bench.point(map, L"Operation").set_unsigned_value(4);
        bench.point(map, L"Then").set_color_value({0.25, 0.5, 0.75, 1.0});
        // The round trip has to run before the loop below, because set_inputs replaces the Then
        // colour set above with white.
        expect_round_trip(bench, class_name);
        for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300})
        {
            set_inputs(bench, map, {v, v, 0.0, 1.0}, {v, 0.0, v, v});
            bench.start_pass(map, 8, 8);
            // Just the absence of an exception is checked here, not the colour. The test for
            // equality stays in force, so red compares each value with itself and the other
            // channels compare it with 0 or 1.
            EXPECT_NO_THROW(bench.sample(map, 1.0, 1.0, true));
        }
        bench.end_pass();
    }
}

} // namespace
