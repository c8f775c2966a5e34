// The paste cascade of the filter editor: how many pastes in a row were offset from the copied place, and whether
// the view moved while the undo list was locked, so that the cascade resets once the edit ends. The form holds
// one; the workspace's and the panels' events and the editing work on it. UI thread only.
#pragma once

#include <cstdint>

namespace PVN
{

struct EditorPasteCascade
{
    std::int32_t offset = 0;
    bool reset_pending = false;
};

} // namespace PVN
