// Where a fetching manager copies a source image: the source caches of a preview. The copying calls come from
// the fetching thread and only write caches; the others come from the user-interface thread.
#pragma once

#include "Zelk_Graphics/UserInt.h"

namespace PVNLib
{
class ImageBlock;
}

namespace PVN
{

class IPreviewImageSink
{
public:
    virtual ~IPreviewImageSink() = default;

    // ---- Fetching thread ----
    // Copies a block of the source image into the source caches (StateError for a block outside the image).
    virtual void fetch_image_block(const PVNLib::ImageBlock& block) = 0;
    // Fills a rectangle of the source caches with one colour (red, green, blue, alpha).
    virtual void fill_image_rect(const double (&color)[4], const Zelk::Graphics::IntRect& rect) = 0;
    // Gives up the cache cells the calling thread holds.
    virtual void release_thread_cells() = 0;

    // ---- User-interface thread ----
    // The image area visible now, in image pixels; empty when none.
    virtual Zelk::Graphics::IntRect get_visible_image_rect() = 0;
};

} // namespace PVN
