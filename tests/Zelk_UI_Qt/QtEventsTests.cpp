/*
 * Builds Qt key, mouse and wheel events by hand and checks the PlatformEvent record each is
 * translated into. Modifiers change their names on the way: Ctrl becomes Command, Alt becomes
 * Option and Meta becomes Control. Key records carry a key code and the characters a key stands
 * for, mouse records are placed relative to the top-level window, and wheel records use their
 * subtype to tell notched scrolling from smooth. Flags are compared as whole values, so an extra
 * bit fails a test as much as a missing one.
 */
#include "support/QtTestApplication.h"

#include "Zelk_UI_Qt/QtEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Zelk;
using namespace Zelk::QtPlatform;

namespace
{

PlatformEvent key(QEvent::Type type, int qt_key, Qt::KeyboardModifiers modifiers, const QString& text,
                  bool repeat = false)
{
    const QKeyEvent event(type, qt_key, modifiers, text, repeat);
    return platform_key_event(event);
}

} // namespace

TEST(QtKeyTranslationTest, CtrlIsCommandAndTypesTheLetter)
{
    // With Ctrl held, Qt delivers the control code 0x17 as the text of W, so the record cannot
    // simply copy the event's text.
    const PlatformEvent w = key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QString(QChar(0x17)));
    EXPECT_EQ(w.type, PET_KEY_DOWN);
    EXPECT_EQ(w.modifier_flags, std::uint64_t(PMF_COMMAND));
    EXPECT_EQ(w.key_code, VK_W);
    EXPECT_EQ(w.characters, u"w");

    // The event has no text at all here: the letter has to come from the key, and Shift makes it
    // upper case.
    const PlatformEvent shifted = key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_EQ(shifted.modifier_flags, std::uint64_t(PMF_COMMAND | PMF_SHIFT));
    EXPECT_EQ(shifted.characters, u"W");

    // Ctrl+[ and Ctrl+] type control codes too; the record carries the brackets.
    EXPECT_EQ(key(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::ControlModifier, QString(QChar(0x1B))).characters, u"[");
    EXPECT_EQ(key(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, QString(QChar(0x1D))).characters, u"]");

    const PlatformEvent alt_super = key(QEvent::KeyRelease, Qt::Key_1, Qt::AltModifier | Qt::MetaModifier, "1");
    EXPECT_EQ(alt_super.type, PET_KEY_UP);
    EXPECT_EQ(alt_super.modifier_flags, std::uint64_t(PMF_OPTION | PMF_CONTROL));
    EXPECT_EQ(alt_super.key_code, VK_1);
}

TEST(QtKeyTranslationTest, SpecialKeysCarryTheirFunctionCharacters)
{
    struct Case
    {
        int qt_key;
        std::uint16_t code;
        char16_t character;
    };
    // Function keys have consecutive characters, so F5 is FK_F1 + 4. The two delete keys are
    // easily mixed up: Qt's Backspace is VK_DELETE with 0x7F, while Qt's Delete is
    // VK_FORWARD_DELETE. Return and the keypad's Enter differ in both code and character.
    const Case cases[] = {
        {Qt::Key_Up, VK_UP_ARROW, FK_UP_ARROW},
        {Qt::Key_Left, VK_LEFT_ARROW, FK_LEFT_ARROW},
        {Qt::Key_F1, VK_F1, FK_F1},
        {Qt::Key_F5, VK_F5, char16_t(FK_F1 + 4)},
        {Qt::Key_Home, VK_HOME, FK_HOME},
        {Qt::Key_Delete, VK_FORWARD_DELETE, FK_DELETE},
        {Qt::Key_Return, VK_RETURN, u'\r'},
        {Qt::Key_Enter, VK_KEYPAD_ENTER, 0x03},
        {Qt::Key_Escape, VK_ESCAPE, 0x1B},
        {Qt::Key_Backspace, VK_DELETE, 0x7F},
        {Qt::Key_Tab, VK_TAB, u'\t'},
        {Qt::Key_PageDown, VK_PAGE_DOWN, FK_PAGE_DOWN},
    };
    for (const Case& c : cases)
    {
        const PlatformEvent e = key(QEvent::KeyPress, c.qt_key, Qt::NoModifier, QString());
        EXPECT_EQ(e.key_code, c.code) << c.qt_key;
        // Stops the test on an empty string, since the next line reads the first character.
        ASSERT_EQ(e.characters.size(), 1u) << c.qt_key;
        EXPECT_EQ(e.characters[0], c.character) << c.qt_key;
    }
}

TEST(QtKeyTranslationTest, ModifierKeysChangeFlagsAndRepeatsAreMarked)
{
    // The record has the modifiers after the key's change.
    const PlatformEvent shift = key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, QString());
    EXPECT_EQ(shift.type, PET_FLAGS_CHANGED);
    EXPECT_EQ(shift.key_code, VK_SHIFT);
    EXPECT_TRUE(shift.characters.empty());
    // The Qt event lists no modifier for the press of Shift itself, so the translation adds it.
    EXPECT_EQ(shift.modifier_flags, std::uint64_t(PMF_SHIFT));

    const PlatformEvent released =
        key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_EQ(released.type, PET_FLAGS_CHANGED);
    // On release the event still lists Control, so its Command flag has to be taken out, which
    // leaves Shift alone.
    EXPECT_EQ(released.modifier_flags, std::uint64_t(PMF_SHIFT));

    const PlatformEvent repeat = key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    EXPECT_TRUE(repeat.is_repeat);
    EXPECT_EQ(repeat.characters, u"a");

    // A dead key has no character until the next key is typed, so it gives an unknown code and no
    // text instead of a guess.
    const PlatformEvent dead = key(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier, QString());
    EXPECT_EQ(dead.key_code, VK_UNKNOWN);
    EXPECT_TRUE(dead.characters.empty());
}

TEST(QtMouseTranslationTest, LocationsTypesAndClickCounts)
{
    ZelkQtTests::application();
    QWidget window;
    window.setGeometry(50, 60, 200, 100);
    QWidget child(&window);
    child.setGeometry(20, 10, 50, 50);
    // Shown before any event is translated, so that the window has a native handle and a position
    // on the screen.
    window.show();

    ClickCounter counter(500, 4);
    const QPointF at(5, 6);
    const QPointF global = child.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // Fixed timestamps keep the click count independent of how fast the test runs.
    press.setTimestamp(1000);
    const PlatformEvent down = platform_mouse_event(press, &child, counter);
    EXPECT_EQ(down.type, PET_LEFT_MOUSE_DOWN);
    // The point (5, 6) in the child, which sits at (20, 10), is (25, 16) in the window.
    EXPECT_EQ(down.location_in_window, (NativePoint{25, 16}));
    EXPECT_EQ(down.click_count, 1);
    EXPECT_EQ(down.modifier_flags, std::uint64_t(PMF_SHIFT));
    EXPECT_NE(down.window_number, 0);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    // Compared with where the window really is, since the platform need not put it at the place
    // asked for.
    EXPECT_EQ(down.window_origin_on_screen, (NativePoint{double(origin.x()), double(origin.y())}));

    QMouseEvent again(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // 200 ms after the first press and at the same point, so it counts as the second click.
    again.setTimestamp(1200);
    EXPECT_EQ(platform_mouse_event(again, &child, counter).click_count, 2);

    // Move events name no button of their own; the buttons held decide. Right held makes a right
    // drag, none held a plain move.
    QMouseEvent drag(QEvent::MouseMove, at, global, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(platform_mouse_event(drag, &child, counter).type, PET_RIGHT_MOUSE_DRAGGED);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(platform_mouse_event(move, &child, counter).type, PET_MOUSE_MOVED);
    // On release the button is no longer among those held, so the type must come from the button
    // that caused the event.
    QMouseEvent middle(QEvent::MouseButtonRelease, at, global, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(platform_mouse_event(middle, &child, counter).type, PET_OTHER_MOUSE_UP);
    EXPECT_EQ(button_from_qt(Qt::MiddleButton), 4u);
    // Qt's button bits are kept as they are: left 1 plus middle 4 gives 5.
    EXPECT_EQ(pressed_buttons_from_qt(Qt::LeftButton | Qt::MiddleButton), 5u);
}

TEST(QtMouseTranslationTest, WheelNotchesAreLinesAndTrackpadsPixels)
{
    QWidget window;
    const QPointF at(1, 1);
    // Qt counts wheel angles in eighths of a degree, 120 to a notch, so -240 is two notches and
    // gives -2 lines.
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const PlatformEvent notch = platform_wheel_event(wheel, &window);
    EXPECT_EQ(notch.subtype, 0);
    EXPECT_EQ(notch.scrolling_delta_y, -2.0);

    // The event has both kinds of delta; the pixels (3, 7) are used and the angle of 40 is
    // ignored.
    QWheelEvent pad(at, at, QPoint(3, 7), QPoint(0, 40), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    const PlatformEvent pixels = platform_wheel_event(pad, &window);
    EXPECT_EQ(pixels.subtype, 1);
    EXPECT_EQ(pixels.scrolling_delta_x, 3.0);
    EXPECT_EQ(pixels.scrolling_delta_y, 7.0);

    // A smooth wheel (part of a notch, no pixels) is no notched wheel: it scrolls natively.
    QWheelEvent smooth(at, at, QPoint(), QPoint(0, 40), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_FALSE(is_notched_wheel(smooth));
    const PlatformEvent part = platform_wheel_event(smooth, &window);
    EXPECT_EQ(part.subtype, 1);
    // Still counted in notches, here a third of one, though the subtype is that of pixel
    // scrolling.
    EXPECT_DOUBLE_EQ(part.scrolling_delta_y, 40 / 120.0);
    EXPECT_TRUE(is_notched_wheel(wheel));
    EXPECT_FALSE(is_notched_wheel(pad));
}
