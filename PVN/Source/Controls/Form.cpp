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

// The form's child controls, depth first in the order they were added.
void collect_controls(const Control& control, std::vector<ChildControl*>& controls)
{
    for (ChildControl* child : control.get_children()) {
        controls.push_back(child);
        collect_controls(*child, controls);
    }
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

ChildControl* Form::get_focused_control(bool own_set) const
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
    if (own_set && child->get_form() != this)
        return nullptr;
    return child;
}

void Form::focus_next(ChildControl* start, bool forward)
{
    std::vector<ChildControl*> controls;
    collect_controls(*this, controls);
    if (controls.empty())
        return;
    const std::size_t count = controls.size();
    std::size_t index;
    const auto found = std::find(controls.begin(), controls.end(), start);
    if (found != controls.end())
        index = static_cast<std::size_t>(found - controls.begin());
    else
        index = forward ? count - 1 : 0;
    for (std::size_t step = 0; step < count; ++step) {
        index = forward ? (index + 1) % count : (index + count - 1) % count;
        ChildControl* candidate = controls[index];
        if (candidate->has_valid_handle() && candidate->is_visible() && candidate->is_enabled() &&
            candidate->get_style().tab_stop) {
            candidate->set_focus();
            return;
        }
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
