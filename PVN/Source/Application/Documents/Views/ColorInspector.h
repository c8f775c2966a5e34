// What the document views use of the floating colour inspector window: the colour it shows and its place.
#pragma once

#include "Controls/Control.h"

namespace PVN
{

class IColorInspector
{
public:
    virtual ~IColorInspector() = default;
    // The four channels with 7 decimals, or "N/A" for null.
    virtual void set_color(const double* color) = 0;
    // False when it shows no colour.
    virtual bool get_color(double (&color)[4]) = 0;
    // Shows the window without making it modal.
    virtual void show() = 0;
    virtual void hide() = 0;
    // The window's frame in screen points (y down).
    virtual Controls::ControlRect get_frame() = 0;
    virtual void set_frame(const Controls::ControlRect& frame) = 0;
};

} // namespace PVN
