// A top-level window of the application that owns its native window and the child controls in
// it: the focused control, the process-wide mouse capture and the key-view order.
#pragma once

#include "Controls/Window.h"

#include <QWidget>

#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <cstdint>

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

    // The control owning the window's first responder, or null.
    ChildControl* get_focused_control(bool own_set) const;
    // Gives focus to the next (or previous) visible, enabled tab-stop control after the start
    // control, wrapping around once.
    void select_key_view(ChildControl* start, bool forward);
    // The window itself takes the keyboard focus (no control has it).
    void take_focus();
    void activate_form();

    // The process-wide mouse-capture view: the view of the control that captured the mouse.
    static Zelk::NSView_Wrapper* get_mouse_capture_view();
    // The control's view becomes the capture view (a control without a view clears it).
    static void set_mouse_capture_view(Form* form, Control* control);
    static void release_mouse_capture_view();
};

}  // namespace Controls
