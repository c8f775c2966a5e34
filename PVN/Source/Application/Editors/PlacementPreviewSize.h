// The size of the image placement dialog's preview render: the working image scaled down (never up)
// so that its longer side is at most 216 pixels, each side rounded up.
#pragma once

#include <cstdint>

namespace PVN
{

struct PlacementPreviewSize
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PlacementPreviewSize&, const PlacementPreviewSize&) = default;
};

// Zelk::StateError "Unable to size the placement preview of an empty working image" when a side is
// not positive, before anything divides by it.
PlacementPreviewSize placement_preview_size(std::int32_t width, std::int32_t height);

} // namespace PVN
