// The process-wide store of cache items: byte sizes, lock counts and least-recently-used order of the items of
// every cache, with eviction of unlocked items above a byte limit, and the folder for scratch files.
#pragma once

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

namespace PVNLib
{

class Cache;

class CacheStorage : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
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

    // A byte budget of one cache below the limit: once its items take more, its least recently used items that
    // nobody holds leave memory first (to its scratch file), whatever room the limit leaves. 0 removes it.
    void set_cache_budget(const Cache* cache, std::uint64_t budget);
    // Bytes the cache's items take now (counted for caches with a budget only).
    std::uint64_t get_cache_used_size(const Cache* cache);
    // The cache's budget (0 without one).
    std::uint64_t get_cache_budget(const Cache* cache);
    // A cache whose item of `item_size` bytes left for its budget was asked for again. The budget grows by a
    // step, a quarter of the budget first set (at least `item_size`), once the items asked for again since the
    // last step add up to a step, so that a reader that keeps coming back to its items keeps them, while an
    // item or two refilled for a thread that fell behind the others leave the budget as it is. Nothing for a
    // cache without a budget.
    void widen_cache_budget(const Cache* cache, std::uint64_t item_size);

    // Probes the folder with a scratch file before it takes it; on failure the old folder stays.
    void set_temporary_path(const std::wstring& path);
    std::wstring get_temporary_path();

    // Registers a new item locked once, as the most recently used, then purges. `reserved`: the size was
    // reserved before and the reservation becomes the item's (it stays a reservation when the add fails).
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
    // lock_item of `item` and unlock_item of `released` (when not null) under one hold of the storage's lock:
    // a thread moving from one cell to the next.
    void switch_item_lock(const void* item, const void* released);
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
    using ItemList = std::list<const void*>;

    struct ItemInfo
    {
        Cache* cache = nullptr;
        std::uint64_t size = 0;
        // In the storage's order of all items and in the cache's own order of its items: the same relative
        // order, so that a cache over its budget finds its least recently used item without walking the others.
        ItemList::iterator position;
        ItemList* cache_items = nullptr;
        ItemList::iterator cache_position;
        std::int32_t lock_count = 0;
    };

    // Every cell of every cache is an item, looked up under the storage's lock at each lock, unlock and switch:
    // tens of thousands of them for a blur of small cells, so a hash table rather than a tree.
    using ItemMap = std::unordered_map<const void*, ItemInfo>;

    struct Budget
    {
        std::uint64_t limit = 0;
        std::uint64_t used = 0;
        // The budget as set, before any widening.
        std::uint64_t first = 0;
        // Bytes of the items asked for again since the last widening.
        std::uint64_t refilled = 0;
    };

    ItemMap::iterator find_item(const void* item);
    // The registered item of a place in an LRU order; a failed check when the orders and the items disagree.
    ItemMap::iterator find_listed(const void* item, const char* function);
    void purge_surplus();
    // Counts an item's bytes to its cache's budget (added or taken away).
    void count_budget(const Cache* cache, std::uint64_t size, bool added);
    // Evicts the cache's least recently used unlocked items until it keeps within its budget.
    void purge_budget(const Cache* cache);
    // Evicts an unlocked item whose cache lets it go; false when it stays.
    bool try_evict(ItemMap::iterator found);
    // Moves the item to the most recently used end of both orders.
    void touch(ItemInfo& info);
    // Takes the item out of both orders (its cache's order goes with its last item).
    void unlink(ItemInfo& info);
    std::wstring describe_cache(const ItemInfo& info) const;

    // Taken by every thread at each new cell and each move to another cell, for a few instructions each time:
    // a waiter spins a moment before it sleeps.
    Zelk::Threading::Mutex m_items_mutex{Zelk::Threading::MutexWait::SPIN_FIRST};
    ItemMap m_items;
    ItemList m_lru;                                // most recently used first
    std::map<const Cache*, ItemList> m_cache_lrus; // each cache's items, most recently used first
    // Written under m_items_mutex; atomic so that has_room_for may read them without it.
    std::atomic<std::uint64_t> m_used_size{0}; // items and reservations
    std::uint64_t m_reserved_size = 0;
    std::atomic<std::uint64_t> m_limit{0};
    std::map<const Cache*, Budget> m_budgets;
    std::wstring m_temporary_path;
    Zelk::Threading::Mutex m_path_mutex;
};

} // namespace PVNLib
