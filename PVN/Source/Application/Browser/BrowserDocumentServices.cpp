/*
 * Places this object in front of the services installed before it and puts those back on
 * destruction, choosing only the image storage itself.
 */
#include "Application/Browser/BrowserDocumentServices.h"

#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

BrowserDocumentServices::BrowserDocumentServices() : m_base(DocumentServices::get())
{
    // m_base is already bound here; binding it after this call could make the forwards call
    // themselves.
    DocumentServices::install(this);
}

BrowserDocumentServices::~BrowserDocumentServices()
{
    DocumentServices::install(&m_base);
}

PVNLib::DataExchangeStorage* BrowserDocumentServices::get_data_exchange_storage()
{
    return m_storage != nullptr ? m_storage : m_base.get_data_exchange_storage();
}

std::unique_ptr<PVNLib::RenderingManager> BrowserDocumentServices::create_rendering_manager(
    PVNLib::DataExchange* data_exchange, PVNLib::DataExchangeStorageBase* data_exchange_storage, bool low_priority,
    bool reloadable)
{
    // A null storage is replaced before forwarding.
    return m_base.create_rendering_manager(
        data_exchange, data_exchange_storage != nullptr ? data_exchange_storage : get_data_exchange_storage(),
        low_priority, reloadable);
}

} // namespace PVN
