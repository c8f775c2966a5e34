// The filters that other processes ask the running program to open while the download window is open: each
// pending family id is handed to the window, pass after pass, until none is pending. A message box shown
// for one id runs a nested event loop that can bring new ids and ask for processing again; that call returns
// at once and the running pass's loop takes the new ids. The guard is a plain flag of the UI thread, which is
// the only thread that processes.
#pragma once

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

    // Runs `step` for every pending id of the manager until none is pending; the ids of a pass are taken from
    // the manager before the pass, so that ids arriving during it are kept for the next. False, doing nothing,
    // when called again while processing.
    bool process(PVNCommon::ExternalRequestsManager& manager, const Step& step);
    bool is_processing() const { return m_processing; }

private:
    bool m_processing = false;
};

} // namespace PVN
