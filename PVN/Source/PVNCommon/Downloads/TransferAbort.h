// A stop for remote file transfers that any thread may raise: it wakes the wait of the transfer in progress
// at once (and the next one, should none be waiting yet), which then fails and closes its connection. The
// owner lowers it again before a new download.
#pragma once

#include "Zelk_Core/Object.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace PVNCommon
{

class TransferAbort : public Zelk::Features::NonCopyable
{
public:
    // Any thread.
    void raise();
    bool is_raised() const { return m_raised.load(std::memory_order_acquire); }
    // The owner's thread, with no transfer in progress.
    void lower() { m_raised.store(false, std::memory_order_release); }

    // The transfer's thread: a libcurl multi handle whose wait raise wakes while it is attached.
    void attach(void* multi);
    void detach(void* multi);

private:
    std::atomic<bool> m_raised{false};
    std::mutex m_mutex;
    std::vector<void*> m_waits;
};

} // namespace PVNCommon
