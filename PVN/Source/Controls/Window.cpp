#include "Controls/Window.h"

#include "Controls/SystemServices.h"

#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <cmath>

namespace Controls
{

using Zelk::Strings::format;

Window::Window(Control* parent) : Control(parent)
{
}

Window::Window(Control* parent, const NativeHandle& handle, bool owns_handle) : Control(parent, handle, owns_handle)
{
}

Window::~Window()
{
    prepare_destruction();
}

void Window::release()
{
    Zelk::DeferredException deferred;
    if (m_handle.is_valid())
    {
        deferred.run([&] {
            if (m_modal)
            {
                show(SHOW_HIDE);
                m_modal = false;
            }
            else if (m_owns_handle && is_visible())
            {
                // A window without a parent that was shown as a top-level window is hidden as it goes; the rule
                // against hiding it as a modeless child is for callers, not for its release.
                if (m_parent == nullptr)
                    show(SHOW_HIDE);
                else
                    hide_modeless();
            }
        });
    }
    deferred.run([&] { Control::release(); });
    deferred.raise_if_any();
}

void Window::dispose()
{
    // The native window is disposed by the form that created it.
}

void Window::set_enabled_state(bool enabled)
{
    if (m_handle.kind == HANDLE_WINDOW && m_handle.native != nullptr)
        m_handle.get_window()->set_disabled(enabled ? 0 : 1);
    Control::set_enabled(enabled);
}

void Window::set_enabled(bool enabled)
{
    if (m_blocked)
        return;
    set_enabled_state(enabled);
}

bool Window::is_active() const
{
    return is_visible() && is_enabled() && get_handle().get_window()->is_key_window();
}

std::int32_t Window::get_scale_factor() const
{
    return get_handle().get_window()->get_backing_scale_factor() >= 2.0 ? 2 : 1;
}

void Window::show_modeless(std::int32_t kind)
{
    if (kind == SHOW_HIDE)
        throw Zelk::ArgumentError(
            format(L"Invalid show argument %d for window %ls.", kind, Zelk::describe_object(this).c_str()));
    if (m_modal)
        throw Zelk::StateError(
            format(L"Cannot show modal window %ls as modeless.", Zelk::describe_object(this).c_str()));
    if (m_parent == nullptr)
        throw Zelk::StateError(
            format(L"Cannot show orphaned modeless window %ls.", Zelk::describe_object(this).c_str()));
    keep_above_host_parent();
    show(kind);
    bring_to_front();
}

void Window::hide_modeless()
{
    if (m_modal)
        throw Zelk::StateError(
            format(L"Cannot hide modal window %ls as modeless.", Zelk::describe_object(this).c_str()));
    if (!is_visible())
        return;
    if (m_parent == nullptr)
        throw Zelk::StateError(
            format(L"Cannot hide orphaned modeless window %ls.", Zelk::describe_object(this).c_str()));
    show(SHOW_HIDE);
}

void Window::show_modal(std::int32_t kind)
{
    if (kind == SHOW_HIDE)
        throw Zelk::ArgumentError(
            format(L"Invalid show argument %d for window %ls.", kind, Zelk::describe_object(this).c_str()));
    if (m_modal)
        throw Zelk::StateError(format(L"Cannot show already modal window %ls.", Zelk::describe_object(this).c_str()));
    m_modal = true;
    keep_above_host_parent();
    show(kind);
    if (is_visible())
        report_modal_state(false);
}

// The host editor's window belongs to another program: a window shown over it is made its transient
// (QWindow::setTransientParent, WM_TRANSIENT_FOR on X) so that the window manager keeps it above the host.
void Window::keep_above_host_parent()
{
    auto* parent = dynamic_cast<Window*>(m_parent);
    if (parent == nullptr || !parent->has_valid_handle() || !has_valid_handle())
        return;
    Zelk::NSWindow_Wrapper* host = parent->get_handle().get_window();
    if (host->get_foreign_window() != nullptr)
        get_handle().get_window()->set_transient_parent(*host);
}

void Window::end_modal()
{
    if (!m_modal)
        return;
    show(SHOW_HIDE);
    m_modal = false;
}

void Window::report_modal_state(bool enable)
{
    if (m_parent == nullptr || enable == m_reported_enable)
        return;
    auto* parent = Zelk::checked_cast<Window>(m_parent);
    parent->on_child_modal_state(this, enable);
    m_reported_enable = enable;
}

void Window::on_child_modal_state(Window* /*child*/, bool enable)
{
    m_blocked = !enable;
    if (is_enabled() != enable)
        set_enabled_state(enable);
    if (enable)
        set_focus();
}

void Window::center(bool on_parent)
{
    const ControlRect reference =
        on_parent && m_parent != nullptr ? m_parent->get_bounds() : Utils::get_display_bounds(*this);
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    // Offsets of the truncated differences, halved with integer division (towards zero), kept in doubles so that
    // no difference overflows a conversion.
    const auto half = [](double difference) { return std::trunc(std::trunc(difference) / 2); };
    ControlRect result;
    result.left = reference.left + half(reference.width() - w);
    result.top = reference.top + half(reference.height() - h);
    if (result.left < 0)
        result.left = 0;
    if (result.top < 0)
        result.top = 0;
    result.right = result.left + w;
    result.bottom = result.top + h;
    set_bounds(result);
}

void Window::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_FORM && event.event_id == Zelk::EC_EVENT_FORM_CLOSE_QUERY)
    {
        if (!event.handled)
        {
            if (m_modal)
            {
                show(SHOW_HIDE);
                m_modal = false;
            }
            else if (m_owns_handle && is_visible())
            {
                // A window without a parent that was shown as a top-level window is hidden as it goes; the rule
                // against hiding it as a modeless child is for callers, not for its release.
                if (m_parent == nullptr)
                    show(SHOW_HIDE);
                else
                    hide_modeless();
            }
        }
        event.set_handled();
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW && event.event_id == Zelk::EC_EVENT_WINDOW_OPENING)
    {
        if (m_modal)
            report_modal_state(false);
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW && event.event_id == Zelk::EC_EVENT_WINDOW_CLOSING)
    {
        if (m_modal)
            report_modal_state(true);
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW && event.event_id == Zelk::EC_EVENT_WINDOW_DROP_FILES)
    {
        dispatch_system_drop(event);
    }
    Control::dispatch_event(event);
}

} // namespace Controls
