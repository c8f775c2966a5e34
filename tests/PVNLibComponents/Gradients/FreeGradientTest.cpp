// The free gradient in both generations: the parameter by type (linear, radial, angular) and the four
// continuation rules with their checksum words, a degenerate direction, the image anchors, map-fed lists,
// the mode's messages and perks, hostile coordinates and a round trip per generation.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const GENERATIONS[] = {L"FreeGradient", L"FreeGradient2"};

struct Free
{
    GradientBench bench;
    Map* map = nullptr;
    uint32_t salt = 0;

    Free(const wchar_t* name, uint32_t type, uint32_t continuation, double sx, double sy, double ex, double ey)
    {
        map = &bench.create_map(name);
        bench.connect_identity_curve(*map, L"Profile");
        bench.point(*map, L"Type").set_unsigned_value(type);
        bench.point(*map, L"Continuation").set_unsigned_value(continuation);
        bench.point(*map, L"StartX").set_big_value(sx);
        bench.point(*map, L"StartY").set_big_value(sy);
        bench.point(*map, L"EndX").set_big_value(ex);
        bench.point(*map, L"EndY").set_big_value(ey);
        bench.start_pass(*map, 16, 16);
        salt = map->get_checksum_salt();
    }
    SampleRecord at(double x, double y) { return bench.compute(*map, x, y); }
};

// Defaults (linear, flat) with an identity profile: black at the start, white at and beyond the end.
TEST(FreeGradient, DefaultsRunFromStartToEnd)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        Free f(name, 0, 0, 0.22, 0.33, 0.77, 0.88);
        EXPECT_EQ(rgba_of(f.at(0.22, 0.33)), (Rgba{0, 0, 0, 1}));
        EXPECT_EQ(rgba_of(f.at(0.77, 0.88)), (Rgba{1, 1, 1, 1}));
        EXPECT_EQ(rgba_of(f.at(0.9, 1.0)), (Rgba{1, 1, 1, 1}));
        EXPECT_EQ(rgba_of(f.at(0.0, 0.1)), (Rgba{0, 0, 0, 1}));
        EXPECT_NEAR(f.at(0.495, 0.605).red, 0.5, 1e-12);
        EXPECT_EQ(f.at(0.9, 1.0).checksum, merge_sample_checksum(0, f.salt));
        EXPECT_EQ(f.at(0.0, 0.1).checksum, merge_sample_checksum(0, f.salt));
        EXPECT_EQ(f.at(0.5, 0.5).checksum, merge_sample_checksum(0, f.salt ^ 1u));
    }
}

// Along x from (0, 0) to (1, 0) the parameter is x itself.
TEST(FreeGradient, Continuations)
{
    struct Case
    {
        uint32_t continuation;
        double t;
        double value;
        int word; // -1 nothing, 0 the salt, 1 the salt XOR 1, 2 the value 1
    };
    const Case cases[] = {
        {1, 1.0, 0.0, 1},    {1, -1.0, 1.0, 1},  {1, 0.25, 0.25, 0}, {1, 2.5, 0.5, 0},
        {2, 0.25, 0.25, -1}, {2, 1.5, 0.5, 2},   {2, -0.5, 0.5, 2},  {2, 1.0, 1.0, 2},
        {3, 2.0, 2.0, -1},   {3, 1.25, 1.25, 2}, {3, -0.5, -0.5, 2},
    };
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " " + std::to_string(c.continuation) + " t " + std::to_string(c.t));
            Free f(name, 0, c.continuation, 0.0, 0.0, 1.0, 0.0);
            const SampleRecord r = f.at(c.t, 0.7);
            EXPECT_NEAR(r.red, c.value, 1e-12);
            const uint32_t words[] = {f.salt, f.salt ^ 1u, 1u};
            EXPECT_EQ(r.checksum, c.word < 0 ? 0u : merge_sample_checksum(0, words[c.word]));
        }
}

TEST(FreeGradient, RadialAngularAndDegenerate)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        Free radial(name, 1, 0, 0.5, 0.5, 0.8, 0.9);
        EXPECT_NEAR(radial.at(0.0, 0.5).red, 1.0, 1e-12);
        EXPECT_NEAR(radial.at(0.5, 0.75).red, 0.5, 1e-12);
        Free angular(name, 2, 0, 0.5, 0.5, 1.0, 0.5);
        EXPECT_NEAR(angular.at(0.9, 0.5).red, 0.0, 1e-12);
        EXPECT_NEAR(angular.at(0.1, 0.5).red, 0.5, 1e-12);
        // The parameter grows as the angle around the start decreases: 270 degrees gives 0.25, 90 gives 0.75.
        EXPECT_NEAR(angular.at(0.5, 0.1).red, 0.25, 1e-12);
        EXPECT_NEAR(angular.at(0.5, 0.9).red, 0.75, 1e-12);
        EXPECT_EQ(angular.at(0.9, 0.5).checksum,
                  merge_sample_checksum(merge_sample_checksum(0, angular.salt), angular.salt ^ 1u));
        // Start equal to end: a hard edge where (x - 0.4) + (y - 0.4) turns positive.
        Free flat(name, 0, 0, 0.4, 0.4, 0.4, 0.4);
        EXPECT_EQ(flat.at(0.3, 0.5).red, 0.0);
        EXPECT_EQ(flat.at(0.45, 0.4).red, 1.0);
        EXPECT_EQ(flat.at(0.35, 0.4).red, 0.0);
    }
}

TEST(FreeGradient, ImageAnchors)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        bench.point(map, L"Mode").set_unsigned_value(2);
        bench.start_pass(map, 200, 100, 100.0);
        EXPECT_EQ(bench.compute(map, 0.44, 0.33).red, 0.0);
        EXPECT_EQ(bench.compute(map, 1.54, 0.88).red, 1.0);
        bench.point(map, L"Mode").set_unsigned_value(1);
        bench.start_pass(map, 200, 100, 100.0);
        EXPECT_EQ(bench.compute(map, 0.22, 0.33).red, 0.0);
        EXPECT_EQ(bench.compute(map, 0.77, 0.88).red, 1.0);
        PerksMemo memo;
        EXPECT_EQ(map.get_perks(memo)[PERK_IMAGE_DEPENDENT], std::wstring(name) == L"FreeGradient" ? 1 : 0);
        EXPECT_EQ(map.get_perks(memo)[PERK_NOT_SEAMLESS], 1);
    }
}

TEST(FreeGradient, MappedMode)
{
    struct Case
    {
        double grey;
        double red_at_anchor;
    };
    // At (0.44, 0.33) of a 200 x 100 picture at scale 100 only "Image Bounds" puts the start there.
    const Case cases[] = {{1.6, 0.0}, {7.0, 0.0}, {-3.0, 0.2}};
    for (const Case& c : cases)
    {
        GradientBench bench;
        Map& map = bench.create_map(L"FreeGradient2");
        bench.connect_constant(map, L"Mode", {c.grey, c.grey, c.grey, 1.0});
        bench.start_pass(map, 200, 100, 100.0);
        EXPECT_NEAR(bench.compute(map, 0.44, 0.33).red, c.red_at_anchor, 1e-12) << c.grey;
    }
}

TEST(FreeGradient, HostileCoordinates)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : GENERATIONS)
        for (uint32_t type = 0; type < 3; ++type)
            for (uint32_t continuation = 0; continuation < 4; ++continuation)
                for (double v : hostile)
                {
                    GradientBench bench;
                    Map& map = bench.create_map(name);
                    bench.point(map, L"Type").set_unsigned_value(type);
                    bench.point(map, L"Continuation").set_unsigned_value(continuation);
                    bench.connect_constant(map, L"StartX", {v, v, v, 1.0});
                    bench.connect_constant(map, L"EndY", {-v, -v, -v, 1.0});
                    bench.start_pass(map, 16, 16);
                    for (double x : {v, 0.5})
                        for (double channel : rgba_of(bench.sample(map, x, v, false)))
                            EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
                }
}

TEST(FreeGradient, RoundTrip)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        set_non_default_values(map);
        expect_round_trip(bench, name);
    }
}

TEST(FreeGradient, ListIndexOutOfRange)
{
    GradientBench bench;
    Map& map = bench.create_map(L"FreeGradient");
    EXPECT_THROW(bench.point(map, L"Mode").set_unsigned_value(3), Zelk::Exception);
}

} // namespace

namespace
{

// The built-in "Linear" profile is applied inline; a connected identity curve goes through the curve's cache.
// Every continuation gives the curve arguments within 0..1, so the two agree.
TEST(FreeGradient, LinearProfileMatchesAnIdentityCurve)
{
    for (uint32_t continuation = 0; continuation < 4; ++continuation)
    {
        GradientBench bench;
        Map& inline_profile = bench.create_map(L"FreeGradient2");
        Map& curve_profile = bench.create_map(L"FreeGradient2");
        bench.connect_identity_curve(curve_profile, L"Profile");
        for (Map* map : {&inline_profile, &curve_profile})
            bench.point(*map, L"Continuation").set_unsigned_value(continuation);
        for (double x : {-0.4, 0.1, 0.5, 0.93, 1.7})
        {
            bench.start_pass(inline_profile, 16, 16);
            const SampleRecord a = bench.compute(inline_profile, x, 0.6);
            bench.start_pass(curve_profile, 16, 16);
            const SampleRecord b = bench.compute(curve_profile, x, 0.6);
            EXPECT_EQ(rgba_of(a), rgba_of(b)) << continuation << " " << x;
        }
    }
}

} // namespace
