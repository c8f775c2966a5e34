// Per-pixel blend modes: a foreground colour put onto a background colour at an opacity. Every mode has a
// clamped variant whose colour channels end in [0, 1]; ten have an unclamped variant for HDR colours.
// Colours carry straight (not premultiplied) alpha. The functions hold no state and allocate nothing.
#pragma once

#include "PVNLib/Utils.h"

#include <cmath>
#include <cstdint>

namespace PVNLib
{

// One pixel in doubles. The defaults give transparent black. Nothing here limits the range, so HDR
// channels above 1 can be held; any clamping is done by the blend functions.
struct BlendColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
};

// (result, background, foreground, opacity in [0, 1]); writes all four channels of the result, which may
// be the same object as either input.
using BlendFunction = void (*)(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                               double opacity);

namespace BlendMaths
{

// 1 - 2^-51 and 2^-51: the guards of the burn and dodge divisions.
constexpr double BURN_LIMIT = 0.9999999999999996;
// Also the lower bound subtracted in dodge, so a background channel at or below it counts as black
// there.
constexpr double DODGE_FLOOR = 4.440892098500626e-16;

// 1 above 1, 0 when not above 0 (NaN included).
inline double clamp_unit(double v)
{
    if (v > 1.0)
        return 1.0;
    // Written as a negation because NaN fails every ordered comparison: v <= 0.0 would let a NaN
    // fall through to the return below.
    if (!(v > 0.0))
        return 0.0;
    return v;
}

// The weights add up to 1, so a grey keeps its own value: (0.5, 0.5, 0.5) gives 0.5, while pure
// red gives 0.3.
inline double luma(double r, double g, double b) { return 0.3 * r + 0.59 * g + 0.11 * b; }

// Shows the foreground where the background is transparent.
inline double fill(double background_alpha, double foreground, double blended)
{
    // Linear between the two: alpha 1 gives the blended value, alpha 0 the foreground. With alpha
    // 0.25, foreground 0.8 and blended 0.4 the result is 0.75 * 0.4 + 0.4 = 0.7.
    return (1.0 - background_alpha) * (foreground - blended) + blended;
}

// Composites the blended colour c over the background through premultiplied colours; the result alpha is
// always clamped, the colour channels only when clamp_colour is set.
template <bool clamp_colour>
inline void composite_over(BlendColor& result, const BlendColor& b, const double (&c)[3], double foreground_alpha,
                           double opacity)
{
    // The foreground's alpha enters the colour here, so a mode that ends in this function passes a
    // c that is not yet weighted by the whole foreground coverage.
    const double t = opacity * foreground_alpha;
    const double alpha = clamp_unit((1.0 - b.alpha) * t + b.alpha);
    // Guards the division below. Both layers are fully transparent here, or the alpha was NaN and
    // clamped to 0; the background's colour is kept under alpha 0.
    if (alpha == 0.0)
    {
        result = {b.red, b.green, b.blue, 0.0};
        return;
    }
    const double background[3] = {b.red * b.alpha, b.green * b.alpha, b.blue * b.alpha};
    double out[3];
    for (int i = 0; i < 3; ++i)
    {
        // Mixes in premultiplied form, then divides by the new alpha to return to straight colour.
        // Background 0.4 at alpha 0.5 with c = 1 and t = 0.5: premultiplied 0.2, alpha 0.75, (0.8
        // * 0.5 + 0.2) / 0.75 = 0.8. Over a transparent background this reduces to c itself.
        out[i] = ((c[i] - background[i]) * t + background[i]) / alpha;
        if constexpr (clamp_colour)
            out[i] = clamp_unit(out[i]);
    }
    // Written only after everything has been read from b, which may be the same object as result.
    // Storing channels inside the loop would be harmless for the copied background, but keeping
    // the write last is what makes in-place blending easy to rely on.
    result = {out[0], out[1], out[2], alpha};
}

// Mixes the blended colour c into the background by the opacity; nothing clamped.
inline void composite_mix(BlendColor& result, const BlendColor& b, const double (&c)[3], double foreground_alpha,
                          double opacity)
{
    // The foreground alpha weights only the resulting alpha, not the colour. Modes that end here
    // must therefore work that alpha into c themselves, as the burns and dodges do. The braces
    // build a complete temporary before the assignment, so b may be the result object.
    result = {b.red + opacity * (c[0] - b.red), b.green + opacity * (c[1] - b.green),
              b.blue + opacity * (c[2] - b.blue), b.alpha + (1.0 - b.alpha) * foreground_alpha * opacity};
}

// Copies into an array so that the composites can take a blended colour by index; alpha is left
// out because they receive it separately.
inline void channels(const BlendColor& c, double (&out)[3])
{
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

// Colour burn of a background channel b (not above the limit) by the darkening d.
inline double burn(double b, double d)
{
    // A background darker than d burns to black. The second test keeps the divisor below from
    // being zero when the darkening is at its full limit.
    if (b < d || d == BURN_LIMIT)
        return 0.0;
    // Stretches the range from d to the limit over 0 to 1: b = 0.75 with d = 0.5 gives about 0.5.
    // With d = 0 the background comes back practically unchanged.
    return (b - d) / (BURN_LIMIT - d);
}

// Colour dodge of background channel b towards the ceiling c.
inline double dodge(double b, double c)
{
    // Tested first, so that with a ceiling of 0 any background above 0 turns white, however small
    // it is.
    if (b > c)
        return 1.0;
    // Black stays black, even under a ceiling of 0; the ceiling test keeps the divisor below from
    // being zero.
    if (b <= DODGE_FLOOR || c == DODGE_FLOOR)
        return 0.0;
    // The background as a share of the ceiling: b = 0.25 with c = 0.5 gives about 0.5, and b equal
    // to c gives 1.
    return (b - DODGE_FLOOR) / (c - DODGE_FLOOR);
}

// The templates take hdr while composite_over takes clamp_colour, hence the negation in the call.
// No fill is needed, since the blended colour is the foreground already.
template <bool hdr>
inline void normal(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    double c[3];
    channels(f, c);
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

template <bool hdr>
inline void darken(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = fill(b.alpha, fc[i], fc[i] < bc[i] ? fc[i] : bc[i]);
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

// The mirror of darken: the larger value per channel, with the same fill and composite.
template <bool hdr>
inline void lighten(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = fill(b.alpha, fc[i], fc[i] > bc[i] ? fc[i] : bc[i]);
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

// Background 0.4 at alpha 0.5 shows as 0.4 + 0.6 * 0.5 = 0.7 and, times a foreground of 0.5, gives
// 0.35. At alpha 0 it shows as 1, so the product is the foreground and a separate fill would count
// the transparency twice.
template <bool hdr>
inline void multiply(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    // The background shown over white by its own transparency, times the foreground.
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = (bc[i] + (1.0 - bc[i]) * (1.0 - b.alpha)) * fc[i];
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

template <bool hdr>
inline void linear_dodge(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        // The foreground is weighted by its alpha here because composite_mix does not weight the
        // colour. Over an opaque background a transparent foreground thus adds nothing.
        c[i] = fill(b.alpha, fc[i], bc[i] + fc[i] * f.alpha);
        // 0.7 + 0.5 = 1.2 becomes 1 in the clamped variant and stays 1.2 in the HDR one.
        if constexpr (!hdr)
            c[i] = clamp_unit(c[i]);
    }
    composite_mix(result, b, c, f.alpha, opacity);
}

// Hue, chroma and luma mixed from both colours (hue-chroma-luma with weights 0.3, 0.59, 0.11).
enum class HsyMix
{
    // Foreground hue with the background's chroma and luma.
    Hue,
    // Foreground chroma with the background's hue and luma.
    Saturation,
    // Foreground hue and chroma with the background's luma; these are the starting values in
    // hsy_blend, so it has no branch for this case.
    Color,
};

template <HsyMix mix, bool hdr>
inline void hsy_blend(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    double b_hue = 0.0, b_chroma = 0.0, b_luma = 0.0;
    double f_hue = 0.0, f_chroma = 0.0, f_luma = 0.0;
    Utils::rgb_to_hsy_simple(b.red, b.green, b.blue, b_hue, b_chroma, b_luma);
    Utils::rgb_to_hsy_simple(f.red, f.green, f.blue, f_hue, f_chroma, f_luma);
    double hue = f_hue;
    double chroma = f_chroma;
    // A grey has no meaningful hue. Without this test a grey foreground would tint the background
    // with whatever hue value stands for grey; instead the result is grey too.
    if constexpr (mix == HsyMix::Hue)
        chroma = f_chroma < 1e-10 ? 0.0 : b_chroma;
    else if constexpr (mix == HsyMix::Saturation)
    {
        hue = b_hue;
        // The same guard for the other side: a grey background supplies the hue here, so it must
        // stay grey whatever chroma the foreground has.
        chroma = b_chroma < 1e-10 ? 0.0 : f_chroma;
    }
    double v[3];
    double unused_alpha = 0.0;
    // The luma comes from the background in all three mixes; the alpha output is required by the
    // call and dropped.
    Utils::hsy_to_rgb_simple(hue, chroma, b_luma, v[0], v[1], v[2], unused_alpha);
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        // Hue, chroma and luma taken from different colours need not describe a colour within [0,
        // 1]. The clamp comes before the fill so that an overshoot is not mixed with the
        // foreground.
        if constexpr (!hdr)
            v[i] = clamp_unit(v[i]);
        c[i] = fill(b.alpha, fc[i], v[i]);
    }
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

template <bool hdr>
inline void luminosity(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    double v[3] = {b.red, b.green, b.blue};
    // The reverse of the Color mix: the background's colour is given the foreground's luma. This
    // works on the copy v, so the background itself stays intact for the composite.
    Utils::set_luminance(v[0], v[1], v[2], luma(f.red, f.green, f.blue));
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        // Moving the luma can push channels out of [0, 1], so they are limited before the fill, as
        // in hsy_blend.
        if constexpr (!hdr)
            v[i] = clamp_unit(v[i]);
        c[i] = fill(b.alpha, fc[i], v[i]);
    }
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

// Blends whose blended colour depends on both colours per channel and then goes through the foreground
// fill and the premultiplied composite.
template <class Rule>
inline void filled_over(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity, Rule rule)
{
    // The rule receives the background channel first and the foreground second; the lambdas depend
    // on that order. It need not handle transparency, because fill and composite_over do so
    // afterwards. Only a clamped form exists.
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = fill(b.alpha, fc[i], rule(bc[i], fc[i]));
    composite_over<true>(result, b, c, f.alpha, opacity);
}

} // namespace BlendMaths

inline void blend_normal(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                         double opacity)
{
    BlendMaths::normal<false>(result, background, foreground, opacity);
}

inline void blend_normal_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    BlendMaths::normal<true>(result, background, foreground, opacity);
}

inline void blend_darken(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                         double opacity)
{
    BlendMaths::darken<false>(result, background, foreground, opacity);
}

inline void blend_darken_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    BlendMaths::darken<true>(result, background, foreground, opacity);
}

inline void blend_multiply(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                           double opacity)
{
    BlendMaths::multiply<false>(result, background, foreground, opacity);
}

inline void blend_multiply_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                               double opacity)
{
    BlendMaths::multiply<true>(result, background, foreground, opacity);
}

inline void blend_color_burn(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    using namespace BlendMaths;
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        // A background channel above the limit stays white even under a black foreground.
        // Otherwise the darkening is (1 - foreground) * alpha: background 0.75 under an opaque 0.5
        // gives d of about 0.5 and a result of about 0.5; foreground alpha 0 gives d = 0 and
        // leaves the background.
        const double v = bc[i] > BURN_LIMIT ? 1.0 : burn(bc[i], (1.0 - fc[i]) * f.alpha * BURN_LIMIT);
        c[i] = fill(b.alpha, fc[i], v);
    }
    composite_mix(result, b, c, f.alpha, opacity);
}

inline void blend_linear_burn(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                              double opacity)
{
    using namespace BlendMaths;
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    // Subtracts the foreground's distance from white, weighted by its alpha: 0.75 with an opaque
    // 0.5 gives 0.25, and 0.25 with it falls to -0.25 and is clamped to 0 before the fill.
    for (int i = 0; i < 3; ++i)
        c[i] = fill(b.alpha, fc[i], clamp_unit(bc[i] + (fc[i] - 1.0) * f.alpha));
    composite_mix(result, b, c, f.alpha, opacity);
}

inline void blend_lighten(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                          double opacity)
{
    BlendMaths::lighten<false>(result, background, foreground, opacity);
}

inline void blend_lighten_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                              double opacity)
{
    BlendMaths::lighten<true>(result, background, foreground, opacity);
}

inline void blend_screen(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                         double opacity)
{
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    // Multiplying the background by its alpha stands in for the fill: at alpha 0 the expression
    // reduces to the foreground. With both at 0.5 and an opaque background it gives 1 - 0.5 * 0.5
    // = 0.75.
    const double c[3] = {1.0 - (1.0 - b.red * b.alpha) * (1.0 - f.red),
                         1.0 - (1.0 - b.green * b.alpha) * (1.0 - f.green),
                         1.0 - (1.0 - b.blue * b.alpha) * (1.0 - f.blue)};
    BlendMaths::composite_over<true>(result, b, c, f.alpha, opacity);
}

inline void blend_color_dodge(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                              double opacity)
{
    using namespace BlendMaths;
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    // A brighter or more opaque foreground lowers the ceiling: an opaque 0.5 gives about 0.5,
    // lifting a background of 0.25 to about 0.5. An opaque 1 gives a ceiling of 0, which turns
    // everything but black white.
    for (int i = 0; i < 3; ++i)
        c[i] = fill(b.alpha, fc[i], dodge(bc[i], (1.0 - fc[i] * f.alpha) * BURN_LIMIT));
    composite_mix(result, b, c, f.alpha, opacity);
}

inline void blend_linear_dodge(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                               double opacity)
{
    BlendMaths::linear_dodge<false>(result, background, foreground, opacity);
}

inline void blend_linear_dodge_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                                   double opacity)
{
    BlendMaths::linear_dodge<true>(result, background, foreground, opacity);
}

inline void blend_overlay(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                          double opacity)
{
    // The background picks the branch: dark values are multiplied, light ones screened. Both give
    // f at b = 0.5, so there is no jump; b = 0.25 with f = 0.5 gives 0.25.
    BlendMaths::filled_over(result, background, foreground, opacity, [](double b, double f) {
        return b < 0.5 ? 2.0 * b * f : 1.0 - 2.0 * (1.0 - f) * (1.0 - b);
    });
}

inline void blend_soft_light(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    // Both branches give b at f = 0.5. A foreground of 0 squares the background and one of 1 takes
    // its root, so 0.25 becomes 0.0625 or 0.5. The root of a negative background is NaN, which the
    // clamp in composite_over turns into 0.
    BlendMaths::filled_over(result, background, foreground, opacity, [](double b, double f) {
        return f < 0.5 ? 2.0 * b * f + (1.0 - 2.0 * f) * b * b : 2.0 * b * (1.0 - f) + (2.0 * f - 1.0) * std::sqrt(b);
    });
}

inline void blend_hard_light(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    // The formula of blend_overlay with the roles swapped: the foreground picks the branch, and
    // both branches give b at f = 0.5.
    BlendMaths::filled_over(result, background, foreground, opacity, [](double b, double f) {
        return f < 0.5 ? 2.0 * f * b : 1.0 - 2.0 * (1.0 - f) * (1.0 - b);
    });
}

inline void blend_vivid_light(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                              double opacity)
{
    using namespace BlendMaths;
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    // No foreground fill: a transparent background does not show the foreground through.
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        // The lower half of the foreground burns, the upper half dodges, each stretched to full
        // strength. Opaque 0.25 over 0.75 burns with d of about 0.5 to about 0.5; opaque 0.75 over
        // 0.25 dodges with a ceiling of about 0.5 to about 0.5. Near 0.5 both leave the background
        // almost unchanged.
        if (fc[i] <= 0.5)
            c[i] = bc[i] >= BURN_LIMIT ? 1.0 : burn(bc[i], (1.0 - 2.0 * fc[i]) * f.alpha * BURN_LIMIT);
        else
            c[i] = dodge(bc[i], (1.0 - (2.0 * fc[i] - 1.0) * f.alpha) * BURN_LIMIT);
    }
    composite_mix(result, b, c, f.alpha, opacity);
}

inline void blend_linear_light(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                               double opacity)
{
    using namespace BlendMaths;
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = clamp_unit(fill(b.alpha, fc[i], clamp_unit(2.0 * fc[i] + bc[i] - 1.0)));
    composite_over<true>(result, b, c, f.alpha, opacity);
}

// The same in both variants; the foreground fill is part of the formula.
inline void blend_difference(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    const BlendColor& b = background;
    const BlendColor& f = foreground;
    const double bc[3] = {b.red, b.green, b.blue};
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    // With both colours opaque each branch gives the plain distance, so 0.2 and 0.7 give 0.5
    // either way round. The second branch is fill written out for the blended value |b - f *
    // alpha|.
    for (int i = 0; i < 3; ++i)
        c[i] = bc[i] <= fc[i] ? std::abs(bc[i] * b.alpha - fc[i] * f.alpha)
                              : (std::abs(bc[i] - fc[i] * f.alpha) - fc[i]) * b.alpha + fc[i];
    BlendMaths::composite_mix(result, b, c, f.alpha, opacity);
}

inline void blend_difference_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                                 double opacity)
{
    blend_difference(result, background, foreground, opacity);
}

inline void blend_hue(BlendColor& result, const BlendColor& background, const BlendColor& foreground, double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Hue, false>(result, background, foreground, opacity);
}

inline void blend_hue_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                          double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Hue, true>(result, background, foreground, opacity);
}

inline void blend_saturation(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Saturation, false>(result, background, foreground, opacity);
}

inline void blend_saturation_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                                 double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Saturation, true>(result, background, foreground, opacity);
}

inline void blend_color(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                        double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Color, false>(result, background, foreground, opacity);
}

inline void blend_color_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                            double opacity)
{
    BlendMaths::hsy_blend<BlendMaths::HsyMix::Color, true>(result, background, foreground, opacity);
}

inline void blend_luminosity(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                             double opacity)
{
    BlendMaths::luminosity<false>(result, background, foreground, opacity);
}

inline void blend_luminosity_hdr(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                                 double opacity)
{
    BlendMaths::luminosity<true>(result, background, foreground, opacity);
}

// Modes as numbered by the blend component's "Mode" input (0 Normal … 18 Luminosity) and by the HDR blend
// component (0 Normal … 9 Luminosity). Unknown numbers give null.
constexpr uint32_t BLEND_MODE_COUNT = 19;
// Matches the ten _hdr functions above; the burns, screen, colour dodge and the light and overlay
// modes have no such form.
constexpr uint32_t HDR_BLEND_MODE_COUNT = 10;
BlendFunction get_blend_function(uint32_t mode);
// The two numberings differ: Luminosity is 18 for get_blend_function but 9 here, so a number must
// not be passed from one to the other. Test the returned pointer before calling through it.
BlendFunction get_hdr_blend_function(uint32_t hdr_mode);

} // namespace PVNLib
