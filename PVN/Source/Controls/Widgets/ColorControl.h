// The colour field of the application's forms: a small swatch of an RGBA colour (a checkerboard
// shows through a translucent one) whose outline grows stronger with the keyboard focus. A click
// or the space key reports a click; a context menu copies and pastes colours through a clipboard
// of the process. Alpha and components outside 0..1 can each be allowed or refused.
#pragma once

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Controls/Widgets/ColorSwatches.h"

namespace Controls
{

class ColorControl : public CustomDrawControl
{
public:
    class ColorPasteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ColorPasteEventArgs(Control* sender_control, const RealColor& before, const RealColor& after)
            : sender(sender_control), previous(before), color(after)
        {
        }
        Control* sender;
        RealColor previous;
        // The control's colour after the paste.
        RealColor color;
    };

    ColorControl(Control* parent, bool alpha_allowed, bool hdr_allowed);
    ~ColorControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_enabled_changed(bool enabled) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    void on_focus_changed(FocusEvent& event) override;
    // The control's menu handler when one is bound; else Copy Color and Paste Color.
    void on_context_menu(const Zelk::NativePoint& screen_point) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext& context, const Region& update_region) override;

    const RealColor& get_color() const { return m_color; }
    // Without HDR red, green and blue are clamped to 0..1, without alpha the alpha becomes 1;
    // a colour equal byte for byte to the current one changes nothing.
    void set_color(const RealColor& color);
    bool is_alpha_allowed() const { return m_alpha_allowed; }
    void set_alpha_allowed(bool allowed);
    bool is_hdr_allowed() const { return m_hdr_allowed; }
    void set_hdr_allowed(bool allowed);
    double get_highlight_level() const { return m_highlight_level; }
    // Clamped to 0..1.
    void set_highlight_level(double level);
    void set_swatch_parameters(const Utils::SwatchMarkers& markers) { m_markers = markers; }

    static bool is_clipboard_empty();
    // Zelk::StateError "Unable to get color control clipboard content because the clipboard is
    // empty." when empty.
    static RealColor get_clipboard_color();
    static void set_clipboard_color(const RealColor& color);

    ControlEvent change_event;
    ControlEvent click_event;
    ControlEvent paste_event;
    ControlEvent focus_event;

private:
    void delete_color_handlers();
    void render_swatch();
    void dirty();

    bool m_alpha_allowed;
    bool m_hdr_allowed;
    RealColor m_color{1.0, 1.0, 0.5, 0.5};
    bool m_swatch_dirty = true;
    BitmapWrapper m_swatch;
    double m_highlight_level = 0.6;
    Utils::SwatchMarkers m_markers;
};

} // namespace Controls
