// One row of a category tree: the background by selection, focus and pointer, the expander of a row with
// sub-folders, the category's picture, then the caption and, after it, a dimmed count. The main window's tree
// and the filter save dialog's draw through it, each with its own layout.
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

enum class CategoryRowLayout
{
    // The main window's: expander, picture and caption after the row's indent, centred in the row; the gap above a
    // row that opens a group stays in the control's colour.
    browser,
    // The save dialog's: expander at (2, 1) from the row's corner, the caption 32 points in after one blank, the
    // picture 3 points before it; the highlight covers the gap too.
    save_dialog,
};

// The caption of a row: the name in its font and, for a count of new filters, " (n)" after it in the regular font.
struct CategoryRowCaption
{
    std::wstring name;
    Zelk::NativeFont* font = nullptr;
    std::wstring count;
    Zelk::NativeFont* count_font = nullptr;
};

// Draws the row of arguments.item (not the background of index -1) and returns the caption's left edge. The row is
// painted off-screen at the window's scale and then copied; the save dialog's caption is drawn on the row after
// the copy.
double draw_category_tree_row(const Controls::DrawItemEventArgs& arguments, const Controls::TreeView& tree,
                              const BrowserBitmaps& bitmaps, const FilterStorageVisual& visual, double scale,
                              const CategoryRowCaption& caption, CategoryRowLayout layout);

// The scale of an off-screen row bitmap: 2 for a window whose backing scale is 2 or more, else 1.
unsigned row_bitmap_scale(double scale_factor);

} // namespace PVN
