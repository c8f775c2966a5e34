#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"

namespace PVN
{

ControlThumbnailsRenderingStorage::ControlThumbnailsRenderingStorage(std::int32_t width, std::int32_t height)
    : ThumbnailRenderingStorage(L"control thumbnails", width, height, 0, true)
{
}

ControlThumbnailsRenderingStorage::~ControlThumbnailsRenderingStorage()
{
    prepare_destruction();
}

bool ControlThumbnailsRenderingStorage::add_control(PVNLib::RenderableComponent* component, std::uint64_t control)
{
    return add_queue_item(0, 0, nullptr, component, 0, nullptr, control);
}

} // namespace PVN
