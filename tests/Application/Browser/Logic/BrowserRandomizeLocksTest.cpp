// What a randomize preset changes under the filter's locks: each lighting part, the size and variation, and
// the controls that are not locked (a control the locks do not name counts as unlocked).
#include "Application/Panels/RandomizeLocks.h"

#include <gtest/gtest.h>

namespace
{

namespace R = PVN::RandomizeLocks;

PVNLib::LightingSettings lighting(const wchar_t* name, double factor)
{
    PVNLib::LightingSettings settings;
    settings.m_environment.m_name = name;
    settings.m_environment.m_brightness = factor;
    settings.m_environment.m_saturation = factor + 0.1;
    settings.m_height_scale = factor / 10;
    settings.m_pbr_elevation = static_cast<std::uint32_t>(factor * 10);
    return settings;
}

TEST(BrowserRandomizeLocksTest, EachLightingLockKeepsItsPartFromTheCurrentSettings)
{
    const PVNLib::LightingSettings current = lighting(L"Studio", 0.5);
    const PVNLib::LightingSettings preset = lighting(L"Forest", 0.8);
    struct Case
    {
        const char* name;
        PVNLib::LightingLocks locks;
        // From the current settings: the rest of the record, the name, brightness, saturation, height scale.
        bool rest, environment, brightness, saturation, height;
    };
    const Case cases[] = {
        {"no lock", {}, false, false, false, false, false},
        {"only the name", {.m_environment = true}, false, true, false, false, false},
        {"the record", {.m_elements = true}, true, false, false, false, false},
        {"the factors", {.m_brightness = true, .m_saturation = true}, false, false, true, true, false},
        {"record and height", {.m_elements = true, .m_height = true}, true, false, false, false, true},
    };
    for (const Case& test : cases)
    {
        const PVNLib::LightingSettings merged = R::lighting(current, preset, test.locks);
        const auto from = [&](bool keep) -> const PVNLib::LightingSettings& { return keep ? current : preset; };
        EXPECT_EQ(merged.m_pbr_elevation, from(test.rest).m_pbr_elevation) << test.name;
        EXPECT_EQ(merged.m_environment.m_name, from(test.environment).m_environment.m_name) << test.name;
        EXPECT_EQ(merged.m_environment.m_brightness, from(test.brightness).m_environment.m_brightness) << test.name;
        EXPECT_EQ(merged.m_environment.m_saturation, from(test.saturation).m_environment.m_saturation) << test.name;
        EXPECT_EQ(merged.m_height_scale, from(test.height).m_height_scale) << test.name;
    }
}

TEST(BrowserRandomizeLocksTest, SizeVariationAndControlsFollowTheirLocks)
{
    PVNLib::RenderingSettings current;
    current.size = 100;
    current.variation = 7;
    current.output_width = 300;
    current.output_height = 200;
    current.sampling_rate = 2;
    PVNLib::LocksInfo locks;
    PVNLib::RenderingSettings merged = current;
    R::apply_settings(merged, {250, 400}, 9, locks);
    EXPECT_EQ(merged.size, 250);
    EXPECT_EQ(merged.variation, 9);
    locks.set_size_locked(true);
    merged = current;
    R::apply_settings(merged, {250, 400}, 9, locks);
    EXPECT_EQ(merged.size, 100);
    EXPECT_EQ(merged.variation, 9);
    locks.set_size_locked(false);
    locks.set_variation_locked(true);
    merged = current;
    R::apply_settings(merged, {250, 400}, 9, locks);
    EXPECT_EQ(merged.size, 250);
    EXPECT_EQ(merged.variation, 7);

    // A size made on another picture keeps its proportion on this one (full size 200 x 2); one of an unknown
    // picture is taken as it is.
    merged = current;
    R::apply_settings(merged, {250, 1000}, 9, locks);
    EXPECT_EQ(merged.size, 100);
    merged = current;
    R::apply_settings(merged, {250, 0}, 9, locks);
    EXPECT_EQ(merged.size, 250);

    locks.get_control_locks()[L"Scale"] = true;
    locks.get_control_locks()[L"Tint"] = false;
    EXPECT_FALSE(R::takes_control(locks, L"Scale"));
    EXPECT_TRUE(R::takes_control(locks, L"Tint"));
    EXPECT_TRUE(R::takes_control(locks, L"Unlisted"));
    EXPECT_TRUE(R::takes_control(locks, L"scale"));
}

} // namespace
