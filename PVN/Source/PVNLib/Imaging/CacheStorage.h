// The process-wide store of cache items: byte sizes, lock counts and least-recently-used order of the items of
// every cache, with eviction of unlocked items above a byte limit, and the folder for scratch files.
#pragma once

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace PVNLib
{

class Cache;

class CacheStorage : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    CacheStorage(std::uint64_t limit, const std::wstring& temporary_path);

    // The byte limit of a storage that takes `percent` of the memory the process can have: the smaller of the
    // physical memory and a quarter of the address space, and not more than the control group's limit where
    // there is one (0: none); at least 1.
    static std::uint64_t compute_limit(std::uint64_t physical, std::uint64_t address_space, std::uint64_t group_limit,
                                       std::uint32_t percent);
    // The same from this process's facts as they are now.
    static std::uint64_t compute_process_limit(std::uint32_t percent);
    ~CacheStorage() override;

    void release() override;
    void dispose() override {}

    // ArgumentError for 0; evicts at once as far as the items allow.
    void set_limit(std::uint64_t limit);
    std::uint64_t get_limit();
    std::uint64_t get_used_size();
    std::size_t get_item_count();

    // Probes the folder with a scratch file before it takes it; on failure the old folder stays.
    void set_temporary_path(const std::wstring& path);
    std::wstring get_temporary_path();

    // Registers a new item locked once, as the most recently used, then purges.
    void add_item(const void* item, Cache* cache, std::uint64_t size);
    void lock_item(const void* item);
    void unlock_item(const void* item);
    // Requires a locked item; a grown item triggers a purge.
    void set_item_size(const void* item, std::uint64_t size);
    // Gives up the caller's single lock and the item together.
    void remove_item(const void* item);
    // Removes an item nobody holds.
    void drop_item(const void* item);

    // Diagnostics of tests: whether the item is registered and its lock count (0 when absent).
    bool has_item(const void* item);
    std::int32_t get_lock_count(const void* item);

    // A registered item's entry; it goes when the item leaves the storage.
    struct ItemInfo
    {
        Cache* cache = nullptr;
        std::uint64_t size = 0;
        // The item's node in the storage's recency list.
        std::list<const void*>::iterator position;
        std::int32_t lock_count = 0;
    };

private:
    using ItemMap = std::map<const void*, ItemInfo>;

    // StateError "Item %p not found in cache storage %p." for an item that is not registered.
    ItemInfo& find_item(const void* item);
    void purge_surplus();
    // One lock fewer; StateError on a count of 0.
    void release_lock(const void* item, ItemInfo& info);
    // Moves the item to the most recently used end of the list.
    void touch(ItemInfo& info);
    std::wstring describe_cache(const ItemInfo& info) const;

    Zelk::Threading::Mutex m_items_mutex;
    ItemMap m_items;
    // Every item, most recently used first.
    std::list<const void*> m_lru;
    std::uint64_t m_used_size = 0;
    std::uint64_t m_limit = 0;
    std::wstring m_temporary_path;
    Zelk::Threading::Mutex m_path_mutex;
};

} // namespace PVNLib
