#include "Application/Editors/PlacementPreviewStorage.h"

#include <vector>

namespace PVN
{

void PlacementPreviewStorage::build_queue()
{
    build_queue_internal();
    // The grid build knows the completed items by their untagged form: a resume leaves out the tagged ones done.
    std::vector<QueueItem> items;
    items.reserve(get_queue().size());
    for (QueueItem item : get_queue())
    {
        item.tag = m_generation;
        if (!is_completed(item))
            items.push_back(item);
    }
    set_queue(items);
}

} // namespace PVN
