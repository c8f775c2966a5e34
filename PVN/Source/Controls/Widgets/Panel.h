// The plain container of the control library: a child control with its own drawn view that paints
// a background colour and, by style, a frame, and that can fit itself to its children when it is
// the content of a scroll box.
#pragma once

#include "Controls/CustomControl.h"

#include <cstdint>

namespace Controls
{

// Styles of a panel: 0 to 2 background only; 3 a dark frame and 4 a frame blended from the text
// colour toward the control face, both with a client area one unit inside the frame; 5 background
// only, fitting itself to its children whenever a child's bounds change.
enum PanelStyle : std::uint32_t
{
    PANEL_PLAIN = 0,
    PANEL_DARK_FRAME = 3,
    PANEL_SOFT_FRAME = 4,
    PANEL_FIT_CHILDREN = 5,
};

class Panel : public CustomControl
{
public:
    // Zelk::ArgumentError "Invalid style %i for panel %ls." for a style above 5.
    Panel(Control* parent, std::uint32_t style, bool focus_ring = false);
    ~Panel() override;

    void release() override;
    void dispose() override;
    ControlRect get_client_rect() const override;
    void dispatch_event(MessageEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_show(ShowHideEvent& event) override;
    void on_child_notification(ChildControl* child, std::int32_t code) override;
    ControlStyle get_style() const override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    std::uint32_t get_panel_style() const { return m_style; }
    // A system colour index (window background by default).
    void set_background_color(std::int32_t index);
    std::int32_t get_background_color() const { return m_background_color; }
    // A transparent panel paints nothing.
    void set_transparent(bool transparent);
    bool is_transparent() const { return m_transparent; }
    // Kept for the panel's users; the panel's own behaviour does not depend on it.
    void set_option_flag(bool flag);
    bool get_option_flag() const { return m_option_flag; }
    // No effect on this platform.
    void set_platform_option(bool) {}
    // false takes a lock on the fitting to the children; true gives one back and fits the panel
    // when the last one goes. Zelk::RuntimeError "Resize notification counter underflow in panel
    // %p(%ls)." without a lock to give back.
    void lock_resize(bool release_lock);
    std::int32_t get_resize_lock_count() const { return m_resize_lock_count; }

    // Raised with the shown flag when the panel is shown or hidden.
    ControlEvent show_event;
    // Raised after a scroll request moved (or kept) the panel's place in its scroll view.
    ControlEvent scroll_event;
    ControlEvent bounds_changed_event;

private:
    void delete_panel_handlers();
    // The size that covers the children and at least the parent's client area.
    ControlRect fitted_bounds() const;
    void fit_to_children();

    std::int32_t m_background_color = 1;
    std::uint32_t m_style;
    bool m_transparent = false;
    std::int32_t m_resize_lock_count = 0;
    bool m_option_flag = true;
};

} // namespace Controls
