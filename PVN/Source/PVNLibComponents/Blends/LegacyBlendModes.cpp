#include "PVNLibComponents/Blends/LegacyBlendModes.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Math.h"

#include <cmath>

namespace PVNLib::LegacyBlend
{
namespace
{

constexpr double K = 0.9999999999999996;          // 1 - 2^-51
constexpr double E = 4.440892098500626e-16;       // 2^-51
constexpr double EPSILON = 2.220446049250313e-16; // 2^-52
constexpr double HALF_PI = 1.5707963267948966;

// 1 above 1, 0 below 0 and for NaN.
inline double limit_unit(double v)
{
    if (v > 1.0)
        return 1.0;
    if (v >= 0.0)
        return v;
    return 0.0;
}

// Shows the foreground channel f through a transparent background.
inline double reveal(double f, double u, double background_alpha)
{
    return (f - u) * (1.0 - background_alpha) + u;
}

// Composites the blend values t over the premultiplied background with coverage x.
inline void over(BlendColor& result, const BlendColor& b, const double (&t)[3], double x)
{
    const double alpha = limit_unit((1.0 - b.alpha) * x + b.alpha);
    if (alpha == 0.0)
    {
        result = {b.red, b.green, b.blue, 0.0};
        return;
    }
    const double p[3] = {b.red * b.alpha, b.green * b.alpha, b.blue * b.alpha};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = limit_unit(((t[i] - p[i]) * x + p[i]) / alpha);
    result = {out[0], out[1], out[2], alpha};
}

// Mixes the blend values t into the background by the opacity; nothing limited.
inline void lerp(BlendColor& result, const BlendColor& b, const BlendColor& f, const double (&t)[3], double o)
{
    result = {(t[0] - b.red) * o + b.red, (t[1] - b.green) * o + b.green, (t[2] - b.blue) * o + b.blue,
              (1.0 - b.alpha) * f.alpha * o + b.alpha};
}

// The per-channel blend value u of rule(b, f) for red, green and blue.
template <class Rule>
inline void values(const BlendColor& b, const BlendColor& f, double (&u)[3], Rule rule)
{
    u[0] = rule(b.red, f.red);
    u[1] = rule(b.green, f.green);
    u[2] = rule(b.blue, f.blue);
}

inline void reveal_all(const BlendColor& b, const BlendColor& f, double (&u)[3])
{
    u[0] = reveal(f.red, u[0], b.alpha);
    u[1] = reveal(f.green, u[1], b.alpha);
    u[2] = reveal(f.blue, u[2], b.alpha);
}

template <class Rule>
inline void revealed_over(BlendColor& result, const BlendColor& b, const BlendColor& f, double o, Rule rule)
{
    double t[3];
    values(b, f, t, rule);
    reveal_all(b, f, t);
    over(result, b, t, o * f.alpha);
}

template <class Rule>
inline void revealed_lerp(BlendColor& result, const BlendColor& b, const BlendColor& f, double o, Rule rule)
{
    double t[3];
    values(b, f, t, rule);
    reveal_all(b, f, t);
    lerp(result, b, f, t, o);
}

void normal(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    const double t[3] = {f.red, f.green, f.blue};
    over(result, b, t, o * f.alpha);
}

void multiply(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [&b](double bv, double fv) { return ((1.0 - bv) * (1.0 - b.alpha) + bv) * fv; });
    over(result, b, t, o * f.alpha);
}

void screen(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [&b](double bv, double fv) { return 1.0 - (1.0 - bv * b.alpha) * (1.0 - fv); });
    over(result, b, t, o * f.alpha);
}

void overlay(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) {
        return bv < 0.5 ? (bv + bv) * fv : 1.0 - (1.0 - fv) * ((1.0 - bv) + (1.0 - bv));
    });
}

void hard_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) {
        return fv < 0.5 ? fv * (bv + bv) : 1.0 - (1.0 - fv) * ((1.0 - bv) + (1.0 - bv));
    });
}

void soft_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) {
        return fv < 0.5 ? (1.0 - (fv + fv)) * (bv * bv) + (bv + bv) * fv
                        : ((fv + fv) - 1.0) * std::sqrt(bv) + (1.0 - fv) * (bv + bv);
    });
}

void darken(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) { return bv > fv ? fv : bv; });
}

void lighten(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) { return fv > bv ? fv : bv; });
}

void linear_light(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [](double bv, double fv) { return limit_unit(((fv + fv) + bv) - 1.0); });
    reveal_all(b, f, t);
    for (double& v : t)
        v = limit_unit(v);
    over(result, b, t, o * f.alpha);
}

enum class HsyMix
{
    Hue,
    Saturation,
    Color,
};

template <HsyMix mix>
void hsy_blend(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double hf = 0.0, cf = 0.0, yf = 0.0, hb = 0.0, cb = 0.0, yb = 0.0;
    Utils::rgb_to_hsy(f.red, f.green, f.blue, hf, cf, yf);
    Utils::rgb_to_hsy(b.red, b.green, b.blue, hb, cb, yb);
    double hue = hf;
    double chroma = cf;
    if constexpr (mix == HsyMix::Hue)
        chroma = cf < 1e-10 ? 0.0 : cb;
    else if constexpr (mix == HsyMix::Saturation)
    {
        hue = hb;
        chroma = cb < 1e-10 ? 0.0 : cf;
    }
    double t[3];
    double unused_alpha = 0.0;
    Utils::hsy_to_rgb(hue, chroma, yb, t[0], t[1], t[2], unused_alpha);
    reveal_all(b, f, t);
    over(result, b, t, o * f.alpha);
}

// Up to 1.005 the coverage is the opacity times the background's alpha; from 1.017 the foreground's.
template <bool foreground_coverage>
void luminosity(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    const double y = (0.298839 * f.red + 0.586811 * f.green) + 0.11435 * f.blue;
    double t[3] = {b.red, b.green, b.blue};
    Utils::set_luminance_clamped(t[0], t[1], t[2], y);
    reveal_all(b, f, t);
    over(result, b, t, o * (foreground_coverage ? f.alpha : b.alpha));
}

void difference(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [&b, &f](double bv, double fv) {
        return fv >= bv ? std::abs(bv * b.alpha - fv * f.alpha) : (std::abs(bv - fv * f.alpha) - fv) * b.alpha + fv;
    });
    lerp(result, b, f, t, o);
}

// Burn of b by the darkening m, after the b > K test.
inline double burn(double b, double m)
{
    if (m > b)
        return 0.0;
    if (m == K)
        return 0.0;
    return (b - m) / (K - m);
}

// Dodge of b towards the ceiling c (tests in the order of the colour dodge).
inline double dodge(double b, double c)
{
    if (b > c)
        return 1.0;
    if (b <= E)
        return 0.0;
    if (c == E)
        return 0.0;
    return (b - E) / (c - E);
}

void color_burn(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_lerp(result, b, f, o, [&f](double bv, double fv) {
        if (bv > K)
            return 1.0;
        return burn(bv, (1.0 - fv) * f.alpha * K);
    });
}

void color_dodge(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_lerp(result, b, f, o,
                  [&f](double bv, double fv) { return dodge(bv, (((1.0 - fv) - 1.0) * f.alpha + 1.0) * K); });
}

template <bool weighted>
void linear_burn(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_lerp(result, b, f, o, [&f](double bv, double fv) {
        return weighted ? limit_unit((fv - 1.0) * f.alpha + bv) : limit_unit((bv + fv) - 1.0);
    });
}

template <bool weighted>
void linear_dodge(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [&f](double bv, double fv) { return weighted ? fv * f.alpha + bv : bv + fv; });
    reveal_all(b, f, t);
    for (double& v : t)
        v = limit_unit(v);
    lerp(result, b, f, t, o);
}

// The slope form: the foreground sets the slope of a line through (0.5, 0.5).
void vivid_light_slope(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    revealed_over(result, b, f, o, [](double bv, double fv) {
        const double s = Zelk::Math::tan((fv * K + EPSILON) * HALF_PI);
        const double h = 0.5 / s;
        if (bv > h + 0.5)
            return 1.0;
        if (0.5 - h > bv)
            return 0.0;
        if (h + 0.5 == 0.5 - h)
            return 0.0;
        return limit_unit((bv - 0.5) * s + 0.5);
    });
}

// Burn below a foreground of one half, dodge above; the 1.005 dodge half ignores the foreground's alpha.
template <bool weighted_dodge>
void vivid_light_halves(BlendColor& result, const BlendColor& b, const BlendColor& f, double o)
{
    double t[3];
    values(b, f, t, [&f](double bv, double fv) {
        if (fv <= 0.5)
        {
            if (bv >= K)
                return 1.0;
            const double m = (1.0 - (fv + fv)) * f.alpha * K;
            if (m == K)
                return 0.0;
            if (m > bv)
                return 0.0;
            return (bv - m) / (K - m);
        }
        if constexpr (!weighted_dodge)
            return fv == 1.0 ? 1.0 : limit_unit(bv / ((1.0 - fv) + (1.0 - fv)));
        const double c = ((((1.0 - fv) + (1.0 - fv)) - 1.0) * f.alpha + 1.0) * K;
        if (bv > c)
            return 1.0;
        if (c == E)
            return 0.0;
        if (bv <= E)
            return 0.0;
        return (bv - E) / (c - E);
    });
    lerp(result, b, f, t, o);
}

constexpr BlendFunction MODES_1002[] = {normal,
                                        darken,
                                        multiply,
                                        color_burn,
                                        lighten,
                                        screen,
                                        color_dodge,
                                        overlay,
                                        soft_light,
                                        hard_light,
                                        difference,
                                        hsy_blend<HsyMix::Hue>,
                                        hsy_blend<HsyMix::Saturation>,
                                        hsy_blend<HsyMix::Color>,
                                        luminosity<false>};

template <bool late, BlendSignature& vivid>
constexpr BlendFunction MODES[] = {normal,
                                   darken,
                                   multiply,
                                   color_burn,
                                   linear_burn<late>,
                                   lighten,
                                   screen,
                                   color_dodge,
                                   linear_dodge<late>,
                                   overlay,
                                   soft_light,
                                   hard_light,
                                   vivid,
                                   linear_light,
                                   difference,
                                   hsy_blend<HsyMix::Hue>,
                                   hsy_blend<HsyMix::Saturation>,
                                   hsy_blend<HsyMix::Color>,
                                   luminosity<late>};

constexpr const wchar_t* CAPTIONS_1002[] = {L"Normal",     L"Darken",      L"Multiply",   L"Color Burn", L"Lighten",
                                            L"Screen",     L"Color Dodge", L"Overlay",    L"Soft Light", L"Hard Light",
                                            L"Difference", L"Hue",         L"Saturation", L"Color",      L"Luminosity"};

constexpr const wchar_t* CAPTIONS[] = {L"Normal",     L"Darken",     L"Multiply",    L"Color Burn",   L"Linear Burn",
                                       L"Lighten",    L"Screen",     L"Color Dodge", L"Linear Dodge", L"Overlay",
                                       L"Soft Light", L"Hard Light", L"Vivid Light", L"Linear Light", L"Difference",
                                       L"Hue",        L"Saturation", L"Color",       L"Luminosity"};

static_assert(std::size(MODES_1002) == std::size(CAPTIONS_1002));
static_assert(std::size(MODES<true, vivid_light_slope>) == std::size(CAPTIONS));

} // namespace

uint32_t mode_count(Generation generation)
{
    return generation == GENERATION_1002 ? static_cast<uint32_t>(std::size(CAPTIONS_1002))
                                         : static_cast<uint32_t>(std::size(CAPTIONS));
}

const wchar_t* const* mode_captions(Generation generation)
{
    return generation == GENERATION_1002 ? CAPTIONS_1002 : CAPTIONS;
}

BlendFunction get_function(Generation generation, uint32_t mode)
{
    if (mode >= mode_count(generation))
        return nullptr;
    switch (generation)
    {
    case GENERATION_1002:
        return MODES_1002[mode];
    case GENERATION_1003:
        return MODES<false, vivid_light_slope>[mode];
    case GENERATION_1005:
        return MODES<false, vivid_light_halves<false>>[mode];
    case GENERATION_1017:
        return MODES<true, vivid_light_halves<true>>[mode];
    }
    return nullptr;
}

} // namespace PVNLib::LegacyBlend
