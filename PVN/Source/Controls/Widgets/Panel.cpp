/*
 * Paints a container's background and frame, passes show, bounds and scroll events to its
 * handlers, and can resize itself around its children. A child's bounds notification leads through
 * fitted_bounds to fit_to_children, which calls set_bounds. That path and lock_resize share one
 * counter, and notifications start no fitting while it is above zero. The style is fixed at
 * construction and decides the frame, the client area and whether notifications cause fitting.
 */
#include "Controls/Widgets/Panel.h"

#include "Controls/Widgets/ViewAttachment.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls
{

namespace
{

constexpr std::uint32_t MAX_PANEL_STYLE = 5;

// The same two styles get a border in on_render, so get_client_rect and the painting must stay in
// step when a framed style is added.
bool has_frame(std::uint32_t style)
{
    return style == PANEL_DARK_FRAME || style == PANEL_SOFT_FRAME;
}

} // namespace

Panel::Panel(Control* parent, std::uint32_t style, bool focus_ring) : CustomControl(parent, 0), m_style(style)
{
    construct_or_release([&] {
        // The check comes before the view is created, so a bad style makes no native view.
        if (style > MAX_PANEL_STYLE)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid style %i for panel %ls.", static_cast<int>(style),
                                                            Zelk::describe_object(this).c_str()));
        attach_view(*this, Zelk::NSView_Wrapper::create_custom_view_not_scrolling({0, 0, 0, 0}, focus_ring));
    });
}

Panel::~Panel()
{
    // Called from this destructor because virtual calls made during it still reach Panel's
    // overrides; from the base destructor they would not.
    prepare_destruction();
}

void Panel::delete_panel_handlers()
{
    show_event.delete_handler();
    scroll_event.delete_handler();
    bounds_changed_event.delete_handler();
}

void Panel::release()
{
    // The handlers go first, so events raised while the base releases find none of them.
    delete_panel_handlers();
    CustomControl::release();
}

void Panel::dispose()
{
    delete_panel_handlers();
    CustomControl::dispose();
}

ControlRect Panel::get_client_rect() const
{
    ControlRect client = CustomControl::get_client_rect();
    // One unit is taken off each side for the frame: a client area of 0, 0, 100, 50 becomes 1, 1,
    // 99, 49.
    if (has_frame(m_style))
        client = {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    return client;
}

void Panel::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_SCROLL && event.event_id == Zelk::EC_EVENT_SCROLL_TO_POINT)
    {
        const Zelk::NativePoint point = event.native_event->get_point(Zelk::EC_PARAM_POINT);
        Zelk::NSView_Wrapper* view = get_handle().get_view();
        const Zelk::NativePoint origin = view->get_scroll_point();
        // Scrolling and repainting are skipped when the view is already at the point, but the
        // event below is raised either way.
        if (origin.x != point.x || origin.y != point.y)
        {
            view->scroll_to_point(point);
            invalidate();
        }
        ControlNotificationEventArgs arguments(this);
        scroll_event.raise(arguments);
        event.set_handled();
    }
    CustomControl::dispatch_event(event);
}

void Panel::on_bounds_changed(ResizeMoveEvent& event)
{
    ControlNotificationEventArgs arguments(this);
    bounds_changed_event.raise(arguments);
    CustomControl::on_bounds_changed(event);
}

void Panel::on_show(ShowHideEvent& event)
{
    ShowEventArgs arguments(this, event.shown);
    show_event.raise(arguments);
    CustomControl::on_show(event);
}

// Keeps the top left corner and takes the larger of the children's extent and the parent's client
// size on each axis. With children reaching 300 by 900 in a client area of 400 by 500, a panel at
// 10, 0 gets 10, 0, 410, 900.
ControlRect Panel::fitted_bounds() const
{
    const ControlRect children = get_children_bounds(false);
    const ControlRect client = get_parent()->get_client_rect();
    const double width = children.right < client.width() ? client.width() : children.right;
    const double height = children.bottom < client.height() ? client.height() : children.bottom;
    const ControlRect bounds = get_bounds();
    return {bounds.left, bounds.top, bounds.left + width, bounds.top + height};
}

void Panel::fit_to_children()
{
    const ControlRect fitted = fitted_bounds();
    // The panel's own bounds change tells this panel nothing to fit.
    ++m_resize_lock_count;
    try
    {
        set_bounds(fitted);
    }
    catch (...)
    {
        // The count is restored on failure too, or the panel would stay locked and ignore later
        // child changes.
        --m_resize_lock_count;
        throw;
    }
    --m_resize_lock_count;
}

void Panel::on_child_notification(ChildControl* child, std::int32_t code)
{
    if (code == CHILD_BOUNDS_CHANGED && m_style == PANEL_FIT_CHILDREN && m_resize_lock_count == 0)
    {
        const ControlRect fitted = fitted_bounds();
        const ControlRect bounds = get_bounds();
        // Only sizes are compared, as the fitted rectangle keeps the panel's own left and top; an
        // equal size avoids a needless set_bounds.
        if (fitted.width() != bounds.width() || fitted.height() != bounds.height())
            fit_to_children();
    }
    CustomControl::on_child_notification(child, code);
}

// Locks nest: after two locks the first give-back only lowers the count to 1, and the second
// reaches 0 and fits. The underflow check precedes the decrement, so a failing call leaves the
// count as it was.
void Panel::lock_resize(bool release_lock)
{
    if (!release_lock)
    {
        ++m_resize_lock_count;
        return;
    }
    if (m_resize_lock_count <= 0)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Resize notification counter underflow in panel %p(%ls).",
                                                       static_cast<const void*>(this),
                                                       Zelk::describe_object(this).c_str()));
    if (--m_resize_lock_count == 0)
        fit_to_children();
}

ControlStyle Panel::get_style() const
{
    ControlStyle style = CustomControl::get_style();
    style.inherits_font = 0;
    return style;
}

void Panel::set_background_color(std::int32_t index)
{
    if (index == m_background_color)
        return;
    m_background_color = index;
    invalidate();
}

void Panel::set_transparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    invalidate();
}

void Panel::set_option_flag(bool flag)
{
    if (flag == m_option_flag)
        return;
    m_option_flag = flag;
    invalidate();
}

bool Panel::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    if (m_transparent)
        return false;
    Utils::fill_region_syscolor(context, update_region, static_cast<std::uint32_t>(m_background_color));
    const ControlRect bounds = get_bounds();
    // The frame is drawn from 0, 0 in the panel's own coordinates; only the size comes from the
    // bounds.
    const Zelk::Graphics::Rect frame{0.0, 0.0, bounds.width(), bounds.height()};
    if (m_style == PANEL_DARK_FRAME)
        Utils::frame_rect_syscolor(context, frame, 5);
    else if (m_style == PANEL_SOFT_FRAME)
        Utils::frame_rect(context, frame, Utils::blend_system_colors(Utils::COLOR_TEXT, 0, 65));
    return false;
}

} // namespace Controls
