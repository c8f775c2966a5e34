// How the download window draws its lists: the category rows with their counts and separators, and the
// filters' tiles with their thumbnails, titles, authors, badges and download marks. Every text from the
// library is drawn as the plain text LibraryListModel gives; previews larger than the window accepts are drawn
// as missing ones.
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Application/Services/FilterStorageVisual.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Region.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

using Controls::RGBColor;
using Controls::Utils::blend_system_colors;
using Controls::Utils::get_system_color;

constexpr double THUMBNAIL = 128;
constexpr double TILE_MARGIN = 12;
constexpr double TEXT_BAND = 40;
constexpr double SEPARATOR_HEIGHT = 5;
// How far a preview's border is faded towards the text colour.
constexpr double BORDER_FADE = 0.3;
// Text shortened with "..." in one line.
constexpr std::uint32_t CATEGORY_TEXT = 0x150;
constexpr std::uint32_t TILE_TEXT = 0x141;

RGBColor blend(RGBColor from, RGBColor to, double percent)
{
    return Controls::Utils::blend_colors(from, to, percent);
}


} // namespace

void DownloadFiltersForm::draw_category_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    const auto index = static_cast<std::size_t>(arguments.index);
    if (index >= m_category_rows.size())
        return;
    const LibraryListModel::CategoryRow& row = m_category_rows[index];
    const bool focused = m_controls.categories->is_focused();
    RGBColor text = get_system_color(1000);
    RGBColor background = get_system_color(0);
    if (arguments.selected && focused)
    {
        text = get_system_color(1001);
        background = get_system_color(4);
    }
    else if (arguments.selected)
        background = blend_system_colors(0, 4, 20);
    Controls::ControlRect rect = arguments.item_rect;
    if (row.separator)
        rect.bottom -= SEPARATOR_HEIGHT;
    const double scale = m_form->get_scale_factor();
    Zelk::NativeFont& regular = m_visual.get_font(false, scale);
    Zelk::NativeFont& font = row.bold ? m_visual.get_font(true, scale) : regular;
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    const std::wstring name = L" " + row.name;
    Controls::Utils::draw_text(context, name, {rect.left + 2, rect.top, rect.right - 2, rect.bottom}, font, text,
                               CATEGORY_TEXT);
    if (row.count > 0)
    {
        const double name_width = static_cast<double>(Controls::Utils::get_text_width(name, &context, font));
        const RGBColor count_color =
            arguments.selected && focused ? get_system_color(1001) : blend_system_colors(1000, 0, 50);
        Controls::Utils::draw_text(context, Zelk::Strings::format(L" (%u)", row.count),
                                   {rect.left + 2 + name_width, rect.top, rect.right - 2, rect.bottom}, regular,
                                   count_color, CATEGORY_TEXT);
    }
    if (row.separator)
    {
        const Controls::ControlRect area{rect.left, rect.bottom, rect.right, arguments.item_rect.bottom};
        Controls::Utils::fill_rect(context, {area.left, area.top, area.right, area.bottom}, get_system_color(0));
        Controls::Utils::fill_rect(context, {area.left + 2, area.top + 2, area.right - 4, area.top + 3},
                                   blend_system_colors(1, 1000, 10));
    }
}

void DownloadFiltersForm::draw_filter_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    if (static_cast<std::size_t>(arguments.index) >= m_rows.size())
        return;
    const PVNLib::DownloadCategory::Position position = m_rows[static_cast<std::size_t>(arguments.index)];
    PVNLib::FilterUpdateInfo& entry = **position;
    const bool focused = m_controls.filters->is_focused();
    RGBColor text = get_system_color(1000);
    RGBColor background = get_system_color(0);
    RGBColor secondary = blend_system_colors(0, 1000, 30);
    std::int32_t kind = 1;
    if (arguments.selected && focused)
    {
        text = get_system_color(1001);
        background = get_system_color(4);
        secondary = blend_system_colors(4, 1001, 50);
        kind = 2;
    }
    else if (arguments.selected)
    {
        background = blend_system_colors(0, 4, 20);
        secondary = blend(background, text, 50);
        kind = 3;
    }
    const Controls::ControlRect& rect = arguments.item_rect;
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    const bool viewed = m_lists.is_viewed(entry);
    const double left = rect.left + TILE_MARGIN;
    const double top = rect.top + TILE_MARGIN;
    draw_filter_thumbnail(kind, position, context, left, top, !viewed);
    Controls::Utils::frame_region(
        context, Controls::Region(Zelk::Graphics::Rect{rect.left - 1, rect.top - 1, rect.right, rect.bottom}),
        blend_system_colors(0, 1000, 30), 2);

    const double scale = m_form->get_scale_factor();
    Zelk::NativeFont& title_font = m_visual.get_font(!viewed, scale);
    Zelk::NativeFont& small_font = m_visual.get_small_font(scale);
    const double band_top = rect.bottom - 1 - TEXT_BAND;
    const double title_height = 17;
    const double author_height = 14;
    const double pair_top = band_top + (TEXT_BAND - title_height - author_height) / 2 - 2;
    Controls::Utils::draw_text(context, LibraryListModel::get_title(entry),
                               {rect.left + 6, pair_top, rect.right - 6, pair_top + title_height}, title_font, text,
                               TILE_TEXT);
    Controls::Utils::draw_text(
        context, LibraryListModel::get_author_line(entry),
        {rect.left + 6, pair_top + title_height, rect.right - 6, pair_top + title_height + author_height}, small_font,
        secondary, TILE_TEXT);

    const std::int32_t state = entry.get_state();
    if (state == PVNLib::FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT ||
        state == PVNLib::FilterUpdateInfo::STATE_UPDATE)
        Controls::Utils::draw_text_badge(
            context, small_font, {left, top, left + THUMBNAIL, top + THUMBNAIL},
            state == PVNLib::FilterUpdateInfo::STATE_UPDATE ? L"Update" : L"Upgrade Needed", {6, 2}, top + 6,
            left + THUMBNAIL - 6, 0, 0, 9, get_system_color(4), get_system_color(1001), {0, 0}, 15, false, true);
    const bool in_downloads = m_storage.is_in_downloads(entry);
    if (in_downloads || state == PVNLib::FilterUpdateInfo::STATE_INSTALLED)
    {
        // A checked box at the thumbnail's bottom-right corner: active for the download list, dimmed for a
        // filter already installed. Drawn by hand: the native themed check box (HIThemeDrawButton) is a macOS
        // call with no Linux counterpart.
        const double box_left = left + THUMBNAIL - 16;
        const double box_top = top + THUMBNAIL - 16;
        const RGBColor mark = in_downloads ? get_system_color(4) : blend_system_colors(0, 1000, 40);
        Controls::Utils::draw_framed_rect(context, {box_left, box_top, box_left + 17, box_top + 17}, mark,
                                          blend_system_colors(1000, 0, 30));
        // The check mark: a short stroke down to the right, then a long one up, two units thick.
        const RGBColor tick = in_downloads ? get_system_color(1001) : blend_system_colors(1000, 0, 50);
        for (int step = 0; step < 3; ++step)
            Controls::Utils::fill_rect(
                context, {box_left + 4 + step, box_top + 8 + step, box_left + 6 + step, box_top + 10 + step}, tick);
        for (int step = 0; step < 7; ++step)
            Controls::Utils::fill_rect(
                context, {box_left + 7 + step, box_top + 10 - step, box_left + 9 + step, box_top + 12 - step}, tick);
    }
}

void DownloadFiltersForm::draw_filter_thumbnail(std::int32_t kind, PVNLib::DownloadCategory::Position position,
                                                Zelk::GraphicsContext& context, double left, double top, bool unviewed)
{
    const PVNLib::FilterUpdateInfo& entry = **position;
    const Zelk::Graphics::Rect thumbnail{left, top, left + THUMBNAIL, top + THUMBNAIL};
    if (entry.has_preview() &&
        is_drawable_library_preview(entry.get_preview().get_width(), entry.get_preview().get_height()))
    {
        const Zelk::Graphics::BitmapBGR_U8& preview = entry.get_preview();
        const int scale = preview.get_display_scale();
        // A 32-bit copy, each pixel's three bytes in reverse order and the fourth byte 0, at the preview's scale.
        Controls::BitmapWrapper::PixelBitmap pixels(preview.get_width(), preview.get_height());
        pixels.set_display_scale(scale);
        for (int y = 0; y < preview.get_height(); ++y)
        {
            const auto* in = preview.get_row(y);
            std::uint8_t* out = pixels.get_row_data(y);
            for (int x = 0; x < preview.get_width(); ++x)
            {
                out[x * 4] = in[x].channels[2];
                out[x * 4 + 1] = in[x].channels[1];
                out[x * 4 + 2] = in[x].channels[0];
                out[x * 4 + 3] = 0;
            }
        }
        Controls::BitmapWrapper wrapper;
        Zelk::ReleaseGuard guard(wrapper);
        wrapper.assign(pixels);
        Controls::Utils::fade_bitmap_border(wrapper.get_bitmap(), get_system_color(1000), unviewed ? 3 : 1,
                                            BORDER_FADE);
        wrapper.stretch_draw(context, thumbnail,
                             {0, 0, static_cast<double>(preview.get_width()) / scale,
                              static_cast<double>(preview.get_height()) / scale});
        guard.release();
        if (kind == 2)
            Controls::Utils::frame_rect_syscolor(context, thumbnail, 0);
    }
    else
    {
        m_storage.add_preview_to_download_queue(position, 2);
        const Controls::Region frame(
            Zelk::Graphics::Rect{left - 1, top - 1, left + THUMBNAIL + 1, top + THUMBNAIL + 1});
        if (kind == 1 || kind == 3)
            Controls::Utils::frame_region(context, frame, blend_system_colors(0, 1000, 30), 2);
        else if (kind == 2)
            Controls::Utils::frame_region_syscolor(context, frame, 0, 2);
        else
            Zelk::ArgumentError(Zelk::Strings::format(L"Invalid selection type (%i)", kind)).raise();
    }
    m_storage.add_xml_to_download_queue(position, 3);
}

} // namespace PVN
