#include "Application/Editors/PlacementPreviewStorage.h"

#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include <vector>

namespace PVN
{

void PlacementPreviewStorage::build_queue()
{
    build_queue_internal();
    // The grid build knows the finished and running items by their untagged form: a resume leaves out the tagged
    // ones that are done or still rendering.
    std::vector<QueueItem> items;
    items.reserve(get_queue().size());
    for (QueueItem item : get_queue())
    {
        item.tag = m_generation;
        if (!ProgressiveQueue::is_completed(*this, item) && get_in_progress().count(item) == 0)
            items.push_back(item);
    }
    set_queue(items);
}

} // namespace PVN
