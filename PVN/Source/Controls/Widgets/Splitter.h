// A thin bar between two neighbouring controls that the user drags to share the space between
// them within their size limits. It draws a shaded bar with a small grip, shows a resize cursor,
// returns to its starting place on a double click, and tells and takes its position so that forms
// can keep their layout.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"

#include <cstdint>
#include <memory>

namespace Controls
{

// The gap the forms leave between controls and the thickness of every splitter.
double get_control_spacing();

enum SplitterOrientation : std::int32_t
{
    // A vertical bar between a left and a right control.
    SPLITTER_VERTICAL = 0,
    // A horizontal bar between a top and a bottom control.
    SPLITTER_HORIZONTAL = 1,
};

class Splitter : public CustomDrawControl
{
public:
    Splitter(Control* parent, std::int32_t orientation, std::int32_t style);
    ~Splitter() override;

    void release() override;
    void dispose() override;
    // The thickness is always the control spacing.
    void set_bounds(const ControlRect& rect) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Binds a neighbour of the same height (vertical bar) or width; its side follows from its
    // place. Zelk::RuntimeError for a size mismatch, an overlap or a side already bound.
    void bind_control(Control* control);
    // The current place becomes position 0.
    void set_origin();
    double get_position() const;
    void set_position(double position);
    void set_plain(bool plain);
    bool is_plain() const { return m_plain; }
    // Moves the bar and both neighbours by d within their limits.
    void move_by(double d);
    Control* get_leading_control() const { return m_leading; }
    Control* get_trailing_control() const { return m_trailing; }
    bool is_dragging() const { return m_dragging; }
    bool is_hover() const { return m_hover; }

private:
    struct Side
    {
        Control* control = nullptr;
        // The control's own handler of its destroyed event, kept while the splitter listens.
        std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> forward;
        bool forward_muted = false;
    };

    void on_leading_destroyed(const ControlNotificationEventArgs& arguments);
    void on_trailing_destroyed(const ControlNotificationEventArgs& arguments);
    void destroyed(Side& side, const ControlNotificationEventArgs& arguments);
    // Gives the control's destroyed event its own handler back.
    void unbind(Side& side);
    double size_of(const ControlRect& rect) const;
    void render_bar(double width, double height);

    std::int32_t m_orientation;
    std::int32_t m_style;
    bool m_dragging = false;
    bool m_hover = false;
    bool m_plain = false;
    double m_origin = 0;
    Zelk::NativePoint m_press_point{0, 0};
    Control* m_leading = nullptr;
    Control* m_trailing = nullptr;
    Side m_leading_side;
    Side m_trailing_side;
    std::unique_ptr<BitmapWrapper> m_bitmap;
};

} // namespace Controls
