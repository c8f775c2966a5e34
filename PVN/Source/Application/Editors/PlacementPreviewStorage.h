// The work queue of the image placement preview: the old-type grid storage whose items carry the number of
// the render run they belong to, so that the form drops a result of a run it has stopped.
#pragma once

#include "Application/Documents/Rendering/OldTypeRenderingStorage.h"

#include <cstdint>

namespace PVN
{

class PlacementPreviewStorage : public OldTypeRenderingStorage
{
public:
    PlacementPreviewStorage(PVNLib::DataExchange* data_exchange, PVNLib::ResultBitmapCache* result_cache,
                            PVNLib::RenderableComponent* root, Controls::FilterPreview* preview_control,
                            std::int32_t passes, std::uint64_t generation)
        : OldTypeRenderingStorage(data_exchange, result_cache, root, preview_control, passes), m_generation(generation)
    {
    }

    // The grid queue, every item tagged with the run's generation.
    void build_queue() override;
    std::uint64_t get_generation() const { return m_generation; }

private:
    std::uint64_t m_generation;
};

} // namespace PVN
