// A bitmap shown at its natural size, with the control fitted to it (auto size, the default), or
// stretched over the control, the rest filled with a background colour; mouse presses, releases,
// moves and double clicks over it, moves and resizes, and focus changes are reported.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Controls/SystemColors.h"

namespace Controls
{

class ImageControl : public CustomDrawControl
{
public:
    explicit ImageControl(Control* parent);
    ~ImageControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Owners create, load or assign the picture through the wrapper; every new content fits an
    // auto-sized control to it and repaints.
    BitmapWrapper& get_image() { return m_image; }
    const BitmapWrapper& get_image() const { return m_image; }
    bool get_auto_size() const { return m_auto_size; }
    void set_auto_size(bool auto_size);
    // With auto size: the control takes the picture's size in points.
    void fit_to_image();
    bool is_stretched() const { return m_stretched; }
    void set_stretched(bool stretched);
    RGBColor get_background_color() const { return m_background; }
    void set_background_color(RGBColor color);

    ControlEvent mouse_down_event;
    ControlEvent double_click_event;
    ControlEvent mouse_move_event;
    ControlEvent mouse_up_event;
    ControlEvent bounds_changed_event;
    ControlEvent focus_event;

protected:
    void on_image_changed(const BitmapChangeEventArgs& arguments);

private:
    void delete_image_handlers();

    BitmapWrapper m_image;
    bool m_auto_size = true;
    bool m_stretched = false;
    RGBColor m_background{128, 128, 128};
};

} // namespace Controls
