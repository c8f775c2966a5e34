#include "CmdRenderer/OutputRenderingStorage.h"

#include "CmdRenderer/LocalApplication.h"

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN_CmdRenderer
{

using ChannelInfo = PVNLib::ExportRenderingInfo::ExportChannelInfo;

PVNLib::ResultBitmapCache& find_result_cache(const ResultCacheList& caches, uint64_t channel_bit)
{
    if (caches.empty())
        throw Zelk::StateError(L"No result cache available.");
    const auto found = std::lower_bound(caches.begin(), caches.end(), channel_bit,
                                        [](const auto& entry, uint64_t bit) { return entry.first < bit; });
    if (found == caches.end() || found->first != channel_bit || !found->second)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing result cache for the channel %i.", static_cast<int32_t>(channel_bit)));
    return *found->second;
}

OutputRenderingStorage::OutputRenderingStorage(PVNLib::DataExchange* data_exchange,
                                               PVNLib::RenderableComponent* root_map, ResultCacheList& result_caches)
    : PVNLib::RenderingStorage(KIND_ONE_FILTER, false), m_data_exchange(data_exchange), m_root_map(root_map),
      m_result_caches(result_caches)
{
}

OutputRenderingStorage::~OutputRenderingStorage()
{
    prepare_destruction();
}

PVNLib::RenderTarget OutputRenderingStorage::get_target(const QueueItem& item, bool writing) const
{
    const uint64_t mask = get_export_channels();
    PVNLib::RenderTarget target;
    target.reserve(ChannelInfo::count_channels(mask));
    ChannelInfo::for_each_channel(mask, [&](uint64_t bit) {
        PVNLib::ResultBitmapCache& cache = find_result_cache(m_result_caches, bit);
        auto& cell = cache.get_cell(item.origin_x, item.origin_y);
        void* data = writing ? cache.get_data_for_writing(cell) : cache.get_data(cell);
        target.add(bit, static_cast<PVNLib::RenderingBlock*>(data));
        return true;
    });
    return target;
}

PVNLib::RenderTarget OutputRenderingStorage::get_render_target(const QueueItem& item) const
{
    return get_target(item, false);
}

PVNLib::RenderTarget OutputRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return get_target(item, true);
}

void OutputRenderingStorage::cleanup()
{
    for (auto& entry : m_result_caches)
        if (entry.second)
            entry.second->release_current_cell();
}

void OutputRenderingStorage::do_rebuild_queue(int32_t, uint64_t)
{
    const uint64_t mask = get_export_channels();
    LocalApplication::get_instance().ensure_result_caches(mask);
    clear_completed();
    ChannelInfo::for_each_channel(mask, [&](uint64_t bit) {
        LocalApplication::get_instance().get_result_cache(bit).release_cells();
        return true;
    });
    build_queue();
}

void OutputRenderingStorage::rebuild_queue()
{
    PVNLib::RenderingStorage::rebuild_queue();
    build_queue();
}

void OutputRenderingStorage::build_queue()
{
    std::vector<QueueItem> items;
    if (!m_result_caches.empty() && m_result_caches.front().second)
    {
        const PVNLib::ResultBitmapCache& cache = *m_result_caches.front().second;
        const auto wrap = cache.get_wrap_size();
        const auto& cell = cache.get_cell_size();
        for (int32_t y = 0; y < wrap.height; y += cell.height)
            for (int32_t x = 0; x < wrap.width; x += cell.width)
            {
                QueueItem item;
                item.origin_x = x;
                item.origin_y = y;
                item.source = m_root_map;
                item.prepare_components = true;
                if (!is_completed(item))
                    items.push_back(item);
            }
    }
    set_queue(items);
}

} // namespace PVN_CmdRenderer
