#include "Application/Browser/ArtboardRowPainter.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/ListRowColors.h"
#include "Application/Documents/Model/Artboard.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

// Single lines, left-aligned, cut with an ellipsis (as the filter list's rows).
constexpr std::uint32_t ROW_TEXT_FLAGS = 0x154;
constexpr double THUMBNAIL_LEFT = 4;
constexpr double WHEEL_STEP = 98;
constexpr double TEXT_LEFT = THUMBNAIL_LEFT + ArtboardRowPainter::THUMBNAIL_SIDE + 8;

} // namespace

ArtboardRowPainter::ArtboardRowPainter(Controls::ListBox& list, Controls::Form& form, FilterStorageVisual& visual)
    : m_list(list), m_form(form), m_visual(visual)
{
    m_list.model().set_line_height(ROW_HEIGHT);
    // The wheel moves the rows by about one and a half artboards.
    m_list.set_scroll_step({0, WHEEL_STEP});
    m_list.m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ArtboardRowPainter::on_draw_item));
}

Zelk::Graphics::Rect ArtboardRowPainter::fit_thumbnail(double left, double top, double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return {left, top, left, top};
    const double scale = THUMBNAIL_SIDE / std::max(width, height);
    // A sliver keeps a pixel.
    const double fitted_width = std::max(1.0, std::round(width * scale));
    const double fitted_height = std::max(1.0, std::round(height * scale));
    const double x = left + std::floor((THUMBNAIL_SIDE - fitted_width) / 2);
    const double y = top + std::floor((THUMBNAIL_SIDE - fitted_height) / 2);
    return {x, y, x + fitted_width, y + fitted_height};
}

void ArtboardRowPainter::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    const auto* artboard = static_cast<const Artboard*>(m_list.model().get_item_data(arguments.index));
    const Controls::ControlRect& rect = arguments.item_rect;
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    ListRowColors colors = ListRowColors::of(arguments.selected, m_list.is_focused());
    // The list's drop index is the row under the pointer; the list repaints when it changes.
    if (!arguments.selected && arguments.index == m_list.model().get_drop_index())
        colors.background = Controls::Utils::blend_colors(control, selection, 10);
    const auto& [background, text, secondary] = colors;
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    if (artboard == nullptr)
        return;
    const double top = rect.top + std::floor((rect.height() - THUMBNAIL_SIDE) / 2);
    const Controls::BitmapWrapper& thumbnail = artboard->get_thumbnail();
    if (thumbnail.is_initialized())
    {
        const Controls::BitmapWrapper::PixelBitmap& pixels = thumbnail.get_bitmap();
        const double scale = std::max(pixels.get_display_scale(), 1);
        const double width = pixels.get_width() / scale;
        const double height = pixels.get_height() / scale;
        thumbnail.stretch_draw(context, fit_thumbnail(rect.left + THUMBNAIL_LEFT, top, width, height),
                               {0.0, 0.0, width, height});
    }
    const double scale = m_form.get_scale_factor();
    const double middle = rect.top + rect.height() / 2;
    Controls::Utils::draw_text(context, artboard->get_name(),
                               {rect.left + TEXT_LEFT, rect.top + 6, rect.right - 4, middle + 2},
                               m_visual.get_font(false, scale), text, ROW_TEXT_FLAGS);
    const std::wstring size = Zelk::Strings::format(L"%u x %u", static_cast<unsigned>(artboard->get_width()),
                                                    static_cast<unsigned>(artboard->get_height()));
    Controls::Utils::draw_text(context, size, {rect.left + TEXT_LEFT, middle + 2, rect.right - 4, rect.bottom - 6},
                               m_visual.get_small_font(scale), secondary, ROW_TEXT_FLAGS);
}

} // namespace PVN
