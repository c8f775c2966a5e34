// The export channels of the editor's preview: the channel shown and the mask of the channels rendered. The
// active document's channel set holds them while the editor runs; this record holds them without one.
#pragma once

#include <cstdint>

namespace PVN
{

struct EditorChannelsState
{
    std::uint64_t shown = 1;
    std::uint64_t rendered = 1;
};

} // namespace PVN
