// What the document views and the main window use of the floating colour inspector window: the colour it shows,
// its place and whether it shows.
#pragma once

#include "Controls/Control.h"

namespace PVN
{

class IColorInspector
{
public:
    virtual ~IColorInspector() = default;
    // The framework's release step, before the window is freed.
    virtual void release() = 0;
    // The four channels with 7 decimals, or "N/A" for null.
    virtual void set_color(const double* color) = 0;
    // False when it shows no colour.
    virtual bool get_color(double (&color)[4]) = 0;
    // Shows the window without making it modal.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool is_visible() const = 0;
    // Orders the window in front of the others without activating it.
    virtual void bring_to_front() = 0;
    // The window's frame in screen points (y down).
    virtual Controls::ControlRect get_frame() = 0;
    virtual void set_frame(const Controls::ControlRect& frame) = 0;
};

} // namespace PVN
