#include "Application/Panels/FilterControlsParts.h"

#include "Application/Panels/FilterControls.h"

#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ValueControl.h"

namespace PVN::FilterControlsParts
{


void copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event)
{
    if (&slot == &event)
        return;
    event.set_handler(slot.get_handler() != nullptr ? slot.get_handler()->clone() : nullptr);
    event.set_suppressed(false);
}

void move_top(Controls::ChildControl* control, double top)
{
    if (control == nullptr)
        return;
    const Controls::ControlRect bounds = control->get_bounds();
    control->set_bounds({bounds.left, top, bounds.right, top + bounds.height()});
}

Controls::Bevel* make_separator(Controls::Panel* content)
{
    auto* bevel = new Controls::Bevel(content, 1);
    const double width = content->get_client_rect().width();
    bevel->set_bounds({7, 0, 7 + (width - 10), 2});
    bevel->set_anchors(LEFT_TOP_RIGHT);
    bevel->set_visible(true);
    return bevel;
}

Controls::ValueControl* make_value_control(Controls::Control* parent, std::int32_t kind)
{
    auto* control = new Controls::ValueControl(parent, kind);
    control->set_bounds({138, 1, RIGHT_EDGE, 22});
    control->set_anchors(LEFT_TOP);
    control->set_layout_metrics(141, 0);
    return control;
}

// Copies of the panel's handlers of the map events into a map control.
void forward_map_events(Controls::MappableControl& control, FilterControls& panel)
{
    copy_slot(panel.on_image_menu_requested, control.button_click);
    copy_slot(panel.on_input_image_changed, control.image_change);
    copy_slot(panel.on_image_settings_changed, control.placement_change);
    copy_slot(panel.on_preview_clicked, control.preview_click);
    copy_slot(panel.on_image_pasted, control.image_paste);
}

} // namespace PVN::FilterControlsParts
