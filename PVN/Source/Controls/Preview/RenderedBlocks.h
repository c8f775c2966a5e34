// A render target of one render pass described as the rendered-block records the preview's caches take: a block of
// a coarse progressive pass (2, 3 or 4) shows squares of the pass's pixel step until it is complete.
#pragma once

#include "Controls/Preview/RenderedBlock.h"

#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/RenderPasses.h"

#include <vector>

namespace Controls
{

class RenderedBlocks
{
public:
    // RuntimeError "Cannot get pixel step for invalid render pass %i." for a block in progress of another pass.
    static std::vector<RenderedBlock> describe(const PVNLib::RenderTarget& target, PVNLib::RenderPass pass);
};

} // namespace Controls
