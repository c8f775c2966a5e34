/*
 * Tests the colour conversions of `PVNLib::Utils` in three ways: with hand-checked values, with
 * round trips, and with a table of independently computed results. The functions write through
 * reference parameters, so the tests often preset or reuse variables to see what is written. Two
 * sets of luminance weights occur: 0.3, 0.59, 0.11 in the simple functions and 0.298839, 0.586811,
 * 0.11435 in the precise ones. An expected value must use the weights of the function it checks.
 */
#include "PVNLib/Core/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace PVNLib::Utils;

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Holds doubles, so results above 1 or below 0 can be compared as they are.
struct Rgba
{
    double r, g, b, a;
};
} // namespace

TEST(ColorSpaces, HsbToRgb)
{
    // Hue wraps, so 360 equals 0 and -120 is blue; a NaN hue gives black; brightness 2 is not
    // clamped. For hue 30, saturation 0.7 and brightness 1, the lowest channel is 1 - 0.7 = 0.3
    // and green lies halfway up at 0.65.
    const struct
    {
        double h, s, v;
        Rgba expected;
    } cases[] = {
        {0, 1, 1, {1, 0, 0, 1}},         {360, 1, 1, {1, 0, 0, 1}},
        {120, 0.5, 1, {0.5, 1, 0.5, 1}}, {-120, 1, 1, {0, 0, 1, 1}},
        {30, 0.7, 1, {1, 0.65, 0.3, 1}}, {60, 1, 2, {2, 2, 0, 1}},
        {NaN, 1, 1, {0, 0, 0, 1}},       {200, 0, 0.25, {0.25, 0.25, 0.25, 1}},
    };
    for (const auto& c : cases)
    {
        Rgba out{};
        hsb_to_rgb(c.h, c.s, c.v, out.r, out.g, out.b, out.a);
        EXPECT_NEAR(out.r, c.expected.r, 1e-12) << c.h;
        EXPECT_NEAR(out.g, c.expected.g, 1e-12) << c.h;
        EXPECT_NEAR(out.b, c.expected.b, 1e-12) << c.h;
        EXPECT_EQ(out.a, 1);
    }

    Rgba out{};
    // Alpha, unlike the colour channels, is limited to 0..1, and NaN counts as 0.
    hsba_to_rgba(0, 1, 1, NaN, out.r, out.g, out.b, out.a);
    EXPECT_EQ(out.a, 0);
    hsba_to_rgba(0, 1, 1, 1.5, out.r, out.g, out.b, out.a);
    EXPECT_EQ(out.a, 1);
}

TEST(ColorSpaces, RgbToHsbAndBack)
{
    // Starting at -1 shows that all three outputs are written. A grey has no hue of its own, and 0
    // is the agreed result.
    double h = -1, s = -1, v = -1;
    rgb_to_hsb(0.4, 0.4, 0.4, h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0.4);

    // Blue, red and green are the largest channel in turn, so each hue sector formula is used.
    for (const Rgba c : {Rgba{0.2, 0.5, 0.9, 1}, Rgba{0.9, 0.1, 0.3, 1}, Rgba{0.3, 0.8, 0.1, 1}})
    {
        rgb_to_hsb(c.r, c.g, c.b, h, s, v);
        Rgba back{};
        hsb_to_rgb(h, s, v, back.r, back.g, back.b, back.a);
        EXPECT_NEAR(back.r, c.r, 1e-12);
        EXPECT_NEAR(back.g, c.g, 1e-12);
        EXPECT_NEAR(back.b, c.b, 1e-12);
    }

    // Same-sign colours: negative ones keep their sign in the brightness.
    EXPECT_TRUE(rgb_to_hsb_same_sign(-0.2, -0.5, -0.9, h, s, v));
    EXPECT_NEAR(v, -0.9, 1e-15);
    // Mixed signs are refused, and the marker 42 shows that a refused call leaves the outputs
    // alone.
    h = s = v = 42;
    EXPECT_FALSE(rgb_to_hsb_same_sign(-0.2, 0.5, 0.9, h, s, v));
    EXPECT_EQ(h, 42);
    EXPECT_EQ(v, 42);
}

TEST(ColorSpaces, HlsRoundTrip)
{
    // The lightnesses are 0.55, 0.6 and 0.4, so both sides of 0.5, where the saturation formula
    // changes, are covered.
    for (const Rgba c : {Rgba{0.2, 0.5, 0.9, 1}, Rgba{0.9, 0.8, 0.3, 1}, Rgba{0.6, 0.1, 0.7, 1}})
    {
        double h, l, s, a;
        rgba_to_hlsa(c.r, c.g, c.b, 0.5, h, l, s, a);
        EXPECT_EQ(a, 0.5);
        EXPECT_DOUBLE_EQ(l, get_lightness(c.r, c.g, c.b));
        Rgba back{};
        hlsa_to_rgba(h, l, s, a, back.r, back.g, back.b, back.a);
        EXPECT_NEAR(back.r, c.r, 1e-12);
        EXPECT_NEAR(back.g, c.g, 1e-12);
        EXPECT_NEAR(back.b, c.b, 1e-12);
        EXPECT_EQ(back.a, 0.5);
    }
}

TEST(ColorSpaces, HsyPreciseAndSimple)
{
    double h, c, y;
    // For pure red the chroma is 1 - 0 = 1, and the luminance is just the weight of red.
    rgb_to_hsy(1, 0, 0, h, c, y);
    EXPECT_NEAR(h, 0, 1e-12);
    EXPECT_EQ(c, 1);
    EXPECT_DOUBLE_EQ(y, 0.298839);
    rgb_to_hsy_simple(0, 0, 1, h, c, y);
    EXPECT_NEAR(h, 240, 1e-9);
    EXPECT_DOUBLE_EQ(y, 0.11);

    for (const Rgba col : {Rgba{0.2, 0.5, 0.9, 1}, Rgba{0.9, 0.1, 0.3, 1}, Rgba{0.3, 0.8, 0.1, 1}})
    {
        Rgba back{};
        rgb_to_hsy_simple(col.r, col.g, col.b, h, c, y);
        hsy_to_rgb_simple(h, c, y, back.r, back.g, back.b, back.a);
        EXPECT_NEAR(back.r, col.r, 1e-9);
        EXPECT_NEAR(back.g, col.g, 1e-9);
        EXPECT_NEAR(back.b, col.b, 1e-9);
        rgba_to_hsya(col.r, col.g, col.b, 0.25, h, c, y, back.a);
        // `back.a` carries the alpha from the first conversion into the second and also receives
        // the result.
        hsya_to_rgba(h, c, y, back.a, back.r, back.g, back.b, back.a);
        EXPECT_NEAR(back.r, col.r, 1e-5);
        EXPECT_NEAR(back.g, col.g, 1e-5);
        EXPECT_NEAR(back.b, col.b, 1e-5);
        EXPECT_EQ(back.a, 0.25);
    }

    // The precise form clamps, the simple one does not.
    Rgba out{};
    // Hue 0 with chroma 1 and luminance 0.9 lies outside the RGB range: with the simple weights,
    // green and blue are 0.9 - 0.3 = 0.6 and red is 1.6.
    hsy_to_rgb(0, 1, 0.9, out.r, out.g, out.b, out.a);
    EXPECT_EQ(out.r, 1);
    hsy_to_rgb_simple(0, 1, 0.9, out.r, out.g, out.b, out.a);
    EXPECT_GT(out.r, 1);
}

TEST(ColorSpaces, LuminanceAndChroma)
{
    double r = 0.2, g = 0.5, b = 0.9;
    // The luminance before is 0.06 + 0.295 + 0.099 = 0.454, so an equal shift of 0.146 on all
    // channels satisfies both checks.
    set_luminance(r, g, b, 0.6);
    EXPECT_NEAR(0.3 * r + 0.59 * g + 0.11 * b, 0.6, 1e-12);
    EXPECT_NEAR((r - g) - (0.2 - 0.5), 0, 1e-12); // chroma kept

    r = 0.2, g = 0.5, b = 0.9;
    // The shift of about 0.494 would take blue to about 1.394, so the clamp applies.
    set_luminance_clamped(r, g, b, 0.95);
    EXPECT_EQ(b, 1);

    r = 0.2, g = 0.5, b = 0.9;
    // Factor 0 leaves only the luminance, a grey of about 0.456 by the precise weights.
    scale_chroma(r, g, b, 0);
    EXPECT_NEAR(r, g, 1e-5);
    EXPECT_NEAR(g, b, 1e-5);
    EXPECT_NEAR(r, 0.298839 * 0.2 + 0.586811 * 0.5 + 0.11435 * 0.9, 1e-5);

    r = 0.2, g = 0.5, b = 0.9;
    // Doubling the distances from the luminance keeps the luminance itself, while b - g grows from
    // 0.4 to 0.8.
    scale_chroma_simple(r, g, b, 2);
    EXPECT_NEAR(0.3 * r + 0.59 * g + 0.11 * b, 0.3 * 0.2 + 0.59 * 0.5 + 0.11 * 0.9, 1e-12);
    EXPECT_NEAR(b - g, 2 * (0.9 - 0.5), 1e-12);
}

TEST(ColorSpaces, HueAndRangeHelpers)
{
    // 360 is kept as it is and not folded to 0, while 720 is reduced to 0.
    EXPECT_EQ(normalize_hue(360), 360);
    EXPECT_EQ(normalize_hue(720), 0);
    EXPECT_EQ(normalize_hue(-90), 270);
    EXPECT_FALSE(is_color_out_of_range(0, 1, 0.5));
    EXPECT_TRUE(is_color_out_of_range(0, 1.01, 0.5));
    EXPECT_TRUE(is_color_out_of_range(-0.01, 1, 0.5));

    // The colours are random, so the loop checks properties that must hold for each of them, not
    // particular values.
    for (int i = 0; i < 20; ++i)
    {
        Rgba c{};
        make_random_color(c.r, c.g, c.b, c.a);
        EXPECT_FALSE(is_color_out_of_range(c.r, c.g, c.b));
        EXPECT_EQ(c.a, 1);
        // Brightness at least 0.7.
        EXPECT_GE(std::max(c.r, std::max(c.g, c.b)), 0.7 - 1e-12);
    }
}

TEST(ColorSpaces, CieConversions)
{
    double x, y, z;
    // One raised to any gamma stays one, so white yields the row sums of the matrix, whatever the
    // gamma.
    srgb_to_xyz(1, 1, 1, 2.2, x, y, z);
    EXPECT_NEAR(x, 0.950467, 1e-7);
    EXPECT_NEAR(y, 0.9999996, 1e-7);
    EXPECT_NEAR(z, 1.0889694, 1e-7);

    double r, g, b;
    srgb_to_xyz(0.2, 0.5, 0.8, 1.8, x, y, z);
    xyz_to_srgb(x, y, z, 1.8, r, g, b);
    EXPECT_NEAR(r, 0.2, 1e-4);
    EXPECT_NEAR(g, 0.5, 1e-4);
    EXPECT_NEAR(b, 0.8, 1e-4);

    double x2, y2, z2;
    bradford_d65_to_d50(x, y, z, x2, y2, z2);
    // Inputs and outputs are the same variables here, so the function must have read all three
    // inputs before it overwrites them.
    bradford_d50_to_d65(x2, y2, z2, x2, y2, z2);
    EXPECT_NEAR(x2, x, 1e-5);
    EXPECT_NEAR(y2, y, 1e-5);
    EXPECT_NEAR(z2, z, 1e-5);

    const double wx = 0.96422, wy = 1.0, wz = 0.82521;
    // Scale 1 uses the cube root part of the Lab formula; 0.001 brings the values down to the
    // linear part near black.
    for (const double scale : {1.0, 0.001})
    {
        double l, a, bb;
        xyz_to_lab(x * scale, y * scale, z * scale, wx, wy, wz, l, a, bb);
        lab_to_xyz(l, a, bb, wx, wy, wz, x2, y2, z2);
        EXPECT_NEAR(x2, x * scale, 1e-9);
        EXPECT_NEAR(y2, y * scale, 1e-9);
        EXPECT_NEAR(z2, z * scale, 1e-9);
    }
    double l, a, bb;
    // Converting the white point itself makes every ratio 1, which by definition is lightness 100
    // without colour.
    xyz_to_lab(wx, wy, wz, wx, wy, wz, l, a, bb);
    EXPECT_NEAR(l, 100, 1e-12);
    EXPECT_NEAR(a, 0, 1e-12);

    try
    {
        // A gamma of 0 or below cannot be used as an exponent or inverted, so both directions must
        // refuse it.
        srgb_to_xyz(1, 1, 1, 0, x, y, z);
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid base gamma 0 for sRGB to CIE XYZ conversion.");
    }
    EXPECT_THROW(xyz_to_srgb(1, 1, 1, -1, r, g, b), Zelk::ArgumentError);
}

// Values worked out from the written formulas by a separate script (not from this code), at points where every
// branch and coefficient matters.
TEST(ColorSpaces, ConversionsMatchIndependentlyComputedValues)
{
    using Conversion = void (*)(double, double, double, double&, double&, double&);
    // The lambdas bring functions with extra parameters to the common signature by dropping alpha
    // or fixing the gamma or white point. They capture nothing, which is what lets them convert to
    // a function pointer. `rgb_to_hsy` fits without one.
    const auto hsb = [](double h, double s, double v, double& r, double& g, double& b) {
        double a = 0;
        hsb_to_rgb(h, s, v, r, g, b, a);
    };
    const auto hls = [](double h, double l, double s, double& r, double& g, double& b) {
        double a = 0;
        hls_to_rgb(h, l, s, r, g, b, a);
    };
    const auto hsy = [](double h, double c, double y, double& r, double& g, double& b) {
        double a = 0;
        hsy_to_rgb(h, c, y, r, g, b, a);
    };
    const auto hsy_simple = [](double h, double c, double y, double& r, double& g, double& b) {
        double a = 0;
        hsy_to_rgb_simple(h, c, y, r, g, b, a);
    };
    const auto to_xyz = [](double r, double g, double b, double& x, double& y, double& z) {
        srgb_to_xyz(r, g, b, 1.8, x, y, z);
    };
    const auto to_srgb = [](double x, double y, double z, double& r, double& g, double& b) {
        xyz_to_srgb(x, y, z, 1.8, r, g, b);
    };
    const auto to_lab = [](double x, double y, double z, double& l, double& a, double& b) {
        xyz_to_lab(x, y, z, 0.950467, 1.0, 1.088969, l, a, b);
    };
    const auto from_lab = [](double l, double a, double b, double& x, double& y, double& z) {
        lab_to_xyz(l, a, b, 0.950467, 1.0, 1.088969, x, y, z);
    };
    // Inputs include a negative hue and dark Lab values. For hue -30, saturation 0.25 and
    // brightness 0.5, the lowest channel is 0.5 * 0.75 = 0.375 and blue is halfway at 0.4375. The
    // last row expects a negative z, so `lab_to_xyz` must not clamp.
    const struct
    {
        const char* name;
        Conversion convert;
        double in[3];
        double out[3];
    } cases[] = {
        {"hsb_to_rgb", hsb, {200.5, 0.7, 0.8}, {0.24000000000000005, 0.6086666666666667, 0.8}},
        {"hsb_to_rgb", hsb, {-30, 0.25, 0.5}, {0.5, 0.375, 0.4375}},
        {"hls_to_rgb", hls, {300.25, 0.6, 0.5}, {0.8, 0.39999999999999997, 0.7983333333333333}},
        {"hls_to_rgb", hls, {75, 0.3, 0.8}, {0.42000000000000004, 0.54, 0.06}},
        {"rgb_to_hsy", rgb_to_hsy, {0.2, 0.5, 0.9}, {214.71500395394818, 0.7, 0.4560883}},
        {"hsy_to_rgb", hsy, {100, 0.4, 0.5}, {0.362679863920898, 0.6237613217873538, 0.2237613217873537}},
        {"hsy_to_rgb_simple",
         hsy_simple,
         {250, 0.3, 0.4},
         {0.4058064314898599, 0.3503686722186315, 0.6503686722186315}},
        {"srgb_to_xyz", to_xyz, {0.3, 0.6, 0.9}, {0.33563759961573625, 0.36344586502126286, 0.8303774070453335}},
        {"xyz_to_srgb", to_srgb, {0.3, 0.4, 0.5}, {0.2892204517046592, 0.6719200997988701, 0.6589555458409021}},
        {"xyz_to_lab", to_lab, {0.3, 0.4, 0.005}, {69.46953076845696, -27.97034086364042, 112.6242186019518}},
        {"lab_to_xyz", from_lab, {50, 20, -30}, {0.2146422177164227, 0.18418651851244416, 0.4047060539274725}},
        {"lab_to_xyz", from_lab, {5, 10, 10}, {0.007702255028086432, 0.005535282299397269, -0.0009644401328467783}},
    };
    for (const auto& c : cases)
    {
        double out[3] = {};
        c.convert(c.in[0], c.in[1], c.in[2], out[0], out[1], out[2]);
        // The tolerance is absolute up to 1 and relative above it: a hue near 215 may be off by
        // about 2e-10.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-12 * std::max(1.0, std::fabs(c.out[i])))
                << c.name << "(" << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ") channel " << i;
    }

    // The precise luminance is 0.4560883, so red becomes 0.4560883 + 1.5 * (0.2 - 0.4560883) =
    // 0.07195585. Blue passes 1, which shows that this function does not clamp.
    double r = 0.2, g = 0.5, b = 0.9;
    scale_chroma(r, g, b, 1.5);
    EXPECT_NEAR(r, 0.0719558500000001, 1e-12);
    EXPECT_NEAR(g, 0.5219558499999999, 1e-12);
    EXPECT_NEAR(b, 1.12195585, 1e-12);
    r = 0.2, g = 0.5, b = 0.9;
    // All channels move by 0.3 - 0.4560883 = -0.1560883 and stay within 0..1, so the clamp has no
    // part in these values.
    set_luminance_clamped(r, g, b, 0.3);
    EXPECT_NEAR(r, 0.04391170000000004, 1e-12);
    EXPECT_NEAR(g, 0.3439117, 1e-12);
    EXPECT_NEAR(b, 0.7439117, 1e-12);
}
