// The interface through which the shared cache storage talks to a cache that keeps items in it.
#pragma once

#include "Zelk_Core/Object.h"

namespace PVNLib
{

class CacheStorage;

class Cache : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    explicit Cache(CacheStorage* storage) : m_storage(storage) {}
    ~Cache() override = default;

    // Gives back the calling thread's current item, then the object release.
    void release() override;
    void dispose() override {}

    CacheStorage* get_storage() const { return m_storage; }

    // Unlocks in the storage the item that the calling thread holds locked, if any.
    virtual void release_current_item() = 0;
    // Called by the storage, with its lock held, while it purges: true when the cache emptied the item and the
    // storage may forget it. Must never block.
    virtual bool try_evict_item(const void* item) = 0;

protected:
    CacheStorage* const m_storage;
};

} // namespace PVNLib
