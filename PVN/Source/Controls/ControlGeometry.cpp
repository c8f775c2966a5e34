// A control's frame, bounds and coordinates, and its enabled, visible and focus state.
#include "Controls/Control.h"

#include "Controls/ChildControl.h"
#include "Controls/ControlMap.h"
#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <climits>
#include <cmath>
#include <exception>

namespace Controls
{

using Zelk::Strings::format;

// ---------------------------------------------------------------------------------------------
// Geometry

ControlRect Control::get_bounds() const
{
    // A child's bounds are its view's frame, placed within the parent; a window's are its outer
    // frame, title bar and borders included.
    if (m_is_child)
        return normalized(rect_from_frame(get_handle().get_view()->get_frame()));
    return normalized(rect_from_frame(get_handle().get_window()->get_frame()));
}

ControlRect Control::get_client_rect() const
{
    // Uses the view's bounds, which are in the view's own coordinates, where get_client_bounds
    // uses its frame. For a window both methods return the content frame.
    if (m_is_child)
        return normalized(rect_from_frame(get_handle().get_view()->get_bounds()));
    return normalized(rect_from_frame(get_handle().get_window()->get_content_frame()));
}

ControlRect Control::get_client_bounds() const
{
    if (m_is_child)
        return normalized(rect_from_frame(get_handle().get_view()->get_frame()));
    return normalized(rect_from_frame(get_handle().get_window()->get_content_frame()));
}

void Control::set_bounds(const ControlRect& rect)
{
    // The rectangle is normalized before width and height are taken from its edges. Left 5, top 5,
    // right 105, bottom 45 becomes a frame at 5, 5 of size 100 by 40.
    const ControlRect r = normalized(rect);
    const Zelk::NativeRect frame{r.left, r.top, r.width(), r.height()};
    if (m_is_child)
        get_handle().get_view()->set_frame(frame);
    else
        get_handle().get_window()->set_frame(frame, false);
}

void Control::set_size_limits(double min_width, double min_height, double max_width, double max_height)
{
    // The limits stay on the control they were set on, and get_size_limits reads them back from
    // there. For a child, it is the form that is then framed again and asked to update.
    m_min_width = min_width;
    m_min_height = min_height;
    m_max_width = max_width;
    m_max_height = max_height;
    Control* target = this;
    if (is_child_control())
        target = static_cast<ChildControl*>(this)->get_form();
    // The bounds are set to their present value, so this sends the frame through the window again
    // without asking for a new size.
    target->set_bounds(target->get_bounds());
    // Setting a frame does not ask for the limits under Qt (QWidget::setGeometry raises no size-limit query; the
    // X11 limits are size hints given ahead, WM_NORMAL_HINTS): the window asks now.
    if (target->get_raw_handle().kind == HANDLE_WINDOW && target->has_valid_handle())
        target->get_raw_handle().get_window()->update_size_limits();
}

void Control::get_size_limits(double& min_width, double& min_height, double& max_width, double& max_height) const
{
    min_width = m_min_width;
    min_height = m_min_height;
    max_width = m_max_width;
    max_height = m_max_height;
}

// Gives the union of the children's frames. Children at 10, 10, 50, 30 and 40, 20, 90, 60 (left,
// top, right, bottom) give 10, 10, 90, 60.
ControlRect Control::get_children_bounds(bool include_hidden) const
{
    // The start values are inside out, so the first child counted replaces all four edges.
    ControlRect result{static_cast<double>(INT_MAX), static_cast<double>(INT_MAX), static_cast<double>(INT_MIN),
                       static_cast<double>(INT_MIN)};
    bool counted = false;
    const bool self_visible = is_visible();
    for (ChildControl* child : m_children)
    {
        // A child without a valid handle has no native frame to ask for.
        if (!child->has_valid_handle())
            continue;
        // Hidden children are left out only while this control is itself visible. When it is
        // hidden, its children count whatever their own state.
        if (!include_hidden && self_visible && !child->is_visible())
            continue;
        const ControlRect b = child->get_bounds();
        result.left = std::min(result.left, b.left);
        result.top = std::min(result.top, b.top);
        result.right = std::max(result.right, b.right);
        result.bottom = std::max(result.bottom, b.bottom);
        counted = true;
    }
    // With no child counted the inside-out start values must not get out, so a default rectangle
    // is returned.
    return counted ? result : ControlRect{};
}

Zelk::NativePoint Control::screen_to_client(const Zelk::NativePoint& point) const
{
    // A child needs two steps: screen to window through its form, then window to view, where the
    // null view stands for the window's coordinates. The window converts rectangles, so the point
    // travels as one of zero size.
    if (m_is_child)
    {
        const Form* form = static_cast<const ChildControl*>(this)->get_form();
        const Zelk::NativeRect in_window =
            form->get_handle().get_window()->convert_rect_from_screen({point.x, point.y, 0, 0});
        return get_handle().get_view()->convert_point_from({in_window.x, in_window.y}, nullptr);
    }
    const Zelk::NativeRect in_window = get_handle().get_window()->convert_rect_from_screen({point.x, point.y, 0, 0});
    return {in_window.x, in_window.y};
}

Zelk::NativePoint Control::client_to_screen(const Zelk::NativePoint& point) const
{
    // The same two steps as screen_to_client in reverse order: view to window first, then window
    // to screen.
    if (m_is_child)
    {
        const Form* form = static_cast<const ChildControl*>(this)->get_form();
        const Zelk::NativePoint in_window = get_handle().get_view()->convert_point_to(point, nullptr);
        const Zelk::NativeRect on_screen =
            form->get_handle().get_window()->convert_rect_to_screen({in_window.x, in_window.y, 0, 0});
        return {on_screen.x, on_screen.y};
    }
    const Zelk::NativeRect on_screen = get_handle().get_window()->convert_rect_to_screen({point.x, point.y, 0, 0});
    return {on_screen.x, on_screen.y};
}

// ---------------------------------------------------------------------------------------------
// State

bool Control::is_enabled() const
{
    // A child's enabled state lives in its native view, a top-level control's in m_enabled;
    // set_enabled writes to the same place.
    if (m_is_child)
        return get_handle().get_view()->is_enabled();
    return m_enabled;
}

void Control::set_enabled(bool enabled)
{
    if (m_is_child)
        get_handle().get_view()->set_enabled(enabled);
    else
        m_enabled = enabled;
}

// True when this control and its ancestors up to the nearest form are enabled. An enabled button
// in a disabled panel gives false.
bool Control::is_enabled_in_chain() const
{
    for (const Control* control = this; control != nullptr; control = control->m_parent)
    {
        if (!control->is_enabled())
            return false;
        // The form has been tested by now and ends the walk, so the state of a parent above the
        // form does not count.
        if (dynamic_cast<const Form*>(control) != nullptr || control->m_parent == nullptr)
            return true;
    }
    return true;
}

bool Control::is_visible() const
{
    if (m_is_child)
        return get_handle().get_view()->is_visible();
    return get_handle().get_window()->is_visible();
}

// Views and windows take the same kinds but treat them differently. A kind not listed changes
// nothing, though a child's parent is still notified.
void Control::show(std::int32_t kind)
{
    const NativeHandle handle = get_handle();
    if (handle.kind == HANDLE_VIEW)
    {
        Zelk::NSView_Wrapper* view = handle.get_view();
        switch (kind)
        {
        case SHOW_NORMAL:
        // A view is made visible without touching activation, so both kinds come to the same
        // thing.
        case SHOW_NO_ACTIVATE:
            view->set_visible(true);
            break;
        case SHOW_HIDE:
            view->set_visible(false);
            break;
        case SHOW_MAXIMIZED:
            // The exception leaves before the parent is notified, and the view's visibility is
            // unchanged.
            throw Zelk::RuntimeError(
                format(L"Cannot show control of type '%ls' in maximized state.", get_type_name().c_str()));
        default:
            break;
        }
    }
    else
    {
        Zelk::NSWindow_Wrapper* window = handle.get_window();
        switch (kind)
        {
        case SHOW_NORMAL:
            window->show(true);
            break;
        case SHOW_MAXIMIZED:
            // A Cocoa window's zoomed size is its frame, so it shows as a normal window there; on X11 the
            // maximized state is the window manager's (_NET_WM_STATE_MAXIMIZED through QWidget::showMaximized)
            // and no frame carries it, so the window is shown maximized.
            window->show(true, true);
            break;
        case SHOW_HIDE:
            // A window is hidden by closing it; the control and its handle are not reset here.
            window->close();
            break;
        case SHOW_NO_ACTIVATE:
            window->show(false);
            break;
        default:
            break;
        }
    }
    if (is_child_control() && m_parent != nullptr)
        notify_parent(m_parent, this, CHILD_VISIBILITY_CHANGED);
}

bool Control::set_focus()
{
    // Focus is given to a view inside a form's window, so a top-level control reports false. For a
    // child the result is the window's answer.
    if (!is_child_control())
        return false;
    Form* form = static_cast<ChildControl*>(this)->get_form();
    return form->get_handle().get_window()->make_first_responder(*get_handle().get_view());
}

void Control::set_text(const std::wstring& text)
{
    // The text is kept in m_text as well as sent on: to the view for a child, to the title for a
    // window.
    m_text = text;
    if (m_is_child)
        get_handle().get_view()->set_text(Zelk::Strings::to_utf16(text));
    else
        get_handle().get_window()->set_title(Zelk::Strings::to_utf16(text));
}

void Control::bring_to_front()
{
    // Stacking order can be changed for windows alone; callers must not use this or send_to_back
    // on a child control.
    if (m_is_child)
        throw Zelk::RuntimeError(L"Ordering views unsupported.");
    get_handle().get_window()->order_front();
}

void Control::send_to_back()
{
    if (m_is_child)
        throw Zelk::RuntimeError(L"Ordering views unsupported.");
    get_handle().get_window()->order_back();
}

void Control::activate()
{
    // Does nothing for a control that is not a form.
    if (auto* form = dynamic_cast<Form*>(this))
        form->activate_form();
}

} // namespace Controls
