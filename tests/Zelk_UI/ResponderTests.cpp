/*
 * Checks how the send_* builders turn platform input into NativeEvent records, how a responder
 * wrapper hands them to its callback, how a wrapper is disposed and moved, and how ClickCounter
 * numbers presses. A responder test installs a callback, sends platform events through a builder
 * and inspects what the callback stored, either in the shared list seen or through its user data.
 * The fixture clears that list first, since it is a global that outlives a single test. Wrappers
 * are created with new and end with dispose(), because their destructor is protected.
 */
#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/NSResponder_Wrapper.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Zelk;

namespace
{

// What a callback saw of one record.
struct Seen
{
    std::int32_t event_class;
    std::int32_t id;
    void* user_data;
    // Compared with nullptr but not dereferenced, because the platform event may be gone once the
    // send has returned.
    const PlatformEvent* platform;
    bool has_character;
    // Empty when the record has no modifier parameter, which keeps absent apart from present but
    // zero.
    std::optional<std::uint64_t> modifiers;
};

std::vector<Seen> seen;
bool answer = true;

bool record_callback(NativeEvent* event, void* user_data)
{
    seen.push_back({event->get_event_class(), event->get_event_id(), user_data, event->get_native_event(),
                    event->has_parameter(EC_PARAM_CHARACTER),
                    event->has_parameter(EC_PARAM_MODIFIERS)
                        ? std::optional(event->get_unsigned_long(EC_PARAM_MODIFIERS))
                        : std::nullopt});
    return answer;
}

class TestWrapper : public NSResponder_Wrapper
{
public:
    using NSResponder_Wrapper::NSResponder_Wrapper;
    // Moves the responder part alone: call_base and log start from their defaults in the new
    // wrapper, so it disposes normally and logs nothing.
    TestWrapper(TestWrapper&& other) noexcept : NSResponder_Wrapper(std::move(other)) {}

    bool call_base = true;
    std::vector<const char*>* log = nullptr;

protected:
    ~TestWrapper() override
    {
        if (log)
            log->push_back("destroyed");
    }
    // Leaving out the base call when call_base is false imitates a subclass that breaks the chain,
    // which dispose() must detect.
    void dispose_internal(bool* done) override
    {
        if (log)
            log->push_back("notified");
        if (call_base)
            NSResponder_Wrapper::dispose_internal(done);
    }
};

class FakeInput : public PlatformInputState
{
public:
    NativePoint mouse_location() const override { return {3, 4}; }
    std::uint64_t pressed_mouse_buttons() const override { return 5; }
};

class ResponderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seen.clear();
        answer = true;
    }
};

PlatformEventRef platform_event(std::int32_t type, std::uint64_t modifiers)
{
    PlatformEvent event;
    event.type = type;
    event.modifier_flags = modifiers;
    return std::make_shared<const PlatformEvent>(event);
}

} // namespace

TEST_F(ResponderTest, WithoutCallbackEveryBuilderAnswersFalse)
{
    TestWrapper* wrapper = new TestWrapper();
    auto event = platform_event(PET_LEFT_MOUSE_DOWN, 0);
    EXPECT_FALSE(send_mouse_down_event(*wrapper, event, NMB_LEFT));
    EXPECT_FALSE(send_mouse_up_event(*wrapper, event, NMB_LEFT));
    EXPECT_FALSE(send_mouse_dragged_event(*wrapper, event, NMB_LEFT));
    EXPECT_FALSE(send_mouse_moved_event(*wrapper, event));
    EXPECT_FALSE(send_scroll_wheel_event(*wrapper, event));
    EXPECT_FALSE(send_magnify_event(*wrapper, event, true));
    EXPECT_FALSE(send_key_event(*wrapper, *platform_event(PET_KEY_DOWN, 0)));
    EXPECT_FALSE(send_control_hit_event(*wrapper));
    send_text_end_editing_event(*wrapper);
    send_segmented_event(*wrapper);
    // No record was built, so the platform event is held only here.
    EXPECT_EQ(event.use_count(), 1);
    wrapper->dispose();
}

TEST_F(ResponderTest, MouseEventsCarrySourceButtonsAndOnlyDeviceIndependentModifiers)
{
    FakeInput input;
    // The fake is registered by pointer and lives on this stack frame, so the previous state is
    // put back before the test ends.
    PlatformInputState* previous = set_platform_input_state(&input);
    int user = 0;
    TestWrapper* wrapper = new TestWrapper(record_callback, &user);
    std::uint32_t button = 0;
    void* source = nullptr;
    std::uint64_t pressed = 0;
    // The lambda captures nothing and so converts to a plain function pointer; it reaches the
    // three locals through its data. It reads these parameters itself because Seen does not hold
    // them, then lets record_callback store the rest.
    wrapper->set_callback(
        [](NativeEvent* e, void* data) {
            auto* out = static_cast<std::tuple<std::uint32_t*, void**, std::uint64_t*>*>(data);
            *std::get<0>(*out) = e->get_unsigned(EC_PARAM_BUTTON);
            *std::get<1>(*out) = e->get_pointer(EC_PARAM_SOURCE);
            *std::get<2>(*out) = e->get_unsigned_long(EC_PARAM_PRESSED_BUTTONS);
            return record_callback(e, nullptr);
        },
        nullptr);
    std::tuple<std::uint32_t*, void**, std::uint64_t*> out{&button, &source, &pressed};
    // The tuple did not exist yet when the callback was installed, so the same function is set
    // again, now with its data. This must come before the first send, since the lambda
    // dereferences data.
    wrapper->set_callback(wrapper->get_callback(), &out);

    EXPECT_TRUE(send_mouse_down_event(*wrapper, platform_event(PET_RIGHT_MOUSE_DOWN, PMF_COMMAND | 0x1234), NMB_RIGHT));
    EXPECT_EQ(button, 2u);
    EXPECT_EQ(source, wrapper);
    EXPECT_EQ(pressed, 5u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, EC_EVENT_MOUSE_DOWN);
    EXPECT_NE(seen[0].platform, nullptr);
    // The mouse builder drops the low bits 0x1234 and keeps PMF_COMMAND; the key events in the
    // next test keep their low bits.
    EXPECT_EQ(seen[0].modifiers, std::optional<std::uint64_t>(PMF_COMMAND));
    EXPECT_EQ(NativeEvent::get_mouse_location(), (NativePoint{3, 4}));
    set_platform_input_state(previous);
    wrapper->dispose();
}

TEST_F(ResponderTest, KeyEventsPickTheirIdAndCarryAllModifierBits)
{
    int user = 0;
    TestWrapper* wrapper = new TestWrapper(record_callback, &user);
    PlatformEvent key = *platform_event(PET_KEY_DOWN, PMF_SHIFT | 0x42);
    key.characters.push_back(u'a');
    EXPECT_TRUE(send_key_event(*wrapper, key));
    // is_repeat stays true from here on, so the key-up and flags-changed sends also show that it
    // does not alter their ids.
    key.is_repeat = true;
    send_key_event(*wrapper, key);
    key.type = PET_KEY_UP;
    send_key_event(*wrapper, key);
    key.type = PET_FLAGS_CHANGED;
    send_key_event(*wrapper, key);
    key.type = PET_LEFT_MOUSE_DOWN;
    // Not a key type, so the answer is false and the callback is not reached: five sends leave
    // four records.
    EXPECT_FALSE(send_key_event(*wrapper, key));

    ASSERT_EQ(seen.size(), 4u);
    const std::int32_t ids[] = {EC_EVENT_KEYBOARD_KEY_DOWN, EC_EVENT_KEYBOARD_KEY_REPEAT, EC_EVENT_KEYBOARD_KEY_UP,
                                EC_EVENT_KEYBOARD_FLAGS_CHANGED};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(seen[i].event_class, EC_EVENT_CLASS_KEYBOARD);
        EXPECT_EQ(seen[i].id, ids[i]);
        EXPECT_EQ(seen[i].platform, nullptr);
        EXPECT_EQ(seen[i].modifiers, std::optional<std::uint64_t>(PMF_SHIFT | 0x42));
        // The character 'a' is still in key for the flags-changed send, yet record 3 must not
        // carry it.
        EXPECT_EQ(seen[i].has_character, i != 3) << i;
        EXPECT_EQ(seen[i].user_data, &user);
    }
    wrapper->dispose();
}

TEST_F(ResponderTest, DisposeRunsTheChainAndRefusesAChainCutShort)
{
    std::vector<const char*> log;
    TestWrapper* broken = new TestWrapper();
    broken->log = &log;
    broken->call_base = false;
    try
    {
        // With the base call left out, dispose() must throw after the notification and before
        // destruction, so the wrapper can still be used.
        broken->dispose();
        FAIL() << "dispose did not throw";
    }
    catch (const CocoaRuntimeError& e)
    {
        EXPECT_STREQ(e.what(), "Super implementation must be called from all dispose_internal() methods.");
    }
    EXPECT_EQ(log, (std::vector<const char*>{"notified"}));
    // Still alive: mend it and dispose for real.
    broken->call_base = true;
    broken->dispose();
    EXPECT_EQ(log, (std::vector<const char*>{"notified", "notified", "destroyed"}));
}

TEST_F(ResponderTest, ControlTargetFollowsAMovedWrapperAndOutlivesItSafely)
{
    int first_user = 1;
    TestWrapper* original = new TestWrapper(record_callback, &first_user);
    // The target is shared, so this reference keeps it alive after the wrapper is gone. Asking
    // twice gives the same object.
    std::shared_ptr<ZelkControlTarget> target = original->get_control_target();
    EXPECT_EQ(target->get_delegate(), original);
    EXPECT_EQ(original->get_control_target(), target);

    TestWrapper* moved = new TestWrapper(std::move(*original));
    EXPECT_FALSE(original->has_callback());
    EXPECT_EQ(target->get_delegate(), moved);
    // Disposing the emptied wrapper must not clear the delegate, which by now is the moved
    // wrapper.
    original->dispose();
    EXPECT_EQ(target->get_delegate(), moved);

    target->on_control_hit();
    target->on_text_field_did_end_editing();
    target->on_segmented_control();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, EC_EVENT_CONTROL_HIT);
    EXPECT_EQ(seen[1].id, EC_EVENT_CONTROL_FOCUS_CHANGED);
    EXPECT_EQ(seen[2].id, EC_EVENT_SEGMENTED_ACTION);
    EXPECT_EQ(seen[0].user_data, &first_user);

    moved->dispose();
    EXPECT_EQ(target->get_delegate(), nullptr);
    target->on_control_hit(); // the platform control outlived the wrapper: nothing happens
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ResponderTest, WheelKindAndMagnifyFirstFlag)
{
    std::vector<std::int64_t> values;
    TestWrapper* wrapper = new TestWrapper(
        [](NativeEvent* e, void* data) {
            auto* out = static_cast<std::vector<std::int64_t>*>(data);
            out->push_back(e->get_event_id() == EC_EVENT_MOUSE_WHEEL ? e->get_long(EC_PARAM_WHEEL_KIND)
                                                                     : e->get_long(EC_PARAM_FIRST_GESTURE));
            return false;
        },
        &values);
    PlatformEvent wheel = *platform_event(PET_SCROLL_WHEEL, 0);
    EXPECT_FALSE(send_scroll_wheel_event(*wrapper, std::make_shared<const PlatformEvent>(wheel)));
    wheel.subtype = 1;
    send_scroll_wheel_event(*wrapper, std::make_shared<const PlatformEvent>(wheel));
    send_magnify_event(*wrapper, platform_event(PET_MAGNIFY, 0), true);
    send_magnify_event(*wrapper, platform_event(PET_MAGNIFY, 0), false);
    // The wheel event as built gives kind 1 and subtype 1 gives kind 2; the magnify flag true and
    // false give 1 and 0.
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2, 1, 0}));
    wrapper->dispose();
}

#include "Zelk_UI/ClickCounter.h"

TEST(ClickCounterTest, CountsPressesOfOneButtonCloseInTimeAndPlace)
{
    Zelk::ClickCounter counter(400, 4);
    struct Step
    {
        std::uint32_t button;
        std::int64_t time;
        Zelk::NativePoint at;
        std::int64_t count;
    };
    // With limits of 400 in time and 4 in distance, the press at 1200 is 200 later and moved by
    // (2, 1), so it counts 2. The press at 2300 comes 500 after the last and starts again at 1. A
    // press is compared with the one before, not with the first: 1800 is 800 after 1000 and still
    // counts 4.
    const Step steps[] = {
        {1, 1000, {10, 10}, 1}, {1, 1200, {12, 9}, 2}, {1, 1500, {12, 9}, 3},
        {1, 1800, {12, 9}, 4},  {1, 2300, {12, 9}, 1}, // too late
        {2, 2400, {12, 9}, 1},                         // other button
        {2, 2500, {30, 9}, 1},                         // too far
        {2, 2600, {30, 9}, 2},
    };
    for (const Step& s : steps)
        EXPECT_EQ(counter.press(s.button, s.time, s.at), s.count) << s.time;
    EXPECT_EQ(counter.current(), 2);
}
