/*
 * Gives a control inside a form its focus order, tooltips, context menu, mouse drags, anchored
 * layout and counted capture. A left press arms a drag, later moves start and track it, and
 * release of the button drops the data; all three share the start point, the armed and running
 * flags and the current drop target. Key events feed the same tracking step, and loss of focus
 * ends the drag. Mouse and key overrides do their own work first and then pass the event on to
 * Control. Focus and capture are tied together, since setting the focus clears the capture view.
 */
#include "Controls/ChildControl.h"

#include "Controls/DispatchHold.h"
#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <cmath>

namespace Controls
{

namespace
{

// Climbs one level at most: a child-control parent already holds its form, so controls nested at
// any depth share the pointer found by the outermost one.
Form* form_of_parent(Control* parent)
{
    if (parent != nullptr && parent->is_child_control())
        return static_cast<ChildControl*>(parent)->get_form();
    return Zelk::checked_cast<Form>(parent);
}

} // namespace

ChildControl::ChildControl(Control* parent) : Control(parent), m_form(form_of_parent(parent))
{
}

// Virtual calls made during this body resolve to ChildControl's overrides at the latest, because
// the derived parts of the object are already destroyed.
ChildControl::~ChildControl()
{
    DispatchHold::forget(*this);
    prepare_destruction();
}

// Shared by release and dispose. The drop target is dropped without a drag_leave call, unlike in
// leave_drop_target, so no other control is called from here.
void ChildControl::forget_drag_links()
{
    m_drag_data_event.delete_handler();
    m_drag_start_query_event.delete_handler();
    m_context_menu_event.delete_handler();
    // The form has one drag source, which may by now be another control; that one must stay
    // registered.
    if (m_form != nullptr && m_form->get_drag_source() == this)
        m_form->set_drag_source(nullptr);
    if (m_form != nullptr)
        m_form->forget_default_button(this);
    m_drop_target = nullptr;
}

void ChildControl::release()
{
    forget_drag_links();
    // Leaving the focus order calls into the form and can throw. Each step runs on its own so that
    // Control::release still happens, and the failure is raised at the end.
    Zelk::DeferredException deferred;
    deferred.run([&] { set_focus_order(0); });
    deferred.run([&] { Control::release(); });
    deferred.raise_if_any();
}

void ChildControl::dispose()
{
    forget_drag_links();
    // An order of 0 means the form was already told, for example by release, and is not notified
    // again. Exceptions are swallowed here, whereas release passes them on.
    if (m_focus_order != 0 && m_form != nullptr)
    {
        try
        {
            m_form->on_child_control_notification(this, UNREGISTER_FOCUS_ORDER);
        }
        catch (...)
        {
        }
    }
    m_focus_order = 0;
    Control::dispose();
}

void ChildControl::notify_form(std::int32_t code)
{
    m_form->on_child_control_notification(this, code);
}

// Changes the place by unregistering under the old number and registering under the new one. From
// 3 to 5, the form gets UNREGISTER while get_focus_order still gives 3, then REGISTER when it
// gives 5. An unchanged number sends nothing, and 0 stops after the unregistration.
void ChildControl::set_focus_order(std::uint32_t number)
{
    if (number == m_focus_order)
        return;
    const std::uint32_t previous = m_focus_order;
    if (previous != 0)
        notify_form(UNREGISTER_FOCUS_ORDER);
    m_focus_order = number;
    if (number == 0)
        return;
    try
    {
        notify_form(REGISTER_FOCUS_ORDER);
    }
    catch (...)
    {
        // The form refused the new number, so the old one is put back and registered again before
        // the caller sees the exception. This second registration can itself throw, and its
        // exception then replaces the first.
        m_focus_order = previous;
        if (previous != 0)
            notify_form(REGISTER_FOCUS_ORDER);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Tooltips

Zelk::Platform::NativeString* ChildControl::ToolTipProvider::get_tooltip(const Zelk::NativePoint& point)
{
    if (!callback)
        return nullptr;
    // The holder is a member because the native string is handed out as a plain pointer: it has to
    // outlive this call, and is replaced by the next one.
    m_cached = std::make_unique<Zelk::CFStringHolder>(callback(point));
    return m_cached->get();
}

// Does nothing until the control has a view. A callback set earlier is kept, and on_mouse_enter
// registers it once the pointer comes in.
void ChildControl::register_tooltip_area()
{
    if (m_handle.kind == HANDLE_VIEW && m_handle.native != nullptr)
        m_handle.get_view()->set_tooltip_provider(&m_tooltip_provider);
}

void ChildControl::set_tooltip_provider(ToolTipCallback callback)
{
    m_tooltip_provider.callback = std::move(callback);
    register_tooltip_area();
}

void ChildControl::on_mouse_enter(MouseEvent& event)
{
    if (m_tooltip_provider.callback)
        register_tooltip_area();
    Control::on_mouse_enter(event);
}

void ChildControl::on_mouse_leave(MouseEvent& event)
{
    if (m_tooltip_provider.callback && m_handle.kind == HANDLE_VIEW && m_handle.native != nullptr)
    {
        m_handle.get_view()->set_tooltip(u"");
        // Forgetting the last text makes the first non-empty text after the next entry count as
        // changed, so on_mouse_move registers the area again.
        m_tooltip_text.clear();
    }
    Control::on_mouse_leave(event);
}

// ---------------------------------------------------------------------------------------------
// Drag source and context menu

void* ChildControl::get_drag_data()
{
    if (!m_dragging)
        throw Zelk::StateError(L"Cannot get drag operation data while drag is not in progress");
    DragGetDataArgs arguments(this, &m_drag_start_point);
    m_drag_data_event.raise(arguments);
    return arguments.data;
}

Control* ChildControl::find_drop_target(const Zelk::NativePoint& point)
{
    // With self-drop only, the control is its own target wherever the pointer is, even outside its
    // bounds.
    return m_self_drop_only ? this : control_at_point(this, point);
}

void ChildControl::track_drag(const Zelk::NativePoint& point, const std::uint32_t* modifiers)
{
    Control* target = find_drop_target(point);
    if (target != m_drop_target)
    {
        // The old target hears that the drag left before the new one hears that it entered, so the
        // two are not both entered at once.
        if (m_drop_target != nullptr)
            m_drop_target->drag_leave(this);
        if (target != nullptr)
            target->drag_enter(this);
        m_drop_target = target;
    }
    if (target == nullptr)
        return;
    // Points arrive in this control's coordinates; another target needs them in its own, and
    // screen coordinates are the common ground.
    const Zelk::NativePoint at = target == this ? point : target->screen_to_client(client_to_screen(point));
    // The target's answer picks the cursor, which is set on this control as the source of the
    // drag. An answer outside the three cases leaves the cursor alone, and drag_over follows even
    // when the target declined.
    switch (query_drag_over(target, this, at, modifiers))
    {
    case DRAG_DECLINED:
        set_cursor(m_form->get_declined_cursor());
        break;
    case DRAG_MOVE:
        set_cursor(m_form->get_move_cursor());
        break;
    case DRAG_COPY:
        set_cursor(m_form->get_copy_cursor());
        break;
    default:
        break;
    }
    target->drag_over(this, at, modifiers);
}

void ChildControl::leave_drop_target()
{
    if (m_drop_target == nullptr)
        return;
    m_drop_target->drag_leave(this);
    m_drop_target = nullptr;
}

// A modifier key can change the target's answer while the mouse rests, so key events repeat the
// drag step at the present mouse position with the event's modifiers.
void ChildControl::drag_with_current_mouse(const KeyboardEvent& event)
{
    if (!m_dragging)
        return;
    track_drag(screen_to_client(Zelk::NativeEvent::get_mouse_location()), &event.modifiers);
}

void ChildControl::end_drag()
{
    // Makes repeated calls harmless: a drag can be ended by the loss of focus as well as by the
    // button's release, and the second call must not restore the cursor again.
    if (!m_drag_armed)
        return;
    // However the drag ends (drop, release elsewhere, Escape), the control under it hears that it left, and no
    // pointer to it outlives the drag.
    leave_drop_target();
    // Drops all capture levels of this control, not just the one taken when the drag was armed.
    end_capture(true);
    set_cursor(m_saved_cursor);
    m_dragging = false;
    m_drag_armed = false;
    if (m_form != nullptr && m_form->get_drag_source() == this)
        m_form->set_drag_source(nullptr);
}

void ChildControl::on_context_menu(const Zelk::NativePoint& screen_point)
{
    ContextMenuEventArgs arguments(this, screen_point);
    m_context_menu_event.raise(arguments);
}

void ChildControl::on_mouse_down(MouseEvent& event)
{
    // A right press opens the menu on release, and only if neither the left nor another button is
    // down at the time.
    if (event.button == MOUSE_BUTTON_RIGHT && (event.pressed_buttons & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_OTHER)) == 0)
    {
        m_context_menu_pending = true;
        m_context_menu_point = event.point;
    }
    // The drag is only armed here. The arguments start with allowed false, so without a handler
    // that sets it no drag begins.
    if (!event.handled && event.button == MOUSE_BUTTON_LEFT && can_start_drag() && !m_drag_armed)
    {
        DragStartQueryEventArgs arguments(this, event.point, &event.modifiers);
        m_drag_start_query_event.raise(arguments);
        if (arguments.allowed)
        {
            m_drag_armed = true;
            begin_capture();
            m_drag_start_point = event.point;
            // Saved before track_drag can change the cursor, so that end_drag has the original to
            // restore.
            m_saved_cursor = get_cursor();
            m_form->set_drag_source(this);
        }
    }
    Control::on_mouse_down(event);
}

void ChildControl::on_mouse_move(MouseEvent& event)
{
    if (m_context_menu_pending)
    {
        const bool right_held = (event.pressed_buttons & MOUSE_BUTTON_RIGHT) != 0;
        // A move of 3 or more on either axis cancels the menu for good. After a press at (10, 10),
        // a move to (12, 12) keeps it, while (13, 10) cancels it even if the pointer returns.
        if (!right_held || std::fabs(m_context_menu_point.x - event.point.x) >= 3 ||
            std::fabs(m_context_menu_point.y - event.point.y) >= 3)
            m_context_menu_pending = false;
    }
    if (m_tooltip_provider.callback && m_handle.kind == HANDLE_VIEW && m_handle.native != nullptr)
    {
        const std::wstring text = m_tooltip_provider.callback(event.point);
        // The area is registered again only when a non-empty text differs from the last one, not
        // on each move over the same text.
        if (text.empty())
            m_handle.get_view()->set_tooltip(u"");
        else if (text != m_tooltip_text)
            register_tooltip_area();
        m_tooltip_text = text;
    }
    if (can_start_drag() && m_drag_armed && (event.pressed_buttons & MOUSE_BUTTON_LEFT) != 0)
    {
        // The distance must exceed 5 on one axis: from (10, 10), (15, 15) is still a click and
        // (16, 10) starts the drag. Once started, it goes on even if the pointer comes back.
        if (!m_dragging && (std::fabs(m_drag_start_point.x - event.point.x) > 5 ||
                            std::fabs(m_drag_start_point.y - event.point.y) > 5))
            m_dragging = true;
        if (m_dragging)
            track_drag(event.point, &event.modifiers);
    }
    Control::on_mouse_move(event);
}

void ChildControl::on_mouse_up(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_RIGHT && m_context_menu_pending)
    {
        m_context_menu_pending = false;
        // Checked again because the release may lie elsewhere than the last move that was
        // reported.
        if (std::fabs(m_context_menu_point.x - event.point.x) < 3 &&
            std::fabs(m_context_menu_point.y - event.point.y) < 3)
            on_context_menu(client_to_screen(event.point));
    }
    if (event.button == MOUSE_BUTTON_LEFT && m_drag_armed)
    {
        if (m_dragging)
        {
            Control* target = find_drop_target(event.point);
            if (target != nullptr)
            {
                // The target hears drag_leave before the drop. This also clears m_drop_target, so
                // the call inside end_drag finds nothing left to do.
                leave_drop_target();
                const Zelk::NativePoint at =
                    target == this ? event.point : target->screen_to_client(client_to_screen(event.point));
                // Asked afresh with the modifiers held at release, which may differ from those of
                // the last tracking step.
                if (query_drag_over(target, this, at, &event.modifiers) != DRAG_DECLINED)
                {
                    perform_drop(target, this, at, m_drag_start_point, &event.modifiers);
                    if (target->is_child_control())
                        target->set_focus();
                }
            }
        }
        // Comes after the drop because perform_drop may lead to get_drag_data, which throws once
        // m_dragging is false.
        end_drag();
    }
    Control::on_mouse_up(event);
}

void ChildControl::on_key_down(KeyboardEvent& event)
{
    drag_with_current_mouse(event);
    Control::on_key_down(event);
}

void ChildControl::on_key_up(KeyboardEvent& event)
{
    drag_with_current_mouse(event);
    Control::on_key_up(event);
}

void ChildControl::on_sys_key_down(KeyboardEvent& event)
{
    drag_with_current_mouse(event);
    Control::on_sys_key_down(event);
}

void ChildControl::on_sys_key_up(KeyboardEvent& event)
{
    drag_with_current_mouse(event);
    Control::on_sys_key_up(event);
}

void ChildControl::set_bounds(const ControlRect& rect)
{
    Control::set_bounds(rect);
    // The margins come from the bounds read back, not from the rectangle passed in. In a client
    // area 400 wide, a control from 300 to 380 records a right margin of 20.
    const ControlRect b = get_bounds();
    const ControlRect c = m_parent->get_client_rect();
    m_anchor_record = {b.left, b.top, c.width() - b.right, c.height() - b.bottom};
}

void ChildControl::set_anchors(std::uint32_t anchors)
{
    // One bit per axis is the least: left with top (3) passes, left with right (5) has no vertical
    // bit and throws. The control does not move until the next apply_anchors.
    if ((anchors & (ANCHOR_LEFT | ANCHOR_RIGHT)) == 0 || (anchors & (ANCHOR_TOP | ANCHOR_BOTTOM)) == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid anchor value %i for child control %ls.",
                                                        static_cast<int>(anchors),
                                                        Zelk::describe_object(this).c_str()));
    m_anchors = anchors;
}

// An edge without its anchor follows the opposite edge at constant size; with both anchored the
// control stretches. Take left 300, right 380 and margin 20, with the parent grown to 500: left
// alone keeps 300 to 380, right alone gives 400 to 480, both give 300 to 480.
void ChildControl::apply_anchors(const ControlRect& c)
{
    const ControlRect b = get_bounds();
    const AnchorRecord& a = m_anchor_record;
    ControlRect r;
    r.left = (m_anchors & ANCHOR_LEFT) ? b.left : c.width() - a.right - b.width();
    r.right = (m_anchors & ANCHOR_RIGHT) ? c.width() - a.right : b.right;
    r.top = (m_anchors & ANCHOR_TOP) ? b.top : c.height() - a.bottom - b.height();
    r.bottom = (m_anchors & ANCHOR_BOTTOM) ? c.height() - a.bottom : b.bottom;
    // A parent narrower than the margins leaves the control at its least size at its anchored edge: a frame of
    // negative size would be turned over and its left or top edge lost when the parent grows again.
    r = normalized(r);
    if (r == b)
        return;
    // Sets the view's frame directly, since this class's set_bounds would record new margins and a
    // parent that shrank and grew again would not bring the old layout back.
    get_handle().get_view()->set_frame({r.left, r.top, r.width(), r.height()});
}

void ChildControl::update_language()
{
    throw Zelk::StateError(Zelk::Strings::format(L"Unexpected call update language on non-localized control %ls.",
                                                 Zelk::describe_object(this).c_str()));
}

bool ChildControl::is_focused() const
{
    return m_form != nullptr && m_form->get_focused_control(false) == this;
}

bool ChildControl::is_enabled_with_ancestors() const
{
    for (const Control* control = this; control != nullptr && control->is_child_control();
         control = control->has_parent() ? control->get_parent() : nullptr)
        if (!control->is_enabled())
            return false;
    return true;
}

void ChildControl::set_visible(bool visible)
{
    show(visible ? SHOW_NORMAL : SHOW_HIDE);
}

// Clears the process-wide capture view first, whichever control holds it. A hidden or disabled
// control passes the focus on through the form and returns false.
bool ChildControl::set_focus()
{
    Form::clear_capture_view();
    if (is_visible() && is_enabled())
        return Control::set_focus();
    m_form->focus_next(this, true);
    return false;
}

void ChildControl::begin_capture()
{
    // The focus has to come first: set_focus clears the capture view and would undo a capture set
    // before it.
    if (!is_focused())
        set_focus();
    if (m_capture_count == 0)
        Form::set_capture_view(this);
    ++m_capture_count;
}

void ChildControl::end_capture(bool release_all)
{
    // Guards the unsigned count, which would wrap around if an unmatched call lowered it below 0.
    if (m_capture_count == 0)
        return;
    m_capture_count = release_all ? 0 : m_capture_count - 1;
    // Another control may have taken the capture view in the meantime, and its capture must
    // survive.
    if (m_capture_count == 0 && m_handle.is_valid() && Form::get_capture_view() == m_handle.native)
        Form::clear_capture_view();
}

void ChildControl::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED)
    {
        // A focus event without the parameter counts as a loss of focus.
        const bool focused = event.native_event->has_parameter(Zelk::EC_PARAM_FOCUSED) &&
                             event.native_event->get_long(Zelk::EC_PARAM_FOCUSED) != 0;
        FocusEvent focus(event, focused);
        on_focus_changed(focus);
        event.handled = focus.handled;
        // Without the focus the drag cannot go on: this releases the capture and restores the
        // cursor even though no button release was seen.
        if (!focused && m_drag_armed)
        {
            end_drag();
        }
        event.result = 0;
    }
    Control::dispatch_event(event);
}

void ChildControl::apply_visibility(bool shown)
{
    // A control about to be hidden gives up the focus first. It goes to the nearest visible
    // ancestor that is a child control, or to the form when there is none or this control is
    // already not visible.
    if (!shown && is_focused())
    {
        Control* target = nullptr;
        if (is_visible())
        {
            for (Control* ancestor = m_parent; ancestor != nullptr && ancestor->is_child_control();
                 ancestor = ancestor->has_parent() ? ancestor->get_parent() : nullptr)
            {
                if (ancestor->is_visible())
                {
                    target = ancestor;
                    break;
                }
            }
        }
        if (target != nullptr && target != this)
            target->set_focus();
        else
            m_form->take_focus();
    }
    Control::apply_visibility(shown);
}

} // namespace Controls
