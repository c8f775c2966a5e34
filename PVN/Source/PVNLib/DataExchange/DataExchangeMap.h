// Local data exchanges of a window, owned by the map and found by identifier.
#pragma once

#include "Zelk_Core/Object.h"

#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

class CacheStorage;
class DataExchange;

class DataExchangeMap : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    DataExchangeMap() = default;
    ~DataExchangeMap() override;

    // Releases and deletes every exchange in identifier order; the first failure is rethrown at the end.
    void release() override;
    void dispose() override;

    // Replaces any exchange under the identifier by a new local one.
    DataExchange& create_data_exchange(const std::wstring& id, CacheStorage* cache_storage, bool gamma_correction,
                                       double gamma);
    void remove_data_exchange(const std::wstring& id);
    DataExchange& get_data_exchange(const std::wstring& id);

private:
    std::map<std::wstring, std::unique_ptr<DataExchange>> m_exchanges;
};

} // namespace PVNLib
