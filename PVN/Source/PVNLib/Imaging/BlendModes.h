// Per-pixel blend modes: a foreground colour put onto a background colour at an opacity. Every mode has a
// clamped variant whose colour channels end in [0, 1]; ten have an unclamped variant for HDR colours.
// Colours carry straight (not premultiplied) alpha. The functions hold no state and allocate nothing.
#pragma once

#include "PVNLib/Core/Utils.h"
#include "Zelk_Graphics/ColorBlend.h"

#include <cmath>
#include <cstdint>

namespace PVNLib
{

using BlendColor = Zelk::Graphics::BlendColor;

// (result, background, foreground, opacity in [0, 1]); writes all four channels of the result, which may
// be the same object as either input.
using BlendSignature = void(BlendColor& result, const BlendColor& background, const BlendColor& foreground,
                            double opacity);
using BlendFunction = BlendSignature*;

namespace BlendMaths
{

// 1 - 2^-51 and 2^-51: the guards of the burn and dodge divisions.
constexpr double BURN_LIMIT = 0.9999999999999996;
constexpr double DODGE_FLOOR = 4.440892098500626e-16;

using Zelk::Graphics::BlendMaths::clamp_unit;
using Zelk::Graphics::BlendMaths::composite_over;
using Zelk::Graphics::BlendMaths::fill;
using Zelk::Graphics::BlendMaths::filled_colour_over;
using Zelk::Graphics::BlendMaths::luma;

// Mixes the blended colour c into the background by the opacity; nothing clamped.
inline void composite_mix(BlendColor& result, const BlendColor& b, const double (&c)[3], double foreground_alpha,
                          double opacity)
{
    result = {b.red + opacity * (c[0] - b.red), b.green + opacity * (c[1] - b.green),
              b.blue + opacity * (c[2] - b.blue), b.alpha + (1.0 - b.alpha) * foreground_alpha * opacity};
}

inline void channels(const BlendColor& c, double (&out)[3])
{
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

// Colour burn of a background channel b (not above the limit) by the darkening d.
inline double burn(double b, double d)
{
    if (b < d || d == BURN_LIMIT)
        return 0.0;
    return (b - d) / (BURN_LIMIT - d);
}

// Colour dodge of background channel b towards the ceiling c.
inline double dodge(double b, double c)
{
    if (b > c)
        return 1.0;
    if (b <= DODGE_FLOOR || c == DODGE_FLOOR)
        return 0.0;
    return (b - DODGE_FLOOR) / (c - DODGE_FLOOR);
}

// The blended value of each colour channel from the background and the foreground channel, red first.
template <class Rule>
inline void blend_channels(const BlendColor& b, const BlendColor& f, double (&c)[3], Rule rule)
{
    c[0] = rule(b.red, f.red);
    c[1] = rule(b.green, f.green);
    c[2] = rule(b.blue, f.blue);
}

// The blended channels by the rule, composited over the premultiplied background.
template <bool clamp_colour, class Rule>
inline void channels_over(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity, Rule rule)
{
    double c[3];
    blend_channels(b, f, c, rule);
    composite_over<clamp_colour>(result, b, c, f.alpha, opacity);
}

// The blended channels by the rule, mixed into the background by the opacity.
template <class Rule>
inline void channels_mix(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity, Rule rule)
{
    double c[3];
    blend_channels(b, f, c, rule);
    composite_mix(result, b, c, f.alpha, opacity);
}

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
    channels_over<!hdr>(result, b, f, opacity,
                        [&b](double bv, double fv) { return fill(b.alpha, fv, fv < bv ? fv : bv); });
}

template <bool hdr>
inline void lighten(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_over<!hdr>(result, b, f, opacity,
                        [&b](double bv, double fv) { return fill(b.alpha, fv, fv > bv ? fv : bv); });
}

template <bool hdr>
inline void multiply(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    // The background shown over white by its own transparency, times the foreground.
    channels_over<!hdr>(result, b, f, opacity,
                        [&b](double bv, double fv) { return (bv + (1.0 - bv) * (1.0 - b.alpha)) * fv; });
}

inline void color_burn(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_mix(result, b, f, opacity, [&b, &f](double bv, double fv) {
        return fill(b.alpha, fv, bv > BURN_LIMIT ? 1.0 : burn(bv, (1.0 - fv) * f.alpha * BURN_LIMIT));
    });
}

inline void linear_burn(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_mix(result, b, f, opacity,
                 [&b, &f](double bv, double fv) { return fill(b.alpha, fv, clamp_unit(bv + (fv - 1.0) * f.alpha)); });
}

inline void screen(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_over<true>(result, b, f, opacity,
                        [&b](double bv, double fv) { return 1.0 - (1.0 - bv * b.alpha) * (1.0 - fv); });
}

inline void color_dodge(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_mix(result, b, f, opacity, [&b, &f](double bv, double fv) {
        return fill(b.alpha, fv, dodge(bv, (1.0 - fv * f.alpha) * BURN_LIMIT));
    });
}

template <bool hdr>
inline void linear_dodge(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_mix(result, b, f, opacity, [&b, &f](double bv, double fv) {
        const double v = fill(b.alpha, fv, bv + fv * f.alpha);
        if constexpr (!hdr)
            return clamp_unit(v);
        else
            return v;
    });
}

// Blends whose per-channel rule goes through the foreground fill and the clamped composite.
template <class Rule>
inline void filled_over(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity, Rule rule)
{
    channels_over<true>(result, b, f, opacity,
                        [&b, rule](double bv, double fv) { return fill(b.alpha, fv, rule(bv, fv)); });
}

inline void overlay(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    filled_over(result, b, f, opacity,
                [](double bv, double fv) { return bv < 0.5 ? 2.0 * bv * fv : 1.0 - 2.0 * (1.0 - fv) * (1.0 - bv); });
}

inline void soft_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    filled_over(result, b, f, opacity, [](double bv, double fv) {
        return fv < 0.5 ? 2.0 * bv * fv + (1.0 - 2.0 * fv) * bv * bv
                        : 2.0 * bv * (1.0 - fv) + (2.0 * fv - 1.0) * std::sqrt(bv);
    });
}

inline void hard_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    filled_over(result, b, f, opacity,
                [](double bv, double fv) { return fv < 0.5 ? 2.0 * fv * bv : 1.0 - 2.0 * (1.0 - fv) * (1.0 - bv); });
}

inline void vivid_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    // No foreground fill: a transparent background does not show the foreground through.
    channels_mix(result, b, f, opacity, [&f](double bv, double fv) {
        if (fv <= 0.5)
            return bv >= BURN_LIMIT ? 1.0 : burn(bv, (1.0 - 2.0 * fv) * f.alpha * BURN_LIMIT);
        return dodge(bv, (1.0 - (2.0 * fv - 1.0) * f.alpha) * BURN_LIMIT);
    });
}

inline void linear_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_over<true>(result, b, f, opacity, [&b](double bv, double fv) {
        return clamp_unit(fill(b.alpha, fv, clamp_unit(2.0 * fv + bv - 1.0)));
    });
}

// The same in both variants; the foreground fill is part of the formula.
inline void difference(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    channels_mix(result, b, f, opacity, [&b, &f](double bv, double fv) {
        return bv <= fv ? std::abs(bv * b.alpha - fv * f.alpha) : (std::abs(bv - fv * f.alpha) - fv) * b.alpha + fv;
    });
}

// Hue, chroma and luma mixed from both colours (hue-chroma-luma with weights 0.3, 0.59, 0.11); the colour mode,
// the third of them, is the graphics layer's, which the control library draws with too.
enum class HsyMix
{
    Hue,
    Saturation,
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
    if constexpr (mix == HsyMix::Hue)
        chroma = f_chroma < 1e-10 ? 0.0 : b_chroma;
    else if constexpr (mix == HsyMix::Saturation)
    {
        hue = b_hue;
        chroma = b_chroma < 1e-10 ? 0.0 : f_chroma;
    }
    double v[3];
    double unused_alpha = 0.0;
    Utils::hsy_to_rgb_simple(hue, chroma, b_luma, v[0], v[1], v[2], unused_alpha);
    filled_colour_over<hdr>(result, b, f, v, opacity);
}

template <bool hdr>
inline void luminosity(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    double v[3] = {b.red, b.green, b.blue};
    Utils::set_luminance(v[0], v[1], v[2], luma(f.red, f.green, f.blue));
    filled_colour_over<hdr>(result, b, f, v, opacity);
}

} // namespace BlendMaths

// The blend modes by name. Each name refers straight to its computation, so that a direct call inlines.
inline constexpr BlendSignature& blend_normal = BlendMaths::normal<false>;
inline constexpr BlendSignature& blend_normal_hdr = BlendMaths::normal<true>;
inline constexpr BlendSignature& blend_darken = BlendMaths::darken<false>;
inline constexpr BlendSignature& blend_darken_hdr = BlendMaths::darken<true>;
inline constexpr BlendSignature& blend_multiply = BlendMaths::multiply<false>;
inline constexpr BlendSignature& blend_multiply_hdr = BlendMaths::multiply<true>;
inline constexpr BlendSignature& blend_color_burn = BlendMaths::color_burn;
inline constexpr BlendSignature& blend_linear_burn = BlendMaths::linear_burn;
inline constexpr BlendSignature& blend_lighten = BlendMaths::lighten<false>;
inline constexpr BlendSignature& blend_lighten_hdr = BlendMaths::lighten<true>;
inline constexpr BlendSignature& blend_screen = BlendMaths::screen;
inline constexpr BlendSignature& blend_color_dodge = BlendMaths::color_dodge;
inline constexpr BlendSignature& blend_linear_dodge = BlendMaths::linear_dodge<false>;
inline constexpr BlendSignature& blend_linear_dodge_hdr = BlendMaths::linear_dodge<true>;
inline constexpr BlendSignature& blend_overlay = BlendMaths::overlay;
inline constexpr BlendSignature& blend_soft_light = BlendMaths::soft_light;
inline constexpr BlendSignature& blend_hard_light = BlendMaths::hard_light;
inline constexpr BlendSignature& blend_vivid_light = BlendMaths::vivid_light;
inline constexpr BlendSignature& blend_linear_light = BlendMaths::linear_light;
inline constexpr BlendSignature& blend_difference = BlendMaths::difference;
inline constexpr BlendSignature& blend_difference_hdr = BlendMaths::difference;
inline constexpr BlendSignature& blend_hue = BlendMaths::hsy_blend<BlendMaths::HsyMix::Hue, false>;
inline constexpr BlendSignature& blend_hue_hdr = BlendMaths::hsy_blend<BlendMaths::HsyMix::Hue, true>;
inline constexpr BlendSignature& blend_saturation = BlendMaths::hsy_blend<BlendMaths::HsyMix::Saturation, false>;
inline constexpr BlendSignature& blend_saturation_hdr = BlendMaths::hsy_blend<BlendMaths::HsyMix::Saturation, true>;
inline constexpr BlendSignature& blend_color = Zelk::Graphics::BlendMaths::color_mode<false>;
inline constexpr BlendSignature& blend_color_hdr = Zelk::Graphics::BlendMaths::color_mode<true>;
inline constexpr BlendSignature& blend_luminosity = BlendMaths::luminosity<false>;
inline constexpr BlendSignature& blend_luminosity_hdr = BlendMaths::luminosity<true>;

// Modes as numbered by the blend component's "Mode" input (0 Normal … 18 Luminosity) and by the HDR blend
// component (0 Normal … 9 Luminosity). Unknown numbers give null.
constexpr uint32_t BLEND_MODE_COUNT = 19;
constexpr uint32_t HDR_BLEND_MODE_COUNT = 10;
BlendFunction get_blend_function(uint32_t mode);
BlendFunction get_hdr_blend_function(uint32_t hdr_mode);

} // namespace PVNLib
