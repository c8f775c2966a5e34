#include "Controls/Lists/ScrollableControl.h"

#include "Controls/Lists/ScrollBar.h"
#include "Controls/SystemServices.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <memory>

namespace Controls
{

using Zelk::Strings::format;

ScrollableControl::ScrollableControl(Control* parent, CustomControlOption option) : CustomDrawControl(parent, option)
{
}

ScrollableControl::~ScrollableControl()
{
    prepare_destruction();
}

void ScrollableControl::release()
{
    m_scroll_event.delete_handler();
    Zelk::DeferredException deferred;
    if (ScrollBar* bar = m_scroll_bar)
    {
        m_scroll_bar = nullptr;
        deferred.run([&] { bar->release(); });
        remove_child(bar);
        delete bar;
    }
    CustomDrawControl::release();
    deferred.raise_if_any();
}

void ScrollableControl::dispose()
{
    m_scroll_event.delete_handler();
    if (ScrollBar* bar = m_scroll_bar)
    {
        m_scroll_bar = nullptr;
        remove_child(bar);
        delete bar;
    }
}

void ScrollableControl::init_scroll_bars(bool vertical_allowed, bool horizontal_allowed,
                                         bool treat_simple_mouse_wheel_separately)
{
    m_vertical_allowed = vertical_allowed;
    m_horizontal_allowed = horizontal_allowed;
    m_scroll_bar = new ScrollBar(this, vertical_allowed, horizontal_allowed, treat_simple_mouse_wheel_separately);
    m_scroll_bar->m_scroll_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ScrollableControl::on_scroll_bar_scrolled));
    m_scroll_bar->m_disposing_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ScrollableControl::on_scroll_bar_destroyed));
}

void ScrollableControl::set_bounds(const ControlRect& rect)
{
    CustomDrawControl::set_bounds(rect);
    layout_scroll_bar();
}

ControlRect ScrollableControl::get_client_rect() const
{
    ControlRect rect = CustomDrawControl::get_client_rect();
    if (m_scroll_bar == nullptr)
        return rect;
    const Zelk::NativeSize visible = m_scroll_bar->get_visible_size();
    rect.right = rect.left + visible.width;
    rect.bottom = rect.top + visible.height;
    return rect;
}

void ScrollableControl::on_mouse_wheel(MouseWheelEvent& event)
{
    const bool dragging = is_drag_armed() || is_dragging();
    if (!dragging && (m_vertical_shown || m_horizontal_shown))
    {
        const double step = std::trunc(event.is_shift_down() ? get_page_steps().height : m_step.height);
        const double delta = event.delta_y;
        const double sign = delta >= 0 ? -1.0 : 1.0;
        const int axis = m_vertical_shown ? SCROLL_VERTICAL : SCROLL_HORIZONTAL;
        // One step per unit of the delta, begun units included; the steps end at the end of the
        // range, so an outsized delta cannot repaint without end.
        for (double counter = 0; counter < std::abs(delta); ++counter)
        {
            const double before = get_scroll_position(axis);
            set_scroll_position(axis, before + sign * step);
            if (get_scroll_position(axis) == before)
                break;
        }
    }
    CustomDrawControl::on_mouse_wheel(event);
}

void ScrollableControl::on_bounds_changed(ResizeMoveEvent& event)
{
    CustomDrawControl::on_bounds_changed(event);
    layout_scroll_bar();
}

void ScrollableControl::on_show(ShowHideEvent& event)
{
    if (event.shown)
        layout_scroll_bar();
    CustomDrawControl::on_show(event);
}

void ScrollableControl::update_scroll_bars()
{
    const ControlRect bounds = get_bounds();
    const double view_width = bounds.right - bounds.left;
    const double view_height = bounds.bottom - bounds.top;
    const Zelk::NativeSize content = get_content_size();
    const bool horizontal = content.width != 0 && content.width > view_width;
    const bool vertical = content.height != 0 && content.height > view_height;
    if (m_scroll_bar != nullptr)
        m_scroll_bar->set_document_size(content.width, content.height);
    show_scroll_bar(SCROLL_HORIZONTAL, horizontal);
    show_scroll_bar(SCROLL_VERTICAL, vertical);
    layout_scroll_bar();
}

void ScrollableControl::clear_document()
{
    if (m_scroll_bar != nullptr)
        m_scroll_bar->set_document_size(0, 0);
}

void ScrollableControl::invalidate()
{
    Control::invalidate();
}

double ScrollableControl::get_scroll_position(int axis) const
{
    if (m_scroll_bar == nullptr)
        return 0.0;
    if (axis == SCROLL_VERTICAL)
        return m_vertical_shown ? m_scroll_bar->get_position().y : 0.0;
    if (axis == SCROLL_HORIZONTAL)
        return m_horizontal_shown ? m_scroll_bar->get_position().x : 0.0;
    return 0.0;
}

void ScrollableControl::set_scroll_position(int axis, double value)
{
    if (m_scroll_bar != nullptr)
    {
        if (axis == SCROLL_VERTICAL && m_vertical_shown)
            m_scroll_bar->set_vertical_position(value);
        else if (axis == SCROLL_HORIZONTAL && m_horizontal_shown)
            m_scroll_bar->set_horizontal_position(value);
    }
    if (!m_in_point_update)
    {
        invalidate();
        raise_scroll();
    }
}

Zelk::NativePoint ScrollableControl::get_scroll_point() const
{
    return {get_scroll_position(SCROLL_HORIZONTAL), get_scroll_position(SCROLL_VERTICAL)};
}

void ScrollableControl::scroll_toward(const Zelk::NativePoint& pointer, double step)
{
    Zelk::NativePoint point = get_scroll_point();
    const ControlRect bounds = get_bounds();
    if (pointer.x < 0)
        point.x -= step;
    else if (pointer.x > bounds.width())
        point.x += step;
    if (pointer.y < 0)
        point.y -= step;
    else if (pointer.y > bounds.height())
        point.y += step;
    set_scroll_point(point);
}

void ScrollableControl::set_scroll_point(const Zelk::NativePoint& point)
{
    m_in_point_update = true;
    try
    {
        set_scroll_position(SCROLL_HORIZONTAL, point.x);
        set_scroll_position(SCROLL_VERTICAL, point.y);
    }
    catch (...)
    {
        m_in_point_update = false;
        throw;
    }
    m_in_point_update = false;
    invalidate();
    raise_scroll();
}

void ScrollableControl::set_scroll_step(const Zelk::NativeSize& steps)
{
    // Written as a negated comparison so that a step that is not a number is refused too.
    if (!(std::min(steps.width, steps.height) >= 0))
        throw Zelk::ArgumentError(format(L"Invalid step (%1.f;%1.f) in scrollable control '%ls'.", steps.width,
                                         steps.height, Zelk::describe_object(this).c_str()));
    m_step = steps;
}

bool ScrollableControl::is_scroll_bar_shown(int axis) const
{
    if (axis == SCROLL_VERTICAL)
        return m_vertical_shown;
    if (axis == SCROLL_HORIZONTAL)
        return m_horizontal_shown;
    return false;
}

void ScrollableControl::show_scroll_bar(int axis, bool show)
{
    if (axis == SCROLL_VERTICAL)
    {
        if (!m_vertical_allowed && show)
            throw Zelk::StateError(format(L"Vertical scroll bar is not allowed for control %p('%ls')",
                                          static_cast<const void*>(this), Zelk::describe_object(this).c_str()));
        m_vertical_shown = show;
    }
    else if (axis == SCROLL_HORIZONTAL)
    {
        if (!m_horizontal_allowed && show)
            throw Zelk::StateError(format(L"Horizontal scroll bar is not allowed for control %p('%ls')",
                                          static_cast<const void*>(this), Zelk::describe_object(this).c_str()));
        m_horizontal_shown = show;
    }
}

Zelk::NativeSize ScrollableControl::get_page_steps() const
{
    if (m_scroll_bar == nullptr)
        return {};
    return m_scroll_bar->get_page_steps();
}

Zelk::NativeSize ScrollableControl::get_scroll_range() const
{
    if (m_scroll_bar == nullptr)
        return {};
    const Zelk::NativeSize document = m_scroll_bar->get_document_size();
    const Zelk::NativeSize visible = m_scroll_bar->get_visible_size();
    return {std::max(0.0, document.width - visible.width), std::max(0.0, document.height - visible.height)};
}

double ScrollableControl::get_scroll_bar_width()
{
    return ScrollBar::get_scroller_width();
}

void ScrollableControl::raise_scroll()
{
    ControlNotificationEventArgs arguments(this);
    m_scroll_event.raise(arguments);
}

bool ScrollableControl::get_pointer(Zelk::NativePoint& point) const
{
    Zelk::NativePoint screen;
    Utils::get_cursor_position(screen);
    point = has_valid_handle() ? screen_to_client(screen) : Zelk::NativePoint{-1, -1};
    const ControlRect client = get_client_rect();
    return point.x >= 0 && point.y >= 0 && point.x < client.width() && point.y < client.height();
}

void ScrollableControl::layout_scroll_bar()
{
    if (m_scroll_bar == nullptr)
        return;
    const ControlRect bounds = get_bounds();
    m_scroll_bar->set_bounds({0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top});
}

void ScrollableControl::on_scroll_bar_scrolled(const ControlNotificationEventArgs&)
{
    invalidate();
    raise_scroll();
}

void ScrollableControl::on_scroll_bar_destroyed(const ControlNotificationEventArgs& arguments)
{
    if (arguments.sender == m_scroll_bar)
        m_scroll_bar = nullptr;
}

} // namespace Controls
