// One pixel of a rendered block as the user sees it while the block renders progressively: the finished pass's
// value, which a coarse pass keeps at the corner of each of its cells.
#pragma once

#include <cstdint>

namespace PVNLib
{
class RenderingBlock;
}

namespace PVN
{

// False outside the block, for a block without data, and while its first pass is still running.
bool get_block_pixel(const PVNLib::RenderingBlock& block, std::int32_t x, std::int32_t y, double (&color)[4]);

} // namespace PVN
