#include "PVNCommon/Downloads/TransferAbort.h"

#include <curl/curl.h>

#include <algorithm>

namespace PVNCommon
{

void TransferAbort::raise()
{
    m_raised.store(true, std::memory_order_release);
    // Under the lock, so that no handle is cleaned up while it is woken.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (void* multi : m_waits)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void TransferAbort::attach(void* multi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waits.push_back(multi);
}

void TransferAbort::detach(void* multi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waits.erase(std::remove(m_waits.begin(), m_waits.end(), multi), m_waits.end());
}

} // namespace PVNCommon
