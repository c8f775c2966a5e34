// The export channels of the editor's preview: the channel shown and the mask of the channels rendered. The
// editor keeps them itself, apart from the main window's channel sets.
#pragma once

#include <cstdint>

namespace PVN
{

struct EditorChannelsState
{
    std::uint64_t shown = 1;
    std::uint64_t rendered = 1;
};

// What one channel set last used: the channels rendered and the one shown; unset until the set is first used.
struct EditorChannelMemory
{
    std::uint64_t mask = 1;
    std::uint64_t current = 1;
    bool initialised = false;
};

} // namespace PVN
