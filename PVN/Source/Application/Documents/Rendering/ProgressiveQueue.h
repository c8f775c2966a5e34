// The queue of a preview render: every block of the result cache at every progressive pass, visible blocks
// first, coarse passes first within them, blocks inside the image before those outside, finished items left
// out. Shared by the preview, the editor's map preview and the old-type and submit storages.
#pragma once

#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{
class BitmapCache;
}

namespace PVN
{

class ProgressiveQueue
{
public:
    struct Sources
    {
        Zelk::Graphics::IntRect visible;
        Zelk::Graphics::IntRect image;
        // Gives the wrap size, the cell size and the cell rectangles.
        const PVNLib::BitmapCache* geometry = nullptr;
        PVNLib::RenderableComponent* root = nullptr;
        std::int32_t passes = 0;
        // The caches were emptied before this build: every pass renders (no skipping of rendered passes).
        bool results_reset = true;
    };

    // The items of the storage's next queue in order, those it has completed left out. With 5 passes or more
    // the pass step fails ("Cannot calculate previuos pass value for an invalid rendering pass.").
    static std::vector<PVNLib::RenderingStorage::QueueItem> build(const PVNLib::RenderingStorage& storage,
                                                                  const Sources& sources);
    // Whether the storage completed the item, whatever its component-preparation flag.
    static bool is_completed(const PVNLib::RenderingStorage& storage, const PVNLib::RenderingStorage::QueueItem& item);
    // True when the rectangles overlap with a positive area.
    static bool overlaps(const Zelk::Graphics::IntRect& a, const Zelk::Graphics::IntRect& b);
    // False for 0 passes, else whether no queued or in-progress item has a pass at or above the given one.
    static bool is_pass_complete(const PVNLib::RenderingStorage& storage, std::int32_t passes, std::int32_t pass);
};

} // namespace PVN
