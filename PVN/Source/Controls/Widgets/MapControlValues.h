// The values a map control shows: where an input's image comes from and how it is placed, and the
// constant colour or grey level used when no image feeds the input. The control library holds its
// own copies of these records (it links no engine module); the application converts the filter
// model's values to and from them.
#pragma once

#include "Controls/BitmapDrawing.h"

#include <cstdint>
#include <string>

namespace Controls
{

// Horizontal anchor, vertical anchor, placement mode, tiling mode.
struct MapImagePlacement
{
    std::int32_t horizontal_anchor = 1;
    std::int32_t vertical_anchor = 1;
    std::int32_t placement_mode = 0;
    std::int32_t tiling_mode = 0;
    friend bool operator==(const MapImagePlacement&, const MapImagePlacement&) = default;
};

struct MapControlImageSettings
{
    // Images may feed the input.
    bool external_images_mode = false;
    // An image identifier the owner resolves.
    std::wstring image_name;
    bool hdr = false;
    MapImagePlacement placement;
    friend bool operator==(const MapControlImageSettings&, const MapControlImageSettings&) = default;
};

struct ColorMapControlValue
{
    MapControlImageSettings settings;
    RealColor color{0.0, 0.0, 0.0, 0.0};
    bool alpha_enabled = false;
};

struct GrayscaleMapControlValue
{
    MapControlImageSettings settings;
    double gray = 0.0;
};

} // namespace Controls
