// A top-level window of the application that owns its native window and the child controls in
// it: the focused control, the process-wide mouse capture and the key-view order.
#pragma once

#include "Controls/Window.h"

#include <QWidget>

#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <cstdint>
#include <map>
#include <set>

namespace Controls {

class ChildControl;

class Form : public Window
{
public:
    // Creates the hidden native window with the content rectangle (0, 0, 100, 100) and the
    // window style mask.
    explicit Form(Control* parent, std::uint32_t style_mask = Zelk::NWS_TITLED | Zelk::NWS_CLOSABLE | Zelk::NWS_RESIZABLE,
                  int level = 0);
    ~Form() override;

    // Closes and disposes the native window and detaches the control.
    void dispose() override;
    // A form inherits no font.
    ControlStyle get_style() const override;

    // The control owning the window's first responder, or null; with only_registered, also null
    // when that control is not in the focus order.
    ChildControl* get_focused_control(bool only_registered) const;
    // Keyboard navigation over the focus order: gives focus to the next (or previous) visible,
    // enabled tab-stop control after the current one, wrapping around at most once.
    void focus_next(ChildControl* current, bool forward);

    // Child control notifications: 0 joins the focus order, 1 leaves it, 2 and 3 register and
    // unregister a localized control.
    void on_child_control_notification(ChildControl* control, std::int32_t code);
    // The window itself takes the keyboard focus (no control has it).
    void take_focus();
    void activate_form();

    // Escape ends the drag of the form's drag source.
    void on_key_down(KeyboardEvent& event) override;

    void set_drag_source(ChildControl* control) { m_drag_source = control; }
    ChildControl* get_drag_source() const { return m_drag_source; }
    // Cursors of a drag: accepted with effect 1 (move) or 2 (copy), and declined.
    void set_move_cursor(const QCursor* cursor) { m_move_cursor = cursor; }
    const QCursor* get_move_cursor() const { return m_move_cursor; }
    void set_copy_cursor(const QCursor* cursor) { m_copy_cursor = cursor; }
    const QCursor* get_copy_cursor() const { return m_copy_cursor; }
    void set_declined_cursor(const QCursor* cursor) { m_declined_cursor = cursor; }
    // StateError when unset.
    const QCursor* get_declined_cursor() const;

    // The process-wide mouse-capture view: the view of the control that captured the mouse.
    static Zelk::NSView_Wrapper* get_capture_view();
    // The control's view becomes the capture view (a control without a view clears it).
    static void set_capture_view(Control* control);
    static void clear_capture_view();

private:
    std::map<std::uint32_t, ChildControl*> m_focus_order;
    std::set<Control*> m_localized_controls;
    ChildControl* m_drag_source = nullptr;
    const QCursor* m_move_cursor = nullptr;
    const QCursor* m_copy_cursor = nullptr;
    const QCursor* m_declined_cursor = nullptr;
};

}  // namespace Controls
