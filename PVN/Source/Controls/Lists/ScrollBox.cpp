#include "Controls/Lists/ScrollBox.h"

#include "Controls/Lists/ScrollableControl.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Panel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"

#include <algorithm>

namespace Controls
{

using Zelk::Strings::format;

namespace
{

constexpr std::uint64_t REPAINT_TIMER = 10;
constexpr std::uint32_t REPAINT_DELAY_MS = 10;

} // namespace

ScrollBox::ScrollBox(Control* parent, bool vertical_allowed, bool horizontal_allowed, CustomControlOption option)
    : CustomDrawControl(parent, option), m_vertical_scrolling(vertical_allowed),
      m_horizontal_scrolling(horizontal_allowed), m_vertical_allowed(vertical_allowed),
      m_horizontal_allowed(horizontal_allowed)
{
    construct_or_release([&] {
        auto* view = new Zelk::NSScrollView_Wrapper(vertical_allowed, horizontal_allowed, {0, 0, 0, 0});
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
        set_visible(true);
    });
}

ScrollBox::~ScrollBox()
{
    prepare_destruction();
    m_layout_event.delete_handler();
    delete_handlers();
}

void ScrollBox::delete_handlers()
{
    m_mouse_down_event.delete_handler();
    m_mouse_up_event.delete_handler();
    m_mouse_move_event.delete_handler();
    m_bounds_changed_event.delete_handler();
    m_paint_event.delete_handler();
    m_mouse_wheel_event.delete_handler();
}

void ScrollBox::release_timer() noexcept
{
    if (!m_repaint_timer)
        return;
    try
    {
        m_repaint_timer->release();
    }
    catch (...)
    {
        // A timer that cannot be removed still goes.
    }
    m_repaint_timer.reset();
}

void ScrollBox::release()
{
    release_timer();
    delete_handlers();
    CustomDrawControl::release();
}

void ScrollBox::dispose()
{
    release_timer();
    delete_handlers();
}

ControlRect ScrollBox::get_client_rect() const
{
    const Zelk::NativeSize visible = get_handle().get_view()->get_content_size();
    return {0, 0, visible.width, visible.height};
}

void ScrollBox::set_panel(Panel* panel)
{
    if (m_panel != nullptr)
        throw Zelk::StateError(L"Unexpected scroll panel re-initialization.");
    m_panel = panel;
    if (panel != nullptr)
        panel->m_disposing_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ScrollBox::on_panel_destroyed));
}

void ScrollBox::on_panel_destroyed(const ControlNotificationEventArgs& arguments)
{
    if (arguments.sender != m_panel)
        return;
    // The handler being run is the one deleted: nothing is touched after this.
    Panel* panel = m_panel;
    m_panel = nullptr;
    panel->m_disposing_event.delete_handler();
}

Zelk::NativePoint ScrollBox::get_scroll_point() const
{
    if (m_panel == nullptr)
        return {};
    return m_panel->get_handle().get_view()->get_scroll_point();
}

void ScrollBox::scroll_to(const Zelk::NativePoint& point)
{
    if (m_panel == nullptr)
        throw Zelk::StateError(L"Unexpected uninitialized scroll panel.");
    // A request to the panel, which scrolls when the point differs and reports it to its owner.
    Zelk::send_scroll_to_point_event(*m_panel->get_handle().get_view(), point.x, point.y);
    invalidate();
}

void ScrollBox::set_scroll_step(const Zelk::NativeSize& steps)
{
    if (!(std::min(steps.width, steps.height) > 0))
        throw Zelk::ArgumentError(format(L"Invalid step (%1.f;%1.f) (scrollbox %ls).", steps.width, steps.height,
                                         Zelk::describe_object(this).c_str()));
    m_scroll_step = steps;
}

void ScrollBox::set_style(std::int32_t style)
{
    if (style == m_style)
        return;
    m_style = style;
    invalidate();
}

void ScrollBox::end_update()
{
    if (m_update_count <= 0)
        throw Zelk::StateError(
            format(L"Update count underflow in scrollbox %ls.", Zelk::describe_object(this).c_str()));
    if (--m_update_count == 0)
        update_layout();
}

void ScrollBox::update_layout()
{
    if (!m_layout_enabled || m_update_count > 0)
        return;
    m_layout_enabled = false;
    try
    {
        const Zelk::NativePoint position = get_scroll_point();
        const Control* holder = m_panel != nullptr ? static_cast<const Control*>(m_panel) : this;
        ControlRect content = holder->get_children_bounds(false);
        content.left += position.x;
        content.right += position.x;
        content.top += position.y;
        content.bottom += position.y;
        if (content.left > 0)
        {
            content.right -= content.left;
            content.left = 0;
        }
        if (content.top > 0)
        {
            content.bottom -= content.top;
            content.top = 0;
        }
        const ControlRect bounds = get_bounds();
        const double view_width = bounds.width();
        const double view_height = bounds.height();
        m_horizontal_scrolling = m_horizontal_allowed || content.width() > view_width;
        m_vertical_scrolling = m_vertical_allowed || content.height() > view_height;
        if (m_horizontal_scrolling)
        {
            content.bottom += ScrollableControl::get_scroll_bar_width();
            m_vertical_scrolling = m_vertical_allowed || content.height() > view_height;
        }
        ControlNotificationEventArgs layout(this);
        m_layout_event.raise(layout);

        if (m_panel != nullptr && m_panel->get_release_count() == 0)
        {
            m_panel->lock_resize(false);
            try
            {
                const ControlRect panel_bounds = m_panel->get_bounds();
                const ControlRect client = get_client_rect();
                ControlRect fitted = panel_bounds;
                const std::uint32_t anchors = m_panel->get_anchors();
                if ((anchors & ANCHOR_LEFT) && (anchors & ANCHOR_RIGHT) && panel_bounds.width() > client.width())
                    fitted.right = fitted.left + client.width();
                if ((anchors & ANCHOR_TOP) && (anchors & ANCHOR_BOTTOM) && panel_bounds.height() > client.height())
                    fitted.bottom = fitted.top + client.height();
                if (!(fitted == panel_bounds))
                    m_panel->set_bounds(fitted);
            }
            catch (...)
            {
                m_panel->lock_resize(true);
                throw;
            }
            m_panel->lock_resize(true);
            m_panel->invalidate();
        }

        Zelk::NativePoint kept = position;
        if (kept.x != 0 && !m_horizontal_scrolling)
            kept.x = 0;
        if (kept.y != 0 && !m_vertical_scrolling)
            kept.y = 0;
        if (kept.x != position.x || kept.y != position.y)
            scroll_to(kept);

        // One repaint after the native view has settled the new layout.
        release_timer();
        m_repaint_timer = std::make_unique<TimerWrapper>(get_handle(), REPAINT_TIMER, REPAINT_DELAY_MS);
        m_repaint_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ScrollBox::on_repaint_timer));
        invalidate();
    }
    catch (...)
    {
        m_layout_enabled = true;
        throw;
    }
    m_layout_enabled = true;
}

void ScrollBox::on_repaint_timer(const TimerEventArgs& arguments)
{
    if (arguments.sender == nullptr || arguments.sender->get_identifier() != REPAINT_TIMER)
        return;
    invalidate();
    release_timer();
}

void ScrollBox::on_bounds_changed(ResizeMoveEvent& event)
{
    m_in_bounds_change = true;
    const bool locked = m_panel != nullptr && m_panel->get_release_count() == 0;
    if (locked)
        m_panel->lock_resize(false);
    try
    {
        update_layout();
    }
    catch (...)
    {
        if (locked)
            m_panel->lock_resize(true);
        m_in_bounds_change = false;
        throw;
    }
    if (locked)
        m_panel->lock_resize(true);
    m_in_bounds_change = false;
    ControlNotificationEventArgs arguments(this);
    m_bounds_changed_event.raise(arguments);
    CustomDrawControl::on_bounds_changed(event);
}

void ScrollBox::on_child_notification(ChildControl* child, std::int32_t code)
{
    if (code == CHILD_REMOVED && child == m_panel)
        m_panel = nullptr;
    if (!m_in_bounds_change)
        update_layout();
    CustomDrawControl::on_child_notification(child, code);
}

void ScrollBox::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT && is_mouse_over())
    {
        MouseEventArgs arguments(this, event);
        m_mouse_down_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

void ScrollBox::on_mouse_up(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    m_mouse_up_event.raise(arguments);
    CustomDrawControl::on_mouse_up(event);
}

void ScrollBox::on_mouse_move(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    m_mouse_move_event.raise(arguments);
    CustomDrawControl::on_mouse_move(event);
}

void ScrollBox::on_mouse_wheel(MouseWheelEvent& event)
{
    if (!event.handled)
    {
        MouseWheelEventArgs arguments(this, event);
        m_mouse_wheel_event.raise(arguments);
        // The wheel goes no further up, whatever the owner made of it.
        event.set_handled();
    }
    CustomDrawControl::on_mouse_wheel(event);
}

bool ScrollBox::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    PaintEventArgs arguments(this, &context, &update_region);
    m_paint_event.raise(arguments);
    return true;
}

} // namespace Controls
