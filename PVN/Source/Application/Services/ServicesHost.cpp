#include "Application/Services/ServicesHost.h"

#include "Zelk_Core/Exception.h"

#include <atomic>

namespace PVN
{

namespace
{

std::atomic<ServicesHost*> s_host{nullptr};

} // namespace

ServicesHost& ServicesHost::get()
{
    ServicesHost* host = s_host.load(std::memory_order_acquire);
    if (host == nullptr)
        throw Zelk::StateError(L"No LocalApplication instance is available.");
    return *host;
}

bool ServicesHost::is_installed()
{
    return s_host.load(std::memory_order_acquire) != nullptr;
}

ServicesHost* ServicesHost::install(ServicesHost* host)
{
    return s_host.exchange(host, std::memory_order_acq_rel);
}

} // namespace PVN
