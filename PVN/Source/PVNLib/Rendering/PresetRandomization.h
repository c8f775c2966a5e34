// Randomization of a filter's look: the strengths of each level (0 low, 1 medium, 2 high), the randomizable
// state of a loaded filter (size, variation, lighting, user controls) and the two operations that draw a new
// state around a base state. Every draw comes from the caller's random state in a fixed order, so that a
// seed always gives the same result. The operations only compute a state; the caller applies it.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

class ControlComponent;
class LocksInfo;
class RenderingContext;

// Percentages are window widths in percent of a range (100 is the whole range); angles are in degrees.
struct RandomizationSettings
{
    int32_t level = 1;
    double hue_shift = 0.0;
    double control_hue_spread = 0.0;
    double control_saturation_percent = 0.0;
    double control_brightness_percent = 0.0;
    double slider_percent = 0.0;
    double angle_percent = 0.0;
    double value_percent = 0.0;
    bool randomize_checkboxes = false;
    double size_percent = 0.0;
    double size_list_percent = 0.0;
    double variation_percent = 0.0;
    double height_percent = 0.0;
    double custom_height_percent = 0.0;
    double brightness_percent = 0.0;
    double saturation_percent = 0.0;
    double rotation_angle1 = 0.0;
    double rotation_angle2 = 0.0;
    bool randomize_shadowing = false;
    double black_point_percent = 0.0;
    double midtones_percent = 0.0;
    double white_point_percent = 0.0;
    double light_hue_spread = 0.0;
    double light_saturation_percent = 0.0;
    double light_value_percent = 0.0;
    bool randomize_light_influence = false;
    bool randomize_light_hemisphere = false;
    double light_angle = 0.0;
    int32_t light_width_step = 0;
    bool random_environment = false;

    // Level 1 with every amount zero; fill it with set_level before use.
    RandomizationSettings() = default;
    // ArgumentError "Invalid randomization level %i." for a level other than 0, 1, 2.
    explicit RandomizationSettings(int32_t level) { set_level(level); }
    void set_level(int32_t level);
};

// One control of a state: the component (owned by the loaded filter's component manager) and a copy of its
// "ControlValue" property.
struct PresetControl
{
    ControlComponent* component;
    Property value;
};

// The randomizable state of a loaded filter.
class PresetState
{
public:
    PresetState() = default;

    // Size, its full size and variation from the context's effective settings, then one entry per control connected to the
    // root map in the component manager's order, then the root's lighting (TypeCastError when the root map
    // is not a root component). The previous entries are dropped first.
    void capture(const RenderingContext& context);
    // The entry of the component with exactly this name; StateError "Item with name %ls not found in preset
    // items" when there is none.
    PresetControl& find_control(const std::wstring& name);
    const PresetControl& find_control(const std::wstring& name) const;

    // The size of the same proportion on a picture whose full size is the one given; the size itself on the
    // picture it was given for, or when either full size is unknown.
    double size_for(double current_full_size) const;

    // Sizes as the same proportion of their pictures (as numbers on the same picture), variations, lighting,
    // and position by position the same components with equal values.
    bool operator==(const PresetState& other) const;
    bool operator!=(const PresetState& other) const { return !(*this == other); }

    double size = 0.0;
    // The full size of the picture the size was given for: the shorter output side times the sampling rate,
    // the size of factor 1. 0 when unknown; the size is then taken as it is on any picture.
    double full_size = 0.0;
    uint32_t variation = 0;
    LightingSettings lighting;
    std::vector<PresetControl> controls;
};

// The aspect that a single randomization changes.
enum RandomizationTarget : uint32_t
{
    RANDOMIZE_SIZE = 0,
    RANDOMIZE_VARIATION = 1,
    RANDOMIZE_CONTROL = 2,
    RANDOMIZE_LIGHTING_ELEMENTS = 3,
    RANDOMIZE_ENVIRONMENT = 4,
    RANDOMIZE_SATURATION = 5,
    RANDOMIZE_BRIGHTNESS = 6,
    RANDOMIZE_HEIGHT = 7,
    RANDOMIZE_AMBIENT_COLOR = 8,
};

// A new state around the base state with everything randomized that the locks leave free. Up to ten
// attempts: a result equal to the current state is drawn again, and after ten such results the base state
// is returned. Base and current state must come from the filter loaded in the context.
PresetState randomize_preset(const RenderingContext& context, const RandomizationSettings& settings,
                             const PresetState& base, const PresetState& current, uint32_t& random_state,
                             const LocksInfo& locks);
// The same for one aspect, ignoring locks; the control name serves the control target only. A target above
// 8 changes nothing.
PresetState randomize_preset_item(const RenderingContext& context, const RandomizationSettings& settings,
                                  const PresetState& base, const PresetState& current, uint32_t& random_state,
                                  uint32_t target, const std::wstring& control_name);

// The single draws, each given its random number: r in [0, 1], s in [-1, 1] or n (32 bits). Nothing wraps,
// divides by zero or converts a value that does not fit; the windows of ranged values stay inside their range
// whatever the base value.
namespace Randomization
{

// A value near v inside [a, b]: a window of `percent` of the range around v, shifted up at the lower bound
// and cut at the upper one; 100 is the whole range.
double window(double v, double percent, double a, double b, double r);
// The window of a colour component: [v - percent/200, v + percent/200] cut to [0, 1].
double color_window(double v, double percent, double r);
// v moved by up to `fraction` of max(|v|, 1); a result that is not finite keeps v.
double spread(double v, double fraction, double s);
// low + n mod (high - low + 1), counted in 64 bits so that [0, 2^32 - 1] works; low > high gives low.
uint32_t pick(uint32_t low, uint32_t high, uint32_t n);
// A variation number in [1, 30000] near the base.
uint32_t variation(uint32_t base, double percent, uint32_t n);
// Sliders and angles inside [minimum, maximum]; the window's half width is `percent` of |maximum| / 200.
double real_slider(double v, double minimum, double maximum, double percent, double r);
// Integer sliders inside [minimum, maximum].
uint32_t integer_slider(uint32_t v, uint32_t minimum, uint32_t maximum, double percent, uint32_t n);
// A size for seamless rendering: an entry of the ascending list near the entry nearest to the base size.
// StateError for an empty list.
double listed_size(const std::vector<double>& sizes, double base_size, double percent, double r);
// A free size near the base on the square-root scale of the side; a side below 1 or a base that gives no
// finite scale keeps the base size.
double free_size(double base_size, double side, double percent, double r);
// An area light's angular width index in [0, 4] within `step` of w.
uint32_t light_width(uint32_t w, int32_t step, uint32_t n);
// Degrees wrapped into [0, 360); anything not finite gives 0.
double wrap_hue(double degrees);

} // namespace Randomization

} // namespace PVNLib
