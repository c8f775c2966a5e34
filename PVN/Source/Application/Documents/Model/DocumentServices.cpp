/*
 * Keeps the application's services behind one atomic pointer that is swapped on installation and
 * read on each access, with an exception when it is null.
 */
#include "Application/Documents/Model/DocumentServices.h"

#include "Zelk_Core/Exception.h"

#include <atomic>

namespace PVN
{

namespace
{

std::atomic<DocumentServices*> s_services{nullptr};

} // namespace

DocumentServices& DocumentServices::get()
{
    DocumentServices* services = s_services.load(std::memory_order_acquire);
    if (services == nullptr)
        throw Zelk::StateError(L"Document services are not installed.");
    return *services;
}

bool DocumentServices::is_installed()
{
    return s_services.load(std::memory_order_acquire) != nullptr;
}

DocumentServices* DocumentServices::install(DocumentServices* services)
{
    // Nothing is deleted here; the caller gets the previous pointer back and can restore it.
    return s_services.exchange(services, std::memory_order_acq_rel);
}

} // namespace PVN
