// Where a dialog opened from a filter control goes (the colour picker, the curve editor, the placement window):
// the first time beside the control, later at the offset from the main window it had when it last closed, pulled
// back inside the display. Rectangles are left, top, right, bottom in screen units with y growing downward.
#pragma once

#include "Controls/Control.h"

namespace PVN::DialogPlacement
{

struct Offset
{
    double x = 0;
    double y = 0;
    bool operator==(const Offset&) const = default;
};

// The first placement: left edge at anchor_x (the screen x 12 units right of the anchor's width), bottom edge at
// bottom_y (the screen y 30 units above the active view's bottom); the dialog keeps its size.
Controls::ControlRect first(const Controls::ControlRect& dialog, double anchor_x, double bottom_y);

// A later placement: the dialog's left and bottom edges at the stored offset from the window's, unless they are
// there already, then kept inside the display (right, bottom, left, top in that order).
Controls::ControlRect later(const Controls::ControlRect& dialog, const Controls::ControlRect& window,
                            const Offset& stored, const Controls::ControlRect& display);

// The offset to store when the dialog closes.
Offset offset_of(const Controls::ControlRect& dialog, const Controls::ControlRect& window);

} // namespace PVN::DialogPlacement
