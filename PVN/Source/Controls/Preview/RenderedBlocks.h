// A render target described as the rendered-block records the filter preview takes: a block of a coarse
// progressive pass shows squares of the pass's pixel step until it is complete. Every feeder of a preview
// (documents, editors, the online library's pages, the tests) describes its finished targets here.
#pragma once

#include "Controls/Preview/RenderedBlock.h"

#include "PVNLib/Graph/RenderTarget.h"

#include <vector>

namespace Controls
{

class RenderedBlocks
{
public:
    static std::vector<RenderedBlock> describe(const PVNLib::RenderTarget& target);
};

} // namespace Controls
