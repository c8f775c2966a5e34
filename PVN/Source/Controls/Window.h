// The control of a top-level native window: modeless and modal showing, the parent kept disabled
// while a modal child is up, and the window-level events (close request, show and hide
// notifications, files dropped on the window).
#pragma once

#include "Controls/Control.h"

namespace Controls
{

class Window : public Control
{
public:
    explicit Window(Control* parent);
    // Wraps an existing native window; without owns_handle the control never closes it.
    Window(Control* parent, const NativeHandle& handle, bool owns_handle);
    ~Window() override;

    void release() override;
    void dispose() override;
    void set_enabled(bool enabled) override;
    void dispatch_event(MessageEvent& event) override;
    virtual void on_child_modal_state(Window* child, bool enable);

    void show_modeless(std::int32_t kind);
    void hide_modeless();
    void show_modal(std::int32_t kind);
    void end_modal();
    bool is_modal() const { return m_modal; }
    bool is_blocked() const { return m_blocked; }
    bool is_active() const;
    bool is_foreground() const { return false; }
    void center(bool on_parent);
    std::int32_t get_scale_factor() const;
    // Tells the parent that this modal window is shown (false) or goes away (true).
    void report_modal_state(bool enable);

private:
    void set_enabled_state(bool enabled);
    // A window over another program's window (the host editor's) is its transient, so that the window
    // manager keeps it above that window as it keeps a dialog above its owner.
    void keep_above_host_parent();

    bool m_reported_enable = true;
    bool m_blocked = false;
    bool m_modal = false;
};

} // namespace Controls
