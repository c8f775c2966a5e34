// One row of a category tree, drawn as the main window's tree draws it: the background by selection, focus and
// pointer, the expander of a row with sub-folders, the category's picture, then the caption. Trees of other
// windows (the filter save dialog's) draw through it too, so that both look alike.
#pragma once

#include <string>

namespace Controls
{
class DrawItemEventArgs;
class TreeView;
} // namespace Controls

namespace Zelk
{
class NativeFont;
}

namespace PVN
{

class BrowserBitmaps;
class FilterStorageVisual;

// Draws the row of arguments.item (not the background of index -1) and returns the caption's left edge.
double draw_category_tree_row(const Controls::DrawItemEventArgs& arguments, const Controls::TreeView& tree,
                              const BrowserBitmaps& bitmaps, const FilterStorageVisual& visual, double scale,
                              const std::wstring& caption, Zelk::NativeFont& font);

} // namespace PVN
