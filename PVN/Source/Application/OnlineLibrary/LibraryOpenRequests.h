// The filters that other processes ask the running program to open while the download window is open: each
// pending family id is handed to the window, pass after pass, until none is pending. A message box shown
// for one id runs a nested event loop that can bring new ids and ask for processing again; that call finds
// the lock taken and returns at once, and the running pass meets the new ids.
#pragma once

#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <functional>

namespace PVNCommon
{
class ExternalRequestsManager;
}

namespace PVN
{

class LibraryOpenRequests
{
public:
    using Step = std::function<void(std::int32_t family_id)>;

    // Under the open request lock, taken with a try-lock: runs `step` for every pending id of the manager, those
    // added during the pass included, then clears the manager's pending ids, and repeats until none is pending.
    // False, doing nothing, when the lock is taken (a call from inside a pass). A failing step leaves the ids
    // pending.
    bool process(PVNCommon::ExternalRequestsManager& manager, const Step& step);

private:
    // Non-recursive and used only with a try-lock: a second try on the UI thread fails.
    Zelk::Threading::Mutex m_lock;
};

} // namespace PVN
