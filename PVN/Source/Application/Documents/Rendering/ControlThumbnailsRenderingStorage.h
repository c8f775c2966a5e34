// Thumbnails of filter controls for the settings panels, in the order they were asked for.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

namespace PVN
{

class ControlThumbnailsRenderingStorage : public ThumbnailRenderingStorage
{
public:
    ControlThumbnailsRenderingStorage(std::int32_t width, std::int32_t height);
    ~ControlThumbnailsRenderingStorage() override;

    // The value lets the owner find its control again when the item completes.
    bool add_control(PVNLib::RenderableComponent* component, std::uint64_t control);

protected:
    std::uint64_t get_channel(const QueueItem&) const override { return 1; }
};

} // namespace PVN
