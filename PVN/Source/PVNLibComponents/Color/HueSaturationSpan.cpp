#include "PVNLibComponents/Color/HueSaturationSpan.h"

#include "PVNLibComponents/Color/HlsConversion.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PVN_HUE_WIDE 1
#endif

namespace PVNLib
{
namespace HueSaturationSpan
{

uint32_t adjust_colour(const Settings& settings, double (&colour)[4])
{
    const double hue = settings.hue;
    const double saturation = settings.saturation;
    const double lightness = settings.lightness;

    double h = 0.0, l = 0.0, s = 0.0;
    HlsConversion::rgb_to_hls(colour[0], colour[1], colour[2], h, l, s);
    // Left unwrapped: the conversion back wraps it.
    const double turned = (hue * 360.0 + (-180.0)) + h;
    const double e = (saturation + saturation) - 1.0;
    double scaled;
    if (e <= 0.0)
        scaled = s * e + s;
    else if (e == 1.0)
        scaled = s == 0.0 ? s : 1.0;
    else
        scaled = s / (1.0 - e);
    uint32_t choice = 0;
    if (scaled >= 1.0)
    {
        scaled = 1.0;
        choice = 1;
    }
    else if (scaled < 0.0)
    {
        scaled = 0.0;
        choice = 2;
    }
    HlsConversion::hls_to_rgb(turned, l, scaled, colour[0], colour[1], colour[2]);
    colour[3] = HlsConversion::clamp01(colour[3]);

    const double m = (lightness + lightness) - 1.0;
    if (lightness == 0.0)
        colour[0] = colour[1] = colour[2] = 0.0;
    else if (lightness == 1.0)
        colour[0] = colour[1] = colour[2] = 1.0;
    else if (m > 0.0)
        for (int c = 0; c < 3; ++c)
            colour[c] = m + (1.0 - m) * colour[c];
    else
        for (int c = 0; c < 3; ++c)
            colour[c] = (m + 1.0) * colour[c];
    return choice;
}

namespace
{

void adjust_scalar(const Settings& settings, double* pixel, bool clamped)
{
    const auto read = [clamped](double v) { return clamped ? (v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0)) : v; };
    double colour[4] = {read(pixel[0]), read(pixel[1]), read(pixel[2]), read(pixel[3])};
    adjust_colour(settings, colour);
    for (int c = 0; c < 4; ++c)
        pixel[c] = colour[c];
}

#ifdef PVN_HUE_WIDE

#define PVN_WIDE __attribute__((target("avx2"), always_inline)) inline

// a ? b : c lane by lane, a a comparison's mask.
PVN_WIDE __m256d select(__m256d mask, __m256d if_true, __m256d if_false)
{
    return _mm256_blendv_pd(if_false, if_true, mask);
}

PVN_WIDE __m256d less(__m256d a, __m256d b)
{
    return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}

PVN_WIDE __m256d constant(double v)
{
    return _mm256_set1_pd(v);
}

PVN_WIDE __m256d equal(__m256d a, double b)
{
    return _mm256_cmp_pd(a, constant(b), _CMP_EQ_OQ);
}

// The span's read of a channel: v > 1 ? 1 : (v > 0 ? v : 0).
PVN_WIDE __m256d read_clamped(__m256d v)
{
    const __m256d zero = _mm256_setzero_pd();
    return select(_mm256_cmp_pd(v, constant(1.0), _CMP_GT_OQ), constant(1.0),
                  select(_mm256_cmp_pd(v, zero, _CMP_GT_OQ), v, zero));
}

// HlsConversion::clamp01: v > 0 ? (v < 1 ? v : 1) : 0.
PVN_WIDE __m256d clamp01(__m256d v)
{
    return select(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GT_OQ), select(less(v, constant(1.0)), v, constant(1.0)),
                  _mm256_setzero_pd());
}

// HlsConversion::whole_part: the truncation keeps the sign of a zero result and leaves whole magnitudes,
// infinities and NaN as they are, as the integer conversion and copysign do.
PVN_WIDE __m256d whole_part(__m256d q)
{
    const __m256d sign = constant(-0.0);
    const __m256d t = _mm256_round_pd(q, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm256_or_pd(_mm256_andnot_pd(sign, t), _mm256_and_pd(sign, q));
}

// HlsConversion::wrap_degrees.
PVN_WIDE __m256d wrap_degrees(__m256d degrees)
{
    const __m256d q = _mm256_div_pd(degrees, constant(360.0));
    __m256d r = _mm256_mul_pd(_mm256_sub_pd(q, whole_part(q)), constant(360.0));
    r = select(less(r, _mm256_setzero_pd()), _mm256_add_pd(r, constant(360.0)), r);
    return select(_mm256_cmp_pd(r, constant(360.0), _CMP_GE_OQ), _mm256_setzero_pd(), r);
}

// HlsConversion::rgb_to_hls.
PVN_WIDE void rgb_to_hls(__m256d red, __m256d green, __m256d blue, __m256d& hue, __m256d& lightness,
                         __m256d& saturation)
{
    // std::max(a, b) is (a < b) ? b : a, std::min(a, b) is (b < a) ? b : a.
    const __m256d max_gb = select(less(green, blue), blue, green);
    const __m256d maximum = select(less(red, max_gb), max_gb, red);
    const __m256d min_gb = select(less(blue, green), blue, green);
    const __m256d minimum = select(less(min_gb, red), min_gb, red);
    const __m256d d = _mm256_sub_pd(maximum, minimum);
    const __m256d sum = _mm256_add_pd(maximum, minimum);
    lightness = _mm256_mul_pd(sum, constant(0.5));
    const __m256d divisor = select(_mm256_cmp_pd(lightness, constant(0.5), _CMP_LE_OQ), sum,
                                   _mm256_sub_pd(_mm256_sub_pd(constant(2.0), maximum), minimum));
    // std::clamp(v, 0, 1): v < 0 ? 0 : (1 < v ? 1 : v).
    const __m256d v = _mm256_div_pd(d, divisor);
    const __m256d s =
        select(less(v, _mm256_setzero_pd()), _mm256_setzero_pd(), select(less(constant(1.0), v), constant(1.0), v));
    const __m256d red_largest = _mm256_cmp_pd(red, maximum, _CMP_EQ_OQ);
    const __m256d green_largest = _mm256_cmp_pd(green, maximum, _CMP_EQ_OQ);
    const __m256d difference = select(red_largest, _mm256_sub_pd(green, blue),
                                      select(green_largest, _mm256_sub_pd(blue, red), _mm256_sub_pd(red, green)));
    const __m256d offset =
        select(red_largest, _mm256_setzero_pd(), select(green_largest, constant(2.0), constant(4.0)));
    const __m256d h = wrap_degrees(_mm256_mul_pd(_mm256_add_pd(_mm256_div_pd(difference, d), offset), constant(60.0)));
    const __m256d grey = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_EQ_OQ);
    hue = select(grey, _mm256_setzero_pd(), h);
    saturation = select(grey, _mm256_setzero_pd(), s);
}

// HlsConversion::hls_to_rgb.
PVN_WIDE void hls_to_rgb(__m256d hue, __m256d lightness, __m256d saturation, __m256d& red, __m256d& green,
                         __m256d& blue)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d h = wrap_degrees(hue);
    const __m256d undefined = _mm256_cmp_pd(h, h, _CMP_UNORD_Q);
    const __m256d whole = select(undefined, zero, h);
    // The integer conversion of a value in [0, 360) and its integer division by 60: a whole number below 360
    // over 60 is never within rounding of the next whole number.
    const __m256d whole_sector =
        _mm256_round_pd(_mm256_div_pd(_mm256_round_pd(whole, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), constant(60.0)),
                        _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d f = _mm256_div_pd(_mm256_sub_pd(whole, _mm256_mul_pd(constant(60.0), whole_sector)), constant(60.0));
    const __m256d sector = select(undefined, constant(6.0), whole_sector);
    const __m256d one = constant(1.0);
    const __m256d c = select(less(lightness, constant(0.5)), _mm256_mul_pd(saturation, lightness),
                             _mm256_mul_pd(saturation, _mm256_sub_pd(one, lightness)));
    const __m256d high = clamp01(_mm256_add_pd(lightness, c));
    const __m256d low = clamp01(_mm256_sub_pd(lightness, c));
    const __m256d span = _mm256_sub_pd(high, low);
    const __m256d rise = clamp01(_mm256_add_pd(low, _mm256_mul_pd(span, f)));
    const __m256d fall = clamp01(_mm256_sub_pd(high, _mm256_mul_pd(span, f)));
    const __m256d s0 = equal(sector, 0.0), s1 = equal(sector, 1.0), s2 = equal(sector, 2.0);
    const __m256d s3 = equal(sector, 3.0), s4 = equal(sector, 4.0), s5 = equal(sector, 5.0);
    // The tables of the scalar path: red {high, fall, low, low, rise, high, 0}, green {rise, high, high, fall,
    // low, low, 0}, blue {low, low, rise, high, high, fall, 0}.
    red =
        select(s0, high, select(s1, fall, select(s2, low, select(s3, low, select(s4, rise, select(s5, high, zero))))));
    green =
        select(s0, rise, select(s1, high, select(s2, high, select(s3, fall, select(s4, low, select(s5, low, zero))))));
    blue =
        select(s0, low, select(s1, low, select(s2, rise, select(s3, high, select(s4, high, select(s5, fall, zero))))));
}

__attribute__((target("avx2"))) void adjust_wide(const Settings& settings, double* rgba, int32_t groups, bool clamped)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = constant(1.0);
    const double turn = settings.hue * 360.0 + (-180.0);
    const double e = (settings.saturation + settings.saturation) - 1.0;
    const double lightness = settings.lightness;
    const double m = (lightness + lightness) - 1.0;
    for (int32_t g = 0; g < groups; ++g, rgba += 16)
    {
        // Four pixels, channel by channel.
        const __m256d p0 = _mm256_loadu_pd(rgba), p1 = _mm256_loadu_pd(rgba + 4);
        const __m256d p2 = _mm256_loadu_pd(rgba + 8), p3 = _mm256_loadu_pd(rgba + 12);
        const __m256d t0 = _mm256_unpacklo_pd(p0, p1), t1 = _mm256_unpackhi_pd(p0, p1);
        const __m256d t2 = _mm256_unpacklo_pd(p2, p3), t3 = _mm256_unpackhi_pd(p2, p3);
        __m256d r = _mm256_permute2f128_pd(t0, t2, 0x20);
        __m256d gr = _mm256_permute2f128_pd(t1, t3, 0x20);
        __m256d b = _mm256_permute2f128_pd(t0, t2, 0x31);
        __m256d a = _mm256_permute2f128_pd(t1, t3, 0x31);
        if (clamped)
        {
            r = read_clamped(r);
            gr = read_clamped(gr);
            b = read_clamped(b);
            a = read_clamped(a);
        }

        __m256d h, l, s;
        rgb_to_hls(r, gr, b, h, l, s);
        const __m256d turned = _mm256_add_pd(constant(turn), h);
        __m256d scaled;
        if (e <= 0.0)
            scaled = _mm256_add_pd(_mm256_mul_pd(s, constant(e)), s);
        else if (e == 1.0)
            scaled = select(_mm256_cmp_pd(s, zero, _CMP_EQ_OQ), s, one);
        else
            scaled = _mm256_div_pd(s, constant(1.0 - e));
        scaled = select(_mm256_cmp_pd(scaled, one, _CMP_GE_OQ), one, select(less(scaled, zero), zero, scaled));
        __m256d red, green, blue;
        hls_to_rgb(turned, l, scaled, red, green, blue);
        const __m256d alpha = clamp01(a);
        if (lightness == 0.0)
            red = green = blue = zero;
        else if (lightness == 1.0)
            red = green = blue = one;
        else if (m > 0.0)
        {
            const __m256d k = constant(1.0 - m);
            red = _mm256_add_pd(constant(m), _mm256_mul_pd(k, red));
            green = _mm256_add_pd(constant(m), _mm256_mul_pd(k, green));
            blue = _mm256_add_pd(constant(m), _mm256_mul_pd(k, blue));
        }
        else
        {
            const __m256d k = constant(m + 1.0);
            red = _mm256_mul_pd(k, red);
            green = _mm256_mul_pd(k, green);
            blue = _mm256_mul_pd(k, blue);
        }

        const __m256d u0 = _mm256_unpacklo_pd(red, green), u1 = _mm256_unpackhi_pd(red, green);
        const __m256d u2 = _mm256_unpacklo_pd(blue, alpha), u3 = _mm256_unpackhi_pd(blue, alpha);
        _mm256_storeu_pd(rgba, _mm256_permute2f128_pd(u0, u2, 0x20));
        _mm256_storeu_pd(rgba + 4, _mm256_permute2f128_pd(u1, u3, 0x20));
        _mm256_storeu_pd(rgba + 8, _mm256_permute2f128_pd(u0, u2, 0x31));
        _mm256_storeu_pd(rgba + 12, _mm256_permute2f128_pd(u1, u3, 0x31));
    }
}

#undef PVN_WIDE

#endif

} // namespace

bool has_wide_path()
{
#ifdef PVN_HUE_WIDE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void adjust_span(const Settings& settings, double* rgba, int32_t count, bool clamped, bool allow_wide)
{
    int32_t done = 0;
#ifdef PVN_HUE_WIDE
    if (allow_wide && has_wide_path())
    {
        adjust_wide(settings, rgba, count / 4, clamped);
        done = count / 4 * 4;
    }
#endif
    for (double* pixel = rgba + 4 * std::ptrdiff_t(done); pixel != rgba + 4 * std::ptrdiff_t(count); pixel += 4)
        adjust_scalar(settings, pixel, clamped);
}

} // namespace HueSaturationSpan
} // namespace PVNLib
