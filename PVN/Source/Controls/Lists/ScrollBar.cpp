#include "Controls/Lists/ScrollBar.h"

#include "Zelk_UI_Qt/NSScroller_Wrapper.h"

#include <QWidget>

#include <algorithm>

namespace Controls
{

namespace
{

Zelk::NSView_Wrapper& scroller_of(const ScrollBar& bar)
{
    return *bar.get_handle().get_view();
}

} // namespace

ScrollBar::ScrollBar(Control* parent, bool has_vertical, bool has_horizontal, bool treat_simple_mouse_wheel_separately)
    : ChildControl(parent)
{
    construct_or_release([&] {
        auto* view = new Zelk::NSScroller_Wrapper(has_vertical, has_horizontal, treat_simple_mouse_wheel_separately,
                                                  {0, 0, 0, 0});
        try
        {
            attach_handle(NativeHandle::of_view(view));
        }
        catch (...)
        {
            if (!has_valid_handle() || get_raw_handle().native != view)
                view->dispose();
            throw;
        }
        // The keys belong to the control under the scroll view: the view never takes the focus, so
        // that the arrows and pages move the control's selection instead of the view.
        view->get_native_view()->setFocusPolicy(Qt::NoFocus);
        set_visible(true);
    });
}

ScrollBar::~ScrollBar()
{
    prepare_destruction();
}

void ScrollBar::release()
{
    m_scroll_event.delete_handler();
    ChildControl::release();
}

void ScrollBar::dispose()
{
    m_scroll_event.delete_handler();
}

void ScrollBar::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT)
    {
        ControlNotificationEventArgs arguments(this);
        m_scroll_event.raise(arguments);
    }
    ChildControl::dispatch_event(event);
}

ControlStyle ScrollBar::get_style() const
{
    ControlStyle style = ChildControl::get_style();
    style.inherits_font = 0;
    return style;
}

void ScrollBar::set_document_size(double width, double height)
{
    scroller_of(*this).set_document_size(width, height);
}

Zelk::NativeSize ScrollBar::get_document_size() const
{
    return scroller_of(*this).get_document_size();
}

Zelk::NativeSize ScrollBar::get_visible_size() const
{
    return scroller_of(*this).get_content_size();
}

void ScrollBar::scroll_to(double x, double y)
{
    // The native view clamps to 0 .. document less visible size per axis.
    scroller_of(*this).scroll_to(x, y);
}

void ScrollBar::set_vertical_position(double y)
{
    scroll_to(get_position().x, y);
}

void ScrollBar::set_horizontal_position(double x)
{
    scroll_to(x, get_position().y);
}

Zelk::NativePoint ScrollBar::get_position() const
{
    return scroller_of(*this).get_scroll_position();
}

Zelk::NativeSize ScrollBar::get_line_steps() const
{
    return scroller_of(*this).get_line_scroll();
}

Zelk::NativeSize ScrollBar::get_page_steps() const
{
    // Scroll areas here page by the visible extent.
    return get_visible_size();
}

double ScrollBar::get_scroller_width()
{
    return Zelk::NSScroller_Wrapper::get_scroller_width();
}

} // namespace Controls
