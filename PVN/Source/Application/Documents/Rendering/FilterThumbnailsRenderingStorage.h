// Thumbnails of library filters for the browser's filter list, 48 × 48, each filter loaded fresh with its
// default preset; the filters shown in the list render first.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

class IVisibleListItems;

class FilterThumbnailsRenderingStorage : public ThumbnailRenderingStorage
{
public:
    static constexpr std::int32_t SIZE = 48;

    explicit FilterThumbnailsRenderingStorage(IVisibleListItems* filter_list);
    ~FilterThumbnailsRenderingStorage() override;

    // False when the filter is already queued, waiting or rendering.
    bool add_filter(PVNLib::FilterInfo* filter);

protected:
    std::vector<QueueItem> reorder(const std::vector<QueueItem>& items) override;

private:
    IVisibleListItems* m_filter_list;
};

} // namespace PVN
