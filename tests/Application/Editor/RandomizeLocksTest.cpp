// A randomized preset in one rendering context: what the filter's locks hold keeps its present value.
#include "Application/Panels/RandomizeLocks.h"

#include "Application/Actions/Presets/RandomizePreset.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

namespace Locks = PVN::RandomizeLocks;

PVNLib::LightingSettings lighting(const wchar_t* environment, double level, std::size_t lights)
{
    PVNLib::LightingSettings settings;
    settings.m_environment.m_name = environment;
    settings.m_environment.m_brightness = level;
    settings.m_environment.m_saturation = level;
    settings.m_height_scale = level;
    settings.m_ambient_occlusion = level > 0.5;
    settings.m_lights.resize(lights);
    return settings;
}

TEST(RandomizeLocksTest, LockedLightingFieldsKeepTheirPresentValues)
{
    // The two sources differ in every field checked below, so each value in the result shows which
    // of them it came from.
    const PVNLib::LightingSettings present = lighting(L"present", 0.4, 1);
    const PVNLib::LightingSettings preset = lighting(L"drawn", 0.9, 3);
    struct Case
    {
        const char* name;
        PVNLib::LightingLocks locks;
        const wchar_t* environment;
        double brightness;
        double saturation;
        double height;
        std::size_t lights;
    };
    // The arguments are five plain booleans in the order elements, environment, brightness,
    // saturation, height. Swapping two would still compile.
    const auto locked = [](bool elements, bool environment, bool brightness, bool saturation, bool height) {
        PVNLib::LightingLocks locks;
        locks.m_elements = elements;
        locks.m_environment = environment;
        locks.m_brightness = brightness;
        locks.m_saturation = saturation;
        locks.m_height = height;
        return locks;
    };
    // Each lock acts on its own field. In the second row the environment's name stays "present"
    // while its brightness and saturation are the drawn 0.9.
    const std::vector<Case> cases = {
        {"nothing locked", locked(false, false, false, false, false), L"drawn", 0.9, 0.9, 0.9, 3},
        {"environment locked, lights free", locked(false, true, false, false, false), L"present", 0.9, 0.9, 0.9, 3},
        {"elements locked, environment free", locked(true, false, false, false, false), L"drawn", 0.9, 0.9, 0.9, 1},
        {"brightness and height locked", locked(false, false, true, false, true), L"drawn", 0.4, 0.9, 0.4, 3},
        {"all locked", locked(true, true, true, true, true), L"present", 0.4, 0.4, 0.4, 1},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.name);
        const PVNLib::LightingSettings result = Locks::lighting(present, preset, one.locks);
        EXPECT_EQ(result.m_environment.m_name, one.environment);
        EXPECT_EQ(result.m_environment.m_brightness, one.brightness);
        EXPECT_EQ(result.m_environment.m_saturation, one.saturation);
        EXPECT_EQ(result.m_height_scale, one.height);
        EXPECT_EQ(result.m_lights.size(), one.lights);
        // Ambient occlusion goes with the elements lock, as the lights do: three lights mean the
        // drawn settings, where it is on, and one light the present ones, where it is off.
        EXPECT_EQ(result.m_ambient_occlusion, one.lights == 3);
    }
}

TEST(RandomizeLocksTest, LockedSizeVariationAndControlsKeepTheirValues)
{
    PVN::RandomizePreset preset;
    preset.m_size_factor = {2.5, 1.0}; // made on a picture of the settings' size
    preset.m_variation = 77;
    for (const bool size_locked : {false, true})
        for (const bool variation_locked : {false, true})
        {
            PVNLib::LocksInfo locks;
            locks.set_size_locked(size_locked);
            locks.set_variation_locked(variation_locked);
            // Made anew for each of the four combinations, because apply_settings writes into it
            // and one pass would otherwise spoil the next.
            PVNLib::RenderingSettings settings;
            // With a size of 1.0 the unlocked result is the factor itself, 2.5.
            settings.size = 1.0;
            settings.variation = 3;
            Locks::apply_settings(settings, preset, locks);
            EXPECT_EQ(settings.size, size_locked ? 1.0 : 2.5);
            EXPECT_EQ(settings.variation, variation_locked ? 3 : 77);
        }
    PVNLib::LocksInfo locks;
    locks.get_control_locks()[L"locked slider"] = true;
    locks.get_control_locks()[L"free slider"] = false;
    EXPECT_FALSE(Locks::takes_control(locks, L"locked slider"));
    EXPECT_TRUE(Locks::takes_control(locks, L"free slider"));
    // A control with no entry in the locks counts as free, just like one whose entry is false.
    EXPECT_TRUE(Locks::takes_control(locks, L"new slider"));
}

} // namespace
