// The caption of a filter control on the settings panels with a lock toggle: the name drawn
// right-aligned and a small lock picture at its left. A click toggles the lock; while the mouse is
// over an unlocked caption the picture invites the action, and with the Command key it shows a
// second picture and a Command-click reports a separate event instead of toggling.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/SystemColors.h"

#include <cstdint>
#include <string>

namespace Controls
{

class LockedControl : public CustomDrawControl
{
public:
    // The lock pictures are masked bitmaps (colours premultiplied by alpha).
    using Picture = MaskedBitmap;

    // The pictures belong to the caller and must outlive the control; each pair is (scale 1,
    // scale 2), any of them may be null.
    LockedControl(Control* parent, const Picture* locked, const Picture* locked_2x, const Picture* locked_hover,
                  const Picture* locked_hover_2x, const Picture* unlocked_hover, const Picture* unlocked_hover_2x,
                  const Picture* command_hover, const Picture* command_hover_2x);
    ~LockedControl() override;

    void release() override;
    void dispose() override;
    void set_text(const std::wstring& text) override;
    std::wstring get_text() const override { return m_caption; }
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    bool is_locked() const { return m_locked; }
    void set_locked(bool locked);
    // The application tells the control under the pointer when Command goes down or up.
    void set_command_key_state(bool down);
    bool get_command_key_state() const { return m_command_key; }
    void set_text_offset(const Zelk::NativePoint& offset);
    void set_text_color(RGBColor color);
    void set_text_color_id(std::int32_t index);
    // The disabled text colour while disabled.
    RGBColor get_text_color() const;
    bool is_hover() const { return m_hover; }

    const Picture* get_locked_picture(int scale) const { return pick(m_locked_picture, scale); }
    const Picture* get_locked_hover_picture(int scale) const { return pick(m_locked_hover, scale); }
    const Picture* get_unlocked_hover_picture(int scale) const { return pick(m_unlocked_hover, scale); }
    const Picture* get_command_hover_picture(int scale) const { return pick(m_command_hover, scale); }

    ControlEvent change_event;
    ControlEvent command_click_event;

private:
    static const Picture* pick(const Picture* const (&pair)[2], int scale) { return pair[scale == 1 ? 0 : 1]; }
    void remember_button(const MouseEvent& event);
    void recreate_canvas();
    int scale() const;
    void draw_hover_background();
    // The picture at the offset, its alpha weakened by the factor.
    void draw_picture(const Picture& picture, double factor);

    const Picture* m_locked_picture[2];
    const Picture* m_locked_hover[2];
    const Picture* m_unlocked_hover[2];
    const Picture* m_command_hover[2];
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
    bool m_locked = false;
    bool m_hover = false;
    std::wstring m_caption;
    BitmapWrapper m_canvas;
    Zelk::NativePoint m_offset{4, 11};
    RGBColor m_text_color{0, 0, 0};
    std::int32_t m_text_color_index = Utils::COLOR_TEXT;
    bool m_use_text_color_index = true;
    bool m_command_key = false;
};

} // namespace Controls
