// Thumbnails of a filter's presets for the presets panel, 84 × 84: the presets in view render first in list
// order, then the others nearest to the view first.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

namespace PVNLib
{
class FilterInfo;
class Preset;
}

namespace PVN
{

class IPresetListView;

class PresetThumbnailsRenderingStorage : public ThumbnailRenderingStorage
{
public:
    static constexpr std::int32_t SIZE = 84;

    explicit PresetThumbnailsRenderingStorage(IPresetListView* presets);
    ~PresetThumbnailsRenderingStorage() override;

    // The item's tag holds the preset's index and, above it, the generation of the queue it was made for, so
    // that a result that outlives its queue can be told apart.
    bool add_preset(PVNLib::FilterInfo* filter, PVNLib::Preset* preset, std::int32_t index,
                    std::uint32_t generation = 0);
    static std::int32_t index_of_tag(std::uint64_t tag) { return static_cast<std::int32_t>(tag & 0xFFFFFFFFu); }
    static std::uint32_t generation_of_tag(std::uint64_t tag) { return static_cast<std::uint32_t>(tag >> 32); }

protected:
    // StateError "Missing filter info in thumbnails rendering storage." without the panel's filter. Items out of
    // view follow: those after the visible range, then those before it, each by ascending index.
    std::vector<QueueItem> reorder(const std::vector<QueueItem>& items) override;

private:
    IPresetListView* m_presets;
};

} // namespace PVN
