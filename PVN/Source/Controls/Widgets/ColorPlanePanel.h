// The saturation–brightness plane of one hue, the colour picker's main field: saturation grows to
// the right, brightness from black at the bottom to the brightness range at the top (a negative
// range turns the axis over), and an octagonal marker shows the current point. The range's
// magnitude is at least 1, so that colours brighter than 1 can be picked.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"

namespace Controls
{

class ColorPlanePanel : public CustomDrawControl
{
public:
    explicit ColorPlanePanel(Control* parent);
    ~ColorPlanePanel() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    double get_hue() const { return m_hue; }
    double get_saturation() const { return m_saturation; }
    double get_brightness() const { return m_brightness; }
    double get_brightness_range() const { return m_range; }
    // Each setter stores a changed value, repaints at once and raises change_event.
    void set_hue(double degrees);
    // Clamped to 0..1.
    void set_saturation(double saturation);
    // Clamped into the brightness axis.
    void set_brightness(double brightness);
    void set_saturation_and_brightness(double saturation, double brightness);
    // At least 1 in magnitude; the brightness is clamped into the new axis.
    void set_brightness_range(double range);
    const BitmapWrapper& get_plane() const { return m_plane; }

    ControlEvent change_event;

private:
    double clamp_saturation(double value) const;
    double clamp_brightness(double value) const;
    void changed();
    void render_plane();

    double m_hue = 0;
    double m_saturation = 0.5;
    double m_brightness = 0.5;
    double m_range = 1.0;
    bool m_plane_dirty = true;
    BitmapWrapper m_plane;
    BitmapWrapper m_composition;
    bool m_dragging = false;
};

} // namespace Controls
