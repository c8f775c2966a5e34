// The randomization levels, the randomizable state of a loaded filter and the draws of a new state.
#include "PVNLib/Rendering/PresetRandomization.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using Zelk::Strings::format;

// Turns a level into strengths, records a loaded filter's size, variation, lighting and control
// values, and draws new versions of that record around a base. Small functions do the window
// arithmetic on a random number handed to them, and a Draws object supplies those numbers from the
// caller's state. Both operations go through run_attempts, which copies the current state, lets
// the operation overwrite parts of it with values drawn around the base, and repeats while the
// result equals the current state. All draws share one state, so adding, removing or moving one
// changes what a seed gives for everything drawn after it.
void RandomizationSettings::set_level(int32_t new_level)
{
    // The check comes before the first assignment, so a refused level leaves the earlier strengths
    // untouched.
    if (new_level < 0 || new_level > 2)
        throw Zelk::ArgumentError(format(L"Invalid randomization level %i.", new_level));
    // Reads the level from the parameter, not from the field, and gives one of its three
    // arguments: level 0 the first, 1 the second, 2 the third. All three must have the same type,
    // as the lambda has a single return type.
    const auto pick = [new_level](auto low, auto medium, auto high) {
        return new_level == 0 ? low : new_level == 1 ? medium : high;
    };
    level = new_level;
    hue_shift = pick(30.0, 60.0, 90.0);
    control_hue_spread = pick(15.0, 30.0, 60.0);
    control_saturation_percent = pick(30.0, 90.0, 90.0);
    control_brightness_percent = pick(10.0, 30.0, 90.0);
    slider_percent = pick(10.0, 40.0, 100.0);
    angle_percent = pick(10.0, 90.0, 100.0);
    value_percent = pick(10.0, 30.0, 70.0);
    randomize_checkboxes = pick(false, true, true);
    size_percent = pick(10.0, 40.0, 90.0);
    size_list_percent = pick(5.0, 20.0, 45.0);
    variation_percent = pick(10.0, 40.0, 100.0);
    height_percent = pick(10.0, 40.0, 100.0);
    custom_height_percent = pick(10.0, 40.0, 100.0);
    brightness_percent = pick(2.5, 10.0, 25.0);
    saturation_percent = pick(10.0, 40.0, 100.0);
    rotation_angle1 = pick(30.0, 60.0, 90.0);
    rotation_angle2 = pick(15.0, 30.0, 90.0);
    randomize_shadowing = pick(false, false, true);
    black_point_percent = pick(5.0, 20.0, 50.0);
    midtones_percent = pick(10.0, 40.0, 100.0);
    white_point_percent = pick(5.0, 45.0, 50.0);
    light_hue_spread = pick(7.5, 15.0, 30.0);
    light_saturation_percent = pick(30.0, 90.0, 90.0);
    light_value_percent = pick(10.0, 30.0, 90.0);
    randomize_light_influence = pick(false, false, true);
    randomize_light_hemisphere = pick(false, false, true);
    light_angle = pick(15.0, 45.0, 90.0);
    light_width_step = pick(0, 1, 2);
    random_environment = pick(false, false, true);
}

namespace Randomization
{

namespace
{

// The value, or the bound it passes; NaN gives the lower bound.
double clamp_to(double value, double low, double high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// r placed in the window of the percentage around k, both bounds kept inside [0, 1]; the whole of [0, 1] at 100%.
double unit_window(double k, double percent, double r)
{
    if (percent == 100.0)
        return r;
    // Both ends are cut separately, so a window near an end becomes narrower instead of moving
    // inwards: k = 0.9 at 40 percent gives [0.7, 1.0], not [0.6, 1.0].
    const double low = clamp_to(k - percent / 200.0, 0.0, 1.0);
    const double high = clamp_to(k + percent / 200.0, 0.0, 1.0);
    return low + (high - low) * r;
}

} // namespace

double window(double v, double percent, double a, double b, double r)
{
    double low = a;
    double width = b - a;
    if (percent != 100.0)
    {
        // Half the window's width in units of the range: 10 percent of [0, 10] gives 0.5, so v = 3
        // is drawn from [2.5, 3.5].
        const double half = (b - a) * percent / 200.0;
        low = clamp_to(v - half, a, b);
        // The upper end is measured from the already clamped lower end, which keeps the full width
        // near a: on [0, 1] at 40 percent, v = 0.1 gives [0, 0.4], while v = 0.9 gives [0.7, 1.0].
        // A v far above b clamps to b with width 0, so the result is b.
        width = std::max(std::min(low + 2.0 * half, b) - low, 0.0);
    }
    return low + width * r;
}

double color_window(double v, double percent, double r)
{
    double low = 0.0;
    double high = 1.0;
    if (percent != 100.0)
    {
        // Unlike window(), a cut at 0 does not push the upper end up: v = 0.1 at 30 percent gives
        // [0, 0.25].
        low = std::max(v - percent / 200.0, 0.0);
        high = std::min(v + percent / 200.0, 1.0);
    }
    return low + (high - low) * r;
}

double spread(double v, double fraction, double s)
{
    // The floor of 1 lets a value at or near zero move at all. With fraction 0.3 and s = 1, 0
    // becomes 0.3 and 10 becomes 13.
    const double result = v + s * fraction * std::max(std::fabs(v), 1.0);
    return std::isfinite(result) ? result : v;
}

uint32_t pick(uint32_t low, uint32_t high, uint32_t n)
{
    if (low > high)
        return low;
    // In 32 bits the count of the full range would wrap to 0 and the remainder below would divide
    // by zero.
    const uint64_t count = static_cast<uint64_t>(high) - low + 1;
    return low + static_cast<uint32_t>(n % count);
}

uint32_t variation(uint32_t base, double percent, uint32_t n)
{
    constexpr double LAST = 30000.0;
    if (percent == 100.0)
        return pick(1, 30000, n);
    // Half the window in variation numbers: 40 percent gives 6000, so base 15000 is drawn from
    // 9000 to 21000.
    const double half = percent * LAST / 200.0;
    // Truncations of values already inside [1, 30000].
    const double low = std::trunc(clamp_to(static_cast<double>(base) - half, 1.0, LAST));
    // Measured from the clamped lower end, so a small base keeps the window's width: base 100 at
    // 40 percent gives 1 to 12001. A base of 0 is lifted to 1 in the same way.
    const double high = std::trunc(clamp_to(low + 2.0 * half, low, LAST));
    return pick(static_cast<uint32_t>(low), static_cast<uint32_t>(high), n);
}

double real_slider(double v, double minimum, double maximum, double percent, double r)
{
    if (percent == 100.0)
        return minimum + (maximum - minimum) * r;
    // The magnitude of the maximum: a negative maximum would turn the window inside out and leave the range.
    const double half = std::fabs(maximum) * percent / 200.0;
    // The half width depends on the maximum and not on the length of the range: for [100, 200] at
    // 40 percent it is 40, so 150 is drawn from [110, 190]. A maximum of 0 gives a window of no
    // width, and the result is then v clamped to the range.
    const double low = clamp_to(v - half, minimum, maximum);
    const double high = clamp_to(low + 2.0 * half, low, maximum);
    return low + (high - low) * r;
}

uint32_t integer_slider(uint32_t v, uint32_t minimum, uint32_t maximum, double percent, uint32_t n)
{
    if (percent == 100.0)
        return pick(minimum, maximum, n);
    const double low_bound = minimum;
    // A maximum below the minimum is raised to it; the half width then becomes 0 and the result is
    // the minimum, the same answer that pick() gives at 100 percent.
    const double high_bound = std::max(static_cast<double>(maximum), low_bound);
    // At least one step, so that short sliders can move, but no more than half the range. For 0 to
    // 5 at 10 percent the raw half width 0.25 becomes 1, and a value of 2 is drawn from 1 to 3.
    const double half = std::min(std::max(high_bound * percent / 200.0, 1.0), (high_bound - low_bound) / 2.0);
    const double low = std::trunc(clamp_to(static_cast<double>(v) - half, low_bound, high_bound));
    // Works on the truncated lower end. For a slider from 0 to 1 the half width is 0.5, so a value
    // of 1 gives low 0 and high 1, and both settings stay reachable.
    const double high = std::trunc(clamp_to(low + 2.0 * half, low, high_bound));
    return pick(static_cast<uint32_t>(low), static_cast<uint32_t>(high), n);
}

double listed_size(const std::vector<double>& sizes, double base_size, double percent, double r)
{
    // Has to run first: an empty list is refused here, before size() - 1 below could wrap around.
    const std::size_t index = Utils::snap_to_list_value(sizes, base_size);
    // With one entry the last index is 0, and the division below would be 0 / 0.
    if (sizes.size() == 1)
        return sizes.front();
    const double last = static_cast<double>(sizes.size() - 1);
    // The window lies on positions in the list, not on the sizes themselves. With 11 entries,
    // index 5 at 20 percent gives u in [0.4, 0.6] and so entries 4 to 6; with 3 entries, index 1
    // at 20 percent gives positions 0.8 to 1.2, which all round back to entry 1.
    const double u = unit_window(static_cast<double>(index) / last, percent, r);
    // Nearest entry, halves to even; the clamp keeps the conversion inside the list.
    const double position = clamp_to(std::nearbyint(u * last), 0.0, last);
    return sizes[static_cast<std::size_t>(position)];
}

double free_size(double base_size, double side, double percent, double r)
{
    // Written as a negated comparison so that a NaN side also keeps the base size.
    if (!(side >= 1.0))
        return base_size;
    // The window is laid around the square root of the size's share of the side, and squaring
    // undoes the root afterwards. Base 250 on a side of 1000 gives x = 0.5; at 40 percent u lies
    // in [0.3, 0.7], so the size lies between 90 and 490. A negative base gives NaN here and is
    // returned as it is.
    const double x = std::sqrt(base_size / side);
    if (!std::isfinite(x))
        return base_size;
    const double u = unit_window(x, percent, r);
    return u * u * side;
}

uint32_t light_width(uint32_t w, int32_t step, uint32_t n)
{
    constexpr int64_t LAST = 4;
    // Signed 64-bit arithmetic lets index - reach go below zero before it is clamped. An index
    // above 4 counts as 4 and a negative step as 0: w = 4 with step 2 gives 2 to 4.
    const int64_t index = std::min<int64_t>(w, LAST);
    const int64_t reach = std::max<int64_t>(step, 0);
    return pick(static_cast<uint32_t>(std::max<int64_t>(index - reach, 0)),
                static_cast<uint32_t>(std::min<int64_t>(index + reach, LAST)), n);
}

double wrap_hue(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double hue = std::fmod(degrees, 360.0);
    if (hue < 0.0)
        hue += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would lie outside
    // the half-open range. An ordinary one such as -30 becomes 330.
    return hue < 360.0 ? hue : 0.0;
}

} // namespace Randomization

namespace
{

using namespace Randomization;

constexpr double EPSILON = 0x1p-52;
constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;

// The caller's random state and the draws of the operations.
struct Draws
{
    // A reference, so the caller's state moves on with the draws and a second operation continues
    // the sequence. Take at most one draw per function argument list, because C++ does not fix the
    // order in which arguments are evaluated.
    uint32_t& state;

    double r() { return Zelk::Math::next_random(state); }
    double s() { return 2.0 * Zelk::Math::next_random(state) - 1.0; }
    uint32_t n() { return Zelk::Math::next_random_int(state); }
};

Quaternion multiply(const Quaternion& a, const Quaternion& b)
{
    // Quaternion product with the members in the order x, y, z, w. It is not commutative: used
    // with rotate(), the result turns by b first and then by a.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion axis_rotation(double x, double y, double z, double degrees)
{
    // Quaternions carry half the angle, and the axis must have length 1 for the result to be a
    // unit quaternion. 90 degrees about y gives about (0, 0.707, 0, 0.707).
    const double half = degrees * DEGREES_TO_RADIANS / 2.0;
    const double sine = std::sin(half);
    return {x * sine, y * sine, z * sine, std::cos(half)};
}

// q v q^-1 for a unit quaternion.
void rotate(const Quaternion& q, double v[3])
{
    const Quaternion product = multiply(multiply(q, {v[0], v[1], v[2], 0.0}), {-q.x, -q.y, -q.z, q.w});
    v[0] = product.x;
    v[1] = product.y;
    v[2] = product.z;
}

// The ambient and light colours: hue, saturation and a value spread that keeps the value's sign. A colour
// with channels of mixed signs is left alone and draws nothing.
void randomize_light_color(LightingColor& color, double hue_shift, const RandomizationSettings& settings, Draws& draw)
{
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
    if (!Utils::rgb_to_hsb_same_sign(color.red, color.green, color.blue, hue, saturation, value))
        return;
    hue = wrap_hue(hue + hue_shift + settings.light_hue_spread * draw.s());
    saturation = color_window(saturation, settings.light_saturation_percent, draw.r());
    // Light values may exceed 1, so the half width grows with the magnitude but never falls below
    // that for 1. At 30 percent a value of 2 gives d = 0.3 and a draw from [1.7, 2.3].
    const double d = std::max(std::fabs(value), 1.0) * settings.light_value_percent / 200.0;
    double drawn = (value - d) + 2.0 * d * draw.r();
    // A draw that crosses zero is cut to zero, so a light does not change its sign: 0.1 at 30
    // percent spans [-0.05, 0.25], and the negative part becomes 0. The negated comparisons also
    // turn NaN into 0.
    if (value >= 0.0 ? !(drawn > 0.0) : !(drawn < 0.0))
        drawn = 0.0;
    double alpha = 1.0;
    Utils::hsb_to_rgb(hue, saturation, drawn, color.red, color.green, color.blue, alpha);
}

RGBAColor randomize_control_color(const RGBAColor& color, double hue_shift, const RandomizationSettings& settings,
                                  Draws& draw)
{
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    double alpha = 0.0;
    Utils::rgba_to_hsba(color.r, color.g, color.b, color.a, hue, saturation, brightness, alpha);
    // The shift is shared by the colours of one attempt and moves them together; the spread is
    // drawn anew for each colour and moves them apart. Alpha passes through unrandomized.
    hue = wrap_hue(hue + hue_shift + settings.control_hue_spread * draw.s());
    saturation = color_window(saturation, settings.control_saturation_percent, draw.r());
    brightness = color_window(brightness, settings.control_brightness_percent, draw.r());
    RGBAColor result;
    Utils::hsba_to_rgba(hue, saturation, brightness, alpha, result.r, result.g, result.b, result.a);
    return result;
}

void randomize_light_direction(AreaLight& light, const RandomizationSettings& settings, Draws& draw)
{
    double* direction = light.m_direction;
    // The side of the picture plane is settled first, then the rotation is done on the positive
    // side and the sign is put back at the end. Without the hemisphere option the light keeps its
    // present side, and no number is drawn for it.
    const bool negative = settings.randomize_light_hemisphere ? (draw.n() & 1u) != 0 : direction[2] < 0.0;
    // Kept above zero because the axis below divides by it; a direction lying in the plane would
    // otherwise fail.
    const double depth = std::max(std::fabs(direction[2]), EPSILON);
    double v[3] = {direction[0], direction[1], depth};
    double a = draw.s();
    double b = draw.s();
    // Both draws near zero would give no usable axis, so the x axis direction is taken instead.
    if (a * a + b * b < EPSILON)
    {
        a = 1.0;
        b = 0.0;
    }
    // The third component makes the axis perpendicular to the direction, so the rotation tilts the
    // light by the whole drawn angle. For direction (0.6, 0, 0.8) with a = 1 and b = 0 it is
    // -0.75, and the dot product is 0.6 - 0.6 = 0.
    double axis[3] = {a, b, -(direction[0] * a + direction[1] * b) / depth};
    const double axis_length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (axis_length > 0.0 && std::isfinite(axis_length))
        for (double& component : axis)
            component /= axis_length;
    rotate(axis_rotation(axis[0], axis[1], axis[2], settings.light_angle * draw.s()), v);
    // A tilt past the plane stops at the plane. This must precede the normalization, since it
    // shortens the vector.
    v[2] = std::max(v[2], 0.0);
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0)
        for (double& component : v)
            component /= length;
    // A light exactly in the plane gets a tiny negative depth, because the next randomization
    // recognizes the negative side by a depth below zero.
    if (negative)
        v[2] = v[2] == 0.0 ? -EPSILON : -v[2];
    std::copy(v, v + 3, direction);
}

// Rotation, shadowing, black, white and midtone points, ambient colour and lights.
void randomize_lighting_elements(LightingSettings& lighting, const LightingSettings& base, double hue_shift,
                                 const RandomizationSettings& settings, Draws& draw)
{
    const double first = settings.rotation_angle1 * draw.s();
    const double second = settings.rotation_angle2 * draw.s();
    // Starts from the base rotation rather than the present one, so repeated randomizations do not
    // drift away. The x rotation stands on the right and therefore takes effect before the y
    // rotation, with the base rotation last.
    lighting.m_environment.m_rotation = multiply(multiply(base.m_environment.m_rotation, axis_rotation(0, 1, 0, first)),
                                                 axis_rotation(1, 0, 0, second));
    if (settings.randomize_shadowing)
    {
        lighting.m_current_occlusion = LightingSettings().m_current_occlusion;
        // Mode 0 turns both occlusions off, 1 turns on the ambient one alone, and 2 turns on both;
        // reflective occlusion is never on by itself.
        const uint32_t mode = draw.n() % 3;
        lighting.m_ambient_occlusion = mode >= 1;
        lighting.m_reflective_occlusion = mode == 2;
    }
    const OcclusionAdjustments& adjustments = base.m_adjustments;
    lighting.m_adjustments.m_black_point =
        window(adjustments.m_black_point, settings.black_point_percent, 0.0, 1.0, draw.r());
    lighting.m_adjustments.m_white_point =
        window(adjustments.m_white_point, settings.white_point_percent, 0.0, 1.0, draw.r());
    lighting.m_adjustments.m_midtones = window(adjustments.m_midtones, settings.midtones_percent, 0.0, 1.0, draw.r());
    randomize_light_color(lighting.m_ambient_light, hue_shift, settings, draw);
    for (AreaLight& light : lighting.m_lights)
    {
        if (settings.randomize_light_influence)
        {
            // Kind 0 affects both, 1 specular alone and 2 diffuse alone, so no light ends up
            // affecting neither.
            const uint32_t kind = draw.n() % 3;
            light.m_affects_diffuse = kind != 1;
            light.m_affects_specular = kind != 2;
        }
        // Draws a number even when the step is 0, so the step does not shift the draws that
        // follow.
        light.m_angular_width_index = light_width(light.m_angular_width_index, settings.light_width_step, draw.n());
        randomize_light_direction(light, settings, draw);
        randomize_light_color(light.m_color, hue_shift, settings, draw);
    }
}

void pick_environment(LightingSettings& lighting, const RenderingContext& context, Draws& draw, const wchar_t* failure)
{
    EnvironmentStorage* storage = context.get_renderer().get_environment_storage();
    std::wstring name;
    // The name is stored after a successful pick; a failure throws and ends the whole operation,
    // not just this attempt.
    if (storage == nullptr || !storage->pick_random_environment(draw.state, name))
        throw Zelk::StateError(failure);
    lighting.m_environment.m_name = name;
}

RootComponent& get_root(const RenderingContext& context)
{
    return *Zelk::checked_cast<RootComponent>(&context.get_component_manager().get_root_map());
}

void randomize_variation(PresetState& result, const PresetState& base, const RandomizationSettings& settings,
                         Draws& draw)
{
    result.variation = variation(base.variation, settings.variation_percent, draw.n());
}

bool known_full_size(double full_size)
{
    return full_size > 0 && std::isfinite(full_size);
}

double full_size_of(const RenderingSettings& settings)
{
    return static_cast<double>(std::min(settings.output_width, settings.output_height)) * settings.sampling_rate;
}

void randomize_size(PresetState& result, const PresetState& base, const RenderingContext& context,
                    const RenderingSettings& effective, const RandomizationSettings& settings, Draws& draw)
{
    const double full = full_size_of(effective);
    // The shorter output side in samples, truncated; kept as a double so that nothing converts out of range.
    const double side = std::trunc(full);
    // A base taken on a picture of another size counts in its proportion on this one.
    const double base_size = base.size_for(full);
    // Seamless rendering with discrete components accepts listed sizes, so the free draw is used
    // in the other cases.
    if (effective.seamless && context.get_component_manager().has_discrete_components())
    {
        const std::vector<double> sizes = context.get_discrete_sizes();
        result.size = listed_size(sizes, base_size, settings.size_list_percent, draw.r());
    }
    else
        result.size = free_size(base_size, side, settings.size_percent, draw.r());
    // Must be set together with the size: size_for() and the comparison read the size as a share
    // of this number. Base 250 taken at 1000 counts as 500 at 2000.
    result.full_size = full;
}

Property randomize_control(const PresetControl& entry, double hue_shift, const RandomizationSettings& settings,
                           bool always_checkboxes, Draws& draw)
{
    // Works on a copy, so the base entry stays as it was and the returned property keeps whatever
    // the draw does not set.
    Property value = entry.value;
    const uint32_t type = entry.component->get_control_type();
    switch (type)
    {
    case CONTROL_COLOR_MAP:
    {
        ColorMapControlValue map = value.get_color_map_value();
        // A map showing a loaded image is returned unchanged and uses up no random numbers.
        if (map.get_settings().is_image_loaded())
            break;
        const RGBAColor color = randomize_control_color(map.get_color(), hue_shift, settings, draw);
        map.set_color(color.r, color.g, color.b, color.a);
        value.set_color_map_value(map);
        break;
    }
    case CONTROL_GRAYSCALE_MAP:
    {
        GrayscaleMapControlValue map = value.get_grayscale_map_value();
        if (map.get_settings().is_image_loaded())
            break;
        // An HDR value has no upper limit here and moves in proportion to itself; otherwise the
        // value stays in [0, 1].
        if (map.get_settings().is_hdr_enabled())
            map.set_value(spread(map.get_value(), settings.value_percent / 100.0, draw.s()));
        else
            map.set_value(window(map.get_value(), settings.slider_percent, 0.0, 1.0, draw.r()));
        value.set_grayscale_map_value(map);
        break;
    }
    case CONTROL_COLOR:
        value.set_color(randomize_control_color(value.get_color(), hue_shift, settings, draw));
        break;
    case CONTROL_SLIDER:
    case CONTROL_ANGLE:
    {
        const bool angle = type == CONTROL_ANGLE;
        double minimum = 0.0;
        double maximum = 0.0;
        value.get_real_range(minimum, maximum);
        const double drawn = real_slider(angle ? value.get_angle() : value.get_real(), minimum, maximum,
                                         angle ? settings.angle_percent : settings.slider_percent, draw.r());
        if (angle)
            value.set_angle(drawn);
        else
            value.set_real(drawn);
        break;
    }
    case CONTROL_INT_SLIDER:
    {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        value.get_unsigned_range(minimum, maximum);
        value.set_unsigned(integer_slider(value.get_unsigned(), minimum, maximum, settings.slider_percent, draw.n()));
        break;
    }
    case CONTROL_VALUE:
        value.set_value(spread(value.get_value(), settings.value_percent / 100.0, draw.s()));
        break;
    case CONTROL_CHECKBOX:
        // A single-control request passes always_checkboxes, so a checkbox can change even at
        // level 0. When it is skipped, nothing is drawn.
        if (settings.randomize_checkboxes || always_checkboxes)
            value.set_bool((draw.n() & 1u) != 0);
        break;
    case CONTROL_CURVE:
        break;
    default:
        throw Zelk::ArgumentError(format(L"Invalid control type %i.", static_cast<int>(type)));
    }
    return value;
}

bool is_control_locked(const LocksInfo& locks, const ControlComponent& control)
{
    const auto found = locks.get_control_locks().find(control.get_name());
    // A control without an entry counts as unlocked, as does one whose entry is false.
    return found != locks.get_control_locks().end() && found->second;
}

// Runs up to ten attempts of one randomization; a result equal to the current state is drawn again.
template <class Attempt>
PresetState run_attempts(const RenderingContext& context, const RandomizationSettings& settings,
                         const PresetState& base, const PresetState& current, uint32_t& random_state, Attempt&& attempt)
{
    // randomize_preset() writes the result's controls by their index in the base, so unequal
    // lengths would run past the end.
    if (base.controls.size() != current.controls.size())
        throw Zelk::StateError(L"The base and current states hold different controls.");
    Draws draw{random_state};
    for (int count = 0; count < 10; ++count)
    {
        const RenderingSettings effective = context.get_settings(true);
        PresetState result(current);
        // The first draw of each attempt, made even when the operation touches no colour. The
        // random state is not reset between attempts, so a retry sees new numbers.
        const double hue_shift = settings.hue_shift * draw.s();
        attempt(result, effective, hue_shift, draw);
        if (result != current)
            return result;
    }
    // Also reached when nothing can change, for example with a target above 8; by then at least
    // ten numbers have been used up.
    return base;
}

} // namespace

// PresetState ---------------------------------------------------------------------------------------------

void PresetState::capture(const RenderingContext& context)
{
    controls.clear();
    const RenderingSettings effective = context.get_settings(true);
    size = effective.size;
    full_size = full_size_of(effective);
    // A negative variation is stored as 0, since a direct conversion would wrap to a huge number.
    variation = static_cast<uint32_t>(std::max(effective.variation, 0));
    const ComponentManager& manager = context.get_component_manager();
    const Map& root = manager.get_root_map();
    for (const auto& [name, component] : manager.get_components())
    {
        auto* control = dynamic_cast<ControlComponent*>(component);
        if (control != nullptr && control->is_connected_to(&root, false))
            controls.push_back({control, ControlComponent::get_control_value_property(*control)});
    }
    lighting = get_root(context).get_lighting_settings();
}

PresetControl& PresetState::find_control(const std::wstring& name)
{
    // Casting const away is legal because this overload runs on a non-const object.
    return const_cast<PresetControl&>(static_cast<const PresetState&>(*this).find_control(name));
}

const PresetControl& PresetState::find_control(const std::wstring& name) const
{
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [&](const PresetControl& entry) { return entry.component->get_name() == name; });
    if (found == controls.end())
        throw Zelk::StateError(format(L"Item with name %ls not found in preset items", name.c_str()));
    return *found;
}

double PresetState::size_for(double current_full_size) const
{
    // Equal full sizes return early, so the size comes back exactly instead of passing through a
    // multiplication and a division that may round.
    if (current_full_size == full_size || !known_full_size(full_size) || !known_full_size(current_full_size))
        return size;
    return size * current_full_size / full_size;
}

bool PresetState::operator==(const PresetState& other) const
{
    // Sizes on pictures of different sizes compare as proportions; cross-multiplied, so that the comparison is
    // the same either way round.
    const bool same_size =
        full_size == other.full_size || !known_full_size(full_size) || !known_full_size(other.full_size)
            ? size == other.size
            : size * other.full_size == other.size * full_size;
    // The length check must stay ahead of the loop, which indexes both lists with one counter.
    if (!same_size || variation != other.variation || lighting != other.lighting ||
        controls.size() != other.controls.size())
        return false;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i].component != other.controls[i].component || !controls[i].value.equals(other.controls[i].value))
            return false;
    }
    return true;
}

// The operations ------------------------------------------------------------------------------------------

PresetState randomize_preset(const RenderingContext& context, const RandomizationSettings& settings,
                             const PresetState& base, const PresetState& current, uint32_t& random_state,
                             const LocksInfo& locks)
{
    return run_attempts(
        context, settings, base, current, random_state,
        [&](PresetState& result, const RenderingSettings& effective, double hue_shift, Draws& draw) {
            const ComponentManager& manager = context.get_component_manager();
            if (!get_root(context).is_simple_filter())
            {
                const LightingLocks& locked = locks.get_lighting_locks();
                // Lighting is rebuilt from the base, so its locked parts take the base's values,
                // as locked controls do below. A locked size or variation instead keeps the
                // current state's value, because the result began as a copy of it. A locked part
                // draws nothing, so changing a lock also changes later draws of the same seed.
                LightingSettings lighting = base.lighting;
                if (!locked.m_height)
                    lighting.m_height_scale =
                        window(base.lighting.m_height_scale, settings.height_percent, 0, 1, draw.r());
                if (!locked.m_pbr_custom_height)
                    lighting.m_custom_height_scale =
                        window(base.lighting.m_custom_height_scale, settings.custom_height_percent, 0, 1, draw.r());
                if (!locked.m_brightness)
                    lighting.m_environment.m_brightness =
                        window(base.lighting.m_environment.m_brightness, settings.brightness_percent, 0, 10, draw.r());
                if (!locked.m_saturation)
                    lighting.m_environment.m_saturation =
                        window(base.lighting.m_environment.m_saturation, settings.saturation_percent, 0, 1, draw.r());
                if (!locked.m_elements)
                    randomize_lighting_elements(lighting, base.lighting, hue_shift, settings, draw);
                // Besides the lock, the level must allow this: set_level() turns it on for level 2
                // alone.
                if (!locked.m_environment && settings.random_environment)
                    pick_environment(lighting, context, draw,
                                     L"Invalid getting of random occlusion environment index ");
                result.lighting = lighting;
            }
            if (!locks.is_variation_locked() && manager.has_randomizable_components())
                randomize_variation(result, base, settings, draw);
            if (!locks.is_size_locked() && manager.has_sizable_components())
                randomize_size(result, base, context, effective, settings, draw);
            for (std::size_t i = 0; i < base.controls.size(); ++i)
            {
                const PresetControl& entry = base.controls[i];
                result.controls[i].value = is_control_locked(locks, *entry.component)
                                               ? entry.value
                                               : randomize_control(entry, hue_shift, settings, false, draw);
            }
        });
}

PresetState randomize_preset_item(const RenderingContext& context, const RandomizationSettings& settings,
                                  const PresetState& base, const PresetState& current, uint32_t& random_state,
                                  uint32_t target, const std::wstring& control_name)
{
    return run_attempts(
        context, settings, base, current, random_state,
        [&](PresetState& result, const RenderingSettings& effective, double hue_shift, Draws& draw) {
            const ComponentManager& manager = context.get_component_manager();
            switch (target)
            {
            case RANDOMIZE_SIZE:
                if (manager.has_sizable_components())
                    randomize_size(result, base, context, effective, settings, draw);
                return;
            case RANDOMIZE_VARIATION:
                if (manager.has_randomizable_components())
                    randomize_variation(result, base, settings, draw);
                return;
            case RANDOMIZE_CONTROL:
                // A filter without controls makes this a no-op; otherwise an unknown name throws
                // from find_control().
                if (!base.controls.empty())
                {
                    Property value =
                        randomize_control(base.find_control(control_name), hue_shift, settings, true, draw);
                    result.find_control(control_name).value = std::move(value);
                }
                return;
            default:
                break;
            }
            // Leaves targets 3 to 8 for the code below, which is why the inner default stands for
            // the ambient colour.
            if (target > RANDOMIZE_AMBIENT_COLOR)
                return;
            // The other lighting aspects also return to the base, not to the current state. For a
            // simple filter nothing is drawn and the base lighting is taken as it is.
            LightingSettings lighting = base.lighting;
            if (!get_root(context).is_simple_filter())
            {
                switch (target)
                {
                case RANDOMIZE_LIGHTING_ELEMENTS:
                    randomize_lighting_elements(lighting, base.lighting, hue_shift, settings, draw);
                    break;
                case RANDOMIZE_ENVIRONMENT:
                    pick_environment(lighting, context, draw, L"Invalid getting of random environment index ");
                    break;
                case RANDOMIZE_SATURATION:
                    lighting.m_environment.m_saturation =
                        window(base.lighting.m_environment.m_saturation, settings.saturation_percent, 0, 1, draw.r());
                    break;
                case RANDOMIZE_BRIGHTNESS:
                    lighting.m_environment.m_brightness =
                        window(base.lighting.m_environment.m_brightness, settings.brightness_percent, 0, 10, draw.r());
                    break;
                case RANDOMIZE_HEIGHT:
                    lighting.m_height_scale =
                        window(base.lighting.m_height_scale, settings.height_percent, 0, 1, draw.r());
                    break;
                default:
                    randomize_light_color(lighting.m_ambient_light, hue_shift, settings, draw);
                    break;
                }
            }
            result.lighting = lighting;
        });
}

} // namespace PVNLib
