#include "Controls/ChildControl.h"

#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

namespace Controls {

namespace {

Form* form_of_parent(Control* parent)
{
    if (parent != nullptr && parent->is_child_control())
        return static_cast<ChildControl*>(parent)->get_form();
    return Zelk::checked_cast<Form>(parent);
}

}  // namespace

ChildControl::ChildControl(Control* parent) : Control(parent), m_form(form_of_parent(parent))
{
}

ChildControl::~ChildControl()
{
    prepare_destruction();
}

void ChildControl::release()
{
    Control::release();
}

void ChildControl::dispose()
{
    Control::dispose();
}

void ChildControl::set_bounds(const ControlRect& rect)
{
    Control::set_bounds(rect);
    const ControlRect b = get_bounds();
    const ControlRect c = m_parent->get_client_rect();
    m_anchor_record = {b.left, b.top, c.width() - b.right, c.height() - b.bottom};
}

void ChildControl::set_anchors(std::uint32_t anchors)
{
    if ((anchors & (ANCHOR_LEFT | ANCHOR_RIGHT)) == 0 || (anchors & (ANCHOR_TOP | ANCHOR_BOTTOM)) == 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid anchor value %i for child control %ls.",
                                                        static_cast<int>(anchors), Zelk::describe_object(this).c_str()));
    m_anchors = anchors;
}

void ChildControl::apply_anchors(const ControlRect& c)
{
    const ControlRect b = get_bounds();
    const AnchorRecord& a = m_anchor_record;
    ControlRect r;
    r.left = (m_anchors & ANCHOR_LEFT) ? b.left : c.width() - a.right - b.width();
    r.right = (m_anchors & ANCHOR_RIGHT) ? c.width() - a.right : b.right;
    r.top = (m_anchors & ANCHOR_TOP) ? b.top : c.height() - a.bottom - b.height();
    r.bottom = (m_anchors & ANCHOR_BOTTOM) ? c.height() - a.bottom : b.bottom;
    if (r == b)
        return;
    get_handle().get_view()->set_frame({r.left, r.top, r.width(), r.height()});
}

bool ChildControl::is_focused() const
{
    return m_form != nullptr && m_form->get_focused_control(false) == this;
}

void ChildControl::set_visible(bool visible)
{
    show(visible ? SHOW_NORMAL : SHOW_HIDE);
}

bool ChildControl::set_focus()
{
    Form::release_mouse_capture_view();
    if (is_visible() && is_enabled())
        return Control::set_focus();
    m_form->select_key_view(this, true);
    return false;
}

void ChildControl::begin_capture()
{
    if (!is_focused())
        set_focus();
    if (m_capture_count == 0)
        Form::set_mouse_capture_view(m_form, this);
    ++m_capture_count;
}

void ChildControl::end_capture(bool release_all)
{
    if (m_capture_count == 0)
        return;
    m_capture_count = release_all ? 0 : m_capture_count - 1;
    if (m_capture_count == 0 && m_handle.is_valid() && Form::get_mouse_capture_view() == m_handle.native)
        Form::release_mouse_capture_view();
}

void ChildControl::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED) {
        const bool focused = event.native_event->has_parameter(Zelk::EC_PARAM_FOCUSED) &&
                             event.native_event->get_long(Zelk::EC_PARAM_FOCUSED) != 0;
        FocusEvent focus(event, focused);
        on_focus_changed(focus);
        event.handled = focus.handled;
        event.result = 0;
    }
    Control::dispatch_event(event);
}

void ChildControl::apply_visibility(bool shown)
{
    if (!shown && is_focused()) {
        Control* target = nullptr;
        if (is_visible()) {
            for (Control* ancestor = m_parent; ancestor != nullptr && ancestor->is_child_control();
                 ancestor = ancestor->has_parent() ? ancestor->get_parent() : nullptr) {
                if (ancestor->is_visible()) {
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

}  // namespace Controls
