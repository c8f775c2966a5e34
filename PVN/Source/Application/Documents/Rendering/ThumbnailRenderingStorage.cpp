#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

ThumbnailRenderingStorage::ThumbnailRenderingStorage(const wchar_t* kind_name, std::int32_t block_width,
                                                     std::int32_t block_height, std::uint32_t flags,
                                                     bool item_exceptions)
    : PVNLib::RenderingStorage(KIND_OWN_FILTERS, true), m_kind_name(kind_name), m_flags(flags),
      m_item_exceptions(item_exceptions)
{
    if (block_width > 0 && block_height > 0)
        m_block = std::make_unique<PVNLib::RenderingBlock>(
            PVNLib::RenderingBlock::Rectangle{0, 0, block_width, block_height}, false, false);
}

ThumbnailRenderingStorage::~ThumbnailRenderingStorage() = default;

std::uint64_t ThumbnailRenderingStorage::get_channel(const QueueItem& item) const
{
    if (item.preset == nullptr)
        return 1;
    return PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
        static_cast<std::int32_t>(item.preset->get_settings().m_map_type));
}

PVNLib::RenderTarget ThumbnailRenderingStorage::make_target(const QueueItem& item, bool writing) const
{
    const PVNLib::RenderingBlock::Rectangle& rect = m_block->get_rectangle();
    if (item.origin_x != rect.x0 || item.origin_y != rect.y0)
        throw Zelk::ArgumentError(Zelk::Strings::format(
            writing ? L"Mismatched queue item origin (%i;%i) for target block (%i;%i), %ls rendering storage %p."
                    : L"Mismatched queue item origin (%i;%i) for block (%i;%i), %ls rendering storage %p.",
            item.origin_x, item.origin_y, rect.x0, rect.y0, m_kind_name, static_cast<const void*>(this)));
    PVNLib::RenderTarget target;
    target.add(get_channel(item), m_block.get());
    return target;
}

PVNLib::RenderTarget ThumbnailRenderingStorage::get_render_target(const QueueItem& item) const
{
    return make_target(item, false);
}

PVNLib::RenderTarget ThumbnailRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return make_target(item, true);
}

void ThumbnailRenderingStorage::item_starting(const QueueItem& item)
{
    get_mutable_render_target(item).for_each([](PVNLib::RenderingBlock& block, std::uint64_t) { block.reset(); });
}

bool ThumbnailRenderingStorage::is_result_exception(const Zelk::Exception& exception) const
{
    return m_item_exceptions && dynamic_cast<const PVNLib::RenderWorkflowException*>(&exception) != nullptr;
}

void ThumbnailRenderingStorage::item_ended_with_payload(const QueueItem& item, const Zelk::Exception*)
{
    if (m_item_exceptions)
        remove_queue_item(item);
}

void ThumbnailRenderingStorage::check_not_rendering()
{
    // The base's resume step is its check that no item is in progress, nothing more.
    PVNLib::RenderingStorage::rebuild_queue();
}

void ThumbnailRenderingStorage::reorder_queue()
{
    const std::vector<QueueItem> items(get_queue().begin(), get_queue().end());
    set_queue(reorder(items));
}

void ThumbnailRenderingStorage::do_rebuild_queue(std::int32_t, std::uint64_t)
{
    clear_completed();
    reorder_queue();
}

void ThumbnailRenderingStorage::rebuild_queue()
{
    check_not_rendering();
    clear_completed();
    reorder_queue();
}

void ThumbnailRenderingStorage::clear()
{
    clear_queue();
    // The queue moved into the requests: each goes.
    const std::vector<QueueItem> requests(get_requests().begin(), get_requests().end());
    for (const QueueItem& item : requests)
        remove_queue_item(item);
}

} // namespace PVN
