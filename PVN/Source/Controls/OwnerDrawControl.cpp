/*
 * Passes the drawing and the left presses of a custom-drawn control on to handlers that its owner
 * installs. Each hook packs its arguments on the stack and raises the matching event; release,
 * dispose and the destructor all delete the handlers.
 */
#include "Controls/OwnerDrawControl.h"

namespace Controls
{

OwnerDrawControl::OwnerDrawControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] { create_view(false, false); });
}

OwnerDrawControl::~OwnerDrawControl()
{
    prepare_destruction();
    delete_handlers();
}

void OwnerDrawControl::delete_handlers()
{
    left_button_down_event.delete_handler();
    paint_event.delete_handler();
    post_paint_event.delete_handler();
}

void OwnerDrawControl::release()
{
    delete_handlers();
    CustomDrawControl::release();
}

void OwnerDrawControl::dispose()
{
    delete_handlers();
}

void OwnerDrawControl::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT)
    {
        ControlNotificationEventArgs arguments(this);
        left_button_down_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

bool OwnerDrawControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    // The arguments live for this call only and point at the caller's context and region, so a
    // handler must not keep them.
    PaintEventArgs arguments(this, &context, &update_region);
    paint_event.raise(arguments);
    return true;
}

void OwnerDrawControl::on_after_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    PaintEventArgs arguments(this, &context, &update_region);
    post_paint_event.raise(arguments);
}

} // namespace Controls
