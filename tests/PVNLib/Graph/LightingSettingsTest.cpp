/*
 * Checks the bounds, error texts, equality and light names of the lighting settings. Validation is
 * tested by changing a valid default object in one place and comparing the message of the
 * resulting error, with an empty text standing for success. The equality tests separate fields
 * compared with a tolerance from those compared exactly.
 */
#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace PVNLib;

namespace
{

// Applies the change to default settings and returns the text of the validation error, or an empty
// string if there is none. It relies on the defaults being valid: otherwise a message could not be
// put down to the change. Exceptions of other types are not caught here and fail the test.
std::wstring validation_message(const std::function<void(LightingSettings&)>& change)
{
    LightingSettings settings;
    change(settings);
    try
    {
        settings.validate();
    }
    catch (const Zelk::ArgumentError& error)
    {
        return error.get_message();
    }
    return L"";
}

} // namespace

TEST(LightingSettings, DefaultsAreValid)
{
    LightingSettings settings;
    EXPECT_NO_THROW(settings.validate());
    EXPECT_DOUBLE_EQ(settings.m_height_scale, 0.2);
    // Both occlusion blocks get usable values from LightingSettings, in contrast to a default
    // OcclusionSettings, which fails validation further down.
    EXPECT_EQ(settings.m_current_occlusion.m_ray_directions, 4u);
    EXPECT_EQ(settings.m_custom_occlusion.m_ro_quality, 10u);
    EXPECT_EQ(settings.m_current_occlusion.m_heightmap_miplevel, 3u);
    EXPECT_TRUE(settings.m_lights.empty());
}

TEST(LightingSettings, ValidationBoundsAndMessages)
{
    struct Case
    {
        std::function<void(LightingSettings&)> change;
        std::wstring message;
    };
    // The bounds are inclusive, so the cases sit on an end and just beyond it: 1 and 90 ray
    // directions pass, 0 and 91 do not; miplevel 7 passes, 8 does not. Numbers appear in their
    // short form, so -1.0 is reported as "-1".
    const Case cases[] = {
        {[](LightingSettings& s) { s.m_height_scale = 0.0; }, L""},
        {[](LightingSettings& s) { s.m_height_scale = 1.0; }, L""},
        {[](LightingSettings& s) { s.m_height_scale = -0.5; }, L"Invalid height scale -0.5."},
        {[](LightingSettings& s) { s.m_custom_height_scale = 1.5; }, L"Invalid custom height scale 1.5."},
        {[](LightingSettings& s) { s.m_environment.m_brightness = 1000.0; }, L""},
        {[](LightingSettings& s) { s.m_environment.m_brightness = -1.0; }, L"Invalid environment brightness scale -1."},
        {[](LightingSettings& s) { s.m_environment.m_saturation = 1.5; }, L"Invalid environment saturation scale 1.5."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_ray_directions = 1; }, L""},
        {[](LightingSettings& s) { s.m_current_occlusion.m_ray_directions = 90; }, L""},
        {[](LightingSettings& s) { s.m_current_occlusion.m_ray_directions = 0; }, L"Invalid number of trace rays 0."},
        {[](LightingSettings& s) { s.m_custom_occlusion.m_ray_directions = 91; }, L"Invalid number of trace rays 91."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_heightmap_miplevel = 7; }, L""},
        {[](LightingSettings& s) { s.m_current_occlusion.m_heightmap_miplevel = 8; },
         L"Invalid occlusion heightmap miplevel 8."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_direct_samples = 5; }, L""},
        {[](LightingSettings& s) { s.m_current_occlusion.m_direct_samples = 6; }, L"Invalid direct samples number 6."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_ro_quality = 0; },
         L"Invalid reflective occlusion quality 0."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_ro_quality = 11; },
         L"Invalid reflective occlusion quality 11."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_trace_distance = -0.1; }, L"Invalid occlusion radius -0.1."},
        {[](LightingSettings& s) { s.m_adjustments.m_black_point = 2.0; }, L"Invalid black point 2."},
        {[](LightingSettings& s) { s.m_adjustments.m_midtones = -0.25; }, L"Invalid midtone point -0.25."},
        {[](LightingSettings& s) { s.m_adjustments.m_white_point = 1.25; }, L"Invalid white point 1.25."},
        // A value that is not a number lies in no range.
        {[](LightingSettings& s) { s.m_height_scale = std::numeric_limits<double>::quiet_NaN(); },
         L"Invalid height scale nan."},
        {[](LightingSettings& s) { s.m_environment.m_brightness = std::numeric_limits<double>::quiet_NaN(); },
         L"Invalid environment brightness scale nan."},
        {[](LightingSettings& s) { s.m_current_occlusion.m_trace_distance = std::numeric_limits<double>::quiet_NaN(); },
         L"Invalid occlusion radius nan."},
        // The first field out of range decides the message.
        {[](LightingSettings& s) {
             s.m_height_scale = 2.0;
             s.m_adjustments.m_white_point = 2.0;
         },
         L"Invalid height scale 2."},
    };
    for (const Case& test : cases)
        EXPECT_EQ(validation_message(test.change), test.message);
}

TEST(LightingSettings, DefaultOcclusionSettingsAreNotValid)
{
    // A default object has zero ray directions and is refused for that, although it can be created
    // without an error.
    OcclusionSettings nothing_applied;
    EXPECT_TRUE(nothing_applied.m_avoid_streaks);
    try
    {
        nothing_applied.validate();
        // FAIL records the failure and returns without throwing by default, so the catch below
        // does not hide a missing exception.
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid number of trace rays 0.");
    }
    // The constructor with arguments validates at once, so the exception comes from creating the
    // object and no validate call is needed.
    EXPECT_THROW(OcclusionSettings(0.2, 4, true, true, 3, 0, 0, true), Zelk::ArgumentError);
}

TEST(LightingSettings, EqualityTolerancesAndExactFields)
{
    LightingSettings a;
    LightingSettings b;
    EXPECT_TRUE(a == b);
    // The tolerance for the rotation lies between the two values tried: a difference of 1e-9 is
    // ignored, one of 1e-7 counts.
    b.m_environment.m_rotation.y = 1e-9;
    EXPECT_TRUE(a == b);
    b.m_environment.m_rotation.y = 1e-7;
    EXPECT_FALSE(a == b);

    LightingSettings c;
    c.m_current_occlusion.m_heightmap_miplevel = 4;
    EXPECT_FALSE(a == c);

    LightingSettings d;
    // Negative zero equals zero as a number but differs in its sign bit, so a numeric comparison
    // would miss this change.
    d.m_ambient_light.red = -0.0;
    EXPECT_FALSE(a == d); // colours compare by their bits

    LightingSettings e;
    // A NaN equals nothing, not even its own copy, so the copied settings differ. Comparing the
    // object with itself still gives true, which a purely field by field comparison could not do
    // here.
    e.m_height_scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(e == LightingSettings(e));
    EXPECT_TRUE(e == e);

    AreaLight light;
    light.m_direction[0] = 1.0;
    light.m_direction[2] = 0.0;
    LightingSettings f;
    f.m_lights.push_back(light);
    // The copy makes both lists equal at first, so each later result depends only on the field
    // changed in g.
    LightingSettings g = f;
    // Light directions have a tolerance like the rotation, while the boolean below must match
    // exactly.
    g.m_lights[0].m_direction[1] = 1e-9;
    EXPECT_TRUE(f == g);
    g.m_lights[0].m_affects_specular = false;
    EXPECT_FALSE(f == g);
    // One light against an empty list is a difference in itself, whatever the light holds.
    EXPECT_FALSE(a == f);
}

TEST(LightingSettings, AreaLightNamesAndWidths)
{
    EXPECT_EQ(get_area_light_name(0), L"Light10");
    EXPECT_EQ(get_area_light_name(4), L"Light180");
    // The five names have indices 0 to 4, and the first index past them answers an empty name
    // instead of failing.
    EXPECT_EQ(get_area_light_name(5), L"");
    AreaLight light;
    light.m_angular_width_index = 2;
    // Index 2 stands for 60 degrees, which is pi / 3 = 1.0472 in radians, in line with the name
    // Light60 that the same index gives.
    EXPECT_DOUBLE_EQ(light.get_angular_width(), 1.0471975511965976);
    EXPECT_EQ(std::wstring(get_area_light_name(2)) + FACTORY_AREA_LIGHT_SUFFIX, L"Light60_PV2_FACTORY_AREA_LIGHT");
}
