// The offsets, rotations, scalings, flips, lookups, polar coordinates and the cross section: the Source point
// each reads for an output point (a probe on the Source returns it), with their anchors, map-driven lists and
// flags and the checksum words these merge.
#include "GeometryBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// The tests build a transform, apply settings, start a pass at a chosen size and ask which Source
// point is read for an output point. The probe on the Source returns that point as a colour, x in
// red and y in green, so it can be compared with numbers worked out by hand. Plain cases run as
// PointCase tables through expect_source_points; map-driven modes and flags are tested on the
// whole SampleRecord, because its checksum counts too. Points are in units, pixels divided by
// pixels per unit, and the anchor modes scale by the picture's size in those units.
constexpr double TINY = 2.220446049250313e-16;
constexpr double LARGEST = std::numeric_limits<double>::max();

struct PointCase
{
    const char* what;
    const wchar_t* class_name;
    // May be null, which leaves the inputs at their defaults; calling an empty std::function would
    // throw, so expect_source_points tests it first.
    std::function<void(Geometry&)> settings;
    // Output size in pixels and pixels per unit.
    int32_t width;
    int32_t height;
    double size;
    double x;
    double y;
    double source_x;
    double source_y;
};

void expect_source_points(const std::vector<PointCase>& cases)
{
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " " + narrow(c.class_name));
        Geometry g(c.class_name);
        if (c.settings)
            c.settings(g);
        g.start(c.width, c.height, c.size);
        const auto [sx, sy] = g.source_point(c.x, c.y);
        // The tolerance is absolute up to 1 and relative beyond. For 0.25 / TINY, about 1.1e15,
        // neighbouring doubles are 0.125 or more apart, so a fixed 1e-12 would demand equality. An
        // infinite or NaN result still fails.
        EXPECT_NEAR(sx, c.source_x, 1e-12 * std::max(1.0, std::abs(c.source_x)));
        EXPECT_NEAR(sy, c.source_y, 1e-12 * std::max(1.0, std::abs(c.source_y)));
    }
}

// Mode 0 scales anchored values by one unit, 1 (Max Size) by the shorter side on both axes, and 2
// (Image Bounds) by the width in x and the height in y.
void set_mode(Geometry& g, uint32_t mode)
{
    g.point(L"Mode").set_unsigned_value(mode);
}

// What a bench map carrying a checksum word leaves in its reader's record through a fresh record.
uint32_t map_checksum(uint32_t word)
{
    return merge_sample_checksum(0, merge_sample_checksum(0, merge_sample_checksum(0, word)));
}

TEST(Offsets, SourcePoints)
{
    expect_source_points({
        {"defaults", L"Offset", nullptr, 16, 16, 1, 0.5, 0.5, 0.3, 0.4},
        {"defaults", L"Offset2", nullptr, 16, 16, 1, 0.5, 0.5, 0.3, 0.4},
        {"defaults", L"Offset3", nullptr, 16, 16, 1, 1.0, 1.0, 0.4, 0.45},
        {"defaults", L"Offset4", nullptr, 16, 16, 1, 1.0, 1.0, 0.4, 0.45},
        {"percentage 0", L"Offset4", [](Geometry& g) { g.set(L"Percentage", 0.0); }, 16, 16, 1, 1.0, 1.0, 1.0, 1.0},
        {"percentage 0.5", L"Offset3", [](Geometry& g) { g.set(L"Percentage", 0.5); }, 16, 16, 1, 1.0, 1.0, 0.7, 0.725},
        {"grey 0.5 is no shift", L"Offset2", [](Geometry& g) { g.bench.connect_grey(*g.map, L"OffsetH", 0.5); }, 16, 16,
         1, 0.5, 0.5, 0.5, 0.4},
        // A (3, 3, 3, 1) map reporting HDR output reads as grey 1 through the clamped read, 3 through the other.
        {"HDR map clamped", L"Offset2",
         [](Geometry& g) {
             // Clamped, 3 becomes 1 and shifts by 2 * (1 - 0.5) = 1, from 2.5 to 1.5.
             g.bench.connect_constant(*g.map, L"OffsetH", {3, 3, 3, 1});
         },
         16, 16, 1, 2.5, 0.5, 1.5, 0.4},
        {"HDR map unclamped", L"Offset4",
         [](Geometry& g) {
             g.bench.connect_constant(*g.map, L"OffsetX", {3, 3, 3, 1});
         },
         16, 16, 1, 4.0, 1.0, 1.0, 0.45},
        // 1000 x 500 pixels at 500 per unit: 2 x 1 units.
        {"image bounds", L"Offset3",
         [](Geometry& g) {
             g.set(L"OffsetX", 0.5);
             g.set(L"OffsetY", 0.5);
             set_mode(g, 2);
         },
         1000, 500, 500, 1.5, 0.75, 0.5, 0.25},
        {"max size", L"Offset3",
         [](Geometry& g) {
             // The shorter side is 1 unit, so x moves by 0.5 here and not by 0.5 * 2 as under
             // Image Bounds.
             g.set(L"OffsetX", 0.5);
             g.set(L"OffsetY", 0.5);
             set_mode(g, 1);
         },
         1000, 500, 500, 1.5, 0.75, 1.0, 0.25},
        {"image bounds, any size", L"Offset4",
         [](Geometry& g) {
             // The picture is 4 x 2 units: x moves by 0.5 * 4, and OffsetY keeps its default 0.55,
             // so y becomes 1.0 - 0.55 * 2 = -0.1.
             g.set(L"OffsetX", 0.5);
             set_mode(g, 2);
         },
         16, 8, 4, 3.0, 1.0, 1.0, -0.1},
    });
}

// "Mode" driven by a map: grey 1.2 selects "Max Size" and merges 2 after the map's own checksum; greys of 2^32
// and beyond keep the low 32 bits of their whole value (2^32 + 2 selects "Image Bounds"; 2^32 and infinity
// select the first item and merge 1), and negative or NaN selects the first.
TEST(Offsets, MapDrivenAnchor)
{
    struct Case
    {
        double grey;
        double source_x;
        uint32_t word;
    };
    // The picture is 4 x 2 units, so the shift in x tells the mode: 0.6, 1.2 or 2.4 for modes 0, 1
    // and 2. The word is the selected mode plus 1.
    const Case cases[] = {
        {1.2, 3.0 - 0.6 * 2.0, 2}, {0.49, 3.0 - 0.6, 1},         {-1.0, 3.0 - 0.6, 1},
        {GEO_NAN, 3.0 - 0.6, 1},   {4294967296.0, 3.0 - 0.6, 1}, {4294967296.0 + 2.0, 3.0 - 0.6 * 4.0, 3},
        {GEO_INF, 3.0 - 0.6, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.grey);
        Geometry g(L"Offset4");
        g.bench.connect_grey(*g.map, L"Mode", c.grey, 77);
        g.start(16, 8, 4);
        const SampleRecord r = g.at(3.0, 1.0);
        EXPECT_NEAR(r.red, c.source_x, 1e-12);
        EXPECT_EQ(r.checksum, merge_sample_checksum(map_checksum(77), c.word));
    }
}

// Rotation counts whole turns and is multiplied by Percentage. A quarter turn about (0.5, 0.5)
// carries the distance (0.5, 0) to (0, -0.5), so (1.0, 0.5) reads (0.5, 0.0). A mapped 2.25 must
// stay unclamped: cut to 1 it would be a whole turn and read (1.0, 0.5).
TEST(Rotations, SourcePoints)
{
    const auto quarter = [](Geometry& g) { g.set(L"Rotation", 0.25); };
    expect_source_points({
        {"quarter turn", L"Rotate", quarter, 16, 16, 1, 1.0, 0.5, 0.5, 0.0},
        {"quarter turn", L"Rotate2", quarter, 16, 16, 1, 1.0, 0.5, 0.5, 0.0},
        {"half turn at half percentage", L"Rotate2",
         [](Geometry& g) {
             g.set(L"Rotation", 0.5);
             g.set(L"Percentage", 0.5);
         },
         16, 16, 1, 1.0, 0.5, 0.5, 0.0},
        {"percentage 0", L"Rotate", [](Geometry& g) { g.set(L"Percentage", 0.0); }, 16, 16, 1, 0.3, 0.9, 0.3, 0.9},
        {"whole turn", L"Rotate2", [](Geometry& g) { g.set(L"Rotation", 1.0); }, 16, 16, 1, 0.3, 0.9, 0.3, 0.9},
        {"HDR turns unclamped", L"Rotate2", [](Geometry& g) { g.bench.connect_grey(*g.map, L"Rotation", 2.25); }, 16,
         16, 1, 1.0, 0.5, 0.5, 0.0},
        // Image Bounds on 1000 x 500 pixels at 500 per unit: the origin is the middle, (1, 0.5).
        {"image bounds", L"Rotate",
         [](Geometry& g) {
             g.set(L"Rotation", 0.25);
             set_mode(g, 2);
         },
         1000, 500, 500, 1.5, 0.5, 1.0, 0.0},
    });
}

// The distance from the origin is divided by the scale: with the default 0.33, x = 0.6 reads 0.1 /
// 0.33 + 0.5, about 0.803. A squash that would make the divisor zero uses TINY instead.
TEST(Scalings, SourcePoints)
{
    // The scale is set to 1 so that only the squash shows. Below 0.5 it divides the y distance by
    // 2q, above 0.5 the x distance by 2(1 - q): 0.25 takes y from 0.7 to 0.2 / 0.5 + 0.5 = 0.9.
    const auto squash = [](double q) {
        return [q](Geometry& g) {
            g.set(L"Squash", q);
            g.set(g.map->get_interface().has_connection_point(L"Scale2") ? L"Scale2" : L"Scale", 1.0);
        };
    };
    expect_source_points({
        {"defaults", L"Scale", nullptr, 16, 16, 1, 0.6, 0.7, 0.1 / 0.33 + 0.5, 0.2 / 0.33 + 0.5},
        {"defaults", L"Scale2", nullptr, 16, 16, 1, 0.6, 0.7, 0.1 / 0.33 + 0.5, 0.2 / 0.33 + 0.5},
        {"percentage 0", L"Scale2", [](Geometry& g) { g.set(L"Percentage", 0.0); }, 16, 16, 1, 0.6, 0.7, 0.6, 0.7},
        {"squash 0.25", L"Scale2", squash(0.25), 16, 16, 1, 0.6, 0.7, 0.6, 0.9},
        {"squash 0.75", L"Scale", squash(0.75), 16, 16, 1, 0.6, 0.7, 0.7, 0.7},
        {"squash 0: 2^-52", L"Scale", squash(0.0), 16, 16, 1, 0.6, 0.75, 0.6, 0.25 / TINY + 0.5},
        {"squash 1: 2^-52", L"Scale2", squash(1.0), 16, 16, 1, 0.75, 0.6, 0.25 / TINY + 0.5, 0.6},
        {"mirror", L"Scale2", [](Geometry& g) { g.bench.connect_grey(*g.map, L"Scale2", -1.0); }, 16, 16, 1, 0.6, 0.7,
         0.4, 0.3},
        {"NaN origin: largest double", L"Scale",
         [](Geometry& g) {
             // A NaN origin makes the whole sum NaN, which has no sign to keep and ends as the
             // positive largest double.
             g.bench.connect_grey(*g.map, L"OriginX", GEO_NAN);
             g.bench.connect_grey(*g.map, L"OriginY", GEO_NAN);
         },
         16, 16, 1, 0.6, 0.7, LARGEST, LARGEST},
        {"overflow keeps its sign", L"Scale2",
         [](Geometry& g) {
             // -1e300 / 1e-300 overflows to minus infinity, which is brought back to -LARGEST; the
             // origins at 0 add nothing.
             g.bench.connect_grey(*g.map, L"Scale2", 1e-300);
             g.set(L"OriginX", 0.0);
             g.set(L"OriginY", 0.0);
         },
         16, 16, 1, -1e300, 1e300, -LARGEST, LARGEST},
        {"image bounds origin", L"Scale2",
         [](Geometry& g) {
             g.set(L"Scale2", 0.5);
             set_mode(g, 2);
         },
         1000, 500, 500, 1.5, 0.5, 2.0, 0.5},
    });
}

// Grey 1.6 rounds to mode 2, which puts the x origin at 0.5 * 2 = 1.0 and merges 3. No word is
// given for the map here, so the record holds the mode's word alone.
TEST(Scalings, MapDrivenAnchorMergesItsWord)
{
    Geometry g(L"Scale2");
    g.bench.connect_grey(*g.map, L"Mode", 1.6);
    g.start(1000, 500, 500);
    const SampleRecord r = g.at(1.5, 0.5);
    EXPECT_NEAR(r.red, (1.5 - 1.0) / 0.33 + 1.0, 1e-12);
    EXPECT_EQ(r.checksum, merge_sample_checksum(0, 3));
}

// A flip reads 2 * origin - x. FlipY is on by default and FlipX is off, so the defaults turn y =
// 0.375 into 0.625 and leave x alone, and flipping both axes only takes switching FlipX on.
TEST(Flips, SourcePoints)
{
    const auto both = [](uint32_t mode) {
        return [mode](Geometry& g) {
            g.point(L"FlipX").set_bool_value(true);
            set_mode(g, mode);
        };
    };
    std::vector<PointCase> cases;
    for (const wchar_t* name : {L"Flip", L"Flip2", L"Flip3"})
    {
        cases.push_back({"defaults", name, nullptr, 16, 16, 1, 0.25, 0.375, 0.25, 0.625});
        cases.push_back({"image bounds", name, both(2), 1000, 500, 250, 0.0, 0.0, 4.0, 2.0});
        cases.push_back({"max size", name, both(1), 1000, 500, 250, 0.0, 0.0, 2.0, 2.0});
        cases.push_back({"neither", name, [](Geometry& g) { g.point(L"FlipY").set_bool_value(false); }, 16, 16, 1, 0.3,
                         0.7, 0.3, 0.7});
    }
    cases.push_back({"HDR origin", L"Flip3",
                     [](Geometry& g) {
                         // The unclamped origin gives 2 * 3.0 - 1.0 = 5.0; clamped to 1 it would
                         // give 1.0.
                         g.point(L"FlipX").set_bool_value(true);
                         g.bench.connect_grey(*g.map, L"OriginX", 3.0);
                     },
                     16, 16, 1, 1.0, 0.5, 5.0, 0.5});
    expect_source_points(cases);
}

// A map on "FlipX": above 0.5 flips and merges 1, 0.5 itself does not and merges 2, after the map's checksum.
TEST(Flips, MapDrivenFlags)
{
    for (const wchar_t* name : {L"Flip2", L"Flip3"})
        for (const auto& [grey, flips] : {std::pair{0.5, false}, {0.51, true}})
        {
            SCOPED_TRACE(narrow(name) + " " + std::to_string(grey));
            Geometry g(name);
            g.bench.connect_grey(*g.map, L"FlipX", grey, 9);
            // A constant flag merges no word, so the expected checksum holds the FlipX map's word
            // and the flag's only.
            g.point(L"FlipY").set_bool_value(false);
            g.start();
            const SampleRecord r = g.at(0.25, 0.5);
            EXPECT_NEAR(r.red, flips ? 0.75 : 0.25, 1e-15);
            EXPECT_EQ(r.checksum, merge_sample_checksum(map_checksum(9), flips ? 1 : 2));
        }
}

// The first generation reads its flags once per pass: a map on them is refused.
TEST(Flips, FirstGenerationRefusesAMappedFlag)
{
    Geometry g(L"Flip");
    // The block holds both the connection and the start, so a refusal at either step passes.
    EXPECT_ANY_THROW({
        g.bench.connect_grey(*g.map, L"FlipX", 1.0);
        g.start();
    });
}

// The lookup values are themselves the Source point, so the output point (3, 5) does not show in
// the results. Image Bounds on 2 x 1 units turns 0.33 into 0.66, and a mapped mode of 1.5 rounds
// to it.
TEST(Lookups, SourcePoints)
{
    expect_source_points({
        {"defaults", L"Lookup", nullptr, 16, 16, 1, 3.0, 5.0, 0.33, 0.77},
        {"defaults", L"Lookup2", nullptr, 16, 16, 1, 3.0, 5.0, 0.33, 0.77},
        {"image bounds", L"Lookup", [](Geometry& g) { set_mode(g, 2); }, 1000, 500, 500, 3.0, 5.0, 0.66, 0.77},
        {"max size", L"Lookup2", [](Geometry& g) { set_mode(g, 1); }, 1000, 500, 500, 3.0, 5.0, 0.33, 0.77},
        {"HDR lookups", L"Lookup2", [](Geometry& g) { g.bench.connect_grey(*g.map, L"LookupX", -2.0); }, 16, 16, 1, 3.0,
         5.0, -2.0, 0.77},
        {"mode map 1.5", L"Lookup2", [](Geometry& g) { g.bench.connect_grey(*g.map, L"Mode", 1.5); }, 1000, 500, 500,
         3.0, 5.0, 0.66, 0.77},
    });
}

// From Polar puts the fraction of a turn in x and the distance divided by 0.5 in y.
// PolarCoordinates measures from (0, 0), so (0, 1) reads (0.25, 2.0); PolarCoordinates2 measures
// from (0.5, 0.5). To Polar goes back: (0.25, 1.0) is a quarter turn at distance 0.5 and reads
// (0.5, 1.0).
TEST(PolarCoordinates, SourcePoints)
{
    const auto to_polar = [](Geometry& g) { g.point(L"Transform").set_unsigned_value(1); };
    expect_source_points({
        {"from, defaults", L"PolarCoordinates", nullptr, 16, 16, 1, 0.0, 1.0, 0.25, 2.0},
        {"from, origin", L"PolarCoordinates", nullptr, 16, 16, 1, 0.0, 0.0, 0.0, 0.0},
        {"from, defaults", L"PolarCoordinates2", nullptr, 16, 16, 1, 1.0, 0.5, 0.0, 1.0},
        {"from, defaults", L"PolarCoordinates2", nullptr, 16, 16, 1, 0.5, 1.0, 0.25, 1.0},
        {"from, centre", L"PolarCoordinates2", nullptr, 16, 16, 1, 0.5, 0.5, 0.0, 0.0},
        {"to", L"PolarCoordinates2", to_polar, 16, 16, 1, 0.25, 1.0, 0.5, 1.0},
        {"to", L"PolarCoordinates", to_polar, 16, 16, 1, 0.5, 1.0, -0.5, 0.0},
        {"arc 0", L"PolarCoordinates2", [](Geometry& g) { g.set(L"Arc", 0.0); }, 16, 16, 1, 0.5, 1.0, TINY * 0.25, 1.0},
        // Image Bounds on 1000 x 500 at 500 per unit: the centre (0.5, 0.5) is (1, 0.5), the unit 1.
        {"image bounds", L"PolarCoordinates2", [](Geometry& g) { set_mode(g, 2); }, 1000, 500, 500, 1.0, 1.0, 0.25,
         1.0},
    });
}

// "From Polar" over "To Polar" with the same settings gives the Source back.
TEST(PolarCoordinates, FromUndoesTo)
{
    for (const wchar_t* name : {L"PolarCoordinates", L"PolarCoordinates2"})
    {
        SCOPED_TRACE(narrow(name));
        ComponentBench bench;
        Map& from = bench.create_map(name);
        Map& to = bench.create_map(name);
        bench.point(to, L"Transform").set_unsigned_value(1);
        bench.connect_probe(to, L"Source");
        // The outer map turns the point into angle and distance, the inner one turns these back,
        // and the probe reports the result. Both keep the same default origin, without which the
        // two steps would not cancel.
        bench.point(from, L"Source").connect(&to);
        bench.start_pass(from, 16, 16);
        for (const auto& [x, y] : {std::pair{0.2, 0.9}, {0.9, 0.1}, {-0.4, 0.3}, {0.7, 0.7}})
        {
            const SampleRecord r = bench.compute(from, x, y);
            EXPECT_NEAR(r.red, x, 1e-12);
            EXPECT_NEAR(r.green, y, 1e-12);
        }
    }
}

// The Image is read clamped, so the probe's points stay inside 0..1 here: 16 x 8 pixels at 16 per unit.
TEST(CrossSection, ReadsOneLineOfTheSeamlessRegion)
{
    // The picture is 1 x 0.5 units. Orientation 0 fixes x at the middle, 0.5, and keeps y;
    // orientation 1 keeps x and fixes y at the middle, 0.25.
    for (const auto& [vertical, x, y] : {std::tuple{false, 0.5, 0.2}, {true, 0.3, 0.25}})
    {
        Geometry g(L"CrossSection", L"Image");
        g.point(L"Orientation").set_unsigned_value(vertical ? 1 : 0);
        g.start(16, 8, 16.0);
        const auto [sx, sy] = g.source_point(0.3, 0.2);
        EXPECT_NEAR(sx, x, 1e-15);
        EXPECT_NEAR(sy, y, 1e-15);
    }
}

} // namespace
