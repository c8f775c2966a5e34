// The colours of a row of the main window's painted lists (filters, artboards): the system's selection colour
// for a row selected in the focused list, a light blend of it for a row selected in a list without the focus,
// and the control's colour otherwise (lightly tinted under the pointer where the list asks for it), each with its
// text and secondary text colours.
#pragma once

#include "Controls/SystemColors.h"

namespace PVN
{

struct ListRowColors
{
    Controls::RGBColor background;
    Controls::RGBColor text;
    Controls::RGBColor secondary;

    // hot: the pointer is over the row; it tints a row that is not selected.
    static ListRowColors of(bool selected, bool focused, bool hot = false)
    {
        const Controls::RGBColor control = Controls::Utils::get_system_color(0);
        const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
        ListRowColors colors{control, Controls::Utils::get_system_color(1000), {}};
        if (hot)
            colors.background = Controls::Utils::blend_colors(control, selection, 10);
        colors.secondary = Controls::Utils::blend_colors(control, colors.text, 30);
        if (selected && focused)
        {
            colors.background = selection;
            colors.text = Controls::Utils::get_system_color(1001);
            colors.secondary = Controls::Utils::blend_colors(selection, colors.text, 50);
        }
        else if (selected)
        {
            colors.background = Controls::Utils::blend_colors(control, selection, 20);
            colors.secondary = Controls::Utils::blend_colors(colors.background, colors.text, 50);
        }
        return colors;
    }
};

} // namespace PVN
