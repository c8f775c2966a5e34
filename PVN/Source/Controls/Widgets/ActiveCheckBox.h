// A check box drawn from two pictures of the owner (state 0 checked, state 1 unchecked): a press
// of any button flips it; an optional pointing hand while the mouse is over it. No event: owners
// read is_checked.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Widgets/StatePictures.h"

#include <cstdint>
#include <string>

namespace Controls
{

class ActiveCheckBox : public CustomDrawControl
{
public:
    ActiveCheckBox(Control* parent, bool hand_cursor);
    ~ActiveCheckBox() override;

    void release() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Zelk::ArgumentError "Invalid state %i for ActiveCheckBox %ls." for a state other than 0 or 1.
    void set_state_image(const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state);
    void set_state_image_from_stream(Zelk::IO::Stream& stream, int scale, std::int32_t state);
    void load_state_image(const std::wstring& path, std::int32_t state);
    bool is_checked() const { return m_state == 0; }
    void set_checked(bool checked) { set_state(checked ? 0 : 1); }
    // Any value; a state other than 0 and 1 shows the dark fill and stops the flipping.
    void set_state(std::int32_t state);
    std::int32_t get_state() const { return m_state; }
    bool is_transparent() const { return m_transparent; }
    void set_transparent(bool transparent);
    bool is_stretched() const { return m_stretched; }
    void set_stretched(bool stretched);

private:
    void toggle_on_press(const MouseEvent& event);

    StatePictures m_pictures;
    bool m_transparent = true;
    bool m_stretched = false;
    bool m_hand_cursor;
    std::int32_t m_state = 1;
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
};

} // namespace Controls
