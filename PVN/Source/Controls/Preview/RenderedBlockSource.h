// Where a filter preview reads finished render targets that it fetches later, between inputs: the
// owner of the preview (a document's view over its rendering storage, or a test) answers for a target
// by its rectangle. A read may refuse a target that is no longer as it was when it was queued (a new
// render forgot it, or a worker renders that block again): the preview then drops it, and the target's
// next result queues it anew.
#pragma once

#include "Controls/Preview/RenderedBlock.h"

#include <vector>

namespace Controls
{

class RenderedBlockSource
{
public:
    virtual ~RenderedBlockSource() = default;

    // The blocks of the finished target at the rectangle into blocks, or false to drop the target.
    virtual bool read_finished_target(const Zelk::Graphics::IntRect& rect, std::vector<RenderedBlock>& blocks) = 0;
    // After each read: lets go of what it took (the cells the thread holds).
    virtual void release_read_target() = 0;
};

} // namespace Controls
