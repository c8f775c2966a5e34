// Numeric helpers for inner loops: rounding, conversions, angles, integer powers,
// repeatable noise and a caller-owned 32-bit random generator.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zelk::Math
{

constexpr double INT_MIN_AS_DOUBLE = -2147483648.0;
constexpr double INT_MAX_AS_DOUBLE = 2147483647.0;
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
// 1 / 2147483647.
constexpr double INT31_SCALE = 4.656612875245797e-10;

// Conversion toward zero; values outside the int range give -2147483648.
inline std::int32_t to_int(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

// Total conversions for values that come from outside (maps, settings, files): every double has a result.
// NaN gives 0, values beyond the target range give its nearest end, values inside it truncate toward zero
// exactly as a plain conversion does.
inline std::int32_t to_int32_saturated(double x)
{
    if (!(x == x))
        return 0;
    if (x <= -2147483648.0)
        return INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(x);
}

inline std::int64_t to_int64_saturated(double x)
{
    if (!(x == x))
        return 0;
    if (x <= -9223372036854775808.0)
        return INT64_MIN;
    // 2^63 is the first double above the range.
    if (x >= 9223372036854775808.0)
        return INT64_MAX;
    return static_cast<std::int64_t>(x);
}

// Truncation to a signed 64-bit integer whose low 32 bits are kept ("wrapping" words: -3 gives 4294967293).
// Where the conversion has no result (NaN, infinities, 2^63 and beyond, below -2^63) the hardware gives
// -2^63, whose low 32 bits are 0; so do we.
inline std::uint32_t truncate_to_low_word(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(x)));
}

// The index a grey level selects: rounded half away from zero, negative values and NaN taken as 0, then
// truncate_to_low_word (so 2^32 + 7 gives 7, and 2^63 or more, infinity included, gives 0).
inline std::uint32_t grey_to_index(double grey)
{
    const double rounded = std::round(grey);
    return rounded > 0.0 ? truncate_to_low_word(rounded) : 0u;
}

inline double floor(double x)
{
    return std::floor(x);
}
inline double ceil(double x)
{
    return std::ceil(x);
}
// floor, then conversion to int: worked out from the truncation without a call into the C library. floor(x)
// lies in the int range exactly when x does (from -2^31 on, below 2^31); a truncation above x (a negative
// fraction) is one too high.
inline std::int32_t floor_to_int(double x)
{
    if (!(x >= -2147483648.0 && x < 2147483648.0))
        return INT32_MIN;
    const std::int32_t i = static_cast<std::int32_t>(x);
    return static_cast<double>(i) > x ? i - 1 : i;
}
inline std::int32_t ceil_to_int(double x)
{
    return to_int(std::ceil(x));
}

// Nearest whole number; an exact half goes to the even neighbour.
inline double round(double x)
{
    const bool odd = (to_int(x) & 1) != 0;
    if (x >= 0)
    {
        double r = std::floor(x);
        const double f = x - r;
        if (odd ? f >= 0.5 : f > 0.5)
            r += 1;
        return r;
    }
    double r = std::ceil(x);
    const double f = x - r;
    if (odd ? f <= -0.5 : f < -0.5)
        r -= 1;
    return r;
}

inline std::int32_t round_to_int(double x)
{
    return to_int(round(x));
}
inline double truncate(double x)
{
    return x >= 0 ? std::floor(x) : std::ceil(x);
}
inline std::int32_t truncate_to_int(double x)
{
    return to_int(x);
}

// x minus its whole part; keeps the sign of x.
inline double fraction(double x)
{
    return x - truncate(x);
}
// fraction moved into (0, 1] for negative x: -0.25 gives 0.75, -3 gives 1.
inline double positive_fraction(double x)
{
    const double f = fraction(x);
    return x < 0 ? f + 1 : f;
}

// Returns the whole part and leaves the fraction in x.
inline std::int32_t split_to_int(double& x)
{
    const std::int32_t whole = to_int(x);
    x -= static_cast<double>(whole);
    return whole;
}

inline std::int64_t split_to_int64(double& x)
{
    const std::int64_t whole =
        (x > -9223372036854775808.0 && x < 9223372036854775808.0) ? static_cast<std::int64_t>(x) : INT64_MIN;
    x -= static_cast<double>(whole);
    return whole;
}

inline double abs(double x)
{
    return std::fabs(x);
}
inline double sin(double x)
{
    return std::sin(x);
}
inline double cos(double x)
{
    return std::cos(x);
}
inline double tan(double x)
{
    return std::tan(x);
}
inline double asin(double x)
{
    return std::asin(x);
}
inline double acos(double x)
{
    return std::acos(x);
}
inline double atan(double x)
{
    return std::atan(x);
}
inline double atan2(double y, double x)
{
    return std::atan2(y, x);
}
inline void sin_cos(double x, double& sine, double& cosine)
{
    sine = std::sin(x);
    cosine = std::cos(x);
}
inline double sqrt(double x)
{
    return std::sqrt(x);
}
inline double pow(double base, double exponent)
{
    return std::pow(base, exponent);
}
// pow, with an exponent of exactly 1 answered by the base itself, as std::pow answers it (the neutral
// exponents of gamma and levels leave the samples as they are, without the cost of the call).
inline double pow_or_base(double base, double exponent)
{
    return exponent == 1.0 ? base : std::pow(base, exponent);
}
inline double log(double x)
{
    return std::log(x);
}
inline double log_times(double x, double factor)
{
    return std::log(x) * factor;
}

// Integer power by repeated squaring.
inline double power_unsigned(std::uint32_t exponent, double x)
{
    if (exponent == 0)
        return 1.0;
    if (exponent == 1)
        return x;
    if (x == 0.0)
        return 0.0;
    if (x == 1.0)
        return 1.0;
    double result = (exponent & 1) != 0 ? x : 1.0;
    while ((exponent >>= 1) != 0)
    {
        x *= x;
        if ((exponent & 1) != 0)
            result *= x;
    }
    return result;
}

inline double power(std::int32_t exponent, double x)
{
    if (exponent == 0)
        return 1.0;
    if (exponent == 1)
        return x;
    if (x == 0.0)
        return 0.0;
    if (x == 1.0)
        return 1.0;
    std::uint32_t n = static_cast<std::uint32_t>(exponent);
    if (exponent < 0)
    {
        n = 0u - n;
        x = 1.0 / x;
    }
    return power_unsigned(n, x);
}

inline double truncate_to_step(double x, double step)
{
    return truncate(x / step) * step;
}

// Remainder of x by the magnitude of step, with the sign of x.
inline double remainder(double x, double step)
{
    const double s = std::fabs(step);
    return fraction(x / s) * s;
}

namespace Detail
{
inline double wrap_into_period(double x, double period)
{
    const double q = x / period;
    double r = (q - truncate(q)) * period;
    if (r < 0)
        r += period;
    return r >= period ? 0.0 : r;
}
} // namespace Detail

// Wraps degrees into [0, 360), or [0, 180) with the half flag.
inline double normalize_angle(bool half, double degrees)
{
    return Detail::wrap_into_period(degrees, half ? 180.0 : 360.0);
}

// Wraps radians into [0, 2 pi), or [0, pi) with the half flag.
inline double normalize_angle_radians(bool half, double radians)
{
    return Detail::wrap_into_period(radians, half ? PI : TWO_PI);
}

// Repeatable value in [0, 1] for an integer (wrapping 32-bit arithmetic).
inline double integer_noise(std::int32_t x)
{
    std::uint32_t n = static_cast<std::uint32_t>(x);
    n ^= n << 13;
    n = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<double>(n) * INT31_SCALE;
}

namespace Detail
{
inline std::uint32_t random_step(std::uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return state >> 16;
}
} // namespace Detail

// 32 random bits; advances the caller's state by three generator steps.
inline std::uint32_t next_random_int(std::uint32_t& state)
{
    const std::uint32_t a = Detail::random_step(state);
    const std::uint32_t b = Detail::random_step(state);
    const std::uint32_t c = Detail::random_step(state);
    return ((a & 0x7FF) << 21) | ((b & 0x3FF) << 11) | (c & 0x7FF);
}

// 31 random bits scaled to [0, 1].
inline double next_random(std::uint32_t& state)
{
    const std::uint32_t a = Detail::random_step(state);
    const std::uint32_t b = Detail::random_step(state);
    const std::uint32_t c = Detail::random_step(state);
    return static_cast<double>(((a & 0x7FF) << 20) | ((b & 0x3FF) << 10) | (c & 0x3FF)) * INT31_SCALE;
}

// Throws Zelk::RuntimeError when x (NaN included) lies outside the int range.
void check_int_conversion(double x);

// Index of the entry of an ascending list nearest to x (a tie goes to the upper one; below the
// first entry 0, above the last its index). Zelk::StateError for an empty list, Zelk::RuntimeError
// for an x that is not a number.
std::size_t snap_to_list_value(const std::vector<double>& values, double x);

} // namespace Zelk::Math
