#include "Application/Browser/CategoryTreeRow.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryImages.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Region.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Object.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr std::uint32_t ROW_TEXT_FLAGS = 0x154;
constexpr std::uint32_t SAVE_DIALOG_TEXT_FLAGS = 0x54;

} // namespace

double draw_category_tree_row(const Controls::DrawItemEventArgs& arguments, const Controls::TreeView& tree,
                              const BrowserBitmaps& bitmaps, const FilterStorageVisual& visual, double scale,
                              const CategoryRowCaption& caption, CategoryRowLayout layout)
{
    auto* item = static_cast<Controls::TreeView::Item*>(arguments.item);
    auto* category = static_cast<PVNLib::FilterCategory*>(item->data);
    const Controls::TreeModel& model = tree.model();
    const bool hot = model.get_hot_item() == item;
    const bool focused_selection = arguments.selected && tree.is_focused();
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    Controls::RGBColor background = hot ? Controls::Utils::blend_colors(control, selection, 10) : control;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    if (focused_selection)
    {
        background = hot ? Controls::Utils::blend_colors(control, selection, 90) : selection;
        text = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_colors(control, selection, hot ? 15 : 20);
    // The row is painted into a bitmap of the whole row (the strip left of the indent included, which no other
    // request paints) at the window's scale, and the bitmap is copied onto the row: all coordinates below are
    // the bitmap's, the row's own less its origin.
    const Zelk::Graphics::Rect bounds = arguments.region.get_bounds();
    const double origin_x = bounds.left.get_value();
    const double origin_y = bounds.top.get_value();
    const double row_width = bounds.get_width().get_value();
    const double row_height = bounds.get_height().get_value();
    if (row_width <= 0 || row_height <= 0)
        return arguments.item_rect.left;
    const unsigned bitmap_scale = row_bitmap_scale(scale);
    Controls::BitmapWrapper canvas({row_width, row_height}, bitmap_scale);
    Zelk::ReleaseGuard canvas_guard(canvas);
    Zelk::GraphicsContext& context = canvas.get_context();
    const Controls::ControlRect rect{arguments.item_rect.left - origin_x, arguments.item_rect.top - origin_y,
                                     arguments.item_rect.right - origin_x, arguments.item_rect.bottom - origin_y};
    // The row proper starts below the gap that a row opening a group carries above it.
    const double top = rect.top + (item->separator_above ? std::floor(model.get_separator_height(true)) : 0.0);
    const bool browser = layout == CategoryRowLayout::browser;
    Controls::Utils::fill_region_syscolor(context, Controls::Region(0, 0, row_width, row_height), 0);
    Controls::Utils::fill_rect(context, {rect.left, browser ? top : rect.top, rect.right, rect.bottom}, background);

    const double indent = browser ? 18 + Controls::TreeModel::INDENT * model.get_depth(item) : 0;
    const double middle = std::floor((top + rect.bottom) / 2);
    if (!item->children.empty() && tree.has_disclosure_triangles() && bitmaps.is_loaded())
    {
        // The pointer over the expander shows its highlighted form.
        const bool over_expander = hot && model.get_hot_zone() == 1;
        const BrowserBitmaps::Triangle kind =
            item->expanded ? (over_expander ? BrowserBitmaps::TRIANGLE_DOWN_SELECTED : BrowserBitmaps::TRIANGLE_DOWN)
                           : (over_expander ? BrowserBitmaps::TRIANGLE_RIGHT_SELECTED : BrowserBitmaps::TRIANGLE_RIGHT);
        const double triangle_left = browser ? rect.left + indent - 17 : rect.left + 2;
        const double triangle_top = browser ? middle - 8 : top + 1;
        bitmaps.get_triangle(kind).draw(context, {triangle_left, triangle_top, triangle_left + 16, triangle_top + 16},
                                        {0, 0});
    }
    double text_left = browser ? rect.left + indent : rect.left + 32;
    if (category != nullptr)
        if (const std::int32_t type = CategoryImages::tree_type(*category); type != 0)
        {
            const double image_left = browser ? text_left : text_left - 3 - 16;
            const double image_top = browser ? middle - 8 : top + 2;
            Controls::Utils::draw_masked_bitmap(context, {image_left, image_top, image_left + 16, image_top + 16},
                                                visual.get_thumbnail(type, bitmap_scale));
            if (browser)
                text_left += 21;
        }
    if (!browser)
    {
        // The save dialog copies the bitmap first and draws the caption on the row itself.
        canvas.copy_opaque(*arguments.context, {origin_x, origin_y, origin_x + row_width, origin_y + row_height},
                           {0, 0});
        Controls::Utils::draw_text(
            *arguments.context, L" " + caption.name,
            {text_left + origin_x, top + 2 + origin_y, rect.right + origin_x, rect.bottom + origin_y}, *caption.font,
            text, SAVE_DIALOG_TEXT_FLAGS);
        return text_left + origin_x;
    }
    // The count keeps its place after the name: a long name gives way to it.
    const double right = rect.right - 2;
    double count_width = 0;
    if (!caption.count.empty() && caption.count_font != nullptr)
        count_width =
            Controls::Utils::get_text_width(caption.count, arguments.context, *caption.count_font).get_value();
    const double name_right = std::max(text_left, right - count_width);
    Controls::Utils::draw_text(context, caption.name, {text_left, top, name_right, rect.bottom}, *caption.font, text,
                               ROW_TEXT_FLAGS);
    if (count_width > 0)
    {
        const double name_width =
            Controls::Utils::get_text_width(caption.name, arguments.context, *caption.font).get_value();
        const double count_left = std::min(text_left + name_width, name_right);
        const Controls::RGBColor count_color =
            focused_selection ? Controls::Utils::get_system_color(1001)
                              : Controls::Utils::blend_colors(Controls::Utils::get_system_color(1000), control, 50);
        Controls::Utils::draw_text(context, caption.count, {count_left, top, right, rect.bottom}, *caption.count_font,
                                   count_color, ROW_TEXT_FLAGS);
    }
    canvas.copy_opaque(*arguments.context, {origin_x, origin_y, origin_x + row_width, origin_y + row_height}, {0, 0});
    return text_left + origin_x;
}

unsigned row_bitmap_scale(double scale_factor)
{
    return scale_factor >= 2 ? 2u : 1u;
}

} // namespace PVN
