// The HLS round trip of Utils::rgb_to_hls and Utils::hls_to_rgb, inline and without data-dependent branches,
// for adjustments that convert every pixel of a row: the same operations on the same values in the same order,
// so the results are the same bits (the channel-wise choices are selects and a table, the whole part of the
// angle wrap an integer conversion). Which channel is largest and which sixth of the circle a hue lies in are
// not predictable over a picture; as branches they cost more than the arithmetic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace PVNLib
{
namespace HlsConversion
{

// Zelk::Math::truncate: magnitudes from 2^52 on are whole already (infinities and NaN pass through); below,
// the integer conversion truncates and copysign keeps the sign of a zero result (-0.25 gives -0).
inline double whole_part(double q)
{
    const bool small = std::fabs(q) < 4503599627370496.0;
    const double t = static_cast<double>(static_cast<int64_t>(small ? q : 0.0));
    return std::copysign(small ? t : q, q);
}

// Zelk::Math::normalize_angle(false, degrees): wrapped into [0, 360).
inline double wrap_degrees(double degrees)
{
    const double q = degrees / 360.0;
    double r = (q - whole_part(q)) * 360.0;
    r = r < 0 ? r + 360.0 : r;
    return r >= 360.0 ? 0.0 : r;
}

// Utils::rgb_to_hls.
inline void rgb_to_hls(double red, double green, double blue, double& hue, double& lightness, double& saturation)
{
    const double maximum = std::max(red, std::max(green, blue));
    const double minimum = std::min(red, std::min(green, blue));
    const double d = maximum - minimum;
    lightness = (maximum + minimum) * 0.5;
    const double divisor = lightness <= 0.5 ? maximum + minimum : 2 - maximum - minimum;
    const double s = std::clamp(d / divisor, 0.0, 1.0);
    // The hue of the largest channel; the offset 0 of red changes no value the wrap gives (it only turns -0
    // into +0, which the wrap does too).
    const bool red_largest = red == maximum;
    const bool green_largest = green == maximum;
    const double difference = red_largest ? green - blue : (green_largest ? blue - red : red - green);
    const double offset = red_largest ? 0.0 : (green_largest ? 2.0 : 4.0);
    const double h = wrap_degrees((difference / d + offset) * 60);
    const bool grey = d == 0;
    hue = grey ? 0.0 : h;
    saturation = grey ? 0.0 : s;
}

// Clamped to [0, 1]; NaN gives 0.
inline double clamp01(double value)
{
    return value > 0 ? (value < 1 ? value : 1) : 0;
}

// Utils::hls_to_rgb without its alpha (always 1): a hue that wraps to NaN gives black.
inline void hls_to_rgb(double hue, double lightness, double saturation, double& red, double& green, double& blue)
{
    const double h = wrap_degrees(hue);
    const bool undefined = std::isnan(h);
    const double whole = undefined ? 0.0 : h;
    const int whole_sector = static_cast<int>(whole) / 60;
    const double f = (whole - 60.0 * whole_sector) / 60.0;
    const int sector = undefined ? 6 : whole_sector;
    const double c = lightness < 0.5 ? saturation * lightness : saturation * (1 - lightness);
    const double high = clamp01(lightness + c);
    const double low = clamp01(lightness - c);
    // Per sector (the seventh: no hue) which of high, rise, low, fall or 0 each channel takes.
    const double values[5] = {high, clamp01(low + (high - low) * f), low, clamp01(high - (high - low) * f), 0.0};
    static constexpr uint8_t RED[7] = {0, 3, 2, 2, 1, 0, 4};
    static constexpr uint8_t GREEN[7] = {1, 0, 0, 3, 2, 2, 4};
    static constexpr uint8_t BLUE[7] = {2, 2, 1, 0, 0, 3, 4};
    red = values[RED[sector]];
    green = values[GREEN[sector]];
    blue = values[BLUE[sector]];
}

} // namespace HlsConversion
} // namespace PVNLib
