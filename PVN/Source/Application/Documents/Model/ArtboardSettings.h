// The image settings and the preview settings of an artboard, handed to its documents and its image storage.
#pragma once

#include <cstdint>

namespace PVN
{

struct ArtboardSettings
{
    bool UseOutputDithering = true;
    bool EnforceConsistentGamma = true;
    double Gamma = 2.2;

    bool operator==(const ArtboardSettings& other) const = default;
};

struct ArtboardUISettings
{
    std::int32_t PreviewZoomFactor = 1;

    bool operator==(const ArtboardUISettings& other) const = default;
};

} // namespace PVN
