#include "Controls/Widgets/Edit.h"

#include "Controls/Widgets/ViewAttachment.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/TextPasteboard.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/NativeColor.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NSTextView_Wrapper.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace Controls
{

namespace
{

bool is_modifier_key(std::int32_t key)
{
    return key == KEY_CODE_COMMAND || key == KEY_CODE_OPTION;
}

Zelk::NativeColor native_color(RGBColor color)
{
    return Zelk::NativeColor(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
}

} // namespace

Edit::Edit(Control* parent) : ChildControl(parent)
{
    construct_or_release([&] { construct(true); });
}

Edit::Edit(Control* parent, const EditOptions& options) : ChildControl(parent), m_options(options)
{
    construct_or_release([&] { construct(true); });
}

Edit::Edit(Control* parent, const EditColors& colors, const EditOptions& options)
    : ChildControl(parent), m_options(options), m_colors(colors)
{
    construct_or_release([&] {
        construct(false);
        apply_colors();
    });
}

Edit::~Edit()
{
    prepare_destruction();
}

Zelk::NSView_Wrapper* Edit::create_native_field(const EditOptions& options)
{
    switch (edit_field_kind(options.multi_line, options.secure))
    {
    case EditFieldKind::SecureField:
        return new Zelk::NSSecureTextField_Wrapper({0, 0, 0, 0});
    case EditFieldKind::TextView:
        return new Zelk::NSTextView_Wrapper({0, 0, 0, 0});
    case EditFieldKind::TextField:
        break;
    }
    return new Zelk::NSTextField_Wrapper(true, {0, 0, 0, 0});
}

void Edit::construct(bool with_menu)
{
    get_form()->get_handle().check_type(HANDLE_WINDOW);
    attach_view(*this, create_native_field(m_options));
    if (with_menu)
        m_context_menu_event.set_handler(Zelk::Events::make_invoke_adapter(this, &Edit::show_context_menu));
}

void Edit::delete_edit_handlers()
{
    change_event.delete_handler();
    focus_event.delete_handler();
    key_down_event.delete_handler();
    char_event.delete_handler();
}

void Edit::release()
{
    delete_edit_handlers();
    ChildControl::release();
}

void Edit::dispose()
{
    delete_edit_handlers();
    ChildControl::dispose();
}

void Edit::set_bounds(const ControlRect& rect)
{
    ChildControl::set_bounds({rect.left + 5, rect.top + 4, rect.right - 5, rect.bottom - 3});
}

std::u16string Edit::native_text() const
{
    return get_handle().get_view()->get_text();
}

void Edit::set_native_text(const std::u16string& text)
{
    ChildControl::set_text(Zelk::Strings::from_utf16(text));
}

std::wstring Edit::get_text() const
{
    const std::wstring text = Zelk::Strings::from_utf16(native_text());
    return m_trim_spaces ? Zelk::Strings::trim(text) : text;
}

void Edit::set_text(const std::wstring& text)
{
    ChildControl::set_text(m_trim_spaces ? Zelk::Strings::trim(text) : text);
}

void Edit::set_max_length(std::uint32_t length)
{
    m_max_length = length;
    get_handle().get_view()->set_text_limit(static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX)));
}

void Edit::apply_colors()
{
    Zelk::NSView_Wrapper* view = get_handle().get_view();
    view->set_background_color(native_color(m_colors.background_color));
    view->set_text_color(native_color(m_colors.text_color));
    invalidate();
    update();
}

void Edit::set_text_color(RGBColor color)
{
    m_colors.text_color = color;
    apply_colors();
}

void Edit::set_background_color(RGBColor color)
{
    m_colors.background_color = color;
    apply_colors();
}

void Edit::select_all(bool select)
{
    const std::int64_t length = select ? static_cast<std::int64_t>(native_text().size()) : 0;
    get_handle().get_view()->set_selected_range(0, length);
}

bool Edit::is_selection_empty() const
{
    return get_handle().get_view()->get_selected_range().length == 0;
}

std::wstring Edit::get_selected_text() const
{
    return text_in(get_handle().get_view()->get_selected_range());
}

std::wstring Edit::text_in(const Zelk::NativeRange& range) const
{
    const std::u16string text = native_text();
    const auto start = static_cast<std::size_t>(std::clamp<std::int64_t>(range.location, 0, std::int64_t(text.size())));
    return Zelk::Strings::from_utf16(
        text.substr(start, static_cast<std::size_t>(std::max<std::int64_t>(range.length, 0))));
}

void Edit::delete_range(const Zelk::NativeRange& range)
{
    if (range.length <= 0)
        return;
    std::u16string text = native_text();
    const auto start = static_cast<std::size_t>(std::clamp<std::int64_t>(range.location, 0, std::int64_t(text.size())));
    text.erase(start, static_cast<std::size_t>(range.length));
    set_native_text(text);
    get_handle().get_view()->set_selected_range(static_cast<std::int64_t>(start), 0);
    on_text_changed();
}

void Edit::copy_range(const Zelk::NativeRange& range)
{
    // A password never leaves its field.
    if (!is_secure())
        set_pasteboard_text(text_in(range));
}

void Edit::paste_over(const Zelk::NativeRange& range)
{
    const std::u16string pasted = Zelk::Strings::to_utf16(get_pasteboard_text().value_or(std::wstring()));
    std::u16string text = native_text();
    const auto start = static_cast<std::size_t>(std::clamp<std::int64_t>(range.location, 0, std::int64_t(text.size())));
    text.replace(start, static_cast<std::size_t>(std::max<std::int64_t>(range.length, 0)), pasted);
    set_native_text(text);
    on_text_changed();
}

void Edit::delete_selection()
{
    delete_range(get_handle().get_view()->get_selected_range());
}

void Edit::copy()
{
    copy_range(get_handle().get_view()->get_selected_range());
}

void Edit::cut()
{
    if (is_secure())
        return;
    const Zelk::NativeRange range = get_handle().get_view()->get_selected_range();
    copy_range(range);
    delete_range(range);
}

void Edit::paste()
{
    paste_over(get_handle().get_view()->get_selected_range());
}

EditCommands Edit::get_edit_commands() const
{
    std::uint32_t bits = EDIT_SELECT_ALL;
    if (!is_selection_empty())
        bits |= is_secure() ? EDIT_CLEAR : EDIT_CUT | EDIT_COPY | EDIT_CLEAR;
    if (pasteboard_has_text())
        bits |= EDIT_PASTE;
    return bits;
}

void Edit::on_text_changed()
{
    const std::u16string text = native_text();
    if (m_max_length != 0 && text.size() > m_max_length)
        set_native_text(text.substr(0, m_max_length));
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void Edit::on_command(CommandEvent& event)
{
    if (event.event_id == Zelk::EC_EVENT_TEXT_CHANGED)
    {
        on_text_changed();
    }
    else if (event.event_id == Zelk::EC_EVENT_TEXT_VALIDATE)
    {
        event.result = EVENT_NOT_HANDLED_RESULT;
        if (m_options.filter == EDIT_FILTER_UPPER_CASE || m_options.filter == EDIT_FILTER_LOWER_CASE)
        {
            const std::wstring proposed =
                Zelk::Strings::from_utf16(event.native_event->get_string(Zelk::EC_PARAM_TEXT)->get_units());
            const std::wstring converted = m_options.filter == EDIT_FILTER_UPPER_CASE
                                               ? Zelk::Strings::to_upper(proposed)
                                               : Zelk::Strings::to_lower(proposed);
            // Only a converted text replaces the proposed one: a replacement puts the caret at its end, so an
            // unchanged text given back would send the following keys to the end of the field.
            if (converted != proposed)
                event.native_event->set_string(Zelk::EC_PARAM_CORRECTED_TEXT, Zelk::Strings::to_utf16(converted));
            event.set_handled();
        }
    }
    ChildControl::on_command(event);
}

void Edit::on_key_char(KeyboardEvent& event)
{
    if (!event.is_control_down())
    {
        if (m_typing_blocked)
        {
            event.set_handled();
        }
        else if (!event.handled)
        {
            if (m_options.filter == EDIT_FILTER_DIGITS && !(event.key >= '0' && event.key <= '9'))
            {
                event.set_handled();
            }
            else
            {
                KeyboardEventArgs arguments(this, event);
                char_event.raise(arguments);
            }
        }
    }
    ChildControl::on_key_char(event);
}

void Edit::on_key_down(KeyboardEvent& event)
{
    // Keys stay with the edit; only the modifier keys travel on to the form.
    if (!is_modifier_key(event.key))
        event.propagate = false;
    KeyboardEventArgs arguments(this, event);
    key_down_event.raise(arguments);
    ChildControl::on_key_down(event);
}

void Edit::on_key_up(KeyboardEvent& event)
{
    if (!is_modifier_key(event.key))
        event.propagate = false;
    ChildControl::on_key_up(event);
}

void Edit::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_RIGHT && (event.pressed_buttons & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_OTHER)) == 0)
    {
        m_menu_on_press = true;
        on_context_menu(client_to_screen(event.point));
    }
    ChildControl::on_mouse_down(event);
}

void Edit::on_mouse_up(MouseEvent& event)
{
    // The menu of a secondary press already ran; its release opens no second one.
    if (event.button == MOUSE_BUTTON_RIGHT && m_menu_on_press)
    {
        m_menu_on_press = false;
        Control::on_mouse_up(event);
        return;
    }
    ChildControl::on_mouse_up(event);
}

void Edit::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    // The native field takes part in the focus change as well.
    event.handled = false;
    ChildControl::on_focus_changed(event);
}

ControlStyle Edit::get_style() const
{
    ControlStyle style = ChildControl::get_style();
    style.accepts_first_responder = 1;
    style.wants_return = m_options.multi_line ? 1 : 0;
    style.tab_stop = 1;
    return style;
}

void Edit::show_context_menu(ContextMenuEventArgs& arguments)
{
    using Handler = void (Edit::*)(const ControlNotificationEventArgs&);
    // In the order of the menu's items.
    static constexpr Handler handlers[] = {&Edit::on_menu_cut, &Edit::on_menu_copy, &Edit::on_menu_paste,
                                           &Edit::on_menu_clear};
    static_assert(std::size(handlers) == std::size(edit_context_menu_items));
    const EditCommands commands = get_edit_commands();
    PopupMenu menu;
    Zelk::ReleaseGuard menu_guard(menu);
    for (std::size_t index = 0; index < std::size(edit_context_menu_items); ++index)
    {
        const EditMenuItem& entry = edit_context_menu_items[index];
        MenuItem* item = menu.add_item(entry.caption, entry.identifier);
        item->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handlers[index]));
        item->set_enabled(commands.contains(entry.command));
    }
    const Zelk::NativePoint at = context_menu_position(arguments, *this);
    // QMenu::popup takes the keyboard focus from the field (a focus-out with Qt::PopupFocusReason), and the
    // field answers a selection only while it has the focus; the focus comes back only after the chosen item's
    // handler ran. So the commands act on the selection taken now: while the menu is up the user cannot change it.
    m_menu_selection = get_handle().get_view()->get_selected_range();
    menu.popup(at.x, at.y);
}

void Edit::on_menu_cut(const ControlNotificationEventArgs&)
{
    if (is_secure())
        return;
    copy_range(m_menu_selection);
    delete_range(m_menu_selection);
}

void Edit::on_menu_copy(const ControlNotificationEventArgs&)
{
    copy_range(m_menu_selection);
}

void Edit::on_menu_paste(const ControlNotificationEventArgs&)
{
    paste_over(m_menu_selection);
}

void Edit::on_menu_clear(const ControlNotificationEventArgs&)
{
    delete_range(m_menu_selection);
}

} // namespace Controls
