// The text field of the control library: one native text control (a single-line field, a password
// field or a multi-line text view) with trimmed texts, a maximum length, a character filter,
// colours, a typing block, the edit commands of the Edit menu and of its own context menu, text
// exchange with the system clipboard, and events for text, focus, key and character input.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/EditCommands.h"
#include "Controls/Form.h"

#include <cstdint>
#include <string>

namespace Zelk
{
class NSView_Wrapper;
}

namespace Controls
{

// Character filters of an edit.
enum EditFilter : std::int32_t
{
    EDIT_FILTER_NONE = 0,
    EDIT_FILTER_UPPER_CASE = 1,
    EDIT_FILTER_LOWER_CASE = 2,
    EDIT_FILTER_DIGITS = 3,
};

struct EditOptions
{
    // A text view instead of a single-line field; Return then stays in the control.
    bool multi_line = false;
    // Not read by the edit; callers set it for single-line fields.
    bool single_line = false;
    // A password field; wins over multi-line.
    bool secure = false;
    std::int32_t filter = EDIT_FILTER_NONE;
    // Not read by the edit.
    bool reserved = false;
};

class Edit : public ChildControl
{
public:
    explicit Edit(Control* parent);
    Edit(Control* parent, const EditOptions& options);
    // With colours; such an edit offers no context menu.
    Edit(Control* parent, const EditColors& colors, const EditOptions& options);
    ~Edit() override;

    void release() override;
    void dispose() override;
    // The native field is placed 5 in from the left and right, 4 from the top and 3 from the
    // bottom of the rectangle.
    void set_bounds(const ControlRect& rect) override;
    // The native text, trimmed unless trimming is off.
    std::wstring get_text() const override;
    void set_text(const std::wstring& text) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_key_char(KeyboardEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    ControlStyle get_style() const override;
    EditCommands get_edit_commands() const override;
    void on_command(CommandEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;

    // The native object for the options: a password field, a text view or an editable field.
    static Zelk::NSView_Wrapper* create_native_field(const EditOptions& options);

    const EditOptions& get_options() const { return m_options; }
    void set_trim_spaces(bool trim) { m_trim_spaces = trim; }
    bool get_trim_spaces() const { return m_trim_spaces; }
    // 0: no limit. A text view refuses longer texts; single-line fields are cut after a change.
    void set_max_length(std::uint32_t length);
    std::uint32_t get_max_length() const { return m_max_length; }
    void set_text_color(RGBColor color);
    void set_background_color(RGBColor color);
    const EditColors& get_colors() const { return m_colors; }
    // Swallows letter and digit keys.
    void set_typing_blocked(bool blocked) { m_typing_blocked = blocked; }
    bool is_typing_blocked() const { return m_typing_blocked; }

    // Selections count UTF-16 units of the native text.
    void select_all(bool select);
    bool is_selection_empty() const;
    std::wstring get_selected_text() const;
    // Each of these changes the text as typing would: the maximum length, then change_event.
    void delete_selection();
    void cut();
    void paste();
    // A password field copies nothing.
    void copy();

    // The context menu with Cut, Copy, Paste and Clear, at the request's point (the edit's
    // centre for a request without one).
    void show_context_menu(ContextMenuEventArgs& arguments);

    ControlEvent change_event;
    ControlEvent focus_event;
    ControlEvent key_down_event;
    ControlEvent char_event;

protected:
    // The user (or a paste, cut or deletion) changed the text: cuts it to the maximum length and
    // raises change_event.
    virtual void on_text_changed();
    // The untrimmed native text.
    std::u16string native_text() const;
    void set_native_text(const std::u16string& text);

private:
    // The construction steps after the base part; with_menu binds the context menu.
    void construct(bool with_menu);
    void apply_colors();
    std::wstring text_in(const Zelk::NativeRange& range) const;
    void delete_range(const Zelk::NativeRange& range);
    void copy_range(const Zelk::NativeRange& range);
    void paste_over(const Zelk::NativeRange& range);
    void delete_edit_handlers();
    // The handlers of the context menu's items; they act on the selection the menu was opened for.
    void on_menu_cut(const ControlNotificationEventArgs& arguments);
    void on_menu_copy(const ControlNotificationEventArgs& arguments);
    void on_menu_paste(const ControlNotificationEventArgs& arguments);
    void on_menu_clear(const ControlNotificationEventArgs& arguments);
    bool is_secure() const { return m_options.secure; }

    EditOptions m_options;
    bool m_trim_spaces = true;
    EditColors m_colors{{}, {}};
    std::uint32_t m_max_length = 0;
    bool m_typing_blocked = false;
    // The context menu ran on a secondary press; its release opens none.
    bool m_menu_on_press = false;
    Zelk::NativeRange m_menu_selection{0, 0};
};

} // namespace Controls
