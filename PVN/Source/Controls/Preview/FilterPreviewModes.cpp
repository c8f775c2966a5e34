// The filter preview's mouse, preview, view and theme modes, its temporary tools and their cursors.
#include "Controls/Preview/FilterPreview.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/Preview/PreviewComposition.h"
#include "Controls/Preview/PreviewZoom.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TimerWrapper.h"
#include "PVNLib/Graph/Renderer.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;
using Zelk::Strings::format;

namespace
{

// Changes the preview's modes and temporary tools and turns the result into a cursor. Each mode
// setter rejects a value out of range before storing it, then refreshes by a repaint or by
// update_cursor. A temporary tool sits beside m_mouse_mode without altering it, so letting it go
// brings the permanent tool back. The tool settings meet in update_cursor, which reads the flags,
// the mouse state and the zoom, so those fields must be set before it is called.
constexpr std::uint32_t LOADING_INTERVAL_MS = 200;

} // namespace

// ---------------------------------------------------------------------------------------------
// Modes, tools and cursors

void FilterPreview::set_mouse_mode(int mode)
{
    // The cast turns a negative mode into a large number (-1 becomes 4294967295), so one
    // comparison rejects both ends and accepts 0 to 2.
    if (static_cast<unsigned>(mode) >= 3)
        throw Zelk::ArgumentError(
            format(L"Unexpected MouseMode %i for FilterPreview %ls.", mode, Zelk::describe_object(this).c_str()));
    m_mouse_mode = mode;
    update_cursor();
}

void FilterPreview::set_preview_mode(int mode)
{
    if (mode == m_preview_mode)
        return;
    if (static_cast<unsigned>(mode) > 6)
        throw Zelk::ArgumentError(
            format(L"Unexpected PreviewMode %i for FilterPreview %ls.", mode, Zelk::describe_object(this).c_str()));
    // Entering the loading mode starts the timer here, and changing to another mode stops it.
    set_loading_animation(mode == PREVIEW_LOADING);
    m_preview_mode = mode;
    update_scroll_bars();
    repaint();
}

void FilterPreview::set_view_mode(int mode)
{
    if (mode == m_view_mode)
        return;
    if (static_cast<unsigned>(mode) > 2)
        throw Zelk::ArgumentError(
            format(L"Unexpected ViewMode %i for FilterPreview %ls.", mode, Zelk::describe_object(this).c_str()));
    m_view_mode = mode;
    repaint();
}

void FilterPreview::set_info_theme(int theme)
{
    if (theme == m_info_theme)
        return;
    if (static_cast<unsigned>(theme) > 1)
        throw Zelk::ArgumentError(
            format(L"Unexpected InfoThemeType %i for FilterPreview %ls.", theme, Zelk::describe_object(this).c_str()));
    m_info_theme = theme;
    repaint();
}

void FilterPreview::set_loading_animation(bool on)
{
    // The old timer goes first in both cases, so switching on twice leaves one timer running and
    // starts again from the first bar.
    if (m_loading_timer)
    {
        m_loading_timer->release();
        m_loading_timer.reset();
    }
    if (on)
    {
        m_loading_dot = 0;
        m_loading_timer = std::make_unique<TimerWrapper>(get_handle(), LOADING_TIMER, LOADING_INTERVAL_MS);
        m_loading_timer->timer_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterPreview::on_loading_tick));
    }
    repaint();
}

void FilterPreview::set_interactive(bool interactive)
{
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    update_cursor();
}

void FilterPreview::set_zoom_out_modifier(bool on)
{
    if (on == m_zoom_out_modifier)
        return;
    m_zoom_out_modifier = on;
    update_cursor();
}

void FilterPreview::set_temporary_hand(bool on)
{
    if (on == m_temporary_hand)
        return;
    m_temporary_hand = on;
    // With a button still down the drag is left to finish; with none down, a leftover hand or
    // divider state falls back to idle.
    if (!on && m_pressed_button == 0 &&
        (m_mouse_state == STATE_HAND_PRESSED || m_mouse_state == STATE_HAND_DRAGGING ||
         m_mouse_state == STATE_DIVIDER_PRESSED || m_mouse_state == STATE_DIVIDER_DRAGGING))
    {
        m_mouse_state = STATE_IDLE;
        m_pressed_button = 0;
    }
    update_cursor();
}

void FilterPreview::set_temporary_zoom(bool on)
{
    if (on == m_temporary_zoom)
        return;
    m_temporary_zoom = on;
    // Unlike the hand, a zoom press ends at once here, even while the button is held.
    if (!on && m_mouse_state == STATE_ZOOM)
    {
        m_mouse_state = STATE_IDLE;
        m_pressed_button = 0;
    }
    update_cursor();
}

void FilterPreview::set_temporary_inspect(bool on)
{
    // In the inspect mode this call is ignored, so letting the temporary tool go cannot end an
    // inspection that belongs to the mode.
    if (m_mouse_mode == MOUSE_INSPECT || on == m_temporary_inspect)
        return;
    m_temporary_inspect = on;
    if (!on && m_mouse_state == STATE_INSPECTING)
    {
        // Must come before the state is reset, because end_inspect does nothing outside
        // STATE_INSPECTING.
        end_inspect();
        m_mouse_state = STATE_IDLE;
        m_pressed_button = 0;
    }
    update_cursor();
}

void FilterPreview::end_inspect()
{
    // The end is announced only when m_inspect_event_sent is set; the mouse state is left for the
    // caller to change.
    if (m_mouse_state != STATE_INSPECTING || !m_inspect_event_sent)
        return;
    ControlNotificationEventArgs arguments(this);
    m_inspect_finished_event.raise(arguments);
}

void FilterPreview::apply_named_cursor(const std::unique_ptr<CursorWrapper>& cursor)
{
    // A null cursor leaves the control's present one in place.
    if (cursor)
        set_cursor(cursor->get_cursor());
}

void FilterPreview::apply_zoom_cursor()
{
    // The limit tested follows the direction: at m_max_zoom a plain zoom shows the empty cursor,
    // while holding the modifier there shows the zoom-out one, as long as m_min_zoom is lower.
    if (m_zoom_out_modifier)
        apply_named_cursor(m_zoom == m_min_zoom ? m_cursor_zoom_empty : m_cursor_zoom_out);
    else
        apply_named_cursor(m_zoom == m_max_zoom ? m_cursor_zoom_empty : m_cursor_zoom);
}

void FilterPreview::apply_cursor_to_view()
{
    if (!has_valid_handle())
        return;
    const Zelk::NSCursor_Wrapper* cursor = get_cursor() != nullptr ? get_cursor() : Utils::get_system_cursor(0);
    if (cursor != nullptr)
        get_handle().get_view()->set_cursor(Zelk::QtPlatform::to_qcursor(*cursor));
}

void FilterPreview::update_cursor()
{
    // The view shows the control's cursor wherever the pointer is over it, also before the control
    // learns of an entry. Its cursor is a stored setting here (nothing asks for it later), so the
    // arrow of a preview that is not interactive is given to it as well.
    if (!m_interactive)
    {
        set_cursor(nullptr);
        apply_cursor_to_view();
        return;
    }
    Zelk::NativePoint screen;
    Utils::get_cursor_position(screen);
    // The handle is tested first, so screen_to_client is skipped for a control without a valid
    // one.
    const bool near = has_valid_handle() && is_near_divider(screen_to_client(screen));
    const auto hand_or_resize = [&] {
        if (near)
            set_cursor(Utils::get_system_cursor(3));
        else
            apply_named_cursor(m_cursor_hand);
    };
    switch (m_mouse_state)
    {
    // While idle, the order of the tests is the priority: temporary hand, zoom and inspect, then
    // the permanent mode.
    case STATE_IDLE:
        if (m_temporary_hand)
            hand_or_resize();
        else if (m_temporary_zoom)
            apply_zoom_cursor();
        else if (m_temporary_inspect)
            apply_named_cursor(m_cursor_inspect);
        else if (m_mouse_mode == MOUSE_HAND)
            hand_or_resize();
        else if (m_mouse_mode == MOUSE_ZOOM)
            apply_zoom_cursor();
        else if (m_mouse_mode == MOUSE_INSPECT)
            apply_named_cursor(m_cursor_inspect);
        break;
    case STATE_HAND_PRESSED:
    case STATE_HAND_DRAGGING:
        apply_named_cursor(m_cursor_hand);
        break;
    case STATE_ZOOM:
        apply_zoom_cursor();
        break;
    case STATE_INSPECTING:
        apply_named_cursor(m_cursor_inspect);
        break;
    // The state decides here, not the pointer, so the resize cursor stays when a drag strays from
    // the divider.
    case STATE_DIVIDER_PRESSED:
    case STATE_DIVIDER_DRAGGING:
        set_cursor(Utils::get_system_cursor(3));
        break;
    default:
        break;
    }
    apply_cursor_to_view();
}

} // namespace Controls
