// A picture button: one of four pictures by mouse state (normal, pressed, held, hovered), an
// optional pointing hand while the mouse is over it, and a click when the button that started a
// press is released over it.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Widgets/StatePictures.h"

#include <cstdint>
#include <string>

namespace Controls
{

enum ActiveImageState : std::int32_t
{
    ACTIVE_IMAGE_NORMAL = 0,
    ACTIVE_IMAGE_PRESSED = 1,
    // A state the owner sets; the mouse does not change it.
    ACTIVE_IMAGE_HELD = 2,
    ACTIVE_IMAGE_HOVERED = 3,
};

class ActiveImage : public CustomDrawControl
{
public:
    ActiveImage(Control* parent, bool hand_cursor);
    ~ActiveImage() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Zelk::ArgumentError "Invalid state %i for ActiveImage %ls." outside 0..3. No repaint.
    void set_state_image(const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state);
    void set_state_image_from_stream(Zelk::IO::Stream& stream, int scale, std::int32_t state);
    void load_state_image(const std::wstring& path, std::int32_t state);
    std::int32_t get_state() const { return m_state; }
    void set_state(std::int32_t state);
    bool is_transparent() const { return m_transparent; }
    void set_transparent(bool transparent);
    bool is_stretched() const { return m_stretched; }
    void set_stretched(bool stretched);

    ControlEvent click_event;

private:
    void change_state(std::int32_t state);

    StatePictures m_pictures;
    bool m_transparent = false;
    bool m_stretched = true;
    bool m_hand_cursor;
    std::int32_t m_state = ACTIVE_IMAGE_NORMAL;
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
};

} // namespace Controls
