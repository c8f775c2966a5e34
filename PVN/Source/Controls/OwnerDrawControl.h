// A drawn child control whose picture comes from its owner: each drawing raises a paint event with
// the context and the area to repaint, then a post-paint event; a left press raises an event too.
#pragma once

#include "Controls/CustomControl.h"

namespace Controls
{

class PaintEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    PaintEventArgs(Control* sender_control, Zelk::GraphicsContext* graphics_context, const Region* update_region)
        : sender(sender_control), context(graphics_context), region(update_region)
    {
    }
    Control* sender;
    Zelk::GraphicsContext* context;
    const Region* region;
};

class OwnerDrawControl : public CustomDrawControl
{
public:
    explicit OwnerDrawControl(Control* parent);
    ~OwnerDrawControl() override;

    void release() override;
    void dispose() override;
    // A left press raises the event; every press then takes the capture of a custom control.
    void on_mouse_down(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext& context, const Region& update_region) override;

    ControlEvent left_button_down_event;
    ControlEvent paint_event;
    ControlEvent post_paint_event;

private:
    void delete_handlers();
};

} // namespace Controls
