// The child control that lays a native scroll view over a self-painting control: an empty document
// of the content's size under auto-hiding scrollers, so the native view supplies the scroll
// position, the scrollers and trackpad scrolling, and reports every change of the visible region
// at once. It draws no background; the control's own painting shows through it.
#pragma once

#include "Controls/ChildControl.h"
#include "Zelk_UI/Geometry.h"

namespace Controls
{

class ScrollBar : public ChildControl
{
public:
    // With treat_simple_mouse_wheel_separately, the notched wheel of a mouse is left to the control
    // under the scroll view (its wheel slot); trackpad scrolling still scrolls natively.
    ScrollBar(Control* parent, bool has_vertical, bool has_horizontal, bool treat_simple_mouse_wheel_separately);
    ~ScrollBar() override;

    void release() override;
    void dispose() override;
    // Raises the scroll event for the native view's scroll notification, then the child control
    // dispatch.
    void dispatch_event(MessageEvent& event) override;
    // Inherits no font from its parent.
    ControlStyle get_style() const override;

    // The empty document's size; its origin stays.
    void set_document_size(double width, double height);
    Zelk::NativeSize get_document_size() const;
    // The area inside the shown scrollers.
    Zelk::NativeSize get_visible_size() const;
    // Clamped to 0 .. document size less visible size on each axis.
    void scroll_to(double x, double y);
    void set_vertical_position(double y);
    void set_horizontal_position(double x);
    // The visible origin of the document.
    Zelk::NativePoint get_position() const;
    // (horizontal, vertical) steps of the native scrollers; a page is the visible extent.
    Zelk::NativeSize get_line_steps() const;
    Zelk::NativeSize get_page_steps() const;

    // The width of a scroller as the look draws it.
    static double get_scroller_width();

    // Raised after every change of the visible region (argument ControlNotificationEventArgs,
    // sender = the scroll bar).
    ControlEvent m_scroll_event;
};

} // namespace Controls
