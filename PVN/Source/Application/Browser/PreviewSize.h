// How large the browser previews a source image: pictures of more than 128 x 128 pixels may preview reduced, at a
// whole factor that brings the preview near 360 000 pixels (never below 2), when the user asked for reduced
// previews.
#pragma once

#include <cstdint>

namespace PVN
{

class PreviewSize
{
public:
    struct Decision
    {
        // The data exchange's reduction factor.
        std::int32_t factor = 1;
        // The preview is rendered reduced (the data exchange's proxy mode).
        bool reduced = false;
        // The "Reduced" command and the view's reduction are available.
        bool can_reduce = false;
    };

    // The decision for a source image of width x height pixels and the option Rendering/ReducePreviewSize.
    static Decision decide(std::uint32_t width, std::uint32_t height, bool reduce_option);
};

} // namespace PVN
