/*
 * Exercises an event record that stores typed values under numeric parameter names and may carry a
 * shared platform event. Each kind of value accepts its own range of names, and a setter or getter
 * given a name outside it throws before anything is stored or looked up. Strings are held by
 * retain count and platform events by shared pointer, so the tests count owners before and after a
 * move. The last tests cover the text description and the readers that take their answers from the
 * platform event.
 */
#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/NativeEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Zelk;

namespace
{

// Turns the expected exception into its message so that tables can compare text. Another exception
// type passes through and fails the test, and a call that succeeds gives a text that matches none
// of the expected messages.
std::string failure_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CocoaRuntimeError& e)
    {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(NativeEventTest, EachKindRefusesNamesOutsideItsRange)
{
    // The calls below capture this one record by reference, so it has to outlive the table.
    // Nothing has been stored in it, so the getters in the table show that the name is checked
    // before the lookup: they report a wrong name, not a missing parameter.
    NativeEvent e(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_DRAW);
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { e.set_pointer(9, nullptr); }, "Incorrect Parameter name for pointer value."},
        {[&] { e.set_rect(8, {}); }, "Incorrect Parameter name for rect value."},
        {[&] { e.set_size(20, {}); }, "Incorrect Parameter name for size value."},
        {[&] { e.set_point(23, {}); }, "Incorrect Parameter name for point value."},
        {[&] { e.set_long(32, 0); }, "Incorrect Parameter name for long value."},
        {[&] { e.set_unsigned(38, 0); }, "Incorrect Parameter name for unsigned value."},
        {[&] { e.set_unsigned_long(42, 0); }, "Incorrect Parameter name for unsigned long value."},
        {[&] { e.set_char(45, 0); }, "Incorrect Parameter name for char value."},
        {[&] { e.set_string(50, u"x"); }, "Incorrect Parameter name for string value."},
        {[&] { e.set_array(53, nullptr); }, "Incorrect Parameter name for array value."},
        {[&] { e.get_pointer(-1); }, "Incorrect Parameter name for pointer value."},
        {[&] { e.get_char(41); }, "Incorrect Parameter name for char value."},
        {[&] { e.get_string(44); }, "Incorrect Parameter name for string value."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_of(c.call), c.message);
    // A refused set must leave nothing behind.
    EXPECT_FALSE(e.has_parameter(9));
    // The range ends: 8 is a pointer, 9 a rect.
    e.set_pointer(8, &e);
    // Name 9 was refused as a pointer above and is valid as a rect, so the two ranges meet without
    // overlapping.
    e.set_rect(9, {1, 2, 3, 4});
    EXPECT_EQ(e.get_pointer(8), &e);
    EXPECT_EQ(e.get_rect(9), (NativeRect{1, 2, 3, 4}));
}

TEST(NativeEventTest, AbsentNamesFailExceptForStringsAndArrays)
{
    const NativeEvent e(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_RESIZED);
    EXPECT_EQ(failure_of([&] { e.get_long(EC_PARAM_CHANGE_FLAGS); }), "No parameter for paramater name found.");
    // A pointer result can say "absent" with null, while a long has no value to spare for that and
    // therefore throws.
    EXPECT_EQ(e.get_string(EC_PARAM_TEXT), nullptr);
    EXPECT_EQ(e.get_array(EC_PARAM_FILES), nullptr);
    EXPECT_FALSE(e.has_parameter(EC_PARAM_TEXT));
}

TEST(NativeEventTest, ValuesRoundTripAndTheLastSetWins)
{
    NativeEvent e(EC_EVENT_CLASS_KEYBOARD, EC_EVENT_KEYBOARD_KEY_DOWN);
    e.set_char(EC_PARAM_CHARACTER, 0x1F600);
    // Only the low 16 bits survive: 0x1F600 less 0x10000 is 0xF600.
    EXPECT_EQ(e.get_char(EC_PARAM_CHARACTER), 0xF600);
    e.set_long(EC_PARAM_CHANGE_FLAGS, 3);
    e.set_long(EC_PARAM_CHANGE_FLAGS, -7);
    EXPECT_EQ(e.get_long(EC_PARAM_CHANGE_FLAGS), -7);
    // The value fills 48 bits, so a passage through a 32-bit type would show.
    e.set_unsigned_long(EC_PARAM_MODIFIERS, 0xFFFF'FFFF'FFFFull);
    EXPECT_EQ(e.get_unsigned_long(EC_PARAM_MODIFIERS), 0xFFFF'FFFF'FFFFull);
    e.set_size(EC_PARAM_MIN_SIZE, {3, 4});
    EXPECT_EQ(e.get_size(EC_PARAM_MIN_SIZE), (NativeSize{3, 4}));
    e.set_point(EC_PARAM_POINT, {5, 6});
    EXPECT_EQ(e.get_point(EC_PARAM_POINT), (NativePoint{5, 6}));
    e.set_string(EC_PARAM_TEXT, u"first");
    e.set_string(EC_PARAM_TEXT, u"second");
    EXPECT_EQ(e.get_string(EC_PARAM_TEXT)->get_units(), u"second");
    auto files = std::make_shared<const NativeStringArray>(NativeStringArray{u"/a", u"/b"});
    e.set_array(EC_PARAM_FILES, files);
    // Shared pointers compare by address, so this proves that the same array comes back and not an
    // equal copy.
    EXPECT_EQ(e.get_array(EC_PARAM_FILES), files);
    EXPECT_TRUE(e.has_parameter(EC_PARAM_FILES));
}

TEST(NativeEventTest, RecordsRetainStringsUntilTheyGo)
{
    // The test owns the first reference and gives it up with the release at the end.
    Platform::NativeString* text = Platform::NativeString::create_with_c_string("hello");
    {
        NativeEvent e(EC_EVENT_CLASS_TEXT, EC_EVENT_TEXT_VALIDATE);
        e.set_string(EC_PARAM_TEXT, text);
        EXPECT_EQ(text->get_retain_count(), 2u);
        NativeEvent moved(std::move(e));
        // The move hands over the event's reference. A count of 3 would mean that it had been
        // copied and retained again.
        EXPECT_EQ(text->get_retain_count(), 2u);
        // Reading the moved-from event is intended here: it must be left without the parameter, or
        // both destructors would release the same reference.
        EXPECT_FALSE(e.has_parameter(EC_PARAM_TEXT));
        EXPECT_EQ(moved.get_string(EC_PARAM_TEXT), text);
    }
    EXPECT_EQ(text->get_retain_count(), 1u);
    text->release();
}

TEST(NativeEventTest, MovingTakesThePlatformEvent)
{
    PlatformEvent down;
    down.type = PET_LEFT_MOUSE_DOWN;
    auto platform = std::make_shared<const PlatformEvent>(down);
    NativeEvent e(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_DOWN, platform);
    NativeEvent moved(std::move(e));
    EXPECT_EQ(e.get_native_event(), nullptr);
    EXPECT_EQ(moved.get_native_event(), platform.get());
    // The two owners are the local pointer and the new event.
    EXPECT_EQ(platform.use_count(), 2);
}

TEST(NativeEventTest, DescribeNamesFiveClassesAndNumbersTheRest)
{
    // This class has no name in the description and appears as its number, while the control class
    // below is spelled out. The event kind is printed as a number in both.
    EXPECT_EQ(NativeEvent(EC_EVENT_CLASS_GESTURE, EC_EVENT_GESTURE_MAGNIFY).describe(), "(5, 45)");
    EXPECT_EQ(NativeEvent(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_DRAW).describe(), "(EC_EVENT_CLASS_CONTROL, 14)");
    EXPECT_EQ(NativeEvent(EC_EVENT_CLASS_KEYBOARD, 36).describe(), "(EC_EVENT_CLASS_KEYBOARD, 36)");
    EXPECT_EQ(NativeEvent(EC_EVENT_CLASS_FORM, 1).describe(), "(0, 1)");
}

TEST(NativeEventTest, PlatformEventReadersGiveZerosWithoutAnEvent)
{
    const NativeEvent none(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_MOVED);
    EXPECT_EQ(none.get_screen_location(), (NativePoint{}));
    EXPECT_EQ(none.get_click_count(), 0);

    PlatformEvent p;
    p.type = PET_LEFT_MOUSE_DOWN;
    p.location_in_window = {10.5, -3.5};
    p.window_number = 7;
    p.window_origin_on_screen = {100, 200};
    p.click_count = 2;
    p.scrolling_delta_y = -1.25;
    // The event gets its own copy of the platform event, so the later change to p does not reach
    // it.
    const NativeEvent e(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_DOWN, std::make_shared<const PlatformEvent>(p));
    EXPECT_EQ(e.get_location_in_window(), (NativePoint{10.5, -3.5}));
    // The expected values match offsets rounded away from zero before the origin is added: 100 +
    // 11 = 111 and 200 - 4 = 196. Rounding the sum 196.5 upwards would give 197 instead.
    EXPECT_EQ(e.get_screen_location(), (NativePoint{111, 196}));
    EXPECT_EQ(e.get_click_count(), 2);
    EXPECT_EQ(e.get_scrolling_delta_y(), -1.25);

    // Location and origin stay filled in, so the zero result below comes from the window number
    // alone.
    p.window_number = 0;
    const NativeEvent windowless(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_DOWN, std::make_shared<const PlatformEvent>(p));
    EXPECT_EQ(windowless.get_screen_location(), (NativePoint{}));
}
