/*
 * Moves a dialog's rectangle by its left and bottom edges while width and height stay as they
 * were. offset_of measures those two edges against the main window's, and later adds the stored
 * offset to wherever the window is now, so the dialog follows the window.
 */
#include "Application/Browser/Logic/DialogPlacement.h"

namespace PVN::DialogPlacement
{

namespace
{

Controls::ControlRect moved_to(const Controls::ControlRect& rect, double left, double bottom)
{
    return {left, bottom - rect.height(), left + rect.width(), bottom};
}

} // namespace

Controls::ControlRect first(const Controls::ControlRect& dialog, double anchor_x, double bottom_y)
{
    return moved_to(dialog, anchor_x, bottom_y);
}

Offset offset_of(const Controls::ControlRect& dialog, const Controls::ControlRect& window)
{
    return {dialog.left - window.left, dialog.bottom - window.bottom};
}

Controls::ControlRect later(const Controls::ControlRect& dialog, const Controls::ControlRect& window,
                            const Offset& stored, const Controls::ControlRect& display)
{
    if (offset_of(dialog, window) == stored)
        return dialog;
    Controls::ControlRect rect = moved_to(dialog, window.left + stored.x, window.bottom + stored.y);
    const double w = rect.width();
    const double h = rect.height();
    if (rect.right > display.right)
        rect = {display.right - w, rect.top, display.right, rect.bottom};
    if (rect.bottom > display.bottom)
        rect = {rect.left, display.bottom - h, rect.right, display.bottom};
    // Left and top are checked last so that they win when the dialog is larger than the display:
    // 1200 wide on a display from 0 to 1000, it is first set to -200 to 1000, then to 0 to 1200.
    if (rect.left < display.left)
        rect = {display.left, rect.top, display.left + w, rect.bottom};
    if (rect.top < display.top)
        rect = {rect.left, display.top, rect.right, display.top + h};
    return rect;
}

} // namespace PVN::DialogPlacement
