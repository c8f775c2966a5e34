// What a render call achieves and what a map render draws, as the renderer, its events and their handlers
// name them.
#pragma once

#include <cstdint>

namespace PVNLib
{

// What one render call achieved; the numbers are those the rendering events carry.
enum class RenderResult : int32_t
{
    done = 0,       // the target is drawn as far as the call asked
    aborted = 1,    // the renderer's execution context was stopped
    incomplete = 2, // not finished for now, the item comes again: rows left, a pass not yet due, a cell that
                    // another thread fills
};

// What a map render draws into the target.
enum class RenderOutput : uint32_t
{
    map = 0,        // the map's pixels, pass by pass
    edge_view = 1,  // where the supersampling of edges applies
    dirty_view = 2, // which pixels the passes left to draw
};

} // namespace PVNLib
