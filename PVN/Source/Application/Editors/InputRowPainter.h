// Paints the rows of the lists of inputs (the input editor's, the add-input dialog's types, the order of
// inputs): a group header band with its colour swatch and bold caption above the first row of a group, a blank
// band below the last one, and the row's text on the list's colours, the selection in the focus colour while
// the list has the focus.
#pragma once

#include "Application/Editors/InputGroups.h"

#include "Controls/Widgets/OwnedFont.h"

#include <string>

namespace Controls
{
class DrawItemEventArgs;
class ListBox;
class MeasureItemEventArgs;
} // namespace Controls

namespace PVN
{

class InputRowPainter
{
public:
    // The height of a row's own line; the list adds the header and gap bands, each one line high.
    static double measure(const Controls::ListBox& list, std::int32_t index);
    // The area below the last row for index -1. Returns the rectangle left for the row's own content, in
    // control coordinates, so that a caller can draw more (an error sign) into it.
    Controls::ControlRect paint(Controls::ListBox& list, const Controls::DrawItemEventArgs& arguments,
                                InputGroups::Category category, const std::wstring& text, double text_right_inset = 0);

private:
    Controls::OwnedFont m_bold;
    Controls::OwnedFont m_regular;
};

} // namespace PVN
