// The strengths of the randomize panel: for each level (0 low, 1 medium, 2 high) how far a randomization
// may move sizes, variations, controls, lighting and the environment.
#pragma once

#include <cstdint>

namespace PVNLib
{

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

} // namespace PVNLib
