/*
 * Owns data exchanges by identifier and takes each one down in two steps: an explicit release,
 * whose failure can still be reported, and then deletion. Creation goes through removal first, so
 * an identifier never has two exchanges. References handed out stay valid until that identifier is
 * removed or created again, or the map is released or disposed.
 */
#include "PVNLib/DataExchange/DataExchangeMap.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/ReleaseEntries.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

DataExchangeMap::~DataExchangeMap()
{
    prepare_destruction();
}

void DataExchangeMap::release()
{
    Zelk::DeferredException deferred;
    release_entries(m_exchanges, deferred);
    Zelk::Object::release();
    deferred.raise_if_any();
}

void DataExchangeMap::dispose()
{
    for (auto& entry : m_exchanges)
        entry.second.reset();
}

DataExchange& DataExchangeMap::create_data_exchange(const std::wstring& id, CacheStorage* cache_storage,
                                                    bool gamma_correction, double gamma)
{
    // Assigning over the old entry would delete its exchange without the explicit release. If the
    // construction below throws, the identifier is left without an exchange.
    remove_data_exchange(id);
    auto exchange = std::make_unique<DataExchange>(cache_storage, gamma_correction, gamma);
    DataExchange& result = *exchange;
    m_exchanges[id] = std::move(exchange);
    return result;
}

void DataExchangeMap::remove_data_exchange(const std::wstring& id)
{
    const auto found = m_exchanges.find(id);
    if (found == m_exchanges.end())
        return;
    if (found->second)
        found->second->release();
    m_exchanges.erase(found);
}

DataExchange& DataExchangeMap::get_data_exchange(const std::wstring& id)
{
    const auto found = m_exchanges.find(id);
    if (found == m_exchanges.end() || !found->second)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"The map doesn't contain a data exchange with id = '%ls'", id.c_str()));
    return *found->second;
}

} // namespace PVNLib
