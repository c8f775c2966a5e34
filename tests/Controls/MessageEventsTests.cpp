#include "Controls/ControlTestSupport.h"

#include "Controls/MessageEvents.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_UI/PlatformEvent.h"

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;

TEST(MessageEventsTest, KeyRecordsGiveUpperCaseCharactersAndKeyboardModifierBits)
{
    struct Case
    {
        char16_t character;
        std::uint64_t flags;
        std::uint32_t key_code;
        std::int32_t key;
        std::uint32_t modifiers;
    };
    const Case cases[] = {
        {u'w', Zelk::PMF_COMMAND, 13, 0x57, MODIFIER_COMMAND},
        {1, Zelk::PMF_CONTROL, 0, 0x41, MODIFIER_CONTROL},
        {u'a', Zelk::PMF_CONTROL, 0, 0x41, MODIFIER_CONTROL},
        {u'q', 0, 12, 0x51, 0},
        {0xdf, Zelk::PMF_OPTION, 1, 0x53, MODIFIER_OPTION}, // Option+S reports "S"
        {u'7', 0, 26, '7', 0},
        {0xe9, 0, 0, 0xe9, 0},
    };
    for (const Case& c : cases)
    {
        NativeEvent record = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, c.character, c.flags, c.key_code);
        MessageEvent message(record);
        message.processed = true;
        KeyboardEvent key(message);
        key.processed = true;
        EXPECT_EQ(key.key, c.key) << int(c.character);
        EXPECT_EQ(key.modifiers, c.modifiers) << int(c.character);
    }

    // A key record that carries no modifier flags has none; the character is read as usual.
    NativeEvent plain(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_KEY_DOWN);
    plain.set_char(Zelk::EC_PARAM_CHARACTER, u'q');
    plain.set_unsigned(Zelk::EC_PARAM_KEY_CODE, 12);
    {
        MessageEvent message(plain);
        message.processed = true;
        KeyboardEvent key(message);
        key.processed = true;
        EXPECT_EQ(key.key, 0x51);
        EXPECT_EQ(key.modifiers, 0u);
    }

    // A key record without its character fails in the record's reader.
    NativeEvent incomplete(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_KEY_DOWN);
    incomplete.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, 0);
    MessageEvent message(incomplete);
    message.processed = true;
    EXPECT_ANY_THROW(KeyboardEvent key(message));
}

TEST(MessageEventsTest, MouseRecordsMapButtonsAndCommandToBothBits)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN,
                       platform_event(Zelk::PET_RIGHT_MOUSE_DOWN));
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, 2);
    record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS, 3);
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, Zelk::PMF_COMMAND | Zelk::PMF_CONTROL);
    MessageEvent message(record);
    message.processed = true;
    MouseEvent mouse(message, nullptr);
    mouse.processed = true;
    EXPECT_EQ(mouse.button, 4u);
    EXPECT_EQ(mouse.pressed_buttons, 5u);
    EXPECT_EQ(mouse.modifiers, 10u);
    EXPECT_TRUE(mouse.is_command_down());

    EXPECT_THROW(ColorControlEvent unsupported(message), Zelk::RuntimeError);
}

// An input record copies the message's fields and keeps the mask it is given; a key record made with the Control
// key alone answers like a bare mask of 8.
TEST(MessageEventsTest, AnInputRecordKeepsTheMessageFieldsAndItsMask)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_MOVED);
    MessageEvent message(record);
    message.processed = true;
    message.set_handled();
    InputEvent input(message, MODIFIER_SHIFT | MODIFIER_CONTROL);
    // All six fields come along, the processed flag too.
    EXPECT_TRUE(input.processed);
    EXPECT_EQ(input.native_event, &record);
    EXPECT_EQ(input.event_class, Zelk::EC_EVENT_CLASS_MOUSE);
    EXPECT_EQ(input.event_id, Zelk::EC_EVENT_MOUSE_MOVED);
    EXPECT_TRUE(input.handled);
    EXPECT_EQ(input.result, 0);
    EXPECT_EQ(input.modifiers, 12u);
    EXPECT_TRUE(input.is_shift_down());
    EXPECT_FALSE(input.is_control_down());

    NativeEvent control_key = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'a', Zelk::PMF_CONTROL, 0);
    MessageEvent key_message(control_key);
    key_message.processed = true;
    KeyboardEvent key(key_message);
    EXPECT_TRUE(key.processed);
    EXPECT_FALSE(key.is_control_down());
    EXPECT_TRUE(key.has_no_modifiers());
}

// A font change nobody marked handled is logged when its record goes, never thrown; not while an exception
// unwinds.
TEST(MessageEventsTest, AnUnhandledFontChangeIsLoggedUnlessAnExceptionUnwinds)
{
    const bool reported_before = Zelk::Kernel::was_exception_reported();
    const char* const text = "SetFontEvent was not handled properly.";
    const auto log_of = [](auto&& body) {
        Zelk::Kernel::clear_exception_reported();
        ::testing::internal::CaptureStderr();
        body();
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string unhandled = log_of([] { SetFontEvent event(nullptr, true); });
    EXPECT_NE(unhandled.find(text), std::string::npos) << unhandled;
    const std::string handled = log_of([] {
        SetFontEvent event(nullptr, false);
        event.processed = true;
    });
    EXPECT_EQ(handled.find(text), std::string::npos) << handled;
    const std::string unwinding = log_of([] {
        try
        {
            SetFontEvent event(nullptr, true);
            throw Zelk::RuntimeError(L"the change failed");
        }
        catch (const Zelk::RuntimeError&)
        {
        }
    });
    EXPECT_EQ(unwinding.find(text), std::string::npos) << unwinding;
    if (!reported_before)
        Zelk::Kernel::clear_exception_reported();
}

// A record that no slot took is logged with its class and kind, unless an exception unwinds or one was reported
// already (that report included): the run went wrong then, and records left undone on the way are its consequence.
TEST(MessageEventsTest, ARecordNoSlotTookIsLoggedUntilAnExceptionWasReported)
{
    const bool reported_before = Zelk::Kernel::was_exception_reported();
    const auto log_of_unprocessed = [](Zelk::NativeEvent record) {
        ::testing::internal::CaptureStderr();
        {
            MessageEvent message(record);
        }
        return ::testing::internal::GetCapturedStderr();
    };
    Zelk::Kernel::clear_exception_reported();
    const std::string key = log_of_unprocessed(key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'q'));
    EXPECT_NE(key.find("Message event (EC_EVENT_CLASS_KEYBOARD, 36) was not handled properly."), std::string::npos)
        << key;
    EXPECT_TRUE(Zelk::Kernel::is_exception_in_flight());
    EXPECT_EQ(log_of_unprocessed(NativeEvent(9, 50)), "");

    Zelk::Kernel::clear_exception_reported();
    const std::string other = log_of_unprocessed(NativeEvent(9, 50));
    EXPECT_NE(other.find("Message event (9, 50) was not handled properly."), std::string::npos) << other;

    Zelk::Kernel::clear_exception_reported();
    ::testing::internal::CaptureStderr();
    Zelk::Kernel::report_exception(Zelk::RuntimeError(L"earlier failure"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log_of_unprocessed(key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'q')), "");

    if (!reported_before)
        Zelk::Kernel::clear_exception_reported();
}
