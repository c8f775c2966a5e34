// Randomization of a filter's look: the single draws at the edges of their ranges, and whole states of a
// loaded filter with controls and lighting.
#include "../Graph/ComponentTestClasses.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace PVNLib::Serialization;
namespace R = PVNLib::Randomization;
using ParvaneTest::message_of;

namespace
{

constexpr uint32_t ALL_BITS = std::numeric_limits<uint32_t>::max();
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

DataItem make_curve_presets()
{
    DataItem presets(L"CurvePresets");
    presets.add_unique_item(L"Index");
    return presets;
}

// A blank filter whose root is a lit surface, with a target map fed by an integer slider, a checkbox and an
// angle control.
class PresetRandomizationTest : public ::testing::Test
{
protected:
    PresetRandomizationTest()
        : context(nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, true)
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        RenderingSettings settings;
        settings.output_width = 400;
        settings.output_height = 300;
        context.set_settings(settings);
        context.create_blank_filter();
        ComponentManager& manager = context.get_component_manager();
        root().set_filter_type(1);
        auto& target =
            dynamic_cast<ParvaneTests::PresetTarget&>(*manager.create_component(L"PresetTestTarget", L"target"));
        for (ConnectionPoint* point : manager.get_root_map().get_interface())
        {
            if (point->is_visible() && !point->is_connected() && point->check_connection(&target) == 0)
            {
                point->connect(&target);
                connected = true;
                break;
            }
        }
        count = &dynamic_cast<IntSliderControlComponent&>(*manager.create_component(L"IntSliderControl", L"count"));
        flag = &dynamic_cast<CheckboxControlComponent&>(*manager.create_component(L"CheckboxControl", L"flag"));
        turn = &dynamic_cast<AngleControlComponent&>(*manager.create_component(L"AngleControl", L"turn"));
        target.point(L"Count").connect(count);
        target.point(L"Flag").connect(flag);
        target.point(L"Direction").connect(turn);
        count->set_unsigned(5);
        turn->set_real(90.0);
    }
    ~PresetRandomizationTest() override
    {
        context.release();
        ComponentDefaults::remove_instance();
    }

    RootComponent& root() { return dynamic_cast<RootComponent&>(context.get_component_manager().get_root_map()); }

    DataItem curve_presets = make_curve_presets();
    RenderingContext context;
    bool connected = false;
    IntSliderControlComponent* count = nullptr;
    CheckboxControlComponent* flag = nullptr;
    AngleControlComponent* turn = nullptr;
};

} // namespace

// Every draw stays inside its range, whatever the base value, and the whole 32-bit range wraps nowhere.
TEST(PresetRandomizationDrawsTest, StayInsideTheirRanges)
{
    // The window near either bound, the whole range at 100 percent, base values outside the range or NaN.
    const struct
    {
        double v, percent, a, b, low, high;
    } windows[] = {
        {0.02, 10, 0, 1, 0.0, 0.1}, {0.98, 10, 0, 1, 0.93, 1.0}, {0.5, 100, 0, 10, 0.0, 10.0},
        {3.0, 10, 0, 1, 1.0, 1.0},  {-2.0, 10, 0, 1, 0.0, 0.1},  {NOT_A_NUMBER, 10, 0, 1, 0.0, 0.1},
    };
    for (const auto& w : windows)
    {
        EXPECT_NEAR(R::window(w.v, w.percent, w.a, w.b, 0.0), w.low, 1e-12) << w.v;
        EXPECT_NEAR(R::window(w.v, w.percent, w.a, w.b, 1.0), w.high, 1e-12) << w.v;
    }

    // 64-bit counting: the whole unsigned range draws any value; an empty range gives its low end.
    EXPECT_EQ(R::pick(0, ALL_BITS, ALL_BITS), ALL_BITS);
    EXPECT_EQ(R::pick(7, 3, 12345), 7u);
    EXPECT_EQ(R::integer_slider(0, 0, ALL_BITS, 100, ALL_BITS), ALL_BITS);
    // Range [0, 1] at 10 percent: half = min(max(0.05, 1), 0.5) = 0.5, so both values are reachable.
    EXPECT_EQ(R::integer_slider(0, 0, 1, 10, 0), 0u);
    EXPECT_EQ(R::integer_slider(0, 0, 1, 10, 1), 1u);
    for (uint32_t n : {0u, 1u, 77u, ALL_BITS})
    {
        EXPECT_LE(R::integer_slider(500, 1, 10, 40, n), 10u) << "a value above its range stays inside";
        const uint32_t variation = R::variation(100000, 10, n);
        EXPECT_GE(variation, 1u);
        EXPECT_LE(variation, 30000u) << "a variation above 30000 stays inside";
        EXPECT_LE(R::light_width(7, 2, n), 4u) << "an index outside the table stays inside";
        EXPECT_LE(R::light_width(0, 2, n), 2u);
    }
    EXPECT_EQ(R::variation(5, 100, 29999), 30000u);

    // A slider whose range lies below zero keeps its values inside the range.
    for (double r : {0.0, 0.5, 1.0})
    {
        const double value = R::real_slider(-5.0, -10.0, -5.0, 40, r);
        EXPECT_GE(value, -10.0);
        EXPECT_LE(value, -5.0);
    }
    EXPECT_DOUBLE_EQ(R::real_slider(50.0, 0.0, 100.0, 10, 0.0), 45.0);
    EXPECT_DOUBLE_EQ(R::real_slider(50.0, 0.0, 100.0, 10, 1.0), 55.0);

    // One seamless size keeps its entry; several are drawn by index, halves to even.
    EXPECT_EQ(R::listed_size({300.0}, 300.0, 20, 0.7), 300.0);
    EXPECT_EQ(R::listed_size({1.0, 2.0, 3.0}, 2.0, 100, 0.25), 1.0); // index 0.5 rounds to 0
    EXPECT_EQ(R::listed_size({1.0, 2.0, 3.0}, 1.0, 100, 0.75), 3.0); // index 1.5 rounds to 2
    EXPECT_EQ(R::listed_size({1.0, 2.0, 3.0}, 3.0, 20, 1.0), 3.0);
    EXPECT_THROW(R::listed_size({}, 1.0, 20, 0.5), Zelk::StateError);
    EXPECT_EQ(R::free_size(50.0, 0.0, 40, 0.5), 50.0) << "no side: the size stays";
    EXPECT_DOUBLE_EQ(R::free_size(25.0, 100.0, 100, 0.5), 25.0);

    // A value that would leave the doubles keeps its value.
    EXPECT_EQ(R::spread(1.5e308, 0.7, 1.0), 1.5e308);
    EXPECT_DOUBLE_EQ(R::spread(0.5, 0.3, -1.0), 0.2);
    EXPECT_EQ(R::wrap_hue(NOT_A_NUMBER), 0.0);
    EXPECT_EQ(R::wrap_hue(-30.0), 330.0);
    EXPECT_EQ(R::wrap_hue(720.0), 0.0);
}

TEST_F(PresetRandomizationTest, ControlsAreDrawnAndLocksHold)
{
    if (!connected)
        GTEST_SKIP() << "the root component offers no input";
    PresetState base;
    base.capture(context);
    ASSERT_EQ(base.controls.size(), 3u);
    EXPECT_EQ(base.find_control(L"count").value.get_unsigned(), 5u);
    EXPECT_EQ(message_of([&] { base.find_control(L"none"); }), L"Item with name none not found in preset items");

    // Equal seeds give equal states; every drawn value lies in its control's range.
    const RandomizationSettings medium(1);
    LocksInfo locks;
    uint32_t first_seed = 1234;
    uint32_t second_seed = 1234;
    const PresetState first = randomize_preset(context, medium, base, base, first_seed, locks);
    const PresetState second = randomize_preset(context, medium, base, base, second_seed, locks);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first_seed, second_seed);
    EXPECT_TRUE(first != base);
    const Property& drawn = first.find_control(L"count").value;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    drawn.get_unsigned_range(minimum, maximum);
    EXPECT_GE(drawn.get_unsigned(), minimum);
    EXPECT_LE(drawn.get_unsigned(), maximum);
    first.lighting.validate();

    // Everything locked: ten attempts, one hue draw each, then the base state.
    const PresetState& plain = base;
    locks.take_from_components(context.get_component_manager());
    locks.set_lighting_locks({true, true, true, true, true, true, true});
    for (auto& [name, locked] : locks.get_control_locks())
        locked = true;
    locks.set_size_locked(true);
    locks.set_variation_locked(true);
    uint32_t seed = 99;
    uint32_t expected = 99;
    for (int i = 0; i < 10; ++i)
        Zelk::Math::next_random(expected);
    EXPECT_TRUE(randomize_preset(context, medium, plain, plain, seed, locks) == plain);
    EXPECT_EQ(seed, expected);

    // A target above 8 returns the base state; a checkbox named as target is drawn even at the low level.
    PresetState current = plain;
    current.find_control(L"count").value.set_unsigned(2);
    seed = 5;
    EXPECT_TRUE(randomize_preset_item(context, RandomizationSettings(0), plain, current, seed, 9, L"") == plain);
    // (A drawn value equal to the current one is drawn again, so the flag comes back turned over.)
    for (uint32_t start : {0u, 1u, 2u})
    {
        seed = start;
        const PresetState toggled =
            randomize_preset_item(context, RandomizationSettings(0), plain, plain, seed, RANDOMIZE_CONTROL, L"flag");
        EXPECT_NE(toggled.find_control(L"flag").value.get_bool(), plain.find_control(L"flag").value.get_bool());
        EXPECT_TRUE(toggled.find_control(L"count").value.equals(plain.find_control(L"count").value));
    }
}

TEST_F(PresetRandomizationTest, LightingStaysValid)
{
    LightingSettings lighting;
    lighting.m_ambient_light = {0.2, -0.1, 0.3}; // mixed signs: left alone, nothing drawn
    AreaLight flat;
    flat.m_direction[0] = 1.0;
    flat.m_direction[2] = 0.0;
    flat.m_angular_width_index = 4;
    lighting.m_lights = {flat, AreaLight()};
    root().set_lighting_settings(lighting);
    PresetState base;
    base.capture(context);
    LocksInfo locks;

    // The ambient colour alone: mixed signs never change, so every attempt draws only its hue shift.
    uint32_t seed = 7;
    uint32_t expected = 7;
    for (int i = 0; i < 10; ++i)
        Zelk::Math::next_random(expected);
    EXPECT_TRUE(randomize_preset_item(context, RandomizationSettings(1), base, base, seed, RANDOMIZE_AMBIENT_COLOR,
                                      L"") == base);
    EXPECT_EQ(seed, expected);

    for (uint32_t start = 0; start < 30; ++start)
    {
        seed = start;
        const PresetState low = randomize_preset_item(context, RandomizationSettings(0), base, base, seed,
                                                      RANDOMIZE_LIGHTING_ELEMENTS, L"");
        low.lighting.validate();
        EXPECT_GE(low.lighting.m_lights[0].m_direction[2], 0.0) << "the hemisphere is kept at the low level";
        EXPECT_LE(low.lighting.m_lights[0].m_angular_width_index, 4u);
        const double* d = low.lighting.m_lights[1].m_direction;
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-9);
        EXPECT_EQ(low.lighting.m_ambient_light.green, -0.1);
    }

    // No environment storage: a random environment cannot be chosen.
    seed = 3;
    EXPECT_EQ(message_of([&] { randomize_preset(context, RandomizationSettings(2), base, base, seed, locks); }),
              L"Invalid getting of random occlusion environment index ");
    const RandomizationSettings low(0);
    EXPECT_EQ(message_of([&] { randomize_preset_item(context, low, base, base, seed, RANDOMIZE_ENVIRONMENT, L""); }),
              L"Invalid getting of random environment index ");
}

// A state keeps its size with the full size of the picture it was taken on (the shorter output side times the
// sampling rate): on a picture of another size it gives, and compares as, the same proportion; a state of an
// unknown picture keeps its size as it is.
TEST_F(PresetRandomizationTest, AStateKeepsItsSizeAsAProportionOfItsPicture)
{
    PresetState taken;
    taken.capture(context);
    EXPECT_EQ(taken.full_size, 300.0);
    taken.size = 120.0;
    EXPECT_EQ(taken.size_for(300.0), taken.size);
    EXPECT_DOUBLE_EQ(taken.size_for(600.0), 2 * taken.size);

    PresetState larger = taken;
    larger.size = 2 * taken.size;
    larger.full_size = 600.0;
    EXPECT_TRUE(larger == taken);
    EXPECT_TRUE(taken == larger);
    larger.size = taken.size;
    EXPECT_TRUE(larger != taken);

    PresetState unknown = taken;
    unknown.full_size = 0.0;
    EXPECT_EQ(unknown.size_for(600.0), taken.size);
    EXPECT_TRUE(unknown == taken);
    unknown.size = 2 * taken.size;
    EXPECT_TRUE(unknown != taken);
    EXPECT_EQ(taken.size_for(0.0), taken.size);
    EXPECT_EQ(taken.size_for(NOT_A_NUMBER), taken.size);
}
