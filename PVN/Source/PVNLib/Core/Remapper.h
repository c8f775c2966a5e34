// Remapper settings of the connection points: how a control value of one kind becomes the point's own kind.
// Each point keeps a built-in default record and the user's record; the user's applies while the driving
// control uses remapping.
#pragma once

#include "PVNLib/Core/ControlValues.h"

#include <cmath>
#include <cstdint>

namespace PVNLib
{

struct BoolRemapperSettings
{
    bool m_invert = false;
    double m_threshold = 0.5;
    double m_hdr_threshold = 0.5;
};

struct UnsignedRemapperSettings
{
    uint32_t m_minimum = 1;
    uint32_t m_maximum = 20;
    uint32_t m_step = 1;
    uint32_t m_offset = 1;
    uint32_t m_checked = 1;
    uint32_t m_unchecked = 20;
    double m_source_minimum = -3.0;
    double m_source_maximum = 3.0;
    bool m_flip = false;
};

struct AngleRemapperSettings
{
    double m_minimum = 0.0;
    double m_maximum = 360.0;
    double m_offset = 0.0;
    double m_checked = 90.0;
    double m_unchecked = 0.0;
    double m_multiplier = 360.0;
};

struct ColorRemapperSettings
{
    RGBAColor m_minimum{0.0, 0.0, 0.0, 1.0};
    RGBAColor m_maximum{1.0, 1.0, 1.0, 1.0};
    RGBAColor m_base_color{0.0, 1.0, 0.0, 1.0};
    double m_offset = 0.0;
    RGBAColor m_checked{1.0, 1.0, 1.0, 1.0};
    RGBAColor m_unchecked{0.0, 0.0, 0.0, 1.0};
    double m_source_minimum = -3.0;
    double m_source_maximum = 3.0;
    RGBAColor m_target_minimum{0.0, 0.0, 0.0, 1.0};
    RGBAColor m_target_maximum{1.0, 1.0, 1.0, 1.0};
    RGBAColor m_color_at0{0.0, 0.0, 0.0, 1.0};
    RGBAColor m_color_at1{1.0, 1.0, 1.0, 1.0};

    // Every colour channel into [0, 1]; NaN and values not above 0 become 0.
    void clamp_colors();
};

struct GrayscaleRemapperSettings
{
    double m_minimum = 0.0;
    double m_maximum = 1.0;
    double m_checked = 1.0;
    double m_unchecked = 0.0;
    double m_source_minimum = -3.0;
    double m_source_maximum = 3.0;
    double m_offset = 0.0;
    double m_multiplier = 1.0;
};

struct ListRemapperSettings
{
    uint32_t m_checked = 0xFFFFFFFFu;
    uint32_t m_unchecked = 0xFFFFFFFFu;
    double m_source_minimum = -3.0;
    double m_source_maximum = 3.0;
};

namespace Remapper
{

// Clamps into [0, 1]; NaN and values not above 0 give 0.
inline double clamp_unit(double value)
{
    if (value > 1.0)
        return 1.0;
    return value > 0.0 ? value : 0.0;
}

// A fraction clamped into [0, 1] with NaN mapped to 0: safe to scale and convert to an integer.
inline double safe_fraction(double t)
{
    return clamp_unit(t);
}

// Converts a real into an unsigned 32-bit integer by truncation toward zero, keeping the low 32 bits of the
// 64-bit result; NaN gives 0 and the value is limited to the 64-bit range, so no input is undefined.
inline uint32_t truncate_to_unsigned(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9223372036854775807.0)
        return 0xFFFFFFFFu;
    if (value <= -9223372036854775808.0)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Differs as numbers; a NaN on either side counts as a difference.
inline bool reals_differ(double a, double b)
{
    return !(a == b);
}

} // namespace Remapper

} // namespace PVNLib
