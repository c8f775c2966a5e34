#include "Controls/Lighting/EnvironmentPreviewGeometry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace Controls
{

namespace
{

constexpr double BACKLIGHT_EPSILON = 2.220446049250313e-16; // 2^-52
constexpr double LEVEL_EPSILON = 4.440892098500626e-16;     // 2^-51

// Integer division of the operand truncated toward zero.
double div(double value, int divisor)
{
    return double(static_cast<long long>(std::trunc(value)) / divisor);
}

double truncated(double value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

} // namespace

void validate_selection(const LightingSelectionInfo& selection)
{
    const std::int32_t code = selection.HittestCode;
    const std::int32_t index = selection.SelectedLightIndex;
    if (code == LIGHTING_HIT_LIGHT && index < -1)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid selected light index = %d", index));
    if ((code == LIGHTING_HIT_LIGHT && index == -1) || (code != LIGHTING_HIT_LIGHT && index != -1))
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Invalid combination of selected light index = %d and selected lighting item = %d", index, code));
}

LightingSelectionInfo normalize_selection(const LightingSelectionInfo& selection)
{
    LightingSelectionInfo result = selection;
    if (result.HittestCode == LIGHTING_HIT_ROTATE_HORIZONTALLY || result.HittestCode == LIGHTING_HIT_ROTATE_VERTICALLY)
        result.HittestCode = LIGHTING_HIT_ENVIRONMENT;
    return result;
}

LightingSelectionInfo fit_selection(const LightingSelectionInfo& selection, std::size_t light_count)
{
    if (selection.HittestCode == LIGHTING_HIT_LIGHT &&
        (selection.SelectedLightIndex < 0 || std::size_t(selection.SelectedLightIndex) >= light_count))
        return LightingSelectionInfo{};
    return selection;
}

EnvironmentPreviewGeometry EnvironmentPreviewGeometry::make(double size, double sphere, double marker)
{
    EnvironmentPreviewGeometry g;
    g.size = size;
    g.sphere = sphere;
    g.marker = marker;
    g.ring = size - marker - 8.0;
    // The default rounding mode rounds halves to even.
    g.centre = std::nearbyint(size / 2.0);
    g.ball_origin = static_cast<int>(div(size - sphere, 2));
    g.ball_pixels = static_cast<int>(std::trunc(sphere));
    const double q = div(sphere, 4);
    const double m = div(size - sphere, 2);
    const double o = div(size - q, 2);
    const double v = div(size + sphere, 2) - q;
    g.left_handle = {m, o, m + q, o + q};
    g.right_handle = {v, o, v + q, o + q};
    g.top_handle = {o, m, o + q, m + q};
    g.bottom_handle = {o, v, o + q, v + q};
    return g;
}

void EnvironmentPreviewGeometry::marker_centre(const double direction[3], double& x, double& y) const
{
    x = size / 2.0 + ring / 2.0 * direction[0];
    y = size / 2.0 + ring / 2.0 * direction[1];
}

double EnvironmentPreviewGeometry::offset_in(double control_height) const
{
    return div(std::trunc(control_height) - std::trunc(size), 2);
}

std::vector<double> make_direction_table(int n)
{
    std::vector<double> table(std::size_t(n > 0 ? n : 0) * std::size_t(n > 0 ? n : 0) * 3, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            const double y = (i + 0.5) / n - 0.5;
            const double x = (j + 0.5) / n - 0.5;
            const double w = 0.25 - x * x - y * y;
            double* entry = &table[(std::size_t(i) * std::size_t(n) + std::size_t(j)) * 3];
            if (w <= 0)
                continue;
            const double z = std::sqrt(w);
            const double length = std::sqrt(x * x + y * y + z * z);
            const double a = x / length, b = y / length, e = z / length;
            double r[3] = {a * e, b * e, e * e - 0.5};
            const double r_length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (r_length != 0)
                for (double& c : r)
                    c /= r_length;
            entry[0] = r[0];
            entry[1] = r[1];
            entry[2] = r[2];
        }
    return table;
}

std::int32_t hit_test(const EnvironmentPreviewGeometry& geometry, double offset,
                      const std::vector<PVNLib::AreaLight>& lights, double x, double y, std::int32_t& light_index)
{
    light_index = -1;
    for (std::size_t k = lights.size(); k-- > 0;)
    {
        double px = 0, py = 0;
        geometry.marker_centre(lights[k].m_direction, px, py);
        const double dx = truncated(px + offset - (x + 0.5));
        const double dy = truncated(py + offset - (y + 0.5));
        if (std::sqrt(dx * dx + dy * dy) < geometry.marker / 2.0)
        {
            light_index = static_cast<std::int32_t>(k);
            return LIGHTING_HIT_LIGHT;
        }
    }
    const double px = x - offset;
    const double py = y - offset;
    if (geometry.left_handle.contains(px, py) || geometry.right_handle.contains(px, py))
        return LIGHTING_HIT_ROTATE_HORIZONTALLY;
    if (geometry.top_handle.contains(px, py) || geometry.bottom_handle.contains(px, py))
        return LIGHTING_HIT_ROTATE_VERTICALLY;
    const double dx = truncated(px - geometry.size / 2.0);
    const double dy = truncated(py - geometry.size / 2.0);
    return std::sqrt(dx * dx + dy * dy) <= geometry.sphere / 2.0 ? LIGHTING_HIT_ENVIRONMENT : LIGHTING_HIT_BACKGROUND;
}

void point_to_direction(const EnvironmentPreviewGeometry& geometry, double x, double y, double direction[3])
{
    const double X = x - geometry.size / 2.0;
    const double Y = y - geometry.size / 2.0;
    const double radius = geometry.ring / 2.0;
    if (X * X + Y * Y > radius * radius || radius <= 0)
    {
        const double length = std::sqrt(X * X + Y * Y);
        direction[0] = length != 0 ? X / length : X;
        direction[1] = length != 0 ? Y / length : Y;
        direction[2] = 0.0;
        return;
    }
    const double u = X / radius, v = Y / radius;
    const double z = std::sqrt(std::max(0.0, 1.0 - u * u - v * v));
    const double length = std::sqrt(u * u + v * v + z * z);
    direction[0] = length != 0 ? u / length : u;
    direction[1] = length != 0 ? v / length : v;
    direction[2] = length != 0 ? z / length : z;
}

void dragged_light_direction(double old_z, const double mapped[3], double direction[3])
{
    direction[0] = mapped[0];
    direction[1] = mapped[1];
    direction[2] = old_z >= 0 ? mapped[2] : -(mapped[2] + BACKLIGHT_EPSILON);
}

PVNLib::Quaternion hamilton_product(const PVNLib::Quaternion& a, const PVNLib::Quaternion& b)
{
    PVNLib::Quaternion r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return r;
}

PVNLib::Quaternion apply_rotation_angles(const PVNLib::Quaternion& start, double horizontal, double vertical)
{
    const double hr = horizontal * M_PI / 180.0;
    const double vr = vertical * M_PI / 180.0;
    const PVNLib::Quaternion h{0.0, std::sin(hr / 2), 0.0, std::cos(hr / 2)};
    const PVNLib::Quaternion v{std::sin(vr / 2), 0.0, 0.0, std::cos(vr / 2)};
    return hamilton_product(hamilton_product(start, h), v);
}

OcclusionLevels OcclusionLevels::make(double low, double high, double balance)
{
    OcclusionLevels levels;
    levels.low = low * (1.0 - LEVEL_EPSILON) + LEVEL_EPSILON;
    levels.high = high * (1.0 - LEVEL_EPSILON);
    levels.exponent = std::pow(0.1, 2.0 * balance - 1.0);
    return levels;
}

double OcclusionLevels::level(double w) const
{
    if (w > high)
        return 1.0;
    if (low == high || w < low)
        return 0.0;
    return std::pow((w - low) / (high - low), exponent);
}

double backlight_z(double z, bool back)
{
    if (!back)
        return std::fabs(z);
    return z > 0 ? -z : z - BACKLIGHT_EPSILON;
}

} // namespace Controls
