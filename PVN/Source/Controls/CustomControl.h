// Bases of the controls the library draws itself: a child control that captures the mouse while
// chosen buttons are held and turns the native draw event into two rendering operations; a
// custom control owning a framework-drawn view; and the rectangular panel with a system or own
// frame, an optional fill, rounded corners and a click event.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/Region.h"
#include "Controls/SystemColors.h"

#include <cstdint>

namespace Zelk
{
class GraphicsContext;
}

namespace Controls
{

// Creation option of a custom control; kept for the subclass that passes it.
using CustomControlOption = std::uint8_t;

// Capture mask bits: 1 left, 2 right, 4 other button.
enum CaptureButtons : std::uint32_t
{
    CAPTURE_LEFT = 1,
    CAPTURE_RIGHT = 2,
    CAPTURE_OTHER = 4,
};

class CustomControl : public ChildControl
{
public:
    CustomControl(Control* parent, CustomControlOption option);
    ~CustomControl() override;

    void dispatch_event(MessageEvent& event) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;

    // Draws the control; true passes the draw event on to the base dispatch.
    virtual bool on_render(Zelk::GraphicsContext& context, const Region& update_region) = 0;
    virtual void on_after_render(Zelk::GraphicsContext& context, const Region& update_region) = 0;

    void set_capture_buttons(std::uint32_t mask) { m_capture_buttons = mask; }
    std::uint32_t get_capture_buttons() const { return m_capture_buttons; }
    CustomControlOption get_option() const { return m_option; }

private:
    // The capture bit of a mouse event's button (0 for none); fails for a missing button.
    std::uint32_t capture_bit(const MouseEvent& event, const wchar_t* handler) const;

    CustomControlOption m_option;
    std::uint32_t m_capture_buttons = 0;
};

class CustomDrawControl : public CustomControl
{
public:
    CustomDrawControl(Control* parent, CustomControlOption option);
    ~CustomDrawControl() override;

    void release() override;
    void dispose() override {}
    ControlStyle get_style() const override;
    void on_focus_changed(FocusEvent& event) override;

    // Creates the custom-drawn view with an empty frame, attaches it and shows the control; the
    // most derived constructor calls it last.
    void create_view(bool scrollable, bool focus_ring);
};

class CustomPanel : public CustomDrawControl
{
public:
    explicit CustomPanel(Control* parent);
    ~CustomPanel() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Switches to the own frame; redraws when the colour changes.
    void set_frame_color(RGBColor color);
    // Switches the fill on; redraws when the colour changes.
    void set_background_color(RGBColor color);
    double get_radius() const { return m_radius; }
    void set_radius(double radius);
    bool has_system_frame() const { return m_system_frame; }
    bool is_filled() const { return m_fill; }

    ControlEvent m_click_event;

private:
    RGBColor m_frame_color;
    RGBColor m_fill_color;
    double m_radius = 0.0;
    bool m_system_frame = true;
    bool m_fill = false;
};

} // namespace Controls
