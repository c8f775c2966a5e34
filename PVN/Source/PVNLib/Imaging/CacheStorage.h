// The process-wide store of cache items: byte sizes, lock counts and least-recently-used order of the items of
// every cache, with eviction of unlocked items above a byte limit, and the folder for scratch files.
#pragma once

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

class Cache;

class CacheStorage : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // A registered item's entry; it goes when the item leaves the storage.
    struct ItemInfo;

    CacheStorage(std::uint64_t limit, const std::wstring& temporary_path);

    // The byte limit of a storage that takes `percent` of the memory the process can have: the smallest of the
    // physical memory, a quarter of the address space, the memory available (where known) and the control
    // group's limit (where there is one); at least 1.
    static std::uint64_t compute_limit(std::uint64_t physical, std::uint64_t address_space,
                                       const Zelk::OS::MemoryRoom& room, std::uint32_t percent);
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

    // Registers a new item locked once, as the most recently used, then purges. `reserved`:
    // the size was reserved before and the reservation becomes the item's (it stays a reservation when the add
    // fails).
    void add_item(const void* item, Cache* cache, std::uint64_t size, bool reserved = false);
    // Counts the size of an item about to be allocated and purges, so that its memory comes out of the limit
    // before it exists; add_item with `reserved` set or cancel_reservation ends the reservation.
    void reserve(std::uint64_t size);
    void cancel_reservation(std::uint64_t size);
    // Whether one more item of `size` bytes fits under the limit beside the items and reservations counted
    // now. Read without the storage's lock (a glance: the answer may be stale as soon as it is given, as it
    // would be under the lock), since every thread asks before each new cell.
    bool has_room_for(std::uint64_t size) const;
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

private:
    // A place in a recency order: the neighbours used after and before the item.
    struct Links
    {
        ItemInfo* newer = nullptr;
        ItemInfo* older = nullptr;
    };
    // A recency order of items linked through one of their Links.
    struct Order
    {
        ItemInfo* newest = nullptr;
        ItemInfo* oldest = nullptr;
        std::size_t count = 0;
    };

public:
    struct ItemInfo
    {
        const void* item = nullptr;
        Cache* cache = nullptr;
        std::uint64_t size = 0;
        // In the storage's order of all items.
        Links all;
        // Changed under the storage's lock; an eviction's check reads it with acquire order.
        std::atomic<std::int32_t> lock_count{0};
        ItemInfo* next_free = nullptr;
    };

private:
    // Every cell of every cache is an item, looked up by its address under the storage's lock by the operations
    // that name an item.
    using ItemMap = std::map<const void*, ItemInfo*>;

    ItemInfo& find_item(const void* item);
    // The item next newer than `boundary` (the oldest for null) in an order walked from its oldest end; a failed
    // check when that item names another neighbour.
    static ItemInfo& check_listed(const Order& order, const ItemInfo* boundary, Links ItemInfo::*links,
                                  const char* function);
    static void link_newest(Order& order, ItemInfo& info, Links ItemInfo::*links);
    static void unlink(Order& order, ItemInfo& info, Links ItemInfo::*links);
    // An entry from the kept ones (or a new one) and its return once its item left.
    ItemInfo* take_entry();
    void give_entry(ItemInfo* entry);
    // Takes the item out of the order, the map and the used bytes, and keeps its entry for reuse.
    void forget(ItemInfo& info);
    void purge_surplus();
    // Evicts an unlocked item whose cache lets it go; false when it stays.
    bool try_evict(ItemInfo& info);
    // One lock fewer; StateError on a count of 0.
    void release_lock(ItemInfo& info);
    // Moves the item to the most recently used end of the order.
    void touch(ItemInfo& info);
    std::wstring describe_cache(const ItemInfo& info) const;

    Zelk::Threading::Mutex m_items_mutex;
    ItemMap m_items;
    Order m_lru; // every item
    // Written under m_items_mutex; atomic so that has_room_for may read them without it.
    std::atomic<std::uint64_t> m_used_size{0}; // items and reservations
    std::uint64_t m_reserved_size = 0;
    std::atomic<std::uint64_t> m_limit{0};
    std::vector<std::unique_ptr<ItemInfo[]>> m_entry_blocks;
    ItemInfo* m_free_entries = nullptr;
    std::wstring m_temporary_path;
    Zelk::Threading::Mutex m_path_mutex;
};

} // namespace PVNLib
