// The checker generations and the frame generations through the component bench: the board and its colours,
// the repeat counts a map drives (hostile values included), the diamond wrap of the oldest generations, and
// the frame's bands, bevel and bound.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/Patterns/PatternBench.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const Rgba BLUE{0.0, 0.0, 1.0, 1.0};
const Rgba WHITE{1.0, 1.0, 1.0, 1.0};

} // namespace

TEST(Checker, EveryGenerationPaintsTheSameDefaultBoard)
{
    PatternBench bench;
    const ExpectedClass classes[] = {
        {L"Checker5", L"Checker", L"Patterns", PLACEMENT_MAPS},
        {L"Checker4", L"Checker 6.003", L"Obsolete", PLACEMENT_OTHERS},
        {L"Checker3", L"Checker 6.002", L"Obsolete", PLACEMENT_OTHERS},
        {L"Checker2", L"Checker 2.009", L"Obsolete", PLACEMENT_OTHERS},
        {L"Checker", L"Checker 1.017", L"Obsolete", PLACEMENT_OTHERS},
    };
    for (const ExpectedClass& row : classes)
    {
        SCOPED_TRACE(narrow(row.class_name));
        Map& checker = bench.create_map(row.class_name);
        expect_class_info(checker.get_class_info(), row, CLASS_TYPE_MAP);
        bench.start_pass(checker, 8, 8);
        expect_rgba(rgba_of(bench.sample(checker, 0.1, 0.1)), BLUE);
        expect_rgba(rgba_of(bench.sample(checker, 0.3, 0.1)), WHITE);
        expect_rgba(rgba_of(bench.sample(checker, 0.3, 0.3)), BLUE);
        // A negative whole x has the fraction 1, whose column has the parity of column 0.
        expect_rgba(rgba_of(bench.sample(checker, -2.0, 0.1)), BLUE);
        bench.point(checker, L"Inclined").set_bool_value(true);
        bench.start_pass(checker, 8, 8);
        // Diamonds of Color 1 on the horizontal cell edges, of Color 2 on the vertical ones.
        expect_rgba(rgba_of(bench.sample(checker, 0.25, 0.02)), BLUE);
        expect_rgba(rgba_of(bench.sample(checker, 0.02, 0.25)), WHITE);
        set_off_defaults(bench, checker);
    }
    expect_round_trip(bench, L"Checker5");
}

TEST(Checker, RepeatDrivenByAMap)
{
    PatternBench bench;
    Map& checker = bench.create_map(L"Checker5");
    const struct
    {
        double grey;
        uint32_t pairs;
    } rows[] = {{0.0, 1},
                {2.4, 3},
                {150.0, 100},
                {-2.0, 1},
                {std::numeric_limits<double>::quiet_NaN(), 1},
                {1e300, 1},
                {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.grey);
        bench.connect_grey(checker, L"RepeatH", row.grey);
        bench.start_pass(checker, 8, 8);
        // The first column of white starts at x = 1 / (2 pairs).
        const double cell = 0.5 / row.pairs;
        expect_rgba(rgba_of(bench.sample(checker, cell * 0.5, 0.1)), BLUE);
        expect_rgba(rgba_of(bench.sample(checker, cell * 1.5, 0.1)), WHITE);
    }
    // The solid-fill flag from a map: the centre of the cell is read from a probe.
    bench.disconnect(checker, L"RepeatH");
    bench.connect_grey(checker, L"SolidFill", 0.8);
    bench.connect_probe(checker, L"Color1");
    bench.start_pass(checker, 8, 8);
    expect_rgba(rgba_of(bench.sample(checker, 0.1, 0.2, true)), {0.125, 0.125, 0.0, 1.0});
}

TEST(Checker, OldestGenerationsCloseDiamondsAcrossTheRegion)
{
    PatternBench bench;
    // A seamless region 3 units wide, 2 pairs per unit: the left triangles of column 0 belong to the diamond
    // of column 5, whose centre is the region's right border.
    const struct
    {
        const wchar_t* class_name;
        double centre_x;
    } rows[] = {{L"Checker2", 3.0}, {L"Checker", 3.0}, {L"Checker3", 0.0}, {L"Checker5", 0.0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        Map& checker = bench.create_map(row.class_name);
        bench.point(checker, L"Inclined").set_bool_value(true);
        bench.point(checker, L"SolidFill").set_bool_value(true);
        bench.connect_probe(checker, L"Color2");
        bench.start_pass(checker, 3, 2, 1.0, true);
        EXPECT_DOUBLE_EQ(bench.sample(checker, 0.01, 0.25, true).red, row.centre_x);
    }
}

TEST(Frame, BandsOfBothGenerations)
{
    PatternBench bench;
    const ExpectedClass classes[] = {{L"Frame2", L"Frame", L"External", PLACEMENT_MAPS},
                                     {L"Frame", L"Frame 1.017", L"Obsolete", PLACEMENT_OTHERS}};
    for (const ExpectedClass& row : classes)
    {
        SCOPED_TRACE(narrow(row.class_name));
        Map& frame = bench.create_map(row.class_name);
        expect_class_info(frame.get_class_info(), row, CLASS_TYPE_MAP);
        const bool current = row.placement == PLACEMENT_MAPS;
        // Linear bevel in both, so the band's colour is the depth's blend of white over grey.
        bench.point(frame, L"Bevel").set_unsigned_value(0);
        bench.start_pass(frame, 600, 400, 600.0);
        const auto at = [&](double px, double py) { return rgba_of(bench.sample(frame, px / 600.0, py / 600.0)); };
        expect_rgba(at(10, 200), {0.0, 0.0, 0.0, 1.0});
        expect_rgba(at(29, 200), {0.0, 0.0, 0.0, 1.0});
        expect_rgba(at(84, 200), {0.75, 0.75, 0.75, 1.0}, 1e-9);
        expect_rgba(at(300, 200), {125.0 / 255.0, 160.0 / 255.0, 180.0 / 255.0, 1.0});
        // Outside the rounded corner of the band: margin colour.
        expect_rgba(at(31, 31), {0.0, 0.0, 0.0, 1.0});
        ASSERT_TRUE(frame.has_bound());
        EXPECT_DOUBLE_EQ(frame.get_bound().right, 1.0);
        EXPECT_DOUBLE_EQ(frame.get_bound().bottom, 400.0 / 600.0);
        // The current generation starts on "Round", the first on "Linear".
        Map& fresh = bench.create_map(row.class_name);
        EXPECT_EQ(bench.point(fresh, L"Bevel").get_unsigned_value(), current ? 1u : 0u);
        // Both switches and a margin of 1: all margin.
        bench.point(frame, L"Proportional").set_bool_value(true);
        bench.point(frame, L"FixedSize").set_bool_value(true);
        bench.point(frame, L"MarginWidth").set_real_value(1.0);
        bench.start_pass(frame, 600, 400, 600.0);
        expect_rgba(at(300, 200), {0.0, 0.0, 0.0, 1.0});
        set_off_defaults(bench, frame);
    }
    expect_round_trip(bench, L"Frame2");
}

// What the components merge into a sample's checksum: the cell of the board, the frame's region, the
// mortar-only wall, each salted by the component.
TEST(Checker, ChecksumsTellCellsRegionsAndComponentsApart)
{
    PatternBench bench;
    Map& first = bench.create_map(L"Checker5", L"first");
    Map& second = bench.create_map(L"Checker5", L"second");
    bench.start_pass({&first, &second}, 8, 8);
    const uint32_t a = bench.sample(first, 0.1, 0.1).checksum;
    EXPECT_NE(a, bench.sample(first, 0.6, 0.1).checksum);
    EXPECT_NE(a, bench.sample(second, 0.1, 0.1).checksum);
    EXPECT_EQ(bench.compute(first, 0.1, 0.1).checksum, merge_sample_checksum(0, first.get_checksum_salt() ^ 0u));

    Map& frame = bench.create_map(L"Frame2");
    Map& wall = bench.create_map(L"Bricks2");
    bench.point(wall, L"MortarWidth").set_real_value(1.0);
    bench.start_pass({&frame, &wall}, 100, 100, 100.0);
    EXPECT_EQ(bench.compute(frame, 0.5, 0.5).checksum, 0u);
    EXPECT_EQ(bench.compute(frame, 0.01, 0.5).checksum, merge_sample_checksum(0, frame.get_checksum_salt() ^ 1u));
    EXPECT_EQ(bench.compute(wall, 0.3, 0.3).checksum, merge_sample_checksum(0, wall.get_checksum_salt()));
}
