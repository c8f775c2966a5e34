/*
 * Picks one of four pictures from the mouse and raises click_event on a release inside the
 * control. The shown state and the button that began the press are tracked apart, so a press stays
 * open while the pointer is outside. State changes after construction go through change_state,
 * which repaints only when the number differs.
 */
#include "Controls/Widgets/ActiveImage.h"

#include "Controls/CursorWrapper.h"

namespace Controls
{

// The 4 pictures match states 0..3 of ActiveImageState; a further state needs a larger count here.
ActiveImage::ActiveImage(Control* parent, bool hand_cursor)
    : CustomDrawControl(parent, 0), m_pictures(4, L"ActiveImage"), m_hand_cursor(hand_cursor)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

ActiveImage::~ActiveImage()
{
    prepare_destruction();
}

void ActiveImage::release()
{
    click_event.delete_handler();
    m_pictures.clear();
    CustomDrawControl::release();
}

void ActiveImage::dispose()
{
    click_event.delete_handler();
    CustomDrawControl::dispose();
}

void ActiveImage::set_state_image(const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state)
{
    m_pictures.set(*this, bitmap, state);
}

void ActiveImage::set_state_image_from_stream(Zelk::IO::Stream& stream, int scale, std::int32_t state)
{
    m_pictures.set_from_stream(*this, stream, scale, state);
}

void ActiveImage::load_state_image(const std::wstring& path, std::int32_t state)
{
    m_pictures.load(*this, path, state);
}

void ActiveImage::change_state(std::int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    invalidate();
}

// The number is stored unchecked. A state such as 7 survives a press, but the next on_mouse_enter
// replaces it, as only ACTIVE_IMAGE_HELD is exempt there.
void ActiveImage::set_state(std::int32_t state)
{
    change_state(state);
}

void ActiveImage::set_transparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    invalidate();
}

void ActiveImage::set_stretched(bool stretched)
{
    if (stretched == m_stretched)
        return;
    m_stretched = stretched;
    invalidate();
}

void ActiveImage::on_mouse_enter(MouseEvent& event)
{
    if (m_state != ACTIVE_IMAGE_HELD)
    {
        // A press may still be open when the pointer returns: left shows the pressed picture
        // again, another button the normal one.
        if (m_pressed_button == MOUSE_BUTTON_LEFT)
            change_state(ACTIVE_IMAGE_PRESSED);
        else if (m_pressed_button == MOUSE_BUTTON_NONE)
            change_state(ACTIVE_IMAGE_HOVERED);
        else
            change_state(ACTIVE_IMAGE_NORMAL);
    }
    if (m_hand_cursor)
        set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND));
    CustomDrawControl::on_mouse_enter(event);
}

void ActiveImage::on_mouse_leave(MouseEvent& event)
{
    // m_pressed_button is kept, so on_mouse_enter can bring the pressed picture back and
    // on_mouse_up still knows the button.
    if (m_state == ACTIVE_IMAGE_PRESSED || m_state == ACTIVE_IMAGE_HOVERED)
        change_state(ACTIVE_IMAGE_NORMAL);
    if (m_hand_cursor)
        set_cursor(nullptr);
    CustomDrawControl::on_mouse_leave(event);
}

void ActiveImage::on_mouse_down(MouseEvent& event)
{
    if (m_pressed_button == MOUSE_BUTTON_NONE)
    {
        m_pressed_button = event.button;
        if (m_state == ACTIVE_IMAGE_NORMAL || m_state == ACTIVE_IMAGE_HOVERED)
            change_state(ACTIVE_IMAGE_PRESSED);
    }
    CustomDrawControl::on_mouse_down(event);
}

void ActiveImage::on_mouse_up(MouseEvent& event)
{
    if (event.button == m_pressed_button)
    {
        m_pressed_button = MOUSE_BUTTON_NONE;
        // A release in the held state closes the press but raises no click.
        if (m_state != ACTIVE_IMAGE_HELD)
        {
            change_state(ACTIVE_IMAGE_HOVERED);
            const ControlRect bounds = get_bounds();
            // The point is tested against a rectangle starting at 0, 0 with exclusive far edges:
            // at width 100, x from 0 to 99 clicks and 100 does not.
            if (event.point.x >= 0 && event.point.y >= 0 && event.point.x < bounds.width() &&
                event.point.y < bounds.height())
            {
                ControlNotificationEventArgs arguments(this);
                click_event.raise(arguments);
            }
        }
    }
    CustomDrawControl::on_mouse_up(event);
}

bool ActiveImage::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    m_pictures.paint(*this, context, update_region, m_state, m_transparent, m_stretched);
    return true;
}

} // namespace Controls
