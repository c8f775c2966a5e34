// The shape components through the component bench, with the shipped bevel presets: class information and
// inputs of every generation, the documented colours at chosen pixels, the bevel band and the flat part with
// their checksum words, the map-driven sides, fit and anchor, degenerate shapes, the generations' differences,
// hostile values and a round trip per class.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using ShapeBench = GradientBench;

// The tests of class information, missing presets, hostile values and round trips all loop over
// this table, so a class added here is covered by those four. The current classes stand under
// "Patterns" with a plain display name, the older generations under "Obsolete" with a version in
// it.
const ExpectedClass CLASSES[] = {
    {L"Polygon4", L"Polygon", L"Patterns", PLACEMENT_MAPS},
    {L"Polygon3", L"Polygon 6.003", L"Obsolete", PLACEMENT_OTHERS},
    {L"Polygon2", L"Polygon 6.002", L"Obsolete", PLACEMENT_OTHERS},
    {L"Polygon", L"Polygon 2.001", L"Obsolete", PLACEMENT_OTHERS},
    {L"FreePolygon3", L"Free Polygon", L"Patterns", PLACEMENT_MAPS},
    {L"FreePolygon2", L"Free Polygon 6.003", L"Obsolete", PLACEMENT_OTHERS},
    {L"FreePolygon", L"Free Polygon 6.002", L"Obsolete", PLACEMENT_OTHERS},
    {L"FreeEllipse3", L"Free Ellipse", L"Patterns", PLACEMENT_MAPS},
    {L"FreeEllipse2", L"Free Ellipse 6.003", L"Obsolete", PLACEMENT_OTHERS},
    {L"FreeEllipse", L"Free Ellipse 2.004", L"Obsolete", PLACEMENT_OTHERS},
    {L"Ellipse", L"Ellipse", L"Patterns", PLACEMENT_MAPS},
    {L"FreeRectangle3", L"Free Rectangle", L"Patterns", PLACEMENT_MAPS},
    {L"FreeRectangle2", L"Free Rectangle 6.003", L"Obsolete", PLACEMENT_OTHERS},
    {L"FreeRectangle", L"Free Rectangle 3.002", L"Obsolete", PLACEMENT_OTHERS},
};

const wchar_t* const POLYGONS[] = {L"Polygon4", L"Polygon3", L"Polygon2", L"Polygon"};
const wchar_t* const FREE_POLYGONS[] = {L"FreePolygon3", L"FreePolygon2", L"FreePolygon"};
// Newest generation first. The last name is the one whose origins are expected to be clamped.
const wchar_t* const FREE_ELLIPSES[] = {L"FreeEllipse3", L"FreeEllipse2", L"FreeEllipse"};
const wchar_t* const FREE_RECTANGLES[] = {L"FreeRectangle3", L"FreeRectangle2", L"FreeRectangle"};

const double ORANGE_GREEN = 128.0 / 255.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// The input has two names across the generations. The names are compared whole because "Polygon"
// is also the beginning of the newer classes' names, which use the other one.
std::wstring fit_name(const std::wstring& class_name)
{
    return class_name == L"Polygon" || class_name == L"Polygon2" || class_name == L"FreePolygon" ? L"CompensateRadius"
                                                                                                 : L"FitRadius";
}

// A NaN channel fails too, because its difference from the expected value is not within the
// tolerance.
void expect_rgba(const SampleRecord& record, const Rgba& expected, double tolerance = 1e-9)
{
    const Rgba got = rgba_of(record);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
}

// Inputs flagged HDR take their constant through another setter than the rest. Asking the point
// for its flag lets one call serve classes whose input of the same name may differ in this.
void set_grey(ConnectionPoint& point, double value)
{
    if (point.get_flags() & CONNECTION_POINT_HDR)
        point.set_big_value(value);
    else
        point.set_real_value(value);
}

// The names keep the interface's order, so comparing the lists checks the order of the inputs as
// well as their presence.
std::vector<std::wstring> input_names(Map& map)
{
    std::vector<std::wstring> names;
    for (const ConnectionPoint* point : map.get_interface())
        names.push_back(point->get_name());
    return names;
}

TEST(Shapes, ClassInformationInputsAndPerks)
{
    ShapeBench bench;
    const std::vector<std::wstring> polygon = {L"Color",      L"Background", L"Radius",      L"StarFactor",
                                               L"Rotation",   L"Squash",     L"OuterRadius", L"InnerRadius",
                                               L"BevelWidth", L"Sides",      L"FitRadius",   L"BevelCurve"};
    const std::vector<std::wstring> free_polygon = {
        L"Color",       L"Background",  L"Radius",     L"OriginX", L"OriginY",   L"StarFactor", L"Rotation",  L"Squash",
        L"OuterRadius", L"InnerRadius", L"BevelWidth", L"Sides",   L"FitRadius", L"Mode",       L"BevelCurve"};
    const std::vector<std::wstring> free_ellipse = {L"Color",   L"Background", L"Radius", L"OriginX",
                                                    L"OriginY", L"Rotation",   L"Squash", L"BevelWidth",
                                                    L"Mode",    L"BevelCurve"};
    const std::vector<std::wstring> ellipse = {L"Color",  L"Background", L"Radius",    L"Rotation",
                                               L"Squash", L"BevelWidth", L"BevelCurve"};
    const std::vector<std::wstring> rectangle = {L"Color", L"Background", L"StartX",     L"StartY", L"EndX",
                                                 L"EndY",  L"Corners",    L"BevelWidth", L"Mode",   L"BevelCurve"};
    for (const ExpectedClass& row : CLASSES)
    {
        const std::wstring name = row.class_name;
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        expect_class_info(map.get_class_info(), row, CLASS_TYPE_MAP);
        EXPECT_TRUE(map.clamps_output());
        // The order of these tests matters. "Ellipse" is matched whole before the search for the
        // same word, so "FreeEllipse2" falls through to the free ellipse list; what still begins
        // with "Free" after that is a polygon.
        std::vector<std::wstring> expected = name.find(L"Rectangle") != std::wstring::npos ? rectangle
                                             : name == L"Ellipse"                          ? ellipse
                                             : name.find(L"Ellipse") != std::wstring::npos ? free_ellipse
                                             : name.find(L"Free") == 0                     ? free_polygon
                                                                                           : polygon;
        // Rewrites the copy made for this class, so the shared lists keep "FitRadius" for the next
        // one.
        for (std::wstring& input : expected)
            if (input == L"FitRadius")
                input = fit_name(name);
        EXPECT_EQ(input_names(map), expected);
        // "Smooth2" follows the built-in "Linear".
        EXPECT_EQ(bench.point(map, L"BevelCurve").get_unsigned_value(), 1u);

        // The polygons and "Ellipse" repeat over the plane and have no "Mode" input, which is why
        // the loop below leaves the mode alone for them and expects the same perks twice.
        const bool pattern = name.rfind(L"Free", 0) != 0;
        // "FreeEllipse2" is missing from this list on purpose of the expected values: unlike
        // "FreePolygon2" and "FreeRectangle2" it must not become image dependent with mode 2.
        const bool anchored_per_pass = name == L"FreePolygon" || name == L"FreePolygon2" || name == L"FreeEllipse" ||
                                       name == L"FreeRectangle" || name == L"FreeRectangle2";
        for (uint32_t mode : {0u, 2u})
        {
            if (!pattern)
                bench.point(map, L"Mode").set_unsigned_value(mode);
            // The memo is new for each mode, so nothing kept in it from mode 0 can answer for mode
            // 2.
            PerksMemo memo;
            const Perks perks = map.get_perks(memo);
            EXPECT_EQ(perks[PERK_DISCRETE], pattern ? 1 : 0);
            EXPECT_EQ(perks[PERK_SIZABLE], 1);
            EXPECT_EQ(perks[PERK_NOT_SEAMLESS], pattern ? 0 : 1);
            EXPECT_EQ(perks[PERK_IMAGE_DEPENDENT], anchored_per_pass && mode != 0 ? 1 : 0);
        }
    }
}

// Without one of the bevel presets in the manager's curve presets a shape cannot be built: the shipped presets
// without "Contours6", and none at all.
TEST(Shapes, MissingBevelPresetFailsConstruction)
{
    ShippedCurvePresets shipped;
    PVNLib::Serialization::DataItem presets = shipped.cache.get_presets();
    PVNLib::Serialization::DataItem& index = presets.get_item(L"Index");
    for (const PVNLib::Serialization::DataItem& preset : index.get_items())
        if (preset.get_parameter(L"id").get_id() == L"Contours6")
        {
            // The loop has to end right after the removal, since its position and the reference to
            // the removed preset can no longer be relied on.
            index.remove_item(preset);
            break;
        }
    struct Case
    {
        const PVNLib::Serialization::DataItem* presets;
        const char* missing;
    };
    // With no presets at all the message names "Smooth2"; with just "Contours6" taken out it names
    // that one. Both runs must fail for each class, including those whose bevel input is left at
    // its default.
    for (const Case& c : {Case{&presets, "Contours6"}, Case{nullptr, "Smooth2"}})
    {
        ComponentBench bench(c.presets);
        for (const ExpectedClass& row : CLASSES)
        {
            try
            {
                bench.create_map(row.class_name);
                // Reached when the construction did not throw. An exception of another type passes
                // the handler below and fails the test as well.
                ADD_FAILURE() << narrow(row.class_name) << " was built";
            }
            catch (const Zelk::StateError& error)
            {
                // The message is compared up to this point; what follows the words "component
                // manager" is left open.
                const std::string expected =
                    std::string("Curve preset '") + c.missing + "' could not be found in component manager ";
                EXPECT_EQ(narrow(error.get_message()).rfind(expected, 0), 0u) << narrow(error.get_message());
            }
        }
    }
}

// The documented pixels at 100 pixels per unit (pixel centres at (i + 0.5) / 100).
TEST(Shapes, DefaultsAtDocumentedPixels)
{
    struct Case
    {
        const wchar_t* class_name;
        int px;
        int py;
        Rgba expected;
    };
    // The points past 100 test the repetition: pixel 150 lies at 1.505, which is 0.505 in the
    // second cell, so it must match pixel 50. Pixel (11, 22) of the rectangle lies at (0.115,
    // 0.225), inside the outline that starts at (0.11, 0.22) but cut away by the rounded corner.
    const Case cases[] = {
        {L"Polygon4", 50, 50, {0.0, ORANGE_GREEN, 1.0, 1.0}},     {L"Polygon4", 50, 95, {1.0, 1.0, 1.0, 0.0}},
        {L"Polygon4", 150, 150, {0.0, ORANGE_GREEN, 1.0, 1.0}},   {L"Polygon4", 3, 50, {1.0, 1.0, 1.0, 0.0}},
        {L"FreeRectangle3", 43, 54, {0.2, 0.8, 0.0, 1.0}},        {L"FreeRectangle3", 11, 22, {1.0, 1.0, 1.0, 0.0}},
        {L"FreeEllipse3", 33, 44, {1.0, ORANGE_GREEN, 0.0, 1.0}}, {L"FreeEllipse3", 33, 80, {1.0, 1.0, 1.0, 0.0}},
        {L"FreePolygon3", 33, 44, {0.0, ORANGE_GREEN, 1.0, 1.0}}, {L"FreePolygon3", 33, 90, {1.0, 1.0, 1.0, 0.0}},
        {L"Ellipse", 50, 50, {1.0, ORANGE_GREEN, 0.0, 1.0}},      {L"Ellipse", 50, 90, {1.0, 1.0, 1.0, 0.0}},
        {L"Ellipse", 250, 150, {1.0, ORANGE_GREEN, 0.0, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name) + " " + std::to_string(c.px) + "," + std::to_string(c.py));
        ShapeBench bench;
        Map& map = bench.create_map(c.class_name);
        // 300 pixels at 100 per unit make an output of 3 by 3 units, which holds the farthest
        // point, 2.505.
        bench.start_pass(map, 300, 300, 100.0);
        expect_rgba(bench.compute(map, (c.px + 0.5) / 100.0, (c.py + 0.5) / 100.0), c.expected);
    }
}

// Inside the band the alpha is the bevel curve at m / w; the checksum words: salt XOR 1 outside, salt XOR 2 on
// the flat part before the curve's word, the salt at the end of every inside point.
TEST(Shapes, BevelBandFlatPartAndChecksums)
{
    ShapeBench bench;
    Map& map = bench.create_map(L"Polygon4");
    // With this curve the alpha equals the position in the band, so the expected values below can
    // be worked out from the geometry alone.
    BenchCurve& curve = bench.connect_linear_curve(map, L"BevelCurve", 1.0, 0.0, 77);
    bench.start_pass(map, 16, 16);
    // The curve's word as its cached read under the point's key merges it.
    const uint64_t curve_key = curve_input_sample_key(bench.point(map, L"BevelCurve"), 0);
    const auto curve_word = [&](double t, double x, double y) {
        return bench.sample_curve(curve, t, x, y, curve_key).checksum;
    };
    const uint32_t salt = map.get_checksum_salt();
    // The pentagon's bottom edge lies at 0.5 + 0.5 cos 36 degrees; the band is 0.2 of the edge distance.
    const double apothem = 0.5 * std::cos(3.141592653589793 / 5.0);
    // The edge lies at about 0.9045, so this point is 0.0245 inside it. Divided by the apothem
    // 0.4045 that is 0.0606, and divided by the band of 0.2 it gives an alpha of about 0.303.
    const double y = 0.88;
    const SampleRecord band = bench.compute(map, 0.5, y);
    EXPECT_NEAR(band.alpha, (0.5 + apothem - y) / apothem / 0.2, 1e-9);
    EXPECT_NEAR(band.green, ORANGE_GREEN, 1e-12);
    // In the band the curve's word comes first and the salt last, with neither the outside word
    // nor the flat word. The word depends on the position the curve was read at, which here is the
    // alpha itself.
    EXPECT_EQ(band.checksum, merge_sample_checksum(merge_sample_checksum(0, curve_word(band.alpha, 0.5, y)), salt));
    const SampleRecord flat = bench.compute(map, 0.5, 0.5);
    EXPECT_EQ(flat.alpha, 1.0);
    EXPECT_EQ(flat.checksum,
              merge_sample_checksum(
                  merge_sample_checksum(merge_sample_checksum(0, salt ^ 2u), curve_word(1.0, 0.5, 0.5)), salt));
    // 0.95 is past the edge at 0.9045. The chain holds one word, so the bevel curve was not read
    // for this point.
    EXPECT_EQ(bench.compute(map, 0.5, 0.95).checksum, merge_sample_checksum(0, salt ^ 1u));

    // The rectangle mixes the salt XOR 1 inside too.
    Map& rectangle = bench.create_map(L"FreeRectangle3");
    Curve& identity = bench.connect_identity_curve(rectangle, L"BevelCurve");
    bench.start_pass(rectangle, 16, 16);
    const uint32_t rsalt = rectangle.get_checksum_salt();
    const SampleRecord centre = bench.compute(rectangle, 0.44, 0.55);
    const uint32_t identity_word =
        bench.sample_curve(identity, 1.0, 0.44, 0.55, curve_input_sample_key(bench.point(rectangle, L"BevelCurve"), 0))
            .checksum;
    // The merge order is part of what is tested: salt XOR 1, then the flat word, then the curve's
    // word and the salt at the end. A polygon's inside point lacks the first of these.
    uint32_t expected = merge_sample_checksum(merge_sample_checksum(0, rsalt ^ 1u), rsalt ^ 2u);
    expected = merge_sample_checksum(expected, identity_word);
    EXPECT_EQ(centre.checksum, merge_sample_checksum(expected, rsalt));
    // h = 0.33, r = 0.066, w = 0.066: 0.033 in from the left edge, half way through the band.
    EXPECT_NEAR(bench.compute(rectangle, 0.143, 0.55).alpha, 0.5, 1e-9);
    // In the top-left corner zone, outside the rounding circle.
    expect_rgba(bench.compute(rectangle, 0.12, 0.23), {1.0, 1.0, 1.0, 0.0});
    // The corner circle has its centre at (0.176, 0.286) and a radius of 0.066. The point is 0.056
    // away on each axis, so 0.079 in all, which is outside; its checksum ends with the first word.
    EXPECT_EQ(bench.compute(rectangle, 0.12, 0.23).checksum, merge_sample_checksum(0, rsalt ^ 1u));
    // On a straight edge the depth is 0: background.
    EXPECT_EQ(bench.compute(rectangle, 0.77, 0.55).alpha, 0.0);
}

// The free ellipse's measure against its formula: half sizes from radius and squash, the offset turned by the
// rotation (whole turns), D = px^2 + py^2 inside below 1, and with a bevel width of 1 and an identity bevel
// curve the alpha is the depth 1 - sqrt(D).
TEST(Shapes, FreeEllipseMeasureFollowsRadiusSquashAndRotation)
{
    struct Case
    {
        double radius;
        double squash;
        double rotation;
    };
    // The cases cover both sides of squash 0.5 as well as a negative radius and a negative squash.
    // These make half sizes negative, which changes nothing in the measure because the quotients
    // are squared.
    const Case cases[] = {{1.0, 0.35, 0.0}, {0.8, 0.8, 0.1}, {-0.6, 0.5, 0.25}, {1.2, -1.0, 0.3}, {0.9, 0.2, 0.75}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.squash) + " " + std::to_string(c.rotation));
        ShapeBench bench;
        Map& map = bench.create_map(L"FreeEllipse3");
        bench.connect_identity_curve(map, L"BevelCurve");
        // Fed by constant maps, the values reach the measure as they are.
        bench.connect_grey(map, L"Radius", c.radius);
        bench.connect_grey(map, L"Squash", c.squash);
        bench.connect_grey(map, L"Rotation", c.rotation);
        bench.connect_grey(map, L"BevelWidth", 1.0);
        bench.start_pass(map, 16, 16);
        const double h = c.radius * 0.5;
        // Below 0.5 the height shrinks, from there on the width. Radius 0.8 with squash 0.8 gives
        // h = 0.4, hx = 2 * 0.2 * 0.4 = 0.16 and hy = 0.4; at exactly 0.5 both branches give h, so
        // the shape does not jump.
        const double hx = c.squash < 0.5 ? h : 2.0 * (1.0 - c.squash) * h;
        const double hy = c.squash < 0.5 ? 2.0 * c.squash * h : h;
        const double angle = c.rotation * 6.283185307179586;
        int inside = 0;
        for (int i = 0; i < 13; ++i)
            for (int j = 0; j < 13; ++j)
            {
                const double x = i / 13.0 + 0.013;
                const double y = j / 13.0 + 0.021;
                const double dx = x - 0.33;
                const double dy = y - 0.44;
                // The offset is turned back by the angle into the ellipse's own axes before it is
                // divided by the half sizes. At rotation 0.25, dy is thus measured against hx and
                // -dx against hy.
                const double px = (std::cos(angle) * dx + std::sin(angle) * dy) / hx;
                const double py = (std::cos(angle) * dy - std::sin(angle) * dx) / hy;
                const double d = px * px + py * py;
                // Rounding could put a point this close to the edge on different sides here and in
                // the component. Just inside, the depth is up to about 5e-7, which is already more
                // than the tolerance of 1e-9.
                if (std::abs(d - 1.0) < 1e-6)
                    continue;
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                const SampleRecord r = bench.compute(map, x, y);
                inside += d < 1.0;
                EXPECT_NEAR(r.alpha, d < 1.0 ? 1.0 - std::sqrt(d) : 0.0, 1e-9);
            }
        // Without this a case whose grid missed the ellipse would pass by comparing zeros with
        // zeros.
        EXPECT_GT(inside, 3);
    }
}

// Composition over an opaque background with an HDR colour: the oldest rectangle clamps the channels.
TEST(Shapes, HdrColourOverOpaqueBackground)
{
    for (const wchar_t* name : FREE_RECTANGLES)
    {
        SCOPED_TRACE(narrow(name));
        ShapeBench bench;
        Map& map = bench.create_map(name);
        bench.point(map, L"Color").set_color_value({4.0, 0.5, 0.25, 1.0});
        bench.point(map, L"Background").set_color_value({0.0, 0.0, 1.0, 1.0});
        bench.start_pass(map, 16, 16);
        // The rectangle's centre, where the profile is 1 and the opaque colour hides the
        // background, so red is the colour's own 4.0 unless the class clamps it.
        const SampleRecord r = bench.compute(map, 0.44, 0.55);
        EXPECT_EQ(r.red, std::wstring(name) == L"FreeRectangle" ? 1.0 : 4.0);
        EXPECT_EQ(r.alpha, 1.0);
    }
    // Background and colour both transparent: alpha 0 and the background's colour.
    ShapeBench bench;
    Map& map = bench.create_map(L"FreeEllipse3");
    bench.point(map, L"Color").set_color_value({0.0, 0.0, 0.0, 0.0});
    // Weighting the two colours by their alpha would be 0 / 0 here, so the result has to come from
    // a rule of its own.
    bench.point(map, L"Background").set_color_value({0.1, 0.2, 0.3, 0.0});
    bench.start_pass(map, 16, 16);
    expect_rgba(bench.compute(map, 0.33, 0.44), {0.1, 0.2, 0.3, 0.0});
}

// A map on "Sides" selects round(grey) + 3 tips (clamped to 100; 0 for NaN, negative or beyond 2^63); the
// picture equals the one of the constant count.
TEST(Shapes, MappedSidesMatchConstantSides)
{
    struct Case
    {
        double grey;
        uint32_t sides;
    };
    // 2.4 rounds to 2 and gives 5 tips, 0.5 rounds up to 1 and gives 4, and 500 would give 503 and
    // is cut to 100. 1e20 is past 2^63, about 9.2e18, so it counts as 0 and gives 3 tips instead
    // of the limit.
    const Case cases[] = {{2.4, 5}, {0.5, 4}, {0.0, 3}, {-2.0, 3}, {500.0, 100}, {1e20, 3}, {NaN, 3}};
    for (const wchar_t* name : {L"Polygon4", L"FreePolygon3"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " grey " + std::to_string(c.grey));
            ShapeBench bench;
            Map& mapped = bench.create_map(name);
            Map& fixed = bench.create_map(name);
            bench.connect_grey(mapped, L"Sides", c.grey);
            bench.point(fixed, L"Sides").set_unsigned_value(c.sides);
            // A bevel as wide as the whole depth makes the alpha vary over the inside, so a wrong
            // number of tips shows there and not just along the outline.
            for (Map* map : {&mapped, &fixed})
                bench.point(*map, L"BevelWidth").set_real_value(1.0);
            bench.start_pass({&mapped, &fixed}, 16, 16);
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j)
                {
                    const double x = i / 12.0 + 0.01;
                    const double y = j / 12.0 + 0.02;
                    // Compared without a tolerance: a mapped count must lead to the same
                    // arithmetic as the constant one.
                    EXPECT_EQ(rgba_of(bench.compute(mapped, x, y)), rgba_of(bench.compute(fixed, x, y)));
                }
        }
}

// A fit map of grey exactly 0.5 counts as off; its fresh checksum and the code 2 come first.
TEST(Shapes, MappedFitHalfIsOff)
{
    for (const wchar_t* name : {L"Polygon4", L"Polygon3", L"FreePolygon3", L"FreePolygon2"})
    {
        SCOPED_TRACE(narrow(name));
        ShapeBench bench;
        Map& mapped = bench.create_map(name);
        Map& fixed = bench.create_map(name);
        Map& fit = bench.connect_grey(mapped, L"FitRadius", 0.5, 9);
        bench.point(fixed, L"FitRadius").set_bool_value(false);
        for (Map* map : {&mapped, &fixed})
            bench.point(*map, L"OuterRadius").set_real_value(0.6);
        bench.start_pass({&mapped, &fixed}, 16, 16);
        // The free polygons have their centre at (0.33, 0.44), the patterns at (0.5, 0.5). Moving
        // the points by -0.17 and -0.06 puts them at the same places relative to the centre in
        // both kinds.
        const double free_x = std::wstring(name).rfind(L"Free", 0) == 0 ? -0.17 : 0.0;
        for (double y : {0.02, 0.05, 0.1, 0.5})
        {
            const SampleRecord a = bench.compute(mapped, 0.5 + free_x, y + (free_x != 0 ? -0.06 : 0.0));
            const SampleRecord b = bench.compute(fixed, 0.5 + free_x, y + (free_x != 0 ? -0.06 : 0.0));
            EXPECT_EQ(rgba_of(a), rgba_of(b));
        }
        const SampleRecord outside = bench.compute(mapped, 0.0, 0.99);
        // A point outside with a constant fit merges just salt XOR 1. With a map the checksum of
        // that map and the code come before it, so the two polygons differ in checksum even though
        // they draw the same picture.
        EXPECT_EQ(
            outside.checksum,
            merge_sample_checksum(
                merge_sample_checksum(
                    merge_sample_checksum(
                        0, bench.sample(fit, 0.0, 0.99, false, input_sample_key(bench.point(mapped, L"FitRadius"), 0))
                               .checksum),
                    2),
                mapped.get_checksum_salt() ^ 1u));
    }
}

// Degenerate shapes show the background and never read the colour, corners, bevel, origins or rotation.
TEST(Shapes, DegenerateShapesReadNothingBeyondTheTest)
{
    struct Case
    {
        const wchar_t* class_name;
        double radius;
        double squash;
    };
    // Either a radius of 0 or a squash at one of its ends, 0 or 1, leaves a half size of 0. With
    // squash 1, for example, the width is 2 * (1 - 1) * h = 0 whatever the radius.
    const Case cases[] = {{L"Polygon4", 0.0, 0.5},     {L"Polygon", 1.0, 1.0},      {L"FreePolygon3", 0.0, 0.5},
                          {L"FreePolygon2", 1.0, 0.0}, {L"FreeEllipse3", 0.0, 0.5}, {L"FreeEllipse", 1.0, 1.0},
                          {L"Ellipse", 1.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name));
        ShapeBench bench;
        Map& map = bench.create_map(c.class_name);
        set_grey(bench.point(map, L"Radius"), c.radius);
        bench.point(map, L"Squash").set_real_value(c.squash);
        // Sampling a connected map merges a word into the checksum, so an unwanted read shows
        // there even where the colour does not change. Walking the interface lets one list of
        // names serve classes that lack some of these inputs.
        for (ConnectionPoint* point : map.get_interface())
        {
            const std::wstring input = point->get_name();
            if (input == L"Color" || input == L"Rotation" || input == L"BevelWidth" || input == L"InnerRadius" ||
                input == L"OuterRadius" || input == L"OriginX" || input == L"OriginY")
                bench.connect_constant(map, input, {0.5, 0.5, 0.5, 1.0}, 1000);
        }
        bench.start_pass(map, 16, 16);
        // 0.33 and 0.5 are the centres of the free shapes and the patterns across the width: even
        // there a degenerate shape must not appear.
        for (double x : {0.0, 0.33, 0.5})
        {
            const SampleRecord r = bench.compute(map, x, 0.44);
            expect_rgba(r, {1.0, 1.0, 1.0, 0.0});
            EXPECT_EQ(r.checksum, merge_sample_checksum(0, map.get_checksum_salt() ^ 1u));
        }
    }
}

// Generations: the first Polygon flattens the other axis; the older free shapes read the anchor once.
TEST(Shapes, GenerationDifferences)
{
    ShapeBench bench;
    Map& current = bench.create_map(L"Polygon4");
    Map& first = bench.create_map(L"Polygon");
    for (Map* map : {&current, &first})
    {
        // A squash other than 0.5 is needed, since at 0.5 neither axis is flattened and the
        // generations could not be told apart.
        bench.point(*map, L"Squash").set_real_value(0.25);
        bench.point(*map, L"Sides").set_unsigned_value(4);
    }
    bench.start_pass({&current, &first}, 16, 16);
    // With turn 0 the u axis is y: the current square is half as tall, the first one half as wide.
    EXPECT_EQ(bench.compute(current, 0.5, 0.3).alpha, 0.0);
    EXPECT_GT(bench.compute(current, 0.3, 0.5).alpha, 0.0);
    EXPECT_GT(bench.compute(first, 0.5, 0.3).alpha, 0.0);
    EXPECT_EQ(bench.compute(first, 0.3, 0.5).alpha, 0.0);

    // "Image Bounds" with origin (0.5, 0.5) centres the shape on a 200 x 100 output at 100 pixels per unit.
    for (const wchar_t* name : {L"FreeEllipse3", L"FreeEllipse2", L"FreeEllipse", L"FreePolygon3", L"FreePolygon"})
    {
        SCOPED_TRACE(narrow(name));
        ShapeBench b;
        Map& map = b.create_map(name);
        b.point(map, L"Mode").set_unsigned_value(2);
        b.point(map, L"OriginX").set_big_value(0.5);
        b.point(map, L"OriginY").set_big_value(0.5);
        b.point(map, L"Squash").set_real_value(0.5);
        // The output is 2 by 1 units, so half of it is (1.0, 0.5). If the origin were taken in
        // plain units the centre would be at (0.5, 0.5), and the point at 0.4 would lie inside the
        // shape instead of outside.
        b.start_pass(map, 200, 100, 100.0);
        EXPECT_EQ(b.compute(map, 1.0, 0.5).alpha, 1.0);
        EXPECT_EQ(b.compute(map, 0.4, 0.5).alpha, 0.0);
    }
    // A map on the anchor: grey 1.6 selects "Image Bounds"; the index + 1 follows the fresh checksum.
    ShapeBench b;
    Map& mapped = b.create_map(L"FreeRectangle3");
    // 1.6 rounds to index 2, so the code merged into the checksum below is 3.
    Map& mode = b.connect_grey(mapped, L"Mode", 1.6, 5);
    b.point(mapped, L"StartX").set_big_value(0.0);
    b.point(mapped, L"StartY").set_big_value(0.0);
    b.point(mapped, L"EndX").set_big_value(1.0);
    b.point(mapped, L"EndY").set_big_value(1.0);
    b.start_pass(mapped, 200, 100, 100.0);
    // The corners 0 and 1 span the full width of 2 units in this mode. In plain units the
    // rectangle would end at 1.0 and this point would show the background.
    EXPECT_EQ(b.compute(mapped, 1.9, 0.5).alpha, 1.0);
    const SampleRecord out = b.compute(mapped, 2.5, 0.5);
    const uint32_t fresh = b.sample(mode, 2.5, 0.5, true, input_sample_key(b.point(mapped, L"Mode"), 0)).checksum;
    // An outside point merges the map's own checksum, then the code 3, then salt XOR 1. The map
    // has to be sampled at the same point and with the key of this input, or its word would not be
    // the one merged.
    EXPECT_EQ(out.checksum, merge_sample_checksum(merge_sample_checksum(merge_sample_checksum(0, fresh), 3),
                                                  mapped.get_checksum_salt() ^ 1u));
}

// The oldest free ellipse reads its origins clamped, the others unclamped.
TEST(Shapes, FreeEllipseOriginsClampedInFirstGeneration)
{
    for (const wchar_t* name : FREE_ELLIPSES)
    {
        SCOPED_TRACE(narrow(name));
        ShapeBench bench;
        Map& map = bench.create_map(name);
        // 1.5 is limited to 1.0 when clamped, so the centre lies at 1.0 in the oldest class and at
        // 1.5 in the others. The two points tested are these two centres.
        bench.connect_constant(map, L"OriginX", {1.5, 1.5, 1.5, 1.0});
        bench.start_pass(map, 16, 16);
        const bool clamped = std::wstring(name) == L"FreeEllipse";
        // The centres are half a unit apart, as far as the ellipse reaches sideways, so each one
        // shows the background when the shape sits on the other.
        EXPECT_EQ(bench.compute(map, 1.0, 0.44).alpha, clamped ? 1.0 : 0.0);
        EXPECT_EQ(bench.compute(map, 1.5, 0.44).alpha, clamped ? 0.0 : 1.0);
    }
}

// Hostile values on every greyscale input of every class: no fault, alpha within 0..1, colours as documented
// (from the constants, so finite).
TEST(Shapes, HostileValues)
{
    const double hostile[] = {NaN, INF, -INF, 1e300, -1e300, 0.0, 1.0, -1.0};
    for (const ExpectedClass& row : CLASSES)
        for (double v : hostile)
        {
            SCOPED_TRACE(narrow(row.class_name) + " " + std::to_string(v));
            ShapeBench bench;
            Map& map = bench.create_map(row.class_name);
            for (ConnectionPoint* point : map.get_interface())
                if (point->get_type() == CONNECTION_POINT_GRAYSCALE)
                    bench.connect_grey(map, point->get_name(), v);
            // "Sides" is fed by name because the loop above picks inputs by the greyscale type.
            // These are the two classes whose mapped side count is tested above.
            if (std::wstring(row.class_name) == L"Polygon4" || std::wstring(row.class_name) == L"FreePolygon3")
                bench.connect_grey(map, L"Sides", v);
            bench.start_pass(map, 16, 16, 4.0);
            // The hostile value also serves as the sample position, so a NaN or infinite
            // coordinate meets inputs that are just as bad.
            for (double x : {0.3, 0.5, -7.25, v})
            {
                const SampleRecord r = bench.compute(map, x, 0.44);
                // Written as two comparisons joined by "and", so a NaN alpha fails as well.
                EXPECT_TRUE(r.alpha >= 0.0 && r.alpha <= 1.0);
                for (double channel : {r.red, r.green, r.blue})
                    EXPECT_TRUE(std::isfinite(channel));
            }
        }
}

// Settings that must draw the same picture: compared on a grid of points within the documented tolerance.
TEST(Shapes, EquivalentSettings)
{
    struct Case
    {
        const char* what;
        const wchar_t* class_name;
        std::function<void(ComponentBench&, Map&)> first;
        std::function<void(ComponentBench&, Map&)> second;
    };
    const auto grey = [](const wchar_t* input, double value) {
        // Captured by value, because the input name and the number are parameters that are gone by
        // the time the returned function runs.
        return [=](ComponentBench& bench, Map& map) { bench.connect_grey(map, input, value); };
    };
    const auto nothing = [](ComponentBench&, Map&) {};
    // A pentagon looks the same after a fifth of a turn and an ellipse after a half turn, so a
    // negative radius, which mirrors each point through the centre, changes nothing for the
    // ellipses. The pentagon does change, which is why that case is compared with a rotation of
    // 0.5 and not with the defaults.
    const Case cases[] = {
        {"a fifth of a turn", L"Polygon4", grey(L"Rotation", 0.2), nothing},
        {"a whole turn", L"FreeEllipse3", grey(L"Rotation", 1.0), nothing},
        {"a negative radius", L"FreeEllipse3", grey(L"Radius", -1.0), nothing},
        {"a negative radius", L"Ellipse", grey(L"Radius", -1.0), nothing},
        {"corners in either order", L"FreeRectangle3",
         [](ComponentBench& bench, Map& map) {
             // The default corners with start and end exchanged on both axes; the other map keeps
             // the defaults.
             bench.point(map, L"StartX").set_big_value(0.77);
             bench.point(map, L"EndX").set_big_value(0.11);
             bench.point(map, L"StartY").set_big_value(0.88);
             bench.point(map, L"EndY").set_big_value(0.22);
         },
         nothing},
        {"a negative radius turns by half a turn", L"Polygon4", grey(L"Radius", -1.0), grey(L"Rotation", 0.5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name) + " " + c.what);
        ShapeBench bench;
        Map& a = bench.create_map(c.class_name);
        Map& b = bench.create_map(c.class_name);
        c.first(bench, a);
        c.second(bench, b);
        bench.start_pass({&a, &b}, 16, 16);
        for (int i = 0; i < 13; ++i)
            for (int j = 0; j < 13; ++j)
            {
                const double x = -0.3 + i * 0.1013;
                const double y = -0.2 + j * 0.0991;
                const Rgba pa = rgba_of(bench.compute(a, x, y));
                const Rgba pb = rgba_of(bench.compute(b, x, y));
                // A tolerance is needed here because the two settings reach the same picture
                // through different arithmetic, such as a turn with a rounded sine and cosine.
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(pa[k], pb[k], 1e-6) << x << "," << y;
            }
    }
    // The pattern repeats with period 1: -0.25 and 0.75 agree, -1 is a cell's left edge.
    ShapeBench bench;
    Map& polygon = bench.create_map(L"Polygon4");
    bench.start_pass(polygon, 16, 16);
    for (double y : {0.3, 0.6, 0.85})
    {
        // Exact equality can be asked for, since -0.25 and 0.75 have exact binary values and
        // moving one onto the other loses nothing.
        EXPECT_EQ(rgba_of(bench.compute(polygon, -0.25, y)), rgba_of(bench.compute(polygon, 0.75, y)));
        EXPECT_EQ(rgba_of(bench.compute(polygon, -1.0, y)), rgba_of(bench.compute(polygon, 0.0, y)));
    }
    // Corners 1 on a square: a disc of radius h.
    Map& square = bench.create_map(L"FreeRectangle3");
    // With x from 0.11 to 0.77 this makes a square with its centre at (0.44, 0.44) and h = 0.33.
    bench.point(square, L"EndY").set_big_value(0.77);
    bench.point(square, L"StartY").set_big_value(0.11);
    bench.point(square, L"Corners").set_real_value(1.0);
    bench.start_pass(square, 16, 16);
    // This point is 0.31 from the centre on each axis, so 0.438 in all and outside the disc,
    // though well inside the square. The last point is 0.32 away straight up, just within 0.33, so
    // its alpha is small but above 0.
    EXPECT_EQ(bench.compute(square, 0.13, 0.13).alpha, 0.0);
    EXPECT_EQ(bench.compute(square, 0.44, 0.44).alpha, 1.0);
    EXPECT_GT(bench.compute(square, 0.44, 0.12).alpha, 0.0);
}

TEST(Shapes, RoundTrip)
{
    for (const ExpectedClass& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ShapeBench bench;
        Map& map = bench.create_map(row.class_name);
        // The values are changed before the round trip, so an input that fell back to its default
        // on loading would not go unnoticed.
        set_non_default_values(map);
        expect_round_trip(bench, row.class_name);
    }
}

} // namespace
