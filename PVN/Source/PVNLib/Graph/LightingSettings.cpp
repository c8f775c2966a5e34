/*
 * Checks and compares the settings of a lighting setup. LightingSettings::validate tests its own
 * height scales and then asks its parts, and the first value out of range ends the check with an
 * ArgumentError. Equality mixes three methods: plain comparison for most values, bitwise for
 * colours, and a small tolerance for rotations and light directions. Area lights refer to a fixed
 * table of angular widths by index.
 */
#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstring>

namespace PVNLib
{

using Zelk::Strings::format;

const wchar_t* const FACTORY_AREA_LIGHT_SUFFIX = L"_PV2_FACTORY_AREA_LIGHT";

namespace
{

// Compared with squared distances, so the allowed difference is about its square root, 1.5e-8: a
// single component off by 1e-8 counts as equal, one off by 2e-8 does not.
constexpr double EQUALITY_TOLERANCE = 2.220446049250313e-16;

struct AngularWidth
{
    double radians;
    const wchar_t* name;
};

// Widths of 10, 30, 60, 90 and 180 degrees in radians. Lights hold a position in this table, so
// reordering the entries changes existing lights, and the limit of 5 in the two lookup functions
// must follow its length.
constexpr AngularWidth ANGULAR_WIDTHS[] = {
    {0.17453292519943295, L"Light10"}, {0.5235987755982988, L"Light30"}, {1.0471975511965976, L"Light60"},
    {1.5707963267948966, L"Light90"},  {3.141592653589793, L"Light180"},
};

// Inclusive range test that a NaN fails.
bool in_range(double value, double minimum, double maximum)
{
    return value >= minimum && value <= maximum;
}

bool same_bits(const LightingColor& a, const LightingColor& b)
{
    // Comparing bytes makes 0.0 and -0.0 different and a NaN equal to another with the same bits,
    // unlike the == operator.
    return std::memcmp(&a.red, &b.red, sizeof(double)) == 0 && std::memcmp(&a.green, &b.green, sizeof(double)) == 0 &&
           std::memcmp(&a.blue, &b.blue, sizeof(double)) == 0;
}

bool same_rotation(const Quaternion& a, const Quaternion& b)
{
    // Works on the components, not on the rotation they describe: q and -q turn the same way but
    // count as different.
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw < EQUALITY_TOLERANCE;
}

bool same_light(const AreaLight& a, const AreaLight& b)
{
    const double dx = a.m_direction[0] - b.m_direction[0];
    const double dy = a.m_direction[1] - b.m_direction[1];
    const double dz = a.m_direction[2] - b.m_direction[2];
    // Only the direction gets a tolerance; colour, width index and the two flags must match
    // exactly.
    return dx * dx + dy * dy + dz * dz < EQUALITY_TOLERANCE && same_bits(a.m_color, b.m_color) &&
           a.m_angular_width_index == b.m_angular_width_index && a.m_affects_diffuse == b.m_affects_diffuse &&
           a.m_affects_specular == b.m_affects_specular;
}

} // namespace

void EnvironmentSettings::validate() const
{
    // The negated test also refuses NaN, which a plain "less than zero" would let through. There
    // is no upper limit.
    if (!(m_brightness >= 0.0))
        throw Zelk::ArgumentError(format(L"Invalid environment brightness scale %g.", m_brightness));
    if (!in_range(m_saturation, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid environment saturation scale %g.", m_saturation));
}

OcclusionSettings::OcclusionSettings(double trace_distance, uint32_t ray_directions, bool ray_jittering,
                                     bool ray_bounce, uint32_t heightmap_miplevel, uint32_t direct_samples,
                                     uint32_t ro_quality, bool avoid_streaks)
    : m_trace_distance(trace_distance), m_ray_directions(ray_directions), m_ray_jittering(ray_jittering),
      m_ray_bounce(ray_bounce), m_heightmap_miplevel(heightmap_miplevel), m_direct_samples(direct_samples),
      m_ro_quality(ro_quality), m_avoid_streaks(avoid_streaks)
{
    // Checking at construction means that arguments out of range throw and no object is created.
    validate();
}

void OcclusionSettings::validate() const
{
    if (!(m_trace_distance >= 0.0))
        throw Zelk::ArgumentError(format(L"Invalid occlusion radius %g.", m_trace_distance));
    // The casts in these messages match %d, so a count above the int range is printed as a
    // negative number.
    if (m_ray_directions < 1 || m_ray_directions > 90)
        throw Zelk::ArgumentError(format(L"Invalid number of trace rays %d.", static_cast<int>(m_ray_directions)));
    // The value is unsigned, so the upper limit is enough: 0 to 7 are accepted.
    if (m_heightmap_miplevel > 7)
        throw Zelk::ArgumentError(
            format(L"Invalid occlusion heightmap miplevel %d.", static_cast<int>(m_heightmap_miplevel)));
    if (m_direct_samples > 5)
        throw Zelk::ArgumentError(format(L"Invalid direct samples number %d.", static_cast<int>(m_direct_samples)));
    if (m_ro_quality < 1 || m_ro_quality > 10)
        throw Zelk::ArgumentError(format(L"Invalid reflective occlusion quality %d.", static_cast<int>(m_ro_quality)));
}

bool OcclusionSettings::operator==(const OcclusionSettings& other) const
{
    // Distances are compared exactly, without the tolerance used for rotations, so settings
    // holding a NaN distance are not equal even to themselves.
    return m_trace_distance == other.m_trace_distance && m_ray_directions == other.m_ray_directions &&
           m_ray_jittering == other.m_ray_jittering && m_ray_bounce == other.m_ray_bounce &&
           m_heightmap_miplevel == other.m_heightmap_miplevel && m_direct_samples == other.m_direct_samples &&
           m_ro_quality == other.m_ro_quality && m_avoid_streaks == other.m_avoid_streaks;
}

void OcclusionAdjustments::validate() const
{
    // The three points are checked one by one; no order between black, midtone and white is
    // enforced.
    if (!in_range(m_black_point, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid black point %g.", m_black_point));
    if (!in_range(m_midtones, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid midtone point %g.", m_midtones));
    if (!in_range(m_white_point, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid white point %g.", m_white_point));
}

double AreaLight::get_angular_width() const
{
    // An index past the table gives a width of 0 instead of an error: 1 yields about 0.524, 5
    // yields 0.
    return m_angular_width_index < 5 ? ANGULAR_WIDTHS[m_angular_width_index].radians : 0.0;
}

std::wstring get_area_light_name(uint32_t angular_width_index)
{
    // Uses the same limit as get_angular_width, with an empty name for an index past the table.
    return angular_width_index < 5 ? std::wstring(ANGULAR_WIDTHS[angular_width_index].name) : std::wstring();
}

// Both presets pass through the validating constructor, so edited defaults must stay within its
// limits. The custom one starts with the larger effort: 16 ray directions against 4, and
// reflective quality 10 against 3.
LightingSettings::LightingSettings()
    : m_current_occlusion(0.2, 4, true, true, 3, 0, 3, true), m_custom_occlusion(0.3, 16, true, true, 3, 1, 10, true)
{
}

void LightingSettings::validate() const
{
    if (!in_range(m_height_scale, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid height scale %g.", m_height_scale));
    if (!in_range(m_custom_height_scale, 0.0, 1.0))
        throw Zelk::ArgumentError(format(L"Invalid custom height scale %g.", m_custom_height_scale));
    // The area lights are not part of this check; a width index past the table is dealt with at
    // lookup.
    m_environment.validate();
    m_current_occlusion.validate();
    m_custom_occlusion.validate();
    m_adjustments.validate();
}

bool LightingSettings::operator==(const LightingSettings& other) const
{
    // Besides saving work, this makes an object equal to itself even when it holds a NaN, which
    // the comparisons below would report as different.
    if (this == &other)
        return true;
    if (m_height_scale != other.m_height_scale || !same_bits(m_ambient_light, other.m_ambient_light) ||
        m_pbr_elevation != other.m_pbr_elevation || m_custom_height_scale != other.m_custom_height_scale)
        return false;
    const EnvironmentSettings& e = m_environment;
    const EnvironmentSettings& f = other.m_environment;
    if (e.m_name != f.m_name || e.m_brightness != f.m_brightness || e.m_saturation != f.m_saturation ||
        !same_rotation(e.m_rotation, f.m_rotation))
        return false;
    if (m_ambient_occlusion != other.m_ambient_occlusion || m_reflective_occlusion != other.m_reflective_occlusion ||
        m_current_occlusion != other.m_current_occlusion || m_custom_occlusion != other.m_custom_occlusion)
        return false;
    if (m_adjustments.m_black_point != other.m_adjustments.m_black_point ||
        m_adjustments.m_midtones != other.m_adjustments.m_midtones ||
        m_adjustments.m_white_point != other.m_adjustments.m_white_point)
        return false;
    // Must precede the loop, which indexes both lists with the same counter.
    if (m_lights.size() != other.m_lights.size())
        return false;
    // Lights are compared by position, so the same lights in another order make the settings
    // unequal.
    for (std::size_t i = 0; i < m_lights.size(); ++i)
        if (!same_light(m_lights[i], other.m_lights[i]))
            return false;
    return true;
}

} // namespace PVNLib
