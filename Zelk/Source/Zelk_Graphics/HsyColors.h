// The hue, chroma and luma colour model, shared by the engine's colour helpers and blend modes and by the
// control library's drawing.
#pragma once

namespace Zelk::Graphics
{

// Weights of red, green and blue in the luma.
struct LumaWeights
{
    double r, g, b;
};

// Coefficients that turn (luma, a, q) back into red, green and blue.
struct HsyInverse
{
    double ra, rq, ga, gq, ba, bq;
};

inline constexpr LumaWeights HSY_PRECISE = {0.298839, 0.586811, 0.11435};
inline constexpr LumaWeights HSY_SIMPLE = {0.3, 0.59, 0.11};
inline constexpr HsyInverse HSY_PRECISE_INVERSE = {0.701161, 0.472461, -0.298839, -0.527539, -0.298839, 1.472461};
inline constexpr HsyInverse HSY_SIMPLE_INVERSE = {0.7, 0.48, -0.3, -0.52, -0.3, 1.48};

// Red, green and blue from the luma and the two chroma axes a (red against the mean of green and blue) and
// q (half of blue minus green).
void hsy_compose(const HsyInverse& inverse, double luma, double a, double q, double& red, double& green, double& blue);
// Hue in degrees, chroma (largest minus smallest component) and luma; nothing clamped.
void rgb_to_hsy_with(const LumaWeights& weights, double red, double green, double blue, double& hue, double& chroma,
                     double& luma);
void hsy_to_rgb_with(const HsyInverse& inverse, double hue, double chroma, double luma, double& red, double& green,
                     double& blue);

} // namespace Zelk::Graphics
