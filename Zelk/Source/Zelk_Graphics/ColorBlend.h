// The per-pixel compositing of the blend modes and the colour blend mode itself, shared by the engine's
// blend modes and by the control library's drawing. Colours carry straight (not premultiplied) alpha. The
// functions hold no state and allocate nothing.
#pragma once

#include "Zelk_Graphics/HsyColors.h"

namespace Zelk::Graphics
{

struct BlendColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
};

namespace BlendMaths
{

// 1 above 1, 0 when not above 0 (NaN included).
inline double clamp_unit(double v)
{
    if (v > 1.0)
        return 1.0;
    if (!(v > 0.0))
        return 0.0;
    return v;
}

inline double luma(double r, double g, double b)
{
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

// Shows the foreground where the background is transparent.
inline double fill(double background_alpha, double foreground, double blended)
{
    return (1.0 - background_alpha) * (foreground - blended) + blended;
}

// Composites the blended colour c over the background through premultiplied colours; the result alpha is
// always clamped, the colour channels only when clamp_colour is set.
template <bool clamp_colour>
inline void composite_over(BlendColor& result, const BlendColor& b, const double (&c)[3], double foreground_alpha,
                           double opacity)
{
    const double t = opacity * foreground_alpha;
    const double alpha = clamp_unit((1.0 - b.alpha) * t + b.alpha);
    if (alpha == 0.0)
    {
        result = {b.red, b.green, b.blue, 0.0};
        return;
    }
    const double background[3] = {b.red * b.alpha, b.green * b.alpha, b.blue * b.alpha};
    double out[3];
    for (int i = 0; i < 3; ++i)
    {
        out[i] = ((c[i] - background[i]) * t + background[i]) / alpha;
        if constexpr (clamp_colour)
            out[i] = clamp_unit(out[i]);
    }
    result = {out[0], out[1], out[2], alpha};
}

// A colour v computed from both colours (clamped unless hdr) with the foreground filled in where the
// background is transparent, composited over the background.
template <bool hdr>
inline void filled_colour_over(BlendColor& result, const BlendColor& b, const BlendColor& f, double (&v)[3],
                               double opacity)
{
    const double fc[3] = {f.red, f.green, f.blue};
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        if constexpr (!hdr)
            v[i] = clamp_unit(v[i]);
        c[i] = fill(b.alpha, fc[i], v[i]);
    }
    composite_over<!hdr>(result, b, c, f.alpha, opacity);
}

// The colour blend mode: the hue and chroma of the foreground with the luma of the background (hue, chroma
// and luma with the weights 0.3, 0.59, 0.11), put over the background at the opacity.
template <bool hdr>
inline void color_mode(BlendColor& result, const BlendColor& b, const BlendColor& f, double opacity)
{
    double b_hue = 0.0, b_chroma = 0.0, b_luma = 0.0;
    double f_hue = 0.0, f_chroma = 0.0, f_luma = 0.0;
    rgb_to_hsy_with(HSY_SIMPLE, b.red, b.green, b.blue, b_hue, b_chroma, b_luma);
    rgb_to_hsy_with(HSY_SIMPLE, f.red, f.green, f.blue, f_hue, f_chroma, f_luma);
    double v[3];
    hsy_to_rgb_with(HSY_SIMPLE_INVERSE, f_hue, f_chroma, b_luma, v[0], v[1], v[2]);
    filled_colour_over<hdr>(result, b, f, v, opacity);
}

} // namespace BlendMaths

} // namespace Zelk::Graphics
