// What rendering code sees of a store of images by image id: presence, missing images and the data exchange of
// one image.
#pragma once

#include "Zelk_Core/Object.h"

#include <set>
#include <string>

namespace PVNLib
{

class CacheStorage;
class DataExchange;

class DataExchangeStorageBase : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Turns an image id into the path of the file to load; supplied and kept alive by the owner.
    class ImageIDConverter
    {
    public:
        virtual ~ImageIDConverter() = default;
        virtual std::wstring convert(const std::wstring& id) = 0;
    };

    DataExchangeStorageBase(CacheStorage* cache_storage, ImageIDConverter* converter)
        : m_cache_storage(cache_storage), m_converter(converter)
    {
    }

    CacheStorage* get_cache_storage() const { return m_cache_storage; }
    ImageIDConverter* get_image_id_converter() const { return m_converter; }

    virtual bool has_image(const std::wstring& id) = 0;
    virtual std::set<std::wstring> get_missing_images(const std::set<std::wstring>& ids) = 0;
    virtual DataExchange* get_data_exchange(const std::wstring& id) = 0;

protected:
    CacheStorage* m_cache_storage;
    ImageIDConverter* m_converter;
};

} // namespace PVNLib
