#include "Controls/Widgets/LabelledRow.h"

#include "Controls/ChildControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls
{

void place_drawn(ChildControl& control, const ControlRect& drawn)
{
    // The bounds move by what the view draws beyond or inside the rectangle.
    control.set_bounds(drawn);
    const ControlRect outer = rect_from_frame(control.get_handle().get_view()->get_drawn_frame());
    control.set_bounds({drawn.left + (drawn.left - outer.left), drawn.top + (drawn.top - outer.top),
                        drawn.right + (drawn.right - outer.right), drawn.bottom + (drawn.bottom - outer.bottom)});
}

double text_baseline_of(const ChildControl& control)
{
    const Zelk::NSView_Wrapper* view = control.get_handle().get_view();
    return view->get_frame().y + view->get_text_baseline();
}

double place_labelled_row(ChildControl& label, ChildControl& field, const RowColumns& columns, double top,
                          double height)
{
    return place_labelled_row(label, field, field, columns, top, height);
}

double place_labelled_row(ChildControl& label, ChildControl& field, const ChildControl& text_control,
                          const RowColumns& columns, double top, double height)
{
    place_drawn(field, {columns.field_left, top, columns.field_right, top + height});
    // The baseline in the coordinates of the field's parent: the frames of the views between.
    double baseline = text_baseline_of(text_control);
    for (const Control* between = text_control.get_parent(); between != nullptr && between != field.get_parent();
         between = between->get_parent())
        baseline += between->get_handle().get_view()->get_frame().y;
    // The label as high as the row; then moved by the distance between the two baselines.
    place_drawn(label, {columns.label_left, top, columns.label_right, top + height});
    const double shift = baseline - text_baseline_of(label);
    place_drawn(label, {columns.label_left, top + shift, columns.label_right, top + height + shift});
    return top + height;
}

} // namespace Controls
