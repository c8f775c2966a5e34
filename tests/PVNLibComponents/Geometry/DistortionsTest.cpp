// The kaleidoscopes' folds and tile keys, the refractions, the noise distortions, an unconnected Source, and
// hostile values on every numeric input of every class.
#include "GeometryBench.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const KALEIDOSCOPES[] = {L"Kaleidoscope", L"Kaleidoscope2", L"Kaleidoscope3"};

// Defaults ("Square", one repeat, window (0.1, 0.1) of side 0.5): mirrored tiles of one cell read the same
// Source point and merge different tile keys.
TEST(Kaleidoscopes, DefaultsFoldIntoTheWindow)
{
    for (const wchar_t* name : KALEIDOSCOPES)
    {
        SCOPED_TRACE(narrow(name));
        Geometry g(name);
        g.start();
        const uint32_t salt = g.map->get_checksum_salt();
        const SampleRecord a = g.at(0.25, 0.75);
        const SampleRecord b = g.at(0.75, 0.25);
        EXPECT_NEAR(a.red, 0.35, 1e-15);
        EXPECT_NEAR(a.green, 0.35, 1e-15);
        EXPECT_EQ(b.red, a.red);
        EXPECT_EQ(b.green, a.green);
        EXPECT_EQ(a.checksum, merge_sample_checksum(0, salt ^ 2u));
        EXPECT_EQ(b.checksum, merge_sample_checksum(0, salt ^ 3u));
        // A whole negative coordinate: fraction 1 folds to 0, in cell -1.
        const SampleRecord c = g.at(-1.0, 0.25);
        EXPECT_NEAR(c.red, 0.1, 1e-15);
    }
}

// Every mode lands inside the window [OH, OH + S] x [OV, OV + S], whatever the point.
TEST(Kaleidoscopes, EveryModeStaysInTheWindow)
{
    for (const wchar_t* name : {L"Kaleidoscope2", L"Kaleidoscope3"})
        for (uint32_t mode = 0; mode < 7; ++mode)
        {
            SCOPED_TRACE(narrow(name) + " mode " + std::to_string(mode));
            Geometry g(name);
            g.point(L"Mode").set_unsigned_value(mode);
            g.point(L"RepeatH").set_unsigned_value(3);
            g.point(L"RepeatV").set_unsigned_value(2);
            g.start();
            std::vector<uint32_t> keys;
            for (double x = -2.0; x < 2.0; x += 0.0371)
                for (double y = -2.0; y < 2.0; y += 0.0433)
                {
                    const SampleRecord r = g.at(x, y);
                    ASSERT_GE(r.red, 0.1 - 1e-12) << x << " " << y;
                    ASSERT_LE(r.red, 0.6 + 1e-12) << x << " " << y;
                    ASSERT_GE(r.green, 0.1 - 1e-12) << x << " " << y;
                    ASSERT_LE(r.green, 0.6 + 1e-12) << x << " " << y;
                    keys.push_back(r.checksum);
                }
            std::sort(keys.begin(), keys.end());
            EXPECT_GT(std::unique(keys.begin(), keys.end()) - keys.begin(), 20);
        }
}

// Seamless with a region one unit wide and three repeats: a rhomb cut by the region's edge carries the same
// tile key on both sides (the doubled cell index 6 wraps to 0); without seamless rendering it does not.
TEST(Kaleidoscopes, SeamlessWrapJoinsTheTilesAtTheEdge)
{
    for (const wchar_t* name : {L"Kaleidoscope2", L"Kaleidoscope3"})
        for (const bool seamless : {true, false})
        {
            SCOPED_TRACE(narrow(name) + (seamless ? " seamless" : ""));
            Geometry g(name);
            g.point(L"Mode").set_unsigned_value(3);
            g.point(L"RepeatH").set_unsigned_value(3);
            g.start(64, 64, 64.0, seamless);
            ASSERT_EQ(g.map->get_seamless_region_x(), 1.0);
            const double y = 0.9 / 1.0;
            const SampleRecord left = g.at(0.01, y);
            const SampleRecord right = g.at(0.99, y);
            if (seamless)
                EXPECT_EQ(left.checksum, right.checksum);
            else
                EXPECT_NE(left.checksum, right.checksum);
        }
}

// Repeats and mode read per point: a map's grey 0 gives 1 repeat, 1 gives 2, 200 gives 100; greys of 2^32 and
// beyond keep the low 32 bits of their whole value (2^32 gives 1 repeat, 2^32 + 3 gives 4, infinity 1).
TEST(Kaleidoscopes, MapDrivenRepeats)
{
    struct Case
    {
        double grey;
        double repeats;
    };
    for (const Case& c :
         {Case{0.0, 1}, {1.0, 2}, {200.0, 100}, {4294967296.0, 1}, {4294967296.0 + 3.0, 4}, {GEO_INF, 1}})
    {
        SCOPED_TRACE(c.grey);
        Geometry g(L"Kaleidoscope3");
        g.bench.connect_grey(*g.map, L"RepeatH", c.grey);
        g.start();
        // With rh repeats the point x = 0.3 / rh lies in cell 0 at fraction 0.3.
        const SampleRecord r = g.at(0.3 / c.repeats, 0.2);
        EXPECT_NEAR(r.red, 0.3 * 0.5 * 2.0 + 0.1, 1e-12);
    }
}

// Points from far away (a scaling's largest doubles, NaN) fold without undefined arithmetic.
TEST(Kaleidoscopes, HostilePointsFoldDefined)
{
    for (uint32_t mode = 0; mode < 7; ++mode)
    {
        Geometry g(L"Kaleidoscope3");
        g.point(L"Mode").set_unsigned_value(mode);
        g.point(L"RepeatH").set_unsigned_value(100);
        g.start(16, 16, 1.0, true);
        for (double v : {1.7976931348623157e308, -1.7976931348623157e308, GEO_NAN, GEO_INF, -GEO_INF, 3e9, -3e9})
        {
            g.at(v, 0.5);
            g.at(0.5, v);
        }
    }
}

TEST(Refractions, FlatHeightOrNoRefractionLeavesThePoint)
{
    for (const wchar_t* name : {L"Refraction", L"Refraction2", L"Refraction3"})
    {
        SCOPED_TRACE(narrow(name));
        {
            Geometry g(name);
            g.bench.connect_grey(*g.map, L"Height", 0.7);
            g.start(16, 16, 16.0);
            const auto [x, y] = g.source_point(0.3, 0.6);
            EXPECT_EQ(x, 0.3);
            EXPECT_EQ(y, 0.6);
        }
        {
            Geometry g(name);
            g.bench.connect_probe(*g.map, L"Height");
            g.set(L"Refraction", 0.0);
            g.start(16, 16, 16.0);
            const auto [x, y] = g.source_point(0.3, 0.6);
            EXPECT_NEAR(x, 0.3, 1e-15);
            EXPECT_NEAR(y, 0.6, 1e-15);
        }
    }
}

// A height ramp (the probe: grey (x + y) / 3) at refraction 0.6: the normal's horizontal part is
// (-1, -1) / sqrt(11) and the point moves by depth * tan(a1 - a2) along it.
TEST(Refractions, RampBendsTheLineOfSight)
{
    const double s = std::sqrt(2.0 / 11.0);
    const double t = std::tan(std::asin(0.4 * s) - std::asin(s));
    for (const wchar_t* name : {L"Refraction", L"Refraction2", L"Refraction3"})
    {
        SCOPED_TRACE(narrow(name));
        Geometry g(name);
        g.bench.connect_probe(*g.map, L"Height");
        g.start(16, 16, 16.0);
        const double d = 0.0005 / 16.0;
        const double depth = (0.3 - d + 0.6 - d) / 3.0;
        const auto [x, y] = g.source_point(0.3, 0.6);
        EXPECT_NEAR(x, 0.3 - depth * t / std::sqrt(11.0), 1e-9);
        EXPECT_NEAR(y, 0.6 - depth * t / std::sqrt(11.0), 1e-9);
    }
}

// A negative height at the first probe marks the path (salt XOR 1) in the current generation only; heights
// below 0 count as 0, so a uniformly negative height moves nothing.
TEST(Refractions, NegativeHeightIsMarkedAndCountsAsZero)
{
    for (const auto& [name, marked] : {std::pair{L"Refraction2", false}, {L"Refraction3", true}})
    {
        SCOPED_TRACE(narrow(name));
        Geometry g(name);
        g.bench.connect_grey(*g.map, L"Height", -2.0);
        g.start();
        const SampleRecord r = g.at(0.3, 0.6);
        EXPECT_EQ(r.red, 0.3);
        EXPECT_EQ(r.checksum, marked ? merge_sample_checksum(0, g.map->get_checksum_salt() ^ 1u) : 0u);
    }
}

TEST(NoiseDistortions, ShiftWithinTheDistortion)
{
    for (const wchar_t* name : {L"NoiseDistortion", L"NoiseDistortion2"})
    {
        SCOPED_TRACE(narrow(name));
        Geometry still(name);
        still.set(L"Distortion", 0.0);
        still.start(16, 16, 16.0);
        EXPECT_EQ(still.source_point(0.3, 0.6), (std::pair{0.3, 0.6}));

        Geometry g(name);
        g.set(L"Distortion", 0.05);
        g.start(16, 16, 16.0);
        Geometry other(name);
        other.set(L"Distortion", 0.05);
        other.point(L"Variation").set_unsigned_value(7);
        other.start(16, 16, 16.0);
        int moved_apart = 0;
        for (double x = 0.2; x < 0.8; x += 0.05)
        {
            const auto [sx, sy] = g.source_point(x, 0.5);
            EXPECT_LE(std::abs(sx - x), 0.05 + 1e-12);
            EXPECT_LE(std::abs(sy - 0.5), 0.05 + 1e-12);
            EXPECT_NE(sx - x, sy - 0.5);
            moved_apart += other.source_point(x, 0.5) != std::pair{sx, sy} ? 1 : 0;
        }
        EXPECT_GT(moved_apart, 5);
    }
}

// A roughness map of a constant gives the colour of that constant (only the checksum differs); seamless
// rendering makes the distortion repeat with the region.
TEST(NoiseDistortions, RoughnessMapAndSeamlessRepeat)
{
    Geometry constant(L"NoiseDistortion2");
    constant.set(L"Roughness", 0.7);
    constant.start(32, 32, 32.0, true);
    Geometry mapped(L"NoiseDistortion2");
    mapped.bench.connect_grey(*mapped.map, L"Roughness", 0.7);
    mapped.start(32, 32, 32.0, true);
    for (double x = 0.05; x < 1.0; x += 0.1)
    {
        EXPECT_NEAR(constant.source_point(x, 0.3).first, mapped.source_point(x, 0.3).first, 1e-12);
        EXPECT_NEAR(constant.source_point(x, 0.3).second, mapped.source_point(x, 0.3).second, 1e-12);
        const auto [sx, sy] = constant.source_point(x, 0.3);
        const auto [wx, wy] = constant.source_point(x + 1.0, 0.3 - 1.0);
        EXPECT_NEAR(wx - (x + 1.0), sx - x, 1e-9);
        EXPECT_NEAR(wy - (0.3 - 1.0), sy - 0.3, 1e-9);
    }
}

// An unconnected Source is fed by the warning sign that the required point shows while nothing is connected:
// the transform reads it like any source.
TEST(Geometry, UnconnectedSourceReadsTheWarningSign)
{
    for (const wchar_t* name : {L"Offset4", L"Offset3", L"Refraction3", L"Kaleidoscope3"})
    {
        SCOPED_TRACE(narrow(name));
        Geometry g(name, nullptr);
        if (std::wstring(name) == L"Refraction3")
            g.bench.connect_grey(*g.map, L"Height", 0.5);
        g.start(16, 16, 4.0);
        Map* sign = g.point(L"Source").get_map();
        ASSERT_NE(sign, nullptr);
        EXPECT_NE(sign->get_class_info().get_class_name().find(L"Warning"), std::wstring::npos);
        g.bench.start_pass(*sign, 16, 16, 4.0);
        const SampleRecord seen = g.at(1.0, 1.0);
        EXPECT_NE(rgba_of(seen), (Rgba{0.0, 0.0, 0.0, 1.0}));
    }
}

// NaN, infinities, huge values, 0 and the range ends on every numeric input of every class: every sample is
// defined (the sanitizer build checks the arithmetic), and the scalings never hand the Source a non-finite
// point.
TEST(Geometry, HostileInputValues)
{
    const double hostile[] = {GEO_NAN, GEO_INF, -GEO_INF, 1e300, -1e300, 0.0, 1.0, -1.0, 4294967296.0};
    const wchar_t* const classes[] = {L"Offset",
                                      L"Offset2",
                                      L"Offset3",
                                      L"Offset4",
                                      L"Rotate",
                                      L"Rotate2",
                                      L"Scale",
                                      L"Scale2",
                                      L"Kaleidoscope3",
                                      L"Flip2",
                                      L"Flip3",
                                      L"Lookup",
                                      L"Lookup2",
                                      L"Refraction3",
                                      L"NoiseDistortion2",
                                      L"PolarCoordinates",
                                      L"PolarCoordinates2"};
    for (const wchar_t* name : classes)
        for (double v : hostile)
        {
            SCOPED_TRACE(narrow(name) + " " + std::to_string(v));
            Geometry g(name);
            for (ConnectionPoint* input : g.map->get_interface())
            {
                const std::wstring input_name = input->get_name();
                if (input_name == L"Source")
                    continue;
                if ((input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    g.bench.connect_grey(*g.map, input_name, v);
                else if (input->get_type() == CONNECTION_POINT_GRAYSCALE)
                {
                    // A plain setting: the point may refuse the value, which then keeps its default.
                    try
                    {
                        input->set_real_value(v);
                    }
                    catch (const Zelk::Exception&)
                    {
                    }
                }
            }
            try
            {
                g.start(16, 16, 4.0);
            }
            catch (const Zelk::Helpers::CheckFailed& error)
            {
                // A noise's NaN Details truncates to no octave count, which the octave check refuses.
                EXPECT_NE(error.get_message().find(L"invalid octaves count"), std::wstring::npos);
                EXPECT_TRUE(std::isnan(v));
                continue;
            }
            for (const auto& [x, y] : {std::pair{0.5, 0.5}, {-3.0, 7.0}, {1e300, -1e300}})
            {
                const SampleRecord r = g.at(x, y);
                if (std::wstring(name).find(L"Scale") == 0)
                {
                    EXPECT_TRUE(std::isfinite(r.red));
                    EXPECT_TRUE(std::isfinite(r.green));
                }
            }
        }
}

} // namespace

namespace
{

// Non-finite and huge source points reach an image input unchanged (the scalings make theirs finite): its
// pixel lookup is defined for any double.
TEST(Geometry, HostilePointsReachAnImageDefined)
{
    for (const wchar_t* name : {L"Offset4", L"Scale2", L"Lookup2", L"PolarCoordinates2"})
        for (double v : {GEO_NAN, GEO_INF, -GEO_INF, 1e300, -1e300, 2147483648.0, -2147483649.0})
        {
            SCOPED_TRACE(narrow(name) + " " + std::to_string(v));
            ComponentBench bench;
            bench.set_image(PictureFormat::PFM, 5, 3, [](int32_t x, int32_t y) -> Rgba {
                return {0.1 * x, 0.2 * y, 0.5, 1.0};
            });
            Map& map = bench.create_map(name);
            Map& image = bench.create_map(L"Image3", L"image");
            bench.point(map, L"Source").connect(&image);
            for (ConnectionPoint* input : map.get_interface())
                if (input->get_type() == CONNECTION_POINT_GRAYSCALE)
                    bench.connect_grey(map, input->get_name(), v);
            bench.start_pass(map, 5, 3);
            for (double x : {0.5, v})
            {
                const SampleRecord r = bench.compute(map, x, 1.5);
                EXPECT_FALSE(std::isnan(r.alpha));
            }
        }
}

} // namespace
