// Blend modes: the values of every mode and of every HDR mode, opacity 0 as the identity, agreement of
// the clamped and HDR variants while nothing leaves [0, 1], and the characteristic cases of single modes.
#include "PVNLib/Imaging/BlendModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

// One row of an expected-value table. The mode number only has meaning together with the lookup
// function the test passes it to, because the clamped and HDR families number their modes
// separately.
struct ModeCase
{
    uint32_t mode;
    BlendColor expected;
};

// Compares the four channels with the non-fatal EXPECT_NEAR, so one bad colour reports every
// channel that is off. A tolerance of 0.0 demands exact equality, which the in-place test relies
// on. The text is only read during the call, so callers may pass c_str() of a temporary string.
void expect_color_near(const BlendColor& actual, const BlendColor& expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance) << what;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << what;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << what;
}

BlendColor blend(BlendFunction function, const BlendColor& background, const BlendColor& foreground, double opacity)
{
    // The starting value lies far outside any expected colour, so a blend function that leaves a
    // channel unwritten, or reads the result before setting it, shows up as a mismatch. The result
    // is also a separate object from both inputs here; aliasing has its own test.
    BlendColor result{-7.0, -7.0, -7.0, -7.0};
    function(result, background, foreground, opacity);
    return result;
}

// Values worked out independently from the blend formulas; the background is partly transparent so that
// the foreground fill and the premultiplied composite both matter.
TEST(BlendModes, EveryModeGivesItsBlend)
{
    const BlendColor background{0.2, 0.5, 0.7, 0.8};
    const BlendColor foreground{0.9, 0.3, 0.6, 0.7};
    // Each row can be checked by hand at the opacity of 0.6 used below. The foreground weighs 0.7
    // * 0.6 = 0.42, so alpha is 0.42 + 0.8 * 0.58 = 0.884 whatever the mode. Normal red is (0.9 *
    // 0.42 + 0.2 * 0.464) / 0.884 = 0.53258, the background weight being 0.8 * 0.58 = 0.464. For
    // Multiply the foreground red is first replaced by 0.8 * (0.2 * 0.9) + 0.2 * 0.9 = 0.324: the
    // product where the background covers, the plain foreground where it does not.
    const std::vector<ModeCase> cases = {
        {0, {0.53257918552036199, 0.40497737556561086, 0.65248868778280544, 0.884}},  // Normal
        {1, {0.2665158371040724, 0.40497737556561086, 0.65248868778280544, 0.884}},   // Darken
        {2, {0.25891402714932127, 0.34796380090497736, 0.58407239819004519, 0.884}},  // Multiply
        {3, {0.25509677419354843, 0.24541176470588261, 0.63200000000000023, 0.884}},  // Color Burn
        {4, {0.2504, 0.2408, 0.5536, 0.884}},                                         // Linear Burn
        {5, {0.53257918552036199, 0.48099547511312218, 0.69049773755656096, 0.884}},  // Lighten
        {6, {0.54018099547511311, 0.53800904977375563, 0.75891402714932121, 0.884}},  // Screen
        {7, {0.44745945945945931, 0.53979746835443043, 0.832, 0.884}},                // Color Dodge
        {8, {0.5864, 0.5768, 0.88, 0.884}},                                           // Linear Dodge
        {9, {0.32733031674208152, 0.40497737556561092, 0.71330316742081445, 0.884}},  // Overlay
        {10, {0.3416866679529284, 0.4429864253393665, 0.70088637305779389, 0.884}},   // Soft Light
        {11, {0.50977375565610861, 0.40497737556561086, 0.71330316742081445, 0.884}}, // Hard Light
        {12, {0.35272727272727256, 0.38333333333333353, 0.76837209302325582, 0.884}}, // Vivid Light
        {13, {0.57058823529411762, 0.3289592760180996, 0.76651583710407234, 0.884}},  // Linear Light
        {14, {0.362, 0.3752, 0.4864, 0.884}},                                         // Difference
        {15, {0.47727601809954751, 0.38768325791855213, 0.61619004524886867, 0.884}}, // Hue
        {16, {0.24887963800904972, 0.48616470588235294, 0.71087058823529403, 0.884}}, // Saturation
        {17, {0.50179185520361991, 0.37419004524886879, 0.62170135746606303, 0.884}}, // Color
        {18, {0.29730316742081447, 0.51178280542986421, 0.72128506787330315, 0.884}}, // Luminosity
    };
    // Adding a mode without adding a row stops the test here, before any value is compared.
    ASSERT_EQ(cases.size(), BLEND_MODE_COUNT);
    for (const ModeCase& c : cases)
    {
        const BlendFunction function = get_blend_function(c.mode);
        // The fatal assertion keeps the next statement from calling through a null pointer.
        ASSERT_NE(function, nullptr) << c.mode;
        expect_color_near(blend(function, background, foreground, 0.6), c.expected, 1e-12,
                          ("mode " + std::to_string(c.mode)).c_str());
    }
    // The count is the first number past the end, and the lookup must answer it with null.
    EXPECT_EQ(get_blend_function(BLEND_MODE_COUNT), nullptr);
}

// HDR colours above 1 pass through unclamped.
TEST(BlendModes, EveryHdrModeGivesItsBlend)
{
    const BlendColor background{1.5, 0.5, 0.2, 0.9};
    const BlendColor foreground{0.3, 2.0, 0.8, 0.6};
    // The opacity is 0.7 here, so the foreground again weighs 0.6 * 0.7 = 0.42, and alpha is 0.42
    // + 0.9 * 0.58 = 0.942. Luminosity shows the missing clamp: the lumas are 0.767 and 1.358, so
    // 0.591 is added to the background and red becomes 2.091 before compositing, which ends at
    // 1.68365.
    const std::vector<ModeCase> cases = {
        {0, {0.96496815286624205, 1.1687898089171973, 0.46751592356687899, 0.942}},  // Normal
        {1, {0.96496815286624205, 0.56687898089171962, 0.2267515923566879, 0.942}},  // Darken
        {2, {1.02515923566879, 0.76751592356687903, 0.21070063694267516, 0.942}},    // Multiply
        {3, {1.4464968152866242, 1.1687898089171973, 0.46751592356687899, 0.942}},   // Lighten
        {4, {1.5294, 1.361, 0.5444, 0.942}},                                         // Linear Dodge
        {5, {1.3026, 0.675, 0.27, 0.942}},                                           // Difference
        {6, {0.82770887973023599, 0.87102098164106401, 0.28304795803671801, 0.942}}, // Hue
        {7, {1.5369995100440961, 0.53391278784909346, 0.15674473297403232, 0.942}},  // Saturation
        {8, {0.72781528662420381, 0.93163694267515906, 0.23036305732484089, 0.942}}, // Color
        {9, {1.6836496815286623, 0.80403184713375797, 0.4639044585987262, 0.942}},   // Luminosity
    };
    ASSERT_EQ(cases.size(), HDR_BLEND_MODE_COUNT);
    for (const ModeCase& c : cases)
    {
        const BlendFunction function = get_hdr_blend_function(c.mode);
        ASSERT_NE(function, nullptr) << c.mode;
        expect_color_near(blend(function, background, foreground, 0.7), c.expected, 1e-12,
                          ("HDR mode " + std::to_string(c.mode)).c_str());
    }
    EXPECT_EQ(get_hdr_blend_function(HDR_BLEND_MODE_COUNT), nullptr);
}

// Puts the clamped functions first and the HDR ones after them. An index f from BLEND_MODE_COUNT
// upwards in a failure message therefore means HDR mode f - BLEND_MODE_COUNT.
std::vector<BlendFunction> all_functions()
{
    std::vector<BlendFunction> functions;
    for (uint32_t mode = 0; mode < BLEND_MODE_COUNT; ++mode)
        functions.push_back(get_blend_function(mode));
    for (uint32_t mode = 0; mode < HDR_BLEND_MODE_COUNT; ++mode)
        functions.push_back(get_hdr_blend_function(mode));
    return functions;
}

TEST(BlendModes, OpacityZeroKeepsTheBackground)
{
    // The third background has alpha 0, so at opacity 0 the resulting alpha is 0 as well. Its
    // colour must still come back, although dividing by that alpha would give no usable number.
    const std::vector<BlendColor> backgrounds = {
        {0.2, 0.5, 0.7, 1.0}, {0.2, 0.5, 0.7, 0.3}, {0.9, 0.1, 0.4, 0.0}, {0.0, 1.0, 0.5, 0.5}};
    const std::vector<BlendColor> foregrounds = {{1.0, 0.0, 0.3, 1.0}, {0.6, 0.6, 0.6, 0.5}, {0.0, 0.0, 0.0, 0.0}};
    const std::vector<BlendFunction> functions = all_functions();
    for (std::size_t f = 0; f < functions.size(); ++f)
        for (const BlendColor& background : backgrounds)
            for (const BlendColor& foreground : foregrounds)
            {
                const BlendColor result = blend(functions[f], background, foreground, 0.0);
                // Colours may differ by the four units in the last place that EXPECT_DOUBLE_EQ
                // allows, which leaves room for multiplying by alpha and dividing by it again.
                // Alpha itself has to match exactly.
                EXPECT_DOUBLE_EQ(result.red, background.red) << "function " << f;
                EXPECT_DOUBLE_EQ(result.green, background.green) << "function " << f;
                EXPECT_DOUBLE_EQ(result.blue, background.blue) << "function " << f;
                EXPECT_EQ(result.alpha, background.alpha) << "function " << f;
            }
}

// Each HDR mode with its clamped twin (mode numbers of the blend component).
struct VariantPair
{
    // The two numbers are not interchangeable: 5 is Difference in the HDR numbering but Lighten in
    // the clamped one.
    uint32_t hdr_mode;
    uint32_t mode;
};

// While the blended colour stays inside [0, 1], none of the clamps of the clamped variant acts, so both
// variants give the same result.
TEST(BlendModes, ClampedAndHdrVariantsAgreeInsideTheUnitRange)
{
    // The pairing follows the two value tables above. It is written by hand, so a new HDR mode is
    // compared with its twin only once it has an entry here.
    const VariantPair pairs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 8}, {5, 14}, {6, 15}, {7, 16}, {8, 17}, {9, 18}};
    const double levels[] = {0.0, 0.15, 0.5, 0.85, 1.0};
    const double alphas[] = {0.0, 0.4, 1.0};
    const double opacities[] = {0.25, 1.0};
    int compared = 0;
    for (const VariantPair& pair : pairs)
    {
        const BlendFunction hdr = get_hdr_blend_function(pair.hdr_mode);
        const BlendFunction clamped = get_blend_function(pair.mode);
        for (double br : levels)
            for (double bg : {0.1, 0.6})
                for (double fr : levels)
                    for (double fg : {0.3, 0.9})
                    {
                        // The blended colour alone: opaque colours at full opacity.
                        const BlendColor probe = blend(hdr, {br, bg, 0.4, 1.0}, {fr, fg, 0.7, 1.0}, 1.0);
                        // Colours that leave the range are skipped because there the clamped
                        // variant is meant to differ. Luminosity with background (1.0, 0.1, 0.4)
                        // and foreground (1.0, 0.9, 0.7) raises luma from 0.403 to 0.908, which
                        // puts red at 1.505.
                        const bool inside = probe.red >= 0 && probe.red <= 1 && probe.green >= 0 && probe.green <= 1 &&
                                            probe.blue >= 0 && probe.blue <= 1;
                        if (!inside)
                            continue;
                        for (double ba : alphas)
                            for (double fa : alphas)
                                for (double o : opacities)
                                {
                                    const BlendColor b{br, bg, 0.4, ba};
                                    const BlendColor f{fr, fg, 0.7, fa};
                                    expect_color_near(blend(clamped, b, f, o), blend(hdr, b, f, o), 1e-12,
                                                      ("HDR mode " + std::to_string(pair.hdr_mode)).c_str());
                                    ++compared;
                                }
                    }
    }
    // Guards against the skip above emptying the test. Each accepted colour pair adds 3 * 3 * 2 =
    // 18 comparisons, so at least 56 of them, summed over all modes, must have been inside the
    // range.
    EXPECT_GT(compared, 1000);
}

TEST(BlendModes, ClampedVariantsStayInsideTheUnitRange)
{
    const double levels[] = {0.0, 0.3, 0.5, 0.8, 1.0};
    for (uint32_t mode = 0; mode < BLEND_MODE_COUNT; ++mode)
        for (double b : levels)
            for (double f : levels)
                for (double alpha : {0.0, 0.5, 1.0})
                {
                    // The foreground alpha is the complement of the background alpha, so the loop
                    // meets a transparent background under an opaque foreground, the reverse, and
                    // two half-transparent layers.
                    const BlendColor result =
                        blend(get_blend_function(mode), {b, 1.0 - b, 0.5, alpha}, {f, 0.2, 1.0 - f, 1.0 - alpha}, 0.7);
                    for (double channel : {result.red, result.green, result.blue, result.alpha})
                    {
                        // There is no tolerance on purpose: a rounding error just past 1 fails,
                        // and so does NaN, for which both comparisons are false.
                        EXPECT_GE(channel, 0.0) << "mode " << mode;
                        EXPECT_LE(channel, 1.0) << "mode " << mode;
                    }
                }
}

TEST(BlendModes, NormalComposite)
{
    // Both layers are opaque, so this is a plain mix: red is 0.5 * 0.2 + 0.5 * 1.0 = 0.6.
    expect_color_near(blend(blend_normal, {0.2, 0.4, 0.6, 1.0}, {1.0, 0.0, 0.0, 1.0}, 0.5), {0.6, 0.2, 0.3, 1.0}, 1e-15,
                      "half opacity");
    // Over a transparent background: the foreground at full opacity, the background colour at none.
    expect_color_near(blend(blend_normal, {0.2, 0.4, 0.6, 0.0}, {1.0, 0.5, 0.25, 1.0}, 1.0), {1.0, 0.5, 0.25, 1.0},
                      1e-15, "opaque foreground");
    // Nothing is visible in this result, yet the stored colour has to survive bit for bit, hence
    // the tolerance of 0.
    expect_color_near(blend(blend_normal, {0.2, 0.4, 0.6, 0.0}, {1.0, 0.5, 0.25, 1.0}, 0.0), {0.2, 0.4, 0.6, 0.0}, 0.0,
                      "no opacity");
}

TEST(BlendModes, TransparentBackgroundCountsAsWhiteForMultiplyAndScreen)
{
    // With alpha 0 these channels must not leak into the result. If the background counted as
    // opaque, Multiply would give red 0.3 * 0.25 = 0.075 instead of 0.25.
    const BlendColor background{0.3, 0.1, 0.9, 0.0};
    const BlendColor foreground{0.25, 0.5, 0.75, 1.0};
    expect_color_near(blend(blend_multiply, background, foreground, 1.0), foreground, 1e-15, "multiply");
    expect_color_near(blend(blend_multiply_hdr, background, foreground, 1.0), foreground, 1e-15, "multiply hdr");
    expect_color_near(blend(blend_screen, background, foreground, 1.0), foreground, 1e-15, "screen");
}

TEST(BlendModes, DodgeAndBurnGuards)
{
    // A white opaque foreground dodges everything above 0 to 1; a black one burns everything below 1 to 0.
    for (double b : {1e-3, 0.3, 0.99, 1.0})
        EXPECT_EQ(blend(blend_color_dodge, {b, b, b, 1.0}, {1.0, 1.0, 1.0, 1.0}, 1.0).red, 1.0) << b;
    // Dodge divides by one minus the foreground, so white means a zero divisor, and a black
    // background makes it 0 / 0. The expected answer there is 0, not 1.
    EXPECT_EQ(blend(blend_color_dodge, {0.0, 0.0, 0.0, 1.0}, {1.0, 1.0, 1.0, 1.0}, 1.0).red, 0.0);
    // Burn has the mirrored problem with a black foreground. BURN_LIMIT is itself still burned to
    // 0, while a background of exactly 1 stays white.
    for (double b : {0.0, 0.3, 0.99, BlendMaths::BURN_LIMIT})
        EXPECT_EQ(blend(blend_color_burn, {b, b, b, 1.0}, {0.0, 0.0, 0.0, 1.0}, 1.0).red, 0.0) << b;
    EXPECT_EQ(blend(blend_color_burn, {1.0, 1.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 1.0}, 1.0).red, 1.0);
}

TEST(BlendModes, VividLightDoesNotFillTheTransparentBackground)
{
    const BlendColor background{0.5, 0.5, 0.5, 0.5};
    const BlendColor dark{0.2, 0.2, 0.2, 1.0};
    const BlendColor light{0.8, 0.8, 0.8, 1.0};
    // Vivid light is the burn (dark) or dodge (light) of the background alone.
    BlendColor burned = blend(blend_color_burn, {0.5, 0.5, 0.5, 1.0}, {0.4, 0.4, 0.4, 1.0}, 1.0);
    // A foreground of 0.2 burns with 2 * 0.2 = 0.4, and 1 - 0.5 / 0.4 is negative, so the result
    // is 0. Filling the uncovered half with the foreground would give 0.1 instead.
    EXPECT_NEAR(blend(blend_vivid_light, background, dark, 1.0).red, burned.red, 1e-15);
    BlendColor dodged = blend(blend_color_dodge, {0.5, 0.5, 0.5, 1.0}, {0.6, 0.6, 0.6, 1.0}, 1.0);
    // A foreground of 0.8 dodges with 2 * (0.8 - 0.5) = 0.6, and 0.5 / (1 - 0.6) = 1.25 is clamped
    // to 1.
    EXPECT_NEAR(blend(blend_vivid_light, background, light, 1.0).red, dodged.red, 1e-15);
    // Colour burn over the same background moves half way towards the foreground.
    const double v = blend(blend_color_burn, {0.5, 0.5, 0.5, 1.0}, dark, 1.0).red;
    // Here v is 0, since 1 - 0.5 / 0.2 is negative, so the expected value is 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(blend(blend_color_burn, background, dark, 1.0).red, 0.5 * (0.2 - v) + v, 1e-15);
}

TEST(BlendModes, HueOfGreyForegroundIsGreyWithBackgroundLuma)
{
    // Grey has no spread between its channels and so no hue to transfer. The result has to
    // collapse to a grey that keeps the background luma, 0.24 + 0.177 + 0.011 = 0.428.
    const BlendColor result = blend(blend_hue, {0.8, 0.3, 0.1, 1.0}, {0.5, 0.5, 0.5, 1.0}, 1.0);
    const double luma = 0.3 * 0.8 + 0.59 * 0.3 + 0.11 * 0.1;
    expect_color_near(result, {luma, luma, luma, 1.0}, 1e-12, "grey hue");
}

TEST(BlendModes, LinearDodgeClampsOnlyInTheClampedVariant)
{
    const BlendColor background{0.8, 0.8, 0.8, 1.0};
    const BlendColor foreground{0.7, 0.7, 0.7, 1.0};
    // The sum 0.8 + 0.7 = 1.5 is kept by the HDR function and cut to exactly 1.0 by the other.
    EXPECT_NEAR(blend(blend_linear_dodge_hdr, background, foreground, 1.0).red, 1.5, 1e-15);
    EXPECT_EQ(blend(blend_linear_dodge, background, foreground, 1.0).red, 1.0);
}

// Callers blend in place (the result being the background, as the multi-blends do).
TEST(BlendModes, ResultMayBeAnInput)
{
    const BlendColor background{0.2, 0.5, 0.7, 0.8};
    const BlendColor foreground{0.9, 0.3, 0.6, 0.7};
    for (uint32_t mode = 0; mode < BLEND_MODE_COUNT; ++mode)
    {
        // The reference comes from a call with separate objects. The aliased calls must match it
        // exactly, so a function may not overwrite a channel it still needs, such as red before a
        // luma has been computed from it.
        const BlendColor expected = blend(get_blend_function(mode), background, foreground, 0.6);
        BlendColor in_place = background;
        get_blend_function(mode)(in_place, in_place, foreground, 0.6);
        expect_color_near(in_place, expected, 0.0, ("background, mode " + std::to_string(mode)).c_str());
        // The first call has overwritten the variable, so it is loaded again before it serves as
        // the foreground.
        in_place = foreground;
        get_blend_function(mode)(in_place, background, in_place, 0.6);
        expect_color_near(in_place, expected, 0.0, ("foreground, mode " + std::to_string(mode)).c_str());
    }
}

} // namespace
