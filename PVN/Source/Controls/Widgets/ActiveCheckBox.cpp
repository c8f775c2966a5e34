/*
 * Keeps a state number and the button that began the current press, and paints the picture for
 * that state. Mouse-down and double-click both go through toggle_on_press, and the release of the
 * same button closes the press, so one press flips the state once. The setters ask for a repaint
 * only when a value really changes.
 */
#include "Controls/Widgets/ActiveCheckBox.h"

#include "Controls/CursorWrapper.h"

namespace Controls
{

ActiveCheckBox::ActiveCheckBox(Control* parent, bool hand_cursor)
    : CustomDrawControl(parent, 0), m_pictures(2, L"ActiveCheckBox"), m_hand_cursor(hand_cursor)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

ActiveCheckBox::~ActiveCheckBox()
{
    prepare_destruction();
}

void ActiveCheckBox::release()
{
    m_pictures.clear();
    CustomDrawControl::release();
}

void ActiveCheckBox::set_state_image(const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state)
{
    m_pictures.set(*this, bitmap, state);
}

void ActiveCheckBox::set_state_image_from_stream(Zelk::IO::Stream& stream, int scale, std::int32_t state)
{
    m_pictures.set_from_stream(*this, stream, scale, state);
}

void ActiveCheckBox::load_state_image(const std::wstring& path, std::int32_t state)
{
    m_pictures.load(*this, path, state);
}

void ActiveCheckBox::set_state(std::int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    invalidate();
}

void ActiveCheckBox::set_transparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    invalidate();
}

void ActiveCheckBox::set_stretched(bool stretched)
{
    if (stretched == m_stretched)
        return;
    m_stretched = stretched;
    invalidate();
}

void ActiveCheckBox::toggle_on_press(const MouseEvent& event)
{
    // The first button down owns the press. With left held, a right press flips nothing, and the
    // right release does not match m_pressed_button, so the press stays open until left goes up.
    if (m_pressed_button != MOUSE_BUTTON_NONE)
        return;
    m_pressed_button = event.button;
    // 1 - m_state swaps 0 and 1; state 2 would become -1, so other states are left alone, though
    // the button is still recorded.
    if (m_state == 0 || m_state == 1)
        set_state(1 - m_state);
}

void ActiveCheckBox::on_mouse_down(MouseEvent& event)
{
    toggle_on_press(event);
    CustomDrawControl::on_mouse_down(event);
}

void ActiveCheckBox::on_double_click(MouseEvent& event)
{
    // A double click counts as a press; if a mouse-down already recorded that press,
    // toggle_on_press returns without a second flip.
    toggle_on_press(event);
    CustomDrawControl::on_double_click(event);
}

void ActiveCheckBox::on_mouse_up(MouseEvent& event)
{
    if (event.button == m_pressed_button)
        m_pressed_button = MOUSE_BUTTON_NONE;
    CustomDrawControl::on_mouse_up(event);
}

void ActiveCheckBox::on_mouse_enter(MouseEvent& event)
{
    if (m_hand_cursor)
        set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND));
    CustomDrawControl::on_mouse_enter(event);
}

void ActiveCheckBox::on_mouse_leave(MouseEvent& event)
{
    if (m_hand_cursor)
        set_cursor(nullptr);
    CustomDrawControl::on_mouse_leave(event);
}

bool ActiveCheckBox::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    m_pictures.paint(*this, context, update_region, m_state, m_transparent, m_stretched);
    return true;
}

} // namespace Controls
