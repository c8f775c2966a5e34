// A finished rendering block as the 8-bit picture of a filter thumbnail: colours clamped to 0..1 and drawn over a
// light and dark grey checkerboard of 6-pixel cells where the result is transparent.
//
// To be switched at merge: once Controls/ThumbnailBlend.h is on main, this function calls its template (the one
// blend of every thumbnail) and the local blend below goes.
#pragma once

#include "PVNLib/Library/FilterBinaryCache.h"

namespace PVNLib
{
class RenderingBlock;
}

namespace PVN
{

// Composites the block into the picture, which takes the block's size.
void blend_rendering_block(const PVNLib::RenderingBlock& block, PVNLib::FilterBinaryCache::Picture& picture);

} // namespace PVN
