/*
 * Keeps the shared account of cached items: a map holds each item's owner, size and lock count,
 * and a list orders the items from most to least recently used. An item enters locked once, is
 * locked and unlocked around use, and leaves by removal, by dropping or by eviction. Adding an
 * item, growing one or setting the limit starts a purge, which asks the owning caches to give up
 * unlocked items until the total fits. One mutex guards map, list, total and limit together; the
 * temporary path has its own.
 */
#include "PVNLib/Imaging/CacheStorage.h"

#include "PVNLib/Imaging/Cache.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ScratchFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <limits>
#include <iterator>
#include <memory>

namespace PVNLib
{

using Zelk::Strings::format;

// Both setters validate their argument and may throw. The destructor does not run for an object
// whose constructor threw, so the base release is called here; it runs through the deferred
// exception so that the setter's error is the one rethrown.
CacheStorage::CacheStorage(std::uint64_t limit, const std::wstring& temporary_path)
{
    try
    {
        set_limit(limit);
        set_temporary_path(temporary_path);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        deferred.run([&] { Zelk::Object::release(); });
        throw;
    }
}

// Takes the smallest of physical memory, a quarter of the address space and the group limit (0
// means none), then the percentage of it. With 16 GiB physical, 4 GiB of address space, no group
// limit and 50 percent, the base is 1 GiB and the result 512 MiB.
std::uint64_t CacheStorage::compute_limit(std::uint64_t physical, std::uint64_t address_space,
                                          std::uint64_t group_limit, std::uint32_t percent)
{
    std::uint64_t memory = std::min(physical, address_space / 4);
    // A process whose control group allows it less memory than the machine has is killed by the kernel once its
    // cache outgrows the group's limit: the limit is then the share of the group's memory.
    if (group_limit != 0)
        memory = std::min(memory, group_limit);
    // In 128 bits: no size of memory times a large share overflows; a share beyond the 64-bit range keeps to it.
    const unsigned __int128 limit = static_cast<unsigned __int128>(memory) * percent / 100;
    if (limit > std::numeric_limits<std::uint64_t>::max())
        return std::numeric_limits<std::uint64_t>::max();
    // At least 1, because set_limit rejects 0; a percentage of 0 would otherwise give it.
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(limit), 1);
}

std::uint64_t CacheStorage::compute_process_limit(std::uint32_t percent)
{
    return compute_limit(Zelk::OS::get_physical_memory_size(), Zelk::OS::get_address_space_size(),
                         Zelk::OS::get_memory_group_limit(), percent);
}

CacheStorage::~CacheStorage()
{
    prepare_destruction();
}

// Throws while items remain, so the caches must have removed or dropped theirs first. The inner
// block ends the guard before the base release runs.
void CacheStorage::release()
{
    {
        Zelk::Threading::Mutex::Guard guard(m_items_mutex);
        if (!m_items.empty() || !m_lru.empty())
            throw Zelk::StateError(format(L"Item list not empty (items %llu, LRU %llu) in cache storage %p.",
                                          static_cast<unsigned long long>(m_items.size()),
                                          static_cast<unsigned long long>(m_lru.size()),
                                          static_cast<const void*>(this)));
    }
    Zelk::Object::release();
}

void CacheStorage::set_limit(std::uint64_t limit)
{
    if (limit == 0)
        throw Zelk::ArgumentError(format(L"Invalid limit %llu for cache storage %p.",
                                         static_cast<unsigned long long>(limit), static_cast<const void*>(this)));
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    m_limit = limit;
    // A lowered limit takes effect at once, as far as locked items and refusing caches allow.
    purge_surplus();
}

std::uint64_t CacheStorage::get_limit()
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    return m_limit;
}

std::uint64_t CacheStorage::get_used_size()
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    return m_used_size;
}

std::size_t CacheStorage::get_item_count()
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    return m_items.size();
}

void CacheStorage::set_temporary_path(const std::wstring& path)
{
    // The path is stored only after a scratch file could be created there; when the probe throws,
    // the previous path stays in force. The process id and object address keep the probe names of
    // storages sharing a folder apart.
    if (path.empty())
        throw Zelk::ArgumentError(L"Empty temporary path.");
    // The probe file is created exclusively and unlinked at once, so nothing stays on disk.
    const std::wstring name =
        format(L"Parvane Cache Storage %llu %p.tmp", static_cast<unsigned long long>(Zelk::OS::get_process_id()),
               static_cast<const void*>(this));
    auto probe = std::make_unique<Zelk::IO::ScratchFile>(Zelk::IO::combine_path(path, name),
                                                         static_cast<int>(Zelk::OS::get_page_size()));
    probe->release();
    probe.reset();
    // Taken only for the assignment, so readers of the path do not wait for the probe's file work.
    Zelk::Threading::Mutex::Guard guard(m_path_mutex);
    m_temporary_path = path;
}

std::wstring CacheStorage::get_temporary_path()
{
    Zelk::Threading::Mutex::Guard guard(m_path_mutex);
    return m_temporary_path;
}

std::wstring CacheStorage::describe_cache(const ItemInfo& info) const
{
    return Zelk::describe_object(info.cache);
}

// The caller must hold the items mutex, and the reference is good only until the item is erased.
CacheStorage::ItemInfo& CacheStorage::find_item(const void* item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end())
        throw Zelk::StateError(format(L"Item %p not found in cache storage %p.", item, static_cast<const void*>(this)));
    return found->second;
}

void CacheStorage::add_item(const void* item, Cache* cache, std::uint64_t size)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    if (m_items.count(item) != 0)
        throw Zelk::StateError(format(L"Item %p (cache %ls) already present in cache storage %p.", item,
                                      Zelk::describe_object(cache).c_str(), static_cast<const void*>(this)));
    // An item larger than the whole limit could never fit, whatever was evicted, so it is refused
    // before anything changes.
    if (size == 0 || size > m_limit)
        throw Zelk::ArgumentError(
            format(L"Cannot add item %p (cache %ls) of invalid size %llu (expected 1-%llu) to cache storage %p.", item,
                   Zelk::describe_object(cache).c_str(), static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(m_limit), static_cast<const void*>(this)));
    // The list entry comes first because the map entry stores its position; if the map insertion
    // throws, the entry is taken back so that both containers still match.
    m_lru.push_front(item);
    try
    {
        // The initial lock count of 1 belongs to the caller and keeps the purge below from
        // evicting the new item.
        m_items.emplace(item, ItemInfo{cache, size, m_lru.begin(), 1});
    }
    catch (...)
    {
        m_lru.pop_front();
        throw;
    }
    m_used_size += size;
    purge_surplus();
}

// Each call needs its own unlock_item; the item also becomes the most recently used.
void CacheStorage::lock_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    ItemInfo& info = find_item(item);
    touch(info);
    ++info.lock_count;
}

// Neither moves the item in the list nor purges: a surplus held by its lock stays until the next
// purge.
void CacheStorage::unlock_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    release_lock(item, find_item(item));
}

// Expects the items mutex to be held. The count is tested before it is lowered, so a surplus
// unlock throws and leaves it at 0.
void CacheStorage::release_lock(const void* item, ItemInfo& info)
{
    if (info.lock_count == 0)
        throw Zelk::StateError(format(L"Lock count underflow for item %p (cache %ls) in cache storage %p.", item,
                                      describe_cache(info).c_str(), static_cast<const void*>(this)));
    --info.lock_count;
}

void CacheStorage::set_item_size(const void* item, std::uint64_t size)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    ItemInfo& info = find_item(item);
    if (size == 0 || size > m_limit)
        throw Zelk::ArgumentError(
            format(L"Cannot set item %p (cache %ls) size %llu (expected 1-%llu) in cache storage %p.", item,
                   describe_cache(info).c_str(), static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(m_limit), static_cast<const void*>(this)));
    // The lock the caller must hold also protects the item from the purge that its own growth may
    // start.
    if (info.lock_count == 0)
        throw Zelk::ArgumentError(format(L"Cannot set size for unlocked item %p (cache %ls) in cache storage %p.", item,
                                         describe_cache(info).c_str(), static_cast<const void*>(this)));
    if (size == info.size)
        return;
    // Compared before the size is overwritten. With a limit of 100 and 90 in use, growing an item
    // from 30 to 50 makes the total 110 and starts a purge; shrinking needs none.
    const bool grown = size > info.size;
    m_used_size = m_used_size - info.size + size;
    info.size = size;
    touch(info);
    if (grown)
        purge_surplus();
}

// For a caller that holds the item's only lock: a count of 0 or of 2 and more is refused.
void CacheStorage::remove_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const auto found = m_items.find(item);
    if (found == m_items.end())
        throw Zelk::StateError(format(L"Item %p not found in cache storage %p.", item, static_cast<const void*>(this)));
    ItemInfo& info = found->second;
    if (info.lock_count != 1)
        throw Zelk::ArgumentError(
            format(L"Cannot remove inconsistently locked item %p (cache %ls, lock count %i) from cache storage %p.",
                   item, describe_cache(info).c_str(), info.lock_count, static_cast<const void*>(this)));
    m_used_size -= info.size;
    // The list entry goes first, since the position is read from the map entry that the next line
    // destroys.
    m_lru.erase(info.position);
    m_items.erase(found);
}

// The counterpart of remove_item for an item nobody has locked; a count other than 0 is refused.
void CacheStorage::drop_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const auto found = m_items.find(item);
    if (found == m_items.end())
        throw Zelk::StateError(format(L"Item %p not found in cache storage %p.", item, static_cast<const void*>(this)));
    ItemInfo& info = found->second;
    if (info.lock_count != 0)
        throw Zelk::ArgumentError(
            format(L"Cannot drop locked item %p (cache %ls, lock count %i) from cache storage %p.", item,
                   describe_cache(info).c_str(), info.lock_count, static_cast<const void*>(this)));
    m_used_size -= info.size;
    m_lru.erase(info.position);
    m_items.erase(found);
}

bool CacheStorage::has_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    return m_items.count(item) != 0;
}

// Gives 0 for an unknown item as well as for an unlocked one; has_item tells them apart. Either
// answer may be outdated once the mutex is free.
std::int32_t CacheStorage::get_lock_count(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const auto found = m_items.find(item);
    return found == m_items.end() ? 0 : found->second.lock_count;
}

void CacheStorage::touch(ItemInfo& info)
{
    // Splicing relinks the existing node without allocating, so the stored position stays valid.
    m_lru.splice(m_lru.begin(), m_lru, info.position);
}

// Runs with the items mutex held. With a limit of 100 and, from the recent end, sizes 50, 60
// (locked) and 20, the total is 130: the 20 goes, the 60 is skipped, the 50 goes, and the walk
// ends at 60.
void CacheStorage::purge_surplus()
{
    // From the least recently used end towards the most recently used one; locked items and items whose cache
    // refuses stay, so the storage may remain above its limit until a later purge.
    auto location = m_lru.rbegin();
    while (m_used_size > m_limit && location != m_lru.rend())
    {
        const void* item = *location;
        // The lookup is not checked because list and map hold the same items. The lock count is
        // tested first, so a cache is never asked to evict a locked item.
        ItemInfo& info = m_items.find(item)->second;
        if (info.lock_count != 0 || !info.cache->try_evict_item(item))
        {
            ++location;
            continue;
        }
        m_used_size -= info.size;
        // A reverse iterator's base lies one past the element it refers to, so stepping it back
        // must give the item's own position; anything else means list and map disagree.
        if (info.position != --location.base())
            Zelk::Helpers::raise_check_failed_at("info.position == --location.base()",
                                                 L"mismatching LRU cache position", "purge_surplus",
                                                 "PVN/Source/PVNLib/Cache");
        // The next item towards the most recently used end takes the evicted one's place in the walk.
        location = std::make_reverse_iterator(m_lru.erase(info.position));
        // Erased last, as info refers into this entry; the key is a local copy, since its list
        // node is already gone.
        m_items.erase(item);
    }
}

} // namespace PVNLib
