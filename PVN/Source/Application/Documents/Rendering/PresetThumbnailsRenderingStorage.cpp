/*
 * Queues preset thumbnails under a tag that packs list index and queue generation, and later reads
 * the index back from the tag to order the queue by the panel's current scroll position.
 */
#include "Application/Documents/Rendering/PresetThumbnailsRenderingStorage.h"

#include "Application/Documents/Rendering/ThumbnailViews.h"

#include <algorithm>
#include <tuple>

namespace PVN
{

PresetThumbnailsRenderingStorage::PresetThumbnailsRenderingStorage(IPresetListView* presets)
    : ThumbnailRenderingStorage(L"preset", SIZE, SIZE, 0, true), m_presets(presets)
{
}

PresetThumbnailsRenderingStorage::~PresetThumbnailsRenderingStorage()
{
    prepare_destruction();
}

bool PresetThumbnailsRenderingStorage::add_preset(PVNLib::FilterInfo* filter, PVNLib::Preset* preset,
                                                  std::int32_t index, std::uint32_t generation)
{
    // The index goes through a 32-bit unsigned cast so that a negative one cannot sign-extend over
    // the generation. Generation 2 with index 5 gives 0x0000000200000005.
    const std::uint64_t tag = (std::uint64_t(generation) << 32) | static_cast<std::uint32_t>(index);
    return add_queue_item(0, 0, filter, nullptr, 0, preset, tag);
}

std::vector<PVNLib::RenderingStorage::QueueItem> PresetThumbnailsRenderingStorage::reorder(
    const std::vector<QueueItem>& items)
{
    if (m_presets->get_filter_info() == nullptr)
        throw Zelk::StateError(L"Missing filter info in thumbnails rendering storage.");
    const auto index_of = [](const QueueItem& item) { return static_cast<std::int64_t>(index_of_tag(item.tag)); };
    auto [visible, other] = split(items, [&](const QueueItem& item) {
        const std::int64_t index = index_of(item);
        return index >= 0 && m_presets->is_item_visible(static_cast<std::int32_t>(index));
    });
    // Stable, so items that share an index but differ in generation keep their relative order.
    std::stable_sort(visible.begin(), visible.end(),
                     [&](const QueueItem& a, const QueueItem& b) { return index_of(a) < index_of(b); });
    // The others: those after the visible range, then those before it, each by ascending index.
    const std::int64_t first = m_presets->get_first_visible_item();
    // With items 10 to 14 in view, the others 3, 20, 4 and 15 get the keys (1,3), (0,20), (1,4)
    // and (0,15), and so render as 15, 20, 3, 4. A negative first visible index puts all of them
    // in one ascending group.
    const auto key = [&](const QueueItem& item) {
        const std::int64_t index = index_of(item);
        const bool before = first >= 0 && index < first;
        return std::make_tuple(before ? 1 : 0, index);
    };
    std::stable_sort(other.begin(), other.end(),
                     [&](const QueueItem& a, const QueueItem& b) { return key(a) < key(b); });
    visible.insert(visible.end(), other.begin(), other.end());
    return visible;
}

} // namespace PVN
