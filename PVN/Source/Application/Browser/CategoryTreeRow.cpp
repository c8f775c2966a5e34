#include "Application/Browser/CategoryTreeRow.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryImages.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "PVNLib/Library/FilterCategory.h"

#include <cmath>

namespace PVN
{

double draw_category_tree_row(const Controls::DrawItemEventArgs& arguments, const Controls::TreeView& tree,
                              const BrowserBitmaps& bitmaps, const FilterStorageVisual& visual, double scale,
                              const std::wstring& caption, Zelk::NativeFont& font)
{
    auto* item = static_cast<Controls::TreeView::Item*>(arguments.item);
    auto* category = static_cast<PVNLib::FilterCategory*>(item->data);
    const Controls::TreeModel& model = tree.model();
    const bool hot = model.get_hot_item() == item;
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    Controls::RGBColor background = hot ? Controls::Utils::blend_colors(control, selection, 10) : control;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    if (arguments.selected && tree.is_focused())
    {
        background = hot ? Controls::Utils::blend_colors(control, selection, 90) : selection;
        text = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_colors(control, selection, hot ? 15 : 20);
    const Controls::ControlRect& rect = arguments.item_rect;
    Controls::Utils::fill_rect(*arguments.context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    const double indent = 18 + Controls::TreeModel::INDENT * model.get_depth(item);
    const double middle = std::floor((rect.top + rect.bottom) / 2);
    if (!item->children.empty() && bitmaps.is_loaded())
    {
        // The pointer over the expander shows its highlighted form.
        const bool over_expander = hot && model.get_hot_zone() == 1;
        const BrowserBitmaps::Triangle kind =
            item->expanded ? (over_expander ? BrowserBitmaps::TRIANGLE_DOWN_SELECTED : BrowserBitmaps::TRIANGLE_DOWN)
                           : (over_expander ? BrowserBitmaps::TRIANGLE_RIGHT_SELECTED : BrowserBitmaps::TRIANGLE_RIGHT);
        bitmaps.get_triangle(kind).draw(
            *arguments.context, {rect.left + indent - 17, middle - 8, rect.left + indent - 1, middle + 8}, {0, 0});
    }
    double text_left = rect.left + indent;
    if (category != nullptr)
        if (const std::int32_t type = CategoryImages::tree_type(*category); type != 0)
        {
            Controls::Utils::draw_masked_bitmap(*arguments.context, {text_left, middle - 8, text_left + 16, middle + 8},
                                                visual.get_thumbnail(type, scale));
            text_left += 21;
        }
    Controls::Utils::draw_text(*arguments.context, caption, {text_left, rect.top, rect.right - 2, rect.bottom}, font,
                               text, 0x154);
    return text_left;
}

} // namespace PVN
