// The elevation gradient in its six generations: the position a height selects in the gradient (repetition,
// end of band, flip), the band recorded in the checksum, map-fed Flip and Repeat, the row the gradient is read
// along, hostile heights and a filter round trip per generation.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const GENERATIONS[] = {L"ElevationGradient",  L"ElevationGradient2", L"ElevationGradient3",
                                      L"ElevationGradient4", L"ElevationGradient5", L"ElevationGradient6"};

// The gradient is the probe (its red is the position it is read at); the height is a constant map.
struct Elevated
{
    GradientBench bench;
    Map* map = nullptr;

    explicit Elevated(const wchar_t* name, double height, uint32_t repeat = 1, bool flip = false)
    {
        map = &bench.create_map(name);
        bench.connect_probe(*map, L"Gradient");
        bench.connect_constant(*map, L"Elevation", {height, height, height, 1.0});
        bench.point(*map, L"Repeat").set_unsigned_value(repeat);
        bench.point(*map, L"Flip").set_bool_value(flip);
        bench.start_pass(*map, 16, 16);
    }
    SampleRecord at(double x, double y) { return bench.sample(*map, x, y, true); }
};

TEST(ElevationGradient, PositionOfAHeight)
{
    struct Case
    {
        double height;
        uint32_t repeat;
        bool flip;
        double position;
        double third_generation;
    };
    const Case cases[] = {
        {0.0, 1, false, 0.0, 0.0},
        {0.0, 3, true, 1.0, 1.0},
        {1.0, 1, false, 1.0, 0.0},
        {0.5, 2, false, 1.0, 0.0},
        {0.75, 2, false, 0.5, 0.5},
        {0.3, 1, true, 0.7, 0.7},
        {1.0, 1, true, 0.0, 1.0},
        {0.25, 100, false, 1.0, 0.0},
        {0.2, 3, false, 0.6000000000000001, 0.6000000000000001},
    };
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " height " + std::to_string(c.height) + " repeat " + std::to_string(c.repeat));
            Elevated s(name, c.height, c.repeat, c.flip);
            const double expected = std::wstring(name) == L"ElevationGradient3" ? c.third_generation : c.position;
            EXPECT_NEAR(s.at(0.3, 0.4).red, expected, 1e-15);
        }
}

// Heights outside 0..1 reach the later generations unclamped (through an HDR source).
TEST(ElevationGradient, HdrHeights)
{
    struct Case
    {
        const wchar_t* name;
        double height;
        double position;
    };
    const Case cases[] = {
        {L"ElevationGradient6", -0.25, 0.75}, {L"ElevationGradient6", -1.0, 1.0}, {L"ElevationGradient6", 1.25, 0.25},
        {L"ElevationGradient4", 1.25, 0.25},  {L"ElevationGradient3", -1.0, 1.0}, {L"ElevationGradient2", 1.25, 1.0},
        {L"ElevationGradient", 1.25, 1.0},    {L"ElevationGradient", -0.25, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.height));
        Elevated s(c.name, c.height);
        EXPECT_NEAR(s.at(0.3, 0.4).red, c.position, 1e-15);
    }
}

TEST(ElevationGradient, BandInTheChecksum)
{
    struct Case
    {
        double height;
        uint32_t repeat;
        uint32_t band;
    };
    const Case cases[] = {{0.2, 1, 0}, {0.5, 2, 1}, {0.9, 10, 9}, {-0.25, 1, 0xFFFFFFFFu}, {1.0, 5, 5}};
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            Elevated s(name, c.height, c.repeat);
            const bool recorded = std::wstring(name) >= L"ElevationGradient3";
            const uint32_t salt = s.map->get_checksum_salt();
            EXPECT_EQ(s.bench.compute(*s.map, 0.5, 0.5).checksum,
                      recorded ? merge_sample_checksum(0, salt ^ c.band) : 0u)
                << narrow(name) << " " << c.height;
        }
}

// Flip and Repeat fed by maps, in the generations that read them per sample.
TEST(ElevationGradient, MappedFlipAndRepeat)
{
    struct Case
    {
        const wchar_t* input;
        double grey;
        double position;
        uint32_t choice;
    };
    // Height 0.3: flipped gives 0.7; Repeat n gives 0.3 n within its band.
    const Case cases[] = {
        {L"Flip", 0.5, 0.3, 2},    {L"Flip", 0.6, 0.7, 1},   {L"Repeat", 0.4, 0.3, 1},     {L"Repeat", 0.5, 0.6, 2},
        {L"Repeat", -3.0, 0.3, 1}, {L"Repeat", 3.2, 0.2, 4}, {L"Repeat", 250.0, 1.0, 251},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.input) + " " + std::to_string(c.grey));
        GradientBench bench;
        Map& map = bench.create_map(L"ElevationGradient6");
        bench.connect_probe(map, L"Gradient");
        bench.connect_constant(map, L"Elevation", {0.3, 0.3, 0.3, 1.0});
        bench.connect_constant(map, c.input, {c.grey, c.grey, c.grey, 1.0});
        bench.start_pass(map, 16, 16);
        const SampleRecord r = bench.compute(map, 0.5, 0.5);
        EXPECT_NEAR(r.red, c.position, 1e-12);
        const double n = std::wstring(c.input) == L"Repeat" ? std::round(c.grey > 0 ? c.grey : 0) + 1 : 1;
        const double h = n > 100 ? 30.0 : 0.3 * n;
        uint32_t expected = merge_sample_checksum(0, c.choice);
        expected = merge_sample_checksum(expected, map.get_checksum_salt() ^ static_cast<uint32_t>(std::floor(h)));
        EXPECT_EQ(r.checksum, expected);
    }
}

// A connected gradient is read along its first row, whatever the sample's row.
TEST(ElevationGradient, RowOfTheGradient)
{
    Elevated s(L"ElevationGradient6", 0.4);
    EXPECT_EQ(s.at(0.1, 0.7).green, 0.0);
    EXPECT_EQ(s.at(0.9, 0.2).green, 0.0);
}

TEST(ElevationGradient, HostileHeights)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : GENERATIONS)
        for (double h : hostile)
        {
            Elevated s(name, h, 100);
            for (double channel : rgba_of(s.bench.sample(*s.map, 0.5, 0.5, false)))
                EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << h;
        }
}

TEST(ElevationGradient, OwnPerks)
{
    GradientBench bench;
    Map& map = bench.create_map(L"ElevationGradient6");
    PerksMemo memo;
    const Perks& perks = map.get_perks(memo);
    EXPECT_EQ(perks[PERK_DISCRETE], 0);
    EXPECT_EQ(perks[PERK_SIZABLE], 1);
    EXPECT_EQ(perks[PERK_BASE], 1);
}

TEST(ElevationGradient, RoundTrip)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        set_non_default_values(bench.create_map(name));
        expect_round_trip(bench, name);
    }
}

} // namespace
