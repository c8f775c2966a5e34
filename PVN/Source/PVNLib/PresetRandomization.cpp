#include "PVNLib/PresetRandomization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

void RandomizationSettings::set_level(int32_t new_level)
{
    if (new_level < 0 || new_level > 2)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid randomization level %i.", new_level));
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

} // namespace PVNLib
