// Rows of a form that pair a label with the field beside it: the fields share one column edge
// (also those whose frame leaves their border out, such as text fields), and each label's text
// sits on the baseline of its field's text.
#pragma once

namespace Controls
{

class ChildControl;
struct ControlRect;

// The columns of labelled rows, in the coordinates of the rows' parent.
struct RowColumns
{
    double label_left = 0.0;
    double label_right = 0.0;
    double field_left = 0.0;
    double field_right = 0.0;
};

// Places the field so that what it draws covers field_left to field_right and top to top +
// height, and the label in its column with its text on the field's baseline. Returns the bottom
// of the row (top + height).
double place_labelled_row(ChildControl& label, ChildControl& field, const RowColumns& columns, double top,
                          double height);
// The same for a field whose text is drawn by a control inside it (the edit of a value control):
// the label's text sits on that control's baseline.
double place_labelled_row(ChildControl& label, ChildControl& field, const ChildControl& text_control,
                          const RowColumns& columns, double top, double height);

// Sets the bounds so that what the control draws covers the rectangle, also for a control that
// places its view inside its bounds (an edit).
void place_drawn(ChildControl& control, const ControlRect& drawn);

// The baseline of the control's first line of text, in its parent's coordinates.
double text_baseline_of(const ChildControl& control);

} // namespace Controls
