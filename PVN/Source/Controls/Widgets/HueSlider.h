// A vertical strip of all hues with an arrow beside it: dragging along the strip picks the hue in
// degrees, 360 at the top and 0 at the bottom.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Zelk_UI/Geometry.h"

namespace Controls
{

class HueSlider : public CustomDrawControl
{
public:
    explicit HueSlider(Control* parent);
    ~HueSlider() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    double get_hue() const { return m_hue; }
    void set_hue(double degrees);
    // The strip's rectangle in the control (left, top, right, bottom).
    Zelk::Graphics::BaseRect<double> get_strip_rect() const;
    const BitmapWrapper& get_strip() const { return m_strip; }

    ControlEvent change_event;

private:
    double hue_at(double y) const;

    double m_hue = 0;
    BitmapWrapper m_strip;
    bool m_dragging = false;
};

namespace Utils
{

// The picker's arrow with its tip at the point, pointing left (kind 1) or right (kind 0);
// Zelk::StateError "Unexpected kind %i." for another kind.
void draw_arrow(BitmapWrapper& wrapper, int kind, const Zelk::Graphics::Point& tip);

} // namespace Utils

} // namespace Controls
