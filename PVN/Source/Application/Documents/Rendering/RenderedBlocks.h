// A render target described as the rendered-block records the filter preview takes: a block of a coarse
// progressive pass shows squares of the pass's pixel step until it is complete.
#pragma once

#include "Controls/Preview/RenderedBlock.h"

#include "PVNLib/Graph/RenderTarget.h"

#include <vector>

namespace PVN
{

class RenderedBlocks
{
public:
    static std::vector<Controls::RenderedBlock> describe(const PVNLib::RenderTarget& target);
};

} // namespace PVN
