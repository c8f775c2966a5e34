#include "Application/Editors/PlacementPreviewSize.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

PlacementPreviewSize placement_preview_size(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        throw Zelk::StateError(L"Unable to size the placement preview of an empty working image");
    // The 260-unit frame less twice the image margin and twice the border.
    constexpr double SIDE = 216.0;
    const double scale = std::min(SIDE / std::max(width, height), 1.0);
    return {static_cast<std::int32_t>(std::ceil(width * scale)), static_cast<std::int32_t>(std::ceil(height * scale))};
}

} // namespace PVN
