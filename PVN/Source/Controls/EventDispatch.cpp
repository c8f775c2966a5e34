// Routing of the native events of a control's window or view to the control's event slots.
#include "Controls/ChildControl.h"
#include "Controls/Control.h"
#include "Controls/ControlMap.h"
#include "Controls/DispatchHold.h"
#include "Controls/Form.h"
#include "Controls/HandlerWindow.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/AutoreleasePool.h"
#include "Zelk_UI/PlatformEvent.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Controls
{

using Zelk::Strings::format;

namespace
{

std::wstring describe_failure(const Zelk::NativeEvent& record, const Control& control)
{
    std::wstring line = L"[Controls::Zelk::ControlHandler] Exception occured while processing event " +
                        Zelk::Strings::widen(record.describe());
    try
    {
        const NativeHandle& handle = control.get_raw_handle();
        if (handle.is_valid() && handle.kind == HANDLE_VIEW)
            line += format(L", control ref %p, control %ls", static_cast<void*>(handle.native),
                           Zelk::describe_object(&control).c_str());
        else if (handle.is_valid() && handle.kind == HANDLE_WINDOW)
            line += format(L", window ref %p, control %ls", static_cast<void*>(handle.native),
                           Zelk::describe_object(&control).c_str());
    }
    catch (...)
    {
        // The parts that cannot be described are left out.
    }
    return line + L".\n";
}

// The form a mouse event's capture is asked of.
Form* capture_form_of(Control& control)
{
    if (control.is_child_control())
        return static_cast<ChildControl&>(control).get_form();
    if (auto* form = dynamic_cast<Form*>(&control))
        return form;
    throw Zelk::StateError(format(L"Unexpected control type '%ls'.", control.get_type_name().c_str()));
}

bool is_letter_or_digit(std::int32_t key)
{
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

// Key down (or repeat) on one control: the key-down slot and, for letters and digits, the
// character slot.
void deliver_key_down(Control& control, KeyboardEvent& event)
{
    control.on_key_down(event);
    if (is_letter_or_digit(event.key))
        control.on_key_char(event);
}

} // namespace

bool ControlHandler(Zelk::NativeEvent* record, void* user_data)
{
    Zelk::AutoreleasePool pool;
    auto* control = static_cast<Control*>(user_data);
    // Named before the dispatch: the handler may close the window it runs in.
    const Zelk::OS::HandlerContext context{handler_window_of(*control), nullptr};
    // A handler that deletes the control leaves it to the end of the dispatch (the failure report names it too).
    const DispatchHold held(*control);
    try
    {
        MessageEvent event(*record);
        control->dispatch_event(event);
        return event.handled;
    }
    catch (...)
    {
        Zelk::Kernel::log_message(describe_failure(*record, *control));
        // A drawing's failure goes back to the paint that asked for it, whose guard tells it once the paint has
        // returned: the report shows a message with its own event loop, which must not run while the toolkit is
        // still walking the window's views to draw them.
        if (record->get_event_class() == Zelk::EC_EVENT_CLASS_CONTROL &&
            record->get_event_id() == Zelk::EC_EVENT_CONTROL_DRAW)
            throw;
        Zelk::OS::handle_handler_failure(std::current_exception(), context);
        return true;
    }
}

void Control::dispatch_event(MessageEvent& event)
{
    using namespace Zelk;
    const std::int32_t id = event.event_id;
    switch (event.event_class)
    {
    case EC_EVENT_CLASS_WINDOW:
        switch (id)
        {
        case EC_EVENT_WINDOW_DISPOSE:
            dispatch_native_object_gone(event);
            break;
        case EC_EVENT_WINDOW_QUERY_MIN_SIZE:
        case EC_EVENT_WINDOW_QUERY_MAX_SIZE:
            dispatch_size_limits(event);
            break;
        case EC_EVENT_WINDOW_RESIZED:
        case EC_EVENT_WINDOW_FRAME_CHANGED:
            dispatch_frame_change(event);
            break;
        case EC_EVENT_WINDOW_SHOWING:
        case EC_EVENT_WINDOW_HIDING:
            dispatch_show_hide(event);
            break;
        case EC_EVENT_WINDOW_SELECT_KEY_VIEW:
            dispatch_key_view(event);
            break;
        default:
            break;
        }
        break;
    case EC_EVENT_CLASS_CONTROL:
        switch (id)
        {
        case EC_EVENT_CONTROL_DISPOSE:
            dispatch_native_object_gone(event);
            break;
        case EC_EVENT_CONTROL_QUERY_SIZE_LIMITS:
            dispatch_size_limits(event);
            break;
        case EC_EVENT_CONTROL_FRAME_CHANGED:
            dispatch_frame_change(event);
            break;
        case EC_EVENT_CONTROL_DROP_FILES:
            dispatch_system_drop(event);
            break;
        case EC_EVENT_CONTROL_ENABLED_CHANGED:
            // Qt changes a widget's enabled state with its parent's (QEvent::EnabledChange reaches every
            // descendant of QWidget::setEnabled), not only through the control's own set_enabled: the view
            // tells its control of each change.
            on_enabled_changed(is_enabled());
            event.set_handled();
            break;
        default:
            break;
        }
        break;
    case EC_EVENT_CLASS_MOUSE:
        if (id >= EC_EVENT_MOUSE_DOWN && id <= EC_EVENT_MOUSE_WHEEL)
            dispatch_mouse(event);
        break;
    case EC_EVENT_CLASS_GESTURE:
        if (id == EC_EVENT_GESTURE_MAGNIFY)
            dispatch_mouse(event);
        break;
    case EC_EVENT_CLASS_KEYBOARD:
        if (id == EC_EVENT_KEYBOARD_KEY_DOWN || id == EC_EVENT_KEYBOARD_KEY_REPEAT || id == EC_EVENT_KEYBOARD_KEY_UP)
            dispatch_keys(event);
        else if (id == EC_EVENT_KEYBOARD_FLAGS_CHANGED)
            dispatch_modifier_keys(event);
        break;
    case EC_EVENT_CLASS_TEXT:
        dispatch_text_command(event);
        break;
    default:
        break;
    }
    if (!event.handled)
        event.result = EVENT_NOT_HANDLED_RESULT;
    event.processed = true;
}

void Control::dispatch_native_object_gone(MessageEvent& /*event*/)
{
    ControlNotificationEventArgs arguments(this);
    m_disposing_event.raise(arguments);
    m_disposing_event.delete_handler();
    if (std::uncaught_exceptions() > 0)
        destroy_children();
    else
        release_children(true);
    attach_handle(NativeHandle());
}

void Control::dispatch_frame_change(MessageEvent& event)
{
    using namespace Zelk;
    event.native_event->get_pointer(EC_PARAM_SOURCE);
    const bool window = event.event_class == EC_EVENT_CLASS_WINDOW;
    const std::int64_t flags = event.native_event->get_long(EC_PARAM_CHANGE_FLAGS);
    const bool moved = (flags & (window ? 4 : 1)) != 0;
    const bool sized = (flags & (window ? 8 : 2)) != 0;
    if (!moved && !sized)
        return;
    const ControlRect rect = rect_from_frame(event.native_event->get_rect(EC_PARAM_FRAME));
    if (event.event_id == EC_EVENT_CONTROL_FRAME_CHANGED || event.event_id == EC_EVENT_WINDOW_FRAME_CHANGED)
    {
        ResizeMoveEvent bounds(event, moved, sized, rect.left, rect.top, rect.right, rect.bottom);
        on_bounds_changed(bounds);
        bounds.copy_answer_to(event);
    }
    // Anchored edges keep their distances to the client rectangle they were measured in: a child control's
    // is its new frame less what lies outside its client area (a framed panel's lines, a scroll box's
    // scrollers).
    if (event.event_id == EC_EVENT_CONTROL_FRAME_CHANGED || event.event_id == EC_EVENT_WINDOW_RESIZED)
    {
        ControlRect area = rect;
        if (is_child_control())
        {
            const ControlRect bounds = get_bounds();
            const ControlRect client = get_client_rect();
            area = {0, 0, std::max(0.0, rect.width() - (bounds.width() - client.width())),
                    std::max(0.0, rect.height() - (bounds.height() - client.height()))};
        }
        for (ChildControl* child : std::vector<ChildControl*>(m_children))
            child->apply_anchors(area);
    }
}

void Control::dispatch_show_hide(MessageEvent& event)
{
    ShowHideEvent show_hide(event, event.event_id == Zelk::EC_EVENT_WINDOW_SHOWING);
    on_show(show_hide);
    event.result = show_hide.result;
    event.handled = event.handled || show_hide.handled;
}

void Control::dispatch_key_view(MessageEvent& event)
{
    using namespace Zelk;
    const bool forward = event.native_event->get_long(EC_PARAM_FORWARD) != 0;
    ChildControl* start = nullptr;
    if (auto* view = static_cast<NSView_Wrapper*>(event.native_event->get_pointer(EC_PARAM_VIEW)))
    {
        Control* control = find_in_control_map(NativeHandle::of_view(view));
        if (control != nullptr && control->is_child_control())
            start = static_cast<ChildControl*>(control);
    }
    Form* form = checked_cast<Form>(this);
    form->focus_next(start, forward);
    event.handled = true;
}

void Control::dispatch_size_limits(MessageEvent& event)
{
    using namespace Zelk;
    event.native_event->get_pointer(EC_PARAM_SOURCE);
    const ControlRect bounds = get_bounds();
    const ControlRect client = get_client_bounds();
    const double dw = bounds.width() - client.width();
    const double dh = bounds.height() - client.height();
    const bool child = is_child_control();
    double min_w = 0, min_h = 0, max_w = 0, max_h = 0;
    // A form's own limits are its client's, not reduced by dw, dh. On X11 the limits end up as the
    // client window's size hints (QWidget::setMinimumSize/setMaximumSize, WM_NORMAL_HINTS), while the
    // window manager's frame (_NET_FRAME_EXTENTS) is known only after the window is mapped:
    // QWidget::frameGeometry() equals geometry() when the limits are first asked for, in show, and holds
    // the decoration only later. Taken off, the decoration would make the same window's least size
    // change once it has been shown; and the menu bar, inside the window here, would come off the
    // client its limits were made for. The native window adds its menu bar to the answer.
    if (m_min_width != 0)
        min_w = m_min_width;
    if (m_min_height != 0)
        min_h = m_min_height;
    if (m_max_width != 0)
        max_w = m_max_width;
    if (m_max_height != 0)
        max_h = m_max_height;
    if (!child)
    {
        const NativeRect screen = NSWindow_Wrapper::get_main_screen_visible_frame();
        const double screen_w = std::floor(screen.width - dw);
        const double screen_h = std::floor(screen.height - dh);
        if (max_w == 0 || max_w > screen_w)
            max_w = screen_w;
        if (max_h == 0 || max_h > screen_h)
            max_h = screen_h;
    }
    if (!m_children.empty())
    {
        NativeEvent query(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_QUERY_SIZE_LIMITS);
        for (ChildControl* c : std::vector<ChildControl*>(m_children))
        {
            NSView_Wrapper* view = c->get_handle().get_view();
            query.set_pointer(EC_PARAM_SOURCE, view);
            query.set_size(EC_PARAM_MIN_SIZE, {0, 0});
            query.set_size(EC_PARAM_MAX_SIZE, {0, 0});
            if (!NSApplication_Wrapper::send_event_to(query, *view))
                throw Zelk::Exception(format(L"An error occured while sending event. Error code: %i.", 0));
            const NativeSize child_min = query.get_size(EC_PARAM_MIN_SIZE);
            const NativeSize child_max = query.get_size(EC_PARAM_MAX_SIZE);
            const double cmin_w = std::trunc(child_min.width), cmin_h = std::trunc(child_min.height);
            const double cmax_w = std::trunc(child_max.width), cmax_h = std::trunc(child_max.height);
            const std::uint32_t anchors = c->get_anchors();
            const AnchorRecord& a = c->get_anchor_record();
            if (cmin_w != 0)
            {
                double total = cmin_w;
                if (anchors & ANCHOR_LEFT)
                    total += a.left;
                if (anchors & ANCHOR_RIGHT)
                    total += a.right;
                min_w = std::max(min_w, total);
            }
            if (cmin_h != 0)
            {
                double total = cmin_h;
                if (anchors & ANCHOR_TOP)
                    total += a.top;
                if (anchors & ANCHOR_BOTTOM)
                    total += a.bottom;
                min_h = std::max(min_h, total);
            }
            if (cmax_w != 0 && (anchors & ANCHOR_LEFT) && (anchors & ANCHOR_RIGHT))
            {
                const double candidate = cmax_w + a.left + a.right;
                if (max_w > candidate)
                    max_w = candidate;
            }
            if (cmax_h != 0 && (anchors & ANCHOR_TOP) && (anchors & ANCHOR_BOTTOM))
            {
                const double candidate = cmax_h + a.top + a.bottom;
                if (max_h > candidate)
                    max_h = candidate;
            }
        }
    }
    // A maximum of 0 means none: it does not pull a minimum down (a child control without a
    // maximum keeps its minimum).
    if (max_w != 0 && min_w > max_w)
        min_w = max_w;
    if (max_h != 0 && min_h > max_h)
        min_h = max_h;
    if (event.event_id == EC_EVENT_WINDOW_QUERY_MIN_SIZE)
    {
        event.native_event->set_size(EC_PARAM_SIZE, {min_w, min_h});
    }
    else if (event.event_id == EC_EVENT_WINDOW_QUERY_MAX_SIZE)
    {
        event.native_event->set_size(EC_PARAM_SIZE, {max_w, max_h});
    }
    else
    {
        event.native_event->set_size(EC_PARAM_MIN_SIZE, {min_w, min_h});
        event.native_event->set_size(EC_PARAM_MAX_SIZE, {max_w, max_h});
    }
    event.set_handled();
}

void Control::update_mouse_over(Control* control, bool entering, MouseEvent& event)
{
    if (!entering)
    {
        if (control->m_mouse_over)
        {
            control->on_mouse_leave(event);
            control->m_mouse_over = false;
        }
        return;
    }
    const Control* enabled_source =
        control->is_child_control() ? static_cast<ChildControl*>(control)->get_form() : control;
    if (!enabled_source->is_enabled() || control->m_mouse_over)
        return;
    {
        // The other controls leave while the map's mutex is held (it is recursive, so their handlers may
        // look controls up again). They are taken from a copy, as a handler may release controls.
        ControlMap& map = ControlMap::instance();
        Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
        std::vector<Control*> leaving;
        for (const auto& [handle, other] : map.controls)
            if (other != control && other->m_mouse_over &&
                std::find(leaving.begin(), leaving.end(), other) == leaving.end())
                leaving.push_back(other);
        for (Control* other : leaving)
        {
            // A handler run before may have released the control: only controls still mapped leave.
            const bool still_mapped = std::any_of(map.controls.begin(), map.controls.end(),
                                                  [other](const auto& entry) { return entry.second == other; });
            if (still_mapped && other->m_mouse_over)
            {
                other->on_mouse_leave(event);
                other->m_mouse_over = false;
            }
        }
    }
    control->m_mouse_over = true;
    control->on_mouse_enter(event);
}

void Control::dispatch_mouse(MessageEvent& event)
{
    using namespace Zelk;
    Form* capture_form = capture_form_of(*this);
    (void)capture_form;
    Control* target = nullptr;
    if (NSView_Wrapper* capture = Form::get_capture_view())
    {
        target = find_in_control_map(NativeHandle::of_view(capture));
    }
    else if (is_child_control())
    {
        target = this;
    }
    else
    {
        ScopedViewWrapper content = get_handle().get_window()->get_content_view();
        if (content.get() != nullptr)
        {
            ScopedViewWrapper hit = content->get_wrapper_at(event.native_event->get_location_in_window());
            if (hit.get() != nullptr)
                target = find_in_control_map(NativeHandle::of_view(hit.get()));
        }
    }
    if (target == nullptr)
        return;
    // The target's slots may delete it (a press that rebuilds its panel); it is still touched after them.
    const DispatchHold held(*target);

    const std::int32_t id = event.event_id;
    bool passed_enabled_tests = false;
    bool bubbled = false;
    switch (id)
    {
    case EC_EVENT_MOUSE_DOWN:
    case EC_EVENT_MOUSE_UP:
    case EC_EVENT_MOUSE_DRAGGED:
    {
        if (!(target->is_enabled() && target->is_enabled_in_chain()))
            break;
        passed_enabled_tests = id == EC_EVENT_MOUSE_DOWN;
        MouseEvent mouse(event, target);
        if (id == EC_EVENT_MOUSE_DOWN)
        {
            if (mouse.button == MOUSE_BUTTON_NONE)
            {
                mouse.processed = true;
            }
            else
            {
                const std::int64_t clicks = event.native_event->get_click_count();
                if (clicks % 2 == 0 && mouse.button == m_last_button)
                    target->on_double_click(mouse);
                else
                    target->on_mouse_down(mouse);
                m_last_button = mouse.button;
            }
        }
        else if (id == EC_EVENT_MOUSE_UP)
        {
            if (mouse.button != MOUSE_BUTTON_NONE)
                target->on_mouse_up(mouse);
            else
                mouse.processed = true;
        }
        else
        {
            if (mouse.pressed_buttons != 0)
                target->on_mouse_move(mouse);
            else
                mouse.processed = true;
        }
        mouse.copy_answer_to(event);
        break;
    }
    case EC_EVENT_MOUSE_MOVED:
    {
        MouseEvent mouse(event, target);
        update_mouse_over(target, true, mouse);
        target->on_mouse_move(mouse);
        mouse.copy_answer_to(event);
        break;
    }
    case EC_EVENT_MOUSE_WHEEL:
    {
        if (!target->is_enabled_in_chain())
            break;
        MouseWheelEvent wheel(event);
        if (!target->wheel_bubbles())
        {
            if (target->is_enabled())
                target->on_mouse_wheel(wheel);
            else
                wheel.processed = true;
            wheel.copy_answer_to(event);
        }
        else
        {
            bubbled = true;
            wheel.processed = true;
            Control* current = this;
            while (current != nullptr)
            {
                if (target->is_enabled())
                    current->on_mouse_wheel(wheel);
                if (wheel.handled || !current->is_child_control())
                    break;
                current = current->m_parent;
            }
            if (wheel.handled)
                event.set_handled();
        }
        break;
    }
    case EC_EVENT_GESTURE_MAGNIFY:
    {
        MagnifyEvent magnify(event);
        if (target->is_enabled())
            target->on_magnify(magnify);
        else
            magnify.processed = true;
        magnify.copy_answer_to(event);
        break;
    }
    default:
        break;
    }
    (void)bubbled;
    if (!event.handled)
    {
        if (passed_enabled_tests)
            event.result = EVENT_NOT_HANDLED_RESULT;
        else
            event.set_handled();
    }
}

void Control::dispatch_keys(MessageEvent& event)
{
    using namespace Zelk;
    Form* form = checked_cast<Form>(this);
    Control* target = form->get_focused_control(false);
    if (target == nullptr)
        target = form;
    if (!target->is_enabled_in_chain())
    {
        event.set_handled();
        return;
    }
    KeyboardEvent key(event);
    key.processed = true;
    const bool down = event.event_id != EC_EVENT_KEYBOARD_KEY_UP;
    if (down)
    {
        const ControlStyle style = target->get_style();
        deliver_key_down(*target, key);
        key.copy_answer_to(event);
        if (!style.keys_pass_through && key.handled)
        {
            event.set_handled();
            return;
        }
        Control* current = target;
        while (current->is_child_control() && current->m_parent != nullptr && (key.propagate || key.key == 27))
        {
            current = current->m_parent;
            deliver_key_down(*current, key);
            key.copy_answer_to(event);
            if (!style.keys_pass_through && key.handled)
            {
                event.set_handled();
                return;
            }
        }
        // Return that no control took presses the form's default button: a control whose keys pass on to its
        // parents may have taken it all the same.
        PushButton* button = form->get_current_default_button();
        // A control that wants Return (an edit) keeps it from the default button.
        if (!event.handled && key.key == 13 && !style.wants_return && button != nullptr && button->is_enabled())
        {
            button->perform_click();
            event.set_handled();
        }
    }
    else
    {
        target->on_key_up(key);
        key.copy_answer_to(event);
        if (!target->get_style().keys_pass_through && key.handled)
        {
            event.set_handled();
            return;
        }
        Control* current = target;
        while (current->is_child_control() && current->m_parent != nullptr && (key.propagate || key.key == 27))
        {
            if (key.key == 13 && current->get_style().wants_return)
            {
                event.set_handled();
                return;
            }
            current = current->m_parent;
            current->on_key_up(key);
            key.copy_answer_to(event);
            if (!current->get_style().keys_pass_through && key.handled)
            {
                event.set_handled();
                return;
            }
        }
    }
}

void Control::dispatch_modifier_keys(MessageEvent& event)
{
    using namespace Zelk;
    const std::uint64_t flags = event.native_event->get_unsigned_long(EC_PARAM_MODIFIERS);
    std::uint64_t changed;
    {
        LastModifierFlags& last = LastModifierFlags::instance();
        Zelk::Threading::RecursiveMutex::Guard guard(last.mutex);
        changed = last.flags ^ flags;
        last.flags = flags;
    }
    KeyboardEvent key(event);
    key.processed = true;
    struct ModifierKey
    {
        std::uint64_t mask;
        std::int32_t code;
    };
    static const ModifierKey keys[] = {{PMF_SHIFT, KEY_CODE_SHIFT},
                                       {PMF_OPTION, KEY_CODE_OPTION},
                                       {PMF_CONTROL, KEY_CODE_CONTROL},
                                       {PMF_COMMAND, KEY_CODE_COMMAND}};
    for (const ModifierKey& modifier : keys)
    {
        if ((changed & modifier.mask) == 0)
            continue;
        key.key = modifier.code;
        if (flags & modifier.mask)
            key.pressed = true;
        if (modifier.mask == PMF_OPTION)
            key.system = true;
    }
    Form* form = checked_cast<Form>(this);
    Control* target = form->get_focused_control(false);
    if (target != nullptr && target->is_enabled_in_chain())
    {
        const auto deliver = [&key](Control& control) {
            if (key.system)
                key.pressed ? control.on_sys_key_down(key) : control.on_sys_key_up(key);
            else
                key.pressed ? control.on_key_down(key) : control.on_key_up(key);
        };
        deliver(*target);
        key.copy_answer_to(event);
        const bool pass_through = target->get_style().keys_pass_through != 0;
        if (!(pass_through == false && key.handled))
        {
            Control* current = target;
            while (current->is_child_control() && current->m_parent != nullptr && key.propagate)
            {
                current = current->m_parent;
                deliver(*current);
                key.copy_answer_to(event);
                if (!pass_through && key.handled)
                    break;
            }
        }
    }
    event.result = 0;
}

void Control::dispatch_text_command(MessageEvent& event)
{
    CommandEvent command(event);
    as_child_control()->on_command(command);
    command.copy_answer_to(event);
}

} // namespace Controls
