#include "Controls/Form.h"

#include "Controls/ChildControl.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QPointer>
#include <QWidget>

namespace Controls {

namespace {

// The capture view, dropped when its widget goes.
struct CaptureView
{
    Zelk::NSView_Wrapper* wrapper = nullptr;
    QPointer<QWidget> widget;
};

CaptureView& capture_view()
{
    static CaptureView view;
    return view;
}

}  // namespace

Form::Form(Control* parent, std::uint32_t style_mask, int level) : Window(parent)
{
    construct_or_release([&] {
        auto* window = new Zelk::NSWindow_Wrapper(level, {0, 0, 100, 100}, style_mask);
        try {
            attach_handle(NativeHandle::of_window(window));
        } catch (...) {
            if (!has_valid_handle())
                window->dispose();
            throw;
        }
    });
}

Form::~Form()
{
    prepare_destruction();
}

void Form::dispose()
{
    Control::dispose();
}

ControlStyle Form::get_style() const
{
    ControlStyle style = Window::get_style();
    style.inherits_font = 0;
    return style;
}

ChildControl* Form::get_focused_control(bool only_registered) const
{
    if (!has_valid_handle())
        return nullptr;
    Zelk::ScopedViewWrapper focused = get_handle().get_window()->get_focused_view();
    if (focused.get() == nullptr)
        return nullptr;
    Control* control = find_in_control_map(NativeHandle::of_view(focused.get()));
    if (control == nullptr || !control->is_child_control())
        return nullptr;
    auto* child = static_cast<ChildControl*>(control);
    if (only_registered) {
        const auto found = m_focus_order.find(child->get_focus_order());
        if (found == m_focus_order.end() || found->second != child)
            return nullptr;
    }
    return child;
}

void Form::focus_next(ChildControl* current, bool forward)
{
    const std::size_t n = m_focus_order.size();
    if (n == 0)
        return;
    using Iterator = std::map<std::uint32_t, ChildControl*>::const_iterator;
    Iterator start = m_focus_order.end();
    if (current != nullptr) {
        const auto found = m_focus_order.find(current->get_focus_order());
        if (found != m_focus_order.end() && found->second == current)
            start = found;
    }
    Iterator position = start;
    Iterator stop_mark = start;
    for (std::size_t step = 0; step <= n; ++step) {
        if (forward) {
            position = position == m_focus_order.end() ? m_focus_order.begin() : std::next(position);
            if (position == m_focus_order.end())
                position = m_focus_order.begin();
        } else {
            position = position == m_focus_order.begin() || position == m_focus_order.end()
                           ? std::prev(m_focus_order.end())
                           : std::prev(position);
        }
        if (stop_mark == m_focus_order.end())
            stop_mark = position;
        else if (position == stop_mark)
            return;
        ChildControl* candidate = position->second;
        if (candidate->has_valid_handle() && candidate->is_visible() && candidate->is_enabled() &&
            candidate->get_style().tab_stop) {
            candidate->set_focus();
            return;
        }
    }
}

void Form::on_child_control_notification(ChildControl* control, std::int32_t code)
{
    using Zelk::Strings::format;
    const std::uint32_t number = control->get_focus_order();
    switch (code) {
    case 0: {
        const auto found = m_focus_order.find(number);
        if (number == 0 || (found != m_focus_order.end() && found->second != control))
            throw Zelk::ArgumentError(format(L"The child control %ls has invalid focus order %u in form %ls.",
                                             Zelk::describe_object(control).c_str(), number,
                                             Zelk::describe_object(this).c_str()));
        m_focus_order[number] = control;
        break;
    }
    case 1: {
        const auto found = m_focus_order.find(number);
        if (found == m_focus_order.end())
            throw Zelk::StateError(format(L"The child control %ls focus order %u not found in form %ls.",
                                          Zelk::describe_object(control).c_str(), number,
                                          Zelk::describe_object(this).c_str()));
        const bool was_focused = get_focused_control(false) == found->second;
        m_focus_order.erase(found);
        if (was_focused)
            take_focus();
        break;
    }
    case 2:
        if (!m_localized_controls.insert(control).second)
            throw Zelk::StateError(format(L"Control %ls is already inserted as child localized control of %ls.",
                                          Zelk::describe_object(control).c_str(), Zelk::describe_object(this).c_str()));
        break;
    case 3:
        if (m_localized_controls.erase(control) == 0)
            throw ControlNotFound(format(L"Control %ls is not a child localized control of %ls.",
                                         Zelk::describe_object(control).c_str(), Zelk::describe_object(this).c_str()));
        break;
    default:
        throw Zelk::ArgumentError(
            format(L"Invalid child control notification %i for form %ls.", code, Zelk::describe_object(this).c_str()));
    }
}

void Form::take_focus()
{
    if (!has_valid_handle())
        return;
    if (QWidget* window = get_handle().get_window()->get_native_window())
        window->setFocus(Qt::OtherFocusReason);
}

void Form::activate_form()
{
    if (!has_valid_handle())
        return;
    if (QWidget* window = get_handle().get_window()->get_native_window())
        window->activateWindow();
}

void Form::on_key_down(KeyboardEvent& event)
{
    if (event.key == 27 && m_drag_source != nullptr) {
        ChildControl* source = m_drag_source;
        m_drag_source = nullptr;
        source->end_drag();
    }
    Window::on_key_down(event);
}

const QCursor* Form::get_declined_cursor() const
{
    if (m_declined_cursor == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing declined cursor in form %p(%ls)", static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    return m_declined_cursor;
}

Zelk::NSView_Wrapper* Form::get_capture_view()
{
    CaptureView& view = capture_view();
    if (view.wrapper != nullptr && view.widget.isNull())
        view.wrapper = nullptr;
    return view.wrapper;
}

void Form::set_capture_view(Control* control)
{
    CaptureView& view = capture_view();
    if (control == nullptr || control->get_raw_handle().kind != HANDLE_VIEW || !control->has_valid_handle()) {
        view = CaptureView();
        return;
    }
    view.wrapper = control->get_raw_handle().get_view();
    view.widget = view.wrapper->get_native_view();
}

void Form::clear_capture_view()
{
    capture_view() = CaptureView();
}

}  // namespace Controls
