// The presets panel's thumbnails: drawing a cell (its thumbnail or placeholder, selection, editable mark and
// notes), the tooltips, and the rendered and failed thumbnails coming back from the panel's rendering manager.
#include "Application/Panels/FilterPresetsPanel.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Rendering/PresetThumbnailsRenderingStorage.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListView.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/ThumbnailBlend.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

using Picture = PVNLib::FilterBinaryCache::Picture;

constexpr std::int32_t SIZE = PVNLib::FilterBinaryCache::PRESET_THUMBNAIL_SIZE;
constexpr double CHECKER_CELL = 6.0;

std::unique_ptr<Picture> compose_preset_thumbnail(const PVNLib::RenderingBlock& block)
{
    if (block.get_width() != SIZE || block.get_height() != SIZE)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid preset thumbnail block size %ix%i.",
                                                        block.get_width(), block.get_height()));
    auto picture = std::make_unique<Picture>(SIZE, SIZE);
    const Controls::BlendRect all{0, 0, SIZE, SIZE};
    const PVNLib::RenderingBlock::Rectangle& origin = block.get_rectangle();
    if (block.is_high_precision())
        Controls::blend_rendering_block(*picture, block.get_high_precision_bitmap(), all, 0, 0, origin.x0, origin.y0,
                                        CHECKER_CELL, CHECKER_CELL, true);
    else
        Controls::blend_rendering_block(*picture, block.get_low_precision_bitmap(), all, 0, 0, origin.x0, origin.y0,
                                        CHECKER_CELL, CHECKER_CELL, true);
    return picture;
}

} // namespace

void FilterPresetsPanel::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index == -1)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    const Controls::ControlRect& cell = arguments.item_rect;
    std::int32_t kind = FilterStorageVisual::SELECTION_NONE;
    Controls::RGBColor background = Controls::Utils::get_system_color(0);
    if (arguments.selected && m_list->is_focused() && !m_list->is_dragging())
    {
        kind = FilterStorageVisual::SELECTION_FOCUSED;
        background = Controls::Utils::get_system_color(4);
    }
    else if (arguments.selected)
    {
        kind = FilterStorageVisual::SELECTION_UNFOCUSED;
        background = Controls::Utils::blend_system_colors(0, 4, 45);
    }
    Controls::Utils::fill_rect(context, {cell.left, cell.top, cell.right, cell.bottom}, background);
    if (m_filter_info == nullptr || arguments.index < 0 ||
        std::uint32_t(arguments.index) >= m_filter_info->get_presets_count())
        return;

    PVNLib::Preset& preset = m_filter_info->get_preset(static_cast<std::uint32_t>(arguments.index));
    const double left = cell.left + THUMBNAIL_OFFSET;
    const double top = cell.top + THUMBNAIL_OFFSET;
    const Zelk::Graphics::Rect thumbnail{left, top, left + THUMBNAIL, top + THUMBNAIL};
    try
    {
        // A preset without its thumbnail in the cache is queued; the visual draws the cached one or its frame.
        PVNLib::FilterStorage& storage = visual().get_filter_storage();
        if (storage.get_preset_thumbnail(*m_filter_info, preset) == nullptr &&
            m_thumbnails_storage->add_preset(m_filter_info, &preset, arguments.index, m_generation) &&
            !m_thumbnails_storage->is_queue_empty() && m_rendering_manager->is_enabled())
            m_rendering_manager->update_rendering();
        visual().draw_preset_thumbnail(kind, *m_filter_info, preset,
                                       m_filter_info->is_preset_editable(static_cast<std::uint32_t>(arguments.index)),
                                       context, left, top);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"No thumbnail of a preset of " + m_filter_info->get_name() + L": " +
                                  error.get_message() + L"\n");
    }
    const std::wstring notes = clean_preset_notes(preset.get_notes());
    if (!notes.empty())
        Controls::Utils::draw_text_badge(context, visual().get_small_font(1.0), thumbnail, notes, {5, 1}, 0, 0, 178, 51,
                                         1, Controls::RGBColor{0, 0, 0}, Controls::RGBColor{255, 255, 255}, {0, 0},
                                         Controls::Utils::BC_TOP_RIGHT, false, true);
}

std::wstring FilterPresetsPanel::get_tooltip_text(const Zelk::NativePoint& point)
{
    if (m_filter_info == nullptr)
        return std::wstring();
    Controls::ListViewModel& model = m_list->model();
    const int index = model.get_item_at(point.x, point.y);
    if (index < 0 || std::uint32_t(index) >= m_filter_info->get_presets_count())
        return std::wstring();
    const Zelk::NativePoint scroll = m_list->get_scroll_point();
    const Zelk::NativePoint corner = model.get_item_position(index);
    const double x = point.x + scroll.x - corner.x;
    const double y = point.y + scroll.y - corner.y;
    if (m_filter_info->is_preset_editable(static_cast<std::uint32_t>(index)) && x >= CELL - EDITABLE_MARK &&
        y < EDITABLE_MARK)
        return L"This preset is editable";
    const std::wstring& notes = m_filter_info->get_preset(static_cast<std::uint32_t>(index)).get_notes();
    const std::wstring cleaned = clean_preset_notes(notes);
    if (cleaned.empty())
        return std::wstring();
    const double width = double(Controls::Utils::get_text_width(cleaned, nullptr, visual().get_small_font(1.0))) + 10;
    return width > THUMBNAIL ? notes : std::wstring();
}

void FilterPresetsPanel::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    const PVNLib::RenderingStorage::QueueItem& item = arguments.item;
    // A result of an older queue names presets that may have changed or gone since.
    if (PresetThumbnailsRenderingStorage::generation_of_tag(item.tag) != m_generation ||
        arguments.result != PVNLib::RenderResult::done || item.filter == nullptr || item.preset == nullptr)
        return;
    const PVNLib::RenderingBlock* block = m_thumbnails_storage->get_block();
    if (block == nullptr)
        return;
    visual().get_filter_storage().set_preset_thumbnail(*item.filter, *item.preset, compose_preset_thumbnail(*block),
                                                       false);
    if (item.filter == m_filter_info)
        m_list->invalidate();
}

void FilterPresetsPanel::on_render_failed(const PVNLib::RenderExceptionEventArgs& arguments)
{
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    const PVNLib::RenderingStorage::QueueItem& item = arguments.item;
    if (PresetThumbnailsRenderingStorage::generation_of_tag(item.tag) != m_generation || item.filter == nullptr ||
        item.preset == nullptr)
        return;
    auto picture = std::make_unique<Picture>(visual().get_error_preset_thumbnail(1));
    // Memory only: the next run renders it again.
    visual().get_filter_storage().set_preset_thumbnail(*item.filter, *item.preset, std::move(picture), true);
    if (item.filter == m_filter_info)
        m_list->invalidate();
    on_render_exception.raise(arguments);
}

} // namespace PVN
