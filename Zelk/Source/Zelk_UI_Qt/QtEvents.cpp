/*
 * Turns Qt key, mouse and wheel events into PlatformEvent records. The three platform_..._event
 * functions build the records from the small translators for modifiers, keys, characters and
 * buttons, and take the window's number and position from placement_of(). The state that outlasts
 * a call is the window number, stored on the window itself, the counter behind it, and the
 * caller's ClickCounter, which has to see the presses in order for releases and drags to report
 * the right count.
 */
#include "Zelk_UI_Qt/QtEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>
#include <unordered_map>

namespace Zelk::QtPlatform
{

// Each modifier is tested by itself, so they combine: Ctrl with Shift gives PMF_COMMAND |
// PMF_SHIFT. Qt modifiers not tested here are left out of the result.
std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= PMF_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= PMF_COMMAND;
    if (modifiers & Qt::AltModifier)
        flags |= PMF_OPTION;
    if (modifiers & Qt::MetaModifier)
        flags |= PMF_CONTROL;
    if (modifiers & Qt::KeypadModifier)
        flags |= PMF_NUMERIC_PAD;
    return flags;
}

namespace
{

// Built on the first call and only read afterwards. Several Qt keys may share one code: Backtab is
// Tab with Shift, and Insert takes the place of Help. Mind the names: VK_DELETE is Backspace,
// while the Delete key is VK_FORWARD_DELETE.
const std::unordered_map<int, std::uint16_t>& key_table()
{
    static const std::unordered_map<int, std::uint16_t> table{
        {Qt::Key_A, VK_A},
        {Qt::Key_B, VK_B},
        {Qt::Key_C, VK_C},
        {Qt::Key_D, VK_D},
        {Qt::Key_E, VK_E},
        {Qt::Key_F, VK_F},
        {Qt::Key_G, VK_G},
        {Qt::Key_H, VK_H},
        {Qt::Key_I, VK_I},
        {Qt::Key_J, VK_J},
        {Qt::Key_K, VK_K},
        {Qt::Key_L, VK_L},
        {Qt::Key_M, VK_M},
        {Qt::Key_N, VK_N},
        {Qt::Key_O, VK_O},
        {Qt::Key_P, VK_P},
        {Qt::Key_Q, VK_Q},
        {Qt::Key_R, VK_R},
        {Qt::Key_S, VK_S},
        {Qt::Key_T, VK_T},
        {Qt::Key_U, VK_U},
        {Qt::Key_V, VK_V},
        {Qt::Key_W, VK_W},
        {Qt::Key_X, VK_X},
        {Qt::Key_Y, VK_Y},
        {Qt::Key_Z, VK_Z},
        {Qt::Key_0, VK_0},
        {Qt::Key_1, VK_1},
        {Qt::Key_2, VK_2},
        {Qt::Key_3, VK_3},
        {Qt::Key_4, VK_4},
        {Qt::Key_5, VK_5},
        {Qt::Key_6, VK_6},
        {Qt::Key_7, VK_7},
        {Qt::Key_8, VK_8},
        {Qt::Key_9, VK_9},
        {Qt::Key_Equal, VK_EQUAL},
        {Qt::Key_Minus, VK_MINUS},
        {Qt::Key_BracketRight, VK_RIGHT_BRACKET},
        {Qt::Key_BracketLeft, VK_LEFT_BRACKET},
        {Qt::Key_Apostrophe, VK_QUOTE},
        {Qt::Key_Semicolon, VK_SEMICOLON},
        {Qt::Key_Backslash, VK_BACKSLASH},
        {Qt::Key_Comma, VK_COMMA},
        {Qt::Key_Slash, VK_SLASH},
        {Qt::Key_Period, VK_PERIOD},
        {Qt::Key_QuoteLeft, VK_GRAVE},
        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_KEYPAD_ENTER},
        {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Space, VK_SPACE},
        {Qt::Key_Backspace, VK_DELETE},
        {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Control, VK_COMMAND},
        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_CapsLock, VK_CAPS_LOCK},
        {Qt::Key_Alt, VK_OPTION},
        {Qt::Key_Meta, VK_CONTROL},
        {Qt::Key_Super_L, VK_CONTROL},
        {Qt::Key_Super_R, VK_CONTROL},
        {Qt::Key_F1, VK_F1},
        {Qt::Key_F2, VK_F2},
        {Qt::Key_F3, VK_F3},
        {Qt::Key_F4, VK_F4},
        {Qt::Key_F5, VK_F5},
        {Qt::Key_F6, VK_F6},
        {Qt::Key_F7, VK_F7},
        {Qt::Key_F8, VK_F8},
        {Qt::Key_F9, VK_F9},
        {Qt::Key_F10, VK_F10},
        {Qt::Key_F11, VK_F11},
        {Qt::Key_F12, VK_F12},
        {Qt::Key_Help, VK_HELP},
        {Qt::Key_Insert, VK_HELP},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_PageUp, VK_PAGE_UP},
        {Qt::Key_Delete, VK_FORWARD_DELETE},
        {Qt::Key_End, VK_END},
        {Qt::Key_PageDown, VK_PAGE_DOWN},
        {Qt::Key_Left, VK_LEFT_ARROW},
        {Qt::Key_Right, VK_RIGHT_ARROW},
        {Qt::Key_Down, VK_DOWN_ARROW},
        {Qt::Key_Up, VK_UP_ARROW},
    };
    return table;
}

// The modifier a modifier key sets; none for other keys.
Qt::KeyboardModifier modifier_of_key(int key)
{
    switch (key)
    {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    // Caps Lock and AltGr end up here although is_modifier_key() accepts them, so their records
    // carry the modifiers just as Qt reports them.
    default:
        return Qt::NoModifier;
    }
}

// Keys accepted here produce a flags-changed record instead of key down or key up, and carry no
// characters.
bool is_modifier_key(int key)
{
    switch (key)
    {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// Returns 0 for a key without a fixed character, which tells key_character_from_qt() to go on to
// the typed text. Return and the keypad's Enter give different characters, so a receiver can tell
// them apart.
char16_t special_key_character(int key)
{
    switch (key)
    {
    case Qt::Key_Up:
        return FK_UP_ARROW;
    case Qt::Key_Down:
        return FK_DOWN_ARROW;
    case Qt::Key_Left:
        return FK_LEFT_ARROW;
    case Qt::Key_Right:
        return FK_RIGHT_ARROW;
    case Qt::Key_Insert:
        return FK_INSERT;
    case Qt::Key_Delete:
        return FK_DELETE;
    case Qt::Key_Home:
        return FK_HOME;
    case Qt::Key_End:
        return FK_END;
    case Qt::Key_PageUp:
        return FK_PAGE_UP;
    case Qt::Key_PageDown:
        return FK_PAGE_DOWN;
    case Qt::Key_Help:
        return FK_HELP;
    case Qt::Key_Return:
        return u'\r';
    case Qt::Key_Enter:
        return 0x03;
    case Qt::Key_Tab:
        return u'\t';
    case Qt::Key_Backtab:
        return 0x19;
    case Qt::Key_Backspace:
        return 0x7F;
    case Qt::Key_Escape:
        return 0x1B;
    default:
        break;
    }
    // Qt numbers its function keys consecutively, as do the characters: F2 gives 0xF704 + 1 =
    // 0xF705, and F35 gives 0xF704 + 34 = 0xF726, the last value before FK_INSERT at 0xF727. The
    // range cannot grow without running into that one.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return static_cast<char16_t>(FK_F1 + (key - Qt::Key_F1));
    return 0;
}

// A window gets its number the first time it is asked for and keeps it in a dynamic property, so
// the number lives and dies with the widget. Counting starts at 1, which leaves 0, the default in
// WindowPlacement, to mean no window. The const_cast is there because storing the property changes
// the widget.
int window_number_of(const QWidget* window)
{
    static std::atomic<int> next_number{1};
    auto* mutable_window = const_cast<QWidget*>(window);
    QVariant number = mutable_window->property("zelk_window_number");
    if (!number.isValid())
    {
        number = next_number.fetch_add(1);
        mutable_window->setProperty("zelk_window_number", number);
    }
    return number.toInt();
}

} // namespace

// A key without an entry, such as AltGr, gives VK_UNKNOWN.
std::uint16_t virtual_key_from_qt(int key)
{
    const auto& table = key_table();
    auto it = table.find(key);
    return it == table.end() ? std::uint16_t(VK_UNKNOWN) : it->second;
}

char16_t key_character_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Special keys come first because Qt may give them a text of their own: Backspace types '\b',
    // but the record has to carry 0x7F.
    if (const char16_t special = special_key_character(key))
        return special;
    if (key >= Qt::Key_A && key <= Qt::Key_Z && (text.isEmpty() || text.at(0).unicode() < 0x20))
    {
        // Ctrl turns letters into control codes; the record carries the letter typed.
        const char16_t base = (modifiers & Qt::ShiftModifier) ? u'A' : u'a';
        // Ctrl+C arrives with the text 0x03, below 0x20, and gives 'a' + 2 = 'c'; with Shift held
        // as well it gives 'C'. A letter key whose text is printable does not come here, so the
        // keyboard layout and Caps Lock keep their effect.
        return static_cast<char16_t>(base + (key - Qt::Key_A));
    }
    // So do "[", "]" and the other keys of the ASCII range: the record carries the key's own character.
    if (key > Qt::Key_Space && key < 0x7F && (text.isEmpty() || text.at(0).unicode() < 0x20))
        return static_cast<char16_t>(key);
    // Space is handled here, since the range above starts after it, as are keys beyond ASCII. A
    // key that types nothing, such as a lone modifier, gives 0.
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

// The values 1, 2 and 4 are the left, right and middle bits of pressed_buttons_from_qt(). The
// middle button and every extra one are reported alike as 4.
std::uint32_t button_from_qt(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::NoButton:
        return 0;
    default:
        return 4;
    }
}

std::uint64_t pressed_buttons_from_qt(Qt::MouseButtons buttons)
{
    std::uint64_t mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    // The extra buttons take the bits after the middle one in the order of the list: Back 8,
    // Forward 16, Task 32, ExtraButton4 64. Left and Back held together give 1 + 8 = 9. Reordering
    // the list changes the bits.
    std::uint64_t bit = 8;
    for (Qt::MouseButton extra : {Qt::BackButton, Qt::ForwardButton, Qt::TaskButton, Qt::ExtraButton4})
    {
        if (buttons & extra)
            mask |= bit;
        bit <<= 1;
    }
    return mask;
}

WindowPlacement placement_of(const QWidget* widget)
{
    // Without a widget the placement keeps its defaults, with window number 0.
    if (!widget)
        return {};
    const QWidget* window = widget->window();
    // This is the corner of the window's client area, not of the frame around it, and so matches
    // positions obtained with mapTo().
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    return {window_number_of(window), {static_cast<double>(origin.x()), static_cast<double>(origin.y())}};
}

void place_in_window(PlatformEvent& record, const QWidget* widget, const QPointF& position)
{
    const WindowPlacement placement = placement_of(widget);
    record.window_number = placement.window_number;
    record.window_origin_on_screen = placement.origin_on_screen;
    if (widget)
    {
        // Qt reports positions relative to the widget that got the event. For a widget at (20, 30)
        // in its window, the position (5, 5) becomes (25, 35). Without a widget the location stays
        // at the record's default.
        const QPointF in_window = widget->mapTo(widget->window(), position);
        record.location_in_window = {in_window.x(), in_window.y()};
    }
}

PlatformEvent platform_key_event(const QKeyEvent& event, const QWidget* widget)
{
    PlatformEvent record;
    if (widget)
    {
        const WindowPlacement placement = placement_of(widget);
        record.window_number = placement.window_number;
        record.window_origin_on_screen = placement.origin_on_screen;
    }
    const int key = event.key();
    // Press and release of a modifier key both become flags-changed; which of the two it was shows
    // only in the resulting flags.
    if (is_modifier_key(key))
        record.type = PET_FLAGS_CHANGED;
    else
        record.type = event.type() == QEvent::KeyRelease ? PET_KEY_UP : PET_KEY_DOWN;
    Qt::KeyboardModifiers modifiers = event.modifiers();
    if (record.type == PET_FLAGS_CHANGED)
    {
        // The record carries the modifiers after the key's own press or release, whether or not
        // the platform plug-in already counted the key in.
        const Qt::KeyboardModifier own = modifier_of_key(key);
        // With Ctrl held, pressing Shift gives Command and Shift, and releasing it gives Command
        // alone. For a key whose own modifier is NoModifier, both branches change nothing.
        if (event.type() == QEvent::KeyRelease)
            modifiers &= ~Qt::KeyboardModifiers(own);
        else
            modifiers |= own;
    }
    record.modifier_flags = modifier_flags_from_qt(modifiers);
    record.key_code = virtual_key_from_qt(key);
    record.is_repeat = event.isAutoRepeat();
    if (record.type != PET_FLAGS_CHANGED)
    {
        const char16_t character = key_character_from_qt(key, event.modifiers(), event.text());
        // A key that types nothing leaves the characters empty instead of adding a null character.
        if (character != 0)
            record.characters.push_back(character);
    }
    return record;
}

PlatformEvent platform_mouse_event(const QMouseEvent& event, const QWidget* widget, ClickCounter& counter)
{
    PlatformEvent record;
    const std::uint32_t button = button_from_qt(event.button());
    switch (event.type())
    {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so it has to count as a mouse
    // down; otherwise the second release would have no matching press.
    case QEvent::MouseButtonDblClick:
        record.type = button == 1 ? PET_LEFT_MOUSE_DOWN : button == 2 ? PET_RIGHT_MOUSE_DOWN : PET_OTHER_MOUSE_DOWN;
        break;
    case QEvent::MouseButtonRelease:
        record.type = button == 1 ? PET_LEFT_MOUSE_UP : button == 2 ? PET_RIGHT_MOUSE_UP : PET_OTHER_MOUSE_UP;
        break;
    default:
    {
        // A move has no button of its own, so the held buttons decide. With several held, left
        // wins over right, and right over the others.
        const Qt::MouseButtons held = event.buttons();
        if (held & Qt::LeftButton)
            record.type = PET_LEFT_MOUSE_DRAGGED;
        else if (held & Qt::RightButton)
            record.type = PET_RIGHT_MOUSE_DRAGGED;
        else if (held != Qt::NoButton)
            record.type = PET_OTHER_MOUSE_DRAGGED;
        else
            record.type = PET_MOUSE_MOVED;
        break;
    }
    }
    record.modifier_flags = modifier_flags_from_qt(event.modifiers());
    place_in_window(record, widget, event.position());
    const QPointF global = event.globalPosition();
    // The counter is given screen coordinates, so the distance between two clicks does not depend
    // on which widget got them or on the window having moved. A plain move leaves the click count
    // at the record's default.
    if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick)
        record.click_count =
            counter.press(button, static_cast<std::int64_t>(event.timestamp()), {global.x(), global.y()});
    else if (record.type != PET_MOUSE_MOVED)
        record.click_count = counter.current();
    return record;
}

// The remainder test also works downwards: -120 and 240 are whole notches, 60 is not. An axis that
// did not move has 0 and passes.
bool is_notched_wheel(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    return event.phase() == Qt::NoScrollPhase && event.pixelDelta().isNull() && angle.x() % 120 == 0 &&
           angle.y() % 120 == 0;
}

PlatformEvent platform_wheel_event(const QWheelEvent& event, const QWidget* widget)
{
    PlatformEvent record;
    record.type = PET_SCROLL_WHEEL;
    const bool plain_wheel = is_notched_wheel(event);
    // Subtype 1 alone does not tell the unit of the deltas: they are pixels only if the device
    // reported some.
    record.subtype = plain_wheel ? 0 : 1;
    record.modifier_flags = modifier_flags_from_qt(event.modifiers());
    if (plain_wheel || event.pixelDelta().isNull())
    {
        // One notch of a wheel is 120 eighths of a degree and scrolls one line.
        record.scrolling_delta_x = event.angleDelta().x() / 120.0;
        // Dividing by a floating-point 120 keeps partial notches: an angle of 240 gives 2.0, and a
        // smooth wheel's step of 60 gives 0.5 where integer division would lose it.
        record.scrolling_delta_y = event.angleDelta().y() / 120.0;
    }
    else
    {
        // Pixel deltas are passed on unscaled and with Qt's sign.
        record.scrolling_delta_x = event.pixelDelta().x();
        record.scrolling_delta_y = event.pixelDelta().y();
    }
    place_in_window(record, widget, event.position());
    return record;
}

} // namespace Zelk::QtPlatform
