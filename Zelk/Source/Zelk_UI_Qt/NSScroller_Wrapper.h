// Wrappers of the scrolling containers: the scroller (NSScroller_Wrapper), a scrolling area over
// an empty document whose size, position and steps the owner sets and which reports every scroll
// as EC_EVENT_CONTROL_HIT; and the scroll view (NSScrollView_Wrapper), whose document is a child
// wrapper's view and which reports wheel events to its owner before scrolling.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Zelk
{

class NSScroller_Wrapper : public NSView_Wrapper
{
public:
    // With treat_simple_mouse_wheel_separately, the wheel of a plain mouse is left to the views
    // behind the scroller; trackpad scrolling still scrolls it.
    NSScroller_Wrapper(bool has_vertical_scroller, bool has_horizontal_scroller,
                       bool treat_simple_mouse_wheel_separately, const NativeRect& frame);

    // The frame and the document size take effect at once: ranges, scrollers and the visible
    // size are current when these return.
    void set_frame(const NativeRect& frame) override;
    // Clamped to the scrollable range; (0, 0) while the document fits.
    void scroll_to(double x, double y) override;
    NativePoint get_scroll_position() const override;
    void set_document_size(double width, double height) override;
    NativeSize get_document_size() const override;
    void set_line_scroll(double horizontal, double vertical) override;
    NativeSize get_line_scroll() const override;
    void set_page_scroll(double horizontal, double vertical) override;
    NativeSize get_page_scroll() const override;
    NativeSize get_content_size() const override;

    // The width of a scroll bar.
    static double get_scroller_width();

protected:
    ~NSScroller_Wrapper() override;

private:
    NativeSize m_line_scroll{10, 10};
    NativeSize m_page_scroll{10, 10};
};

class NSScrollView_Wrapper : public NSView_Wrapper
{
public:
    NSScrollView_Wrapper(bool has_vertical_scroller, bool has_horizontal_scroller, const NativeRect& frame);

    // The child's view becomes the document (in place of any earlier one, which is kept by its
    // own wrapper).
    void add_subview(NSView_Wrapper& child) override;
    NativeSize get_content_size() const override;

protected:
    ~NSScrollView_Wrapper() override;
};

} // namespace Zelk
