#include "Controls/LabelledRow.h"

#include "Controls/ChildControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls {

namespace {

// Sets the bounds so that what the control draws covers the rectangle.
void place_drawn(ChildControl& control, const ControlRect& drawn)
{
    control.set_bounds(drawn);
    const Zelk::NSView_Wrapper* view = control.get_handle().get_view();
    const ControlRect frame = rect_from_frame(view->get_frame());
    const ControlRect outer = rect_from_frame(view->get_drawn_frame());
    control.set_bounds({drawn.left + (frame.left - outer.left), drawn.top + (frame.top - outer.top),
                        drawn.right - (outer.right - frame.right), drawn.bottom - (outer.bottom - frame.bottom)});
}

}  // namespace

double text_baseline_of(const ChildControl& control)
{
    const Zelk::NSView_Wrapper* view = control.get_handle().get_view();
    return view->get_frame().y + view->get_text_baseline();
}

double place_labelled_row(ChildControl& label, ChildControl& field, const RowColumns& columns, double top,
                          double height)
{
    place_drawn(field, {columns.field_left, top, columns.field_right, top + height});
    const double baseline = text_baseline_of(field);
    // The label as high as the row; then moved by the distance between the two baselines.
    place_drawn(label, {columns.label_left, top, columns.label_right, top + height});
    const double shift = baseline - text_baseline_of(label);
    place_drawn(label, {columns.label_left, top + shift, columns.label_right, top + height + shift});
    return top + height;
}

}  // namespace Controls
