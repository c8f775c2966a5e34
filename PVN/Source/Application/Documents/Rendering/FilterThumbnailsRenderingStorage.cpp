/*
 * Queues one default-preset render per library filter and, on each reorder, moves the filters that
 * the list shows now ahead of the rest.
 */
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"

#include "Application/Documents/Rendering/ThumbnailViews.h"

#include "PVNLib/Filters/FilterInfo.h"

namespace PVN
{

FilterThumbnailsRenderingStorage::FilterThumbnailsRenderingStorage(IVisibleListItems* filter_list)
    : ThumbnailRenderingStorage(L"filter", SIZE, SIZE, FLAG_UNLOAD_BEFORE_ITEM, true), m_filter_list(filter_list)
{
}

FilterThumbnailsRenderingStorage::~FilterThumbnailsRenderingStorage()
{
    // Called in this destructor's body, while m_filter_list and the reorder override still exist;
    // during the base destructor virtual calls no longer reach this class.
    prepare_destruction();
}

bool FilterThumbnailsRenderingStorage::add_filter(PVNLib::FilterInfo* filter)
{
    return add_queue_item(0, 0, filter, nullptr, 0, &filter->get_default_preset(), 0);
}

std::vector<PVNLib::RenderingStorage::QueueItem> FilterThumbnailsRenderingStorage::reorder(
    const std::vector<QueueItem>& items)
{
    auto [visible, other] = split(items, [this](const QueueItem& item) {
        if (m_filter_list == nullptr)
            return false;
        const std::int32_t index = m_filter_list->find_item(item.filter);
        // A negative index counts as not shown, so is_item_visible is asked only about a valid
        // one.
        return index >= 0 && m_filter_list->is_item_visible(index);
    });
    visible.insert(visible.end(), other.begin(), other.end());
    return visible;
}

} // namespace PVN
