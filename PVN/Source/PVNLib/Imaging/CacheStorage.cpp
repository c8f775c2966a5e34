#include "PVNLib/Imaging/CacheStorage.h"

#include "PVNLib/Imaging/Cache.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ScratchFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace PVNLib
{

using Zelk::Strings::format;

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

std::uint64_t CacheStorage::compute_limit(std::uint64_t physical, std::uint64_t address_space,
                                          const Zelk::OS::MemoryRoom& room, std::uint32_t percent)
{
    std::uint64_t memory = std::min(physical, address_space / 4);
    if (room.available != 0)
        memory = std::min(memory, room.available);
    if (room.group_limit != 0)
        memory = std::min(memory, room.group_limit);
    // In two steps, so that no size of memory overflows the product.
    const std::uint64_t limit = memory / 100 * percent + memory % 100 * percent / 100;
    return std::max<std::uint64_t>(limit, 1);
}

std::uint64_t CacheStorage::compute_process_limit(std::uint32_t percent)
{
    return compute_limit(Zelk::OS::get_physical_memory_size(), Zelk::OS::get_address_space_size(),
                         Zelk::OS::get_memory_room(), percent);
}

CacheStorage::~CacheStorage()
{
    prepare_destruction();
}

void CacheStorage::release()
{
    {
        Zelk::Threading::Mutex::Guard guard(m_items_mutex);
        if (!m_items.empty() || m_lru.count != 0)
            throw Zelk::StateError(format(L"Item list not empty (items %llu, LRU %llu) in cache storage %p.",
                                          static_cast<unsigned long long>(m_items.size()),
                                          static_cast<unsigned long long>(m_lru.count),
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

CacheStorage::ItemInfo& CacheStorage::find_item(const void* item)
{
    const auto found = m_items.find(item);
    if (found == m_items.end())
        throw Zelk::StateError(format(L"Item %p not found in cache storage %p.", item, static_cast<const void*>(this)));
    return *found->second;
}

CacheStorage::ItemInfo* CacheStorage::take_entry()
{
    if (m_free_entries == nullptr)
    {
        constexpr std::size_t block_size = 256;
        auto block = std::make_unique<ItemInfo[]>(block_size);
        for (std::size_t index = 0; index < block_size; ++index)
            block[index].next_free = index + 1 < block_size ? &block[index + 1] : nullptr;
        m_entry_blocks.push_back(std::move(block));
        m_free_entries = &m_entry_blocks.back()[0];
    }
    ItemInfo* entry = m_free_entries;
    m_free_entries = entry->next_free;
    entry->next_free = nullptr;
    return entry;
}

void CacheStorage::give_entry(ItemInfo* entry)
{
    entry->item = nullptr;
    entry->cache = nullptr;
    entry->all = {};
    entry->lock_count.store(0, std::memory_order_relaxed);
    entry->next_free = m_free_entries;
    m_free_entries = entry;
}

void CacheStorage::reserve(std::uint64_t size)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    m_used_size += size;
    m_reserved_size += size;
    purge_surplus();
}

void CacheStorage::cancel_reservation(std::uint64_t size)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const std::uint64_t cancelled = std::min(size, m_reserved_size);
    m_used_size -= cancelled;
    m_reserved_size -= cancelled;
}

bool CacheStorage::has_room_for(std::uint64_t size) const
{
    const std::uint64_t used = m_used_size.load(std::memory_order_relaxed);
    const std::uint64_t limit = m_limit.load(std::memory_order_relaxed);
    return used <= limit && size <= limit - used;
}

void CacheStorage::add_item(const void* item, Cache* cache, std::uint64_t size, bool reserved)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const auto [slot, inserted] = m_items.try_emplace(item, nullptr);
    if (!inserted)
        throw Zelk::StateError(format(L"Item %p (cache %ls) already present in cache storage %p.", item,
                                      Zelk::describe_object(cache).c_str(), static_cast<const void*>(this)));
    ItemInfo* entry = nullptr;
    try
    {
        if (size == 0 || size > m_limit)
            throw Zelk::ArgumentError(
                format(L"Cannot add item %p (cache %ls) of invalid size %llu (expected 1-%llu) to cache storage %p.",
                       item, Zelk::describe_object(cache).c_str(), static_cast<unsigned long long>(size),
                       static_cast<unsigned long long>(m_limit), static_cast<const void*>(this)));
        entry = take_entry();
    }
    catch (...)
    {
        if (entry != nullptr)
            give_entry(entry);
        m_items.erase(slot);
        throw;
    }
    slot->second = entry;
    entry->item = item;
    entry->cache = cache;
    entry->size = size;
    link_newest(m_lru, *entry, &ItemInfo::all);
    entry->lock_count.store(1, std::memory_order_relaxed);
    if (reserved)
    {
        const std::uint64_t taken = std::min(size, m_reserved_size);
        m_used_size -= taken;
        m_reserved_size -= taken;
    }
    m_used_size += size;
    purge_surplus();
}

void CacheStorage::lock_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    ItemInfo& info = find_item(item);
    touch(info);
    info.lock_count.fetch_add(1, std::memory_order_relaxed);
}

void CacheStorage::unlock_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    release_lock(find_item(item));
}

void CacheStorage::release_lock(ItemInfo& info)
{
    // Release order: the holder's reads of the item's data come before a purge that sees the count fall.
    std::int32_t count = info.lock_count.load(std::memory_order_relaxed);
    do
    {
        if (count == 0)
            throw Zelk::StateError(format(L"Lock count underflow for item %p (cache %ls) in cache storage %p.",
                                          info.item, describe_cache(info).c_str(), static_cast<const void*>(this)));
    } while (
        !info.lock_count.compare_exchange_weak(count, count - 1, std::memory_order_release, std::memory_order_relaxed));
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
    if (info.lock_count == 0)
        throw Zelk::ArgumentError(format(L"Cannot set size for unlocked item %p (cache %ls) in cache storage %p.", item,
                                         describe_cache(info).c_str(), static_cast<const void*>(this)));
    if (size == info.size)
        return;
    const bool grown = size > info.size;
    m_used_size = m_used_size - info.size + size;
    info.size = size;
    touch(info);
    if (grown)
        purge_surplus();
}

void CacheStorage::remove_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    ItemInfo& info = find_item(item);
    if (info.lock_count != 1)
        throw Zelk::ArgumentError(
            format(L"Cannot remove inconsistently locked item %p (cache %ls, lock count %i) from cache storage %p.",
                   item, describe_cache(info).c_str(), info.lock_count.load(), static_cast<const void*>(this)));
    forget(info);
}

void CacheStorage::drop_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    ItemInfo& info = find_item(item);
    if (info.lock_count != 0)
        throw Zelk::ArgumentError(
            format(L"Cannot drop locked item %p (cache %ls, lock count %i) from cache storage %p.", item,
                   describe_cache(info).c_str(), info.lock_count.load(), static_cast<const void*>(this)));
    forget(info);
}

bool CacheStorage::has_item(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    return m_items.count(item) != 0;
}

std::int32_t CacheStorage::get_lock_count(const void* item)
{
    Zelk::Threading::Mutex::Guard guard(m_items_mutex);
    const auto found = m_items.find(item);
    return found == m_items.end() ? 0 : found->second->lock_count.load();
}

void CacheStorage::touch(ItemInfo& info)
{
    if (m_lru.newest != &info)
    {
        unlink(m_lru, info, &ItemInfo::all);
        link_newest(m_lru, info, &ItemInfo::all);
    }
}

void CacheStorage::link_newest(Order& order, ItemInfo& info, Links ItemInfo::*links)
{
    Links& place = info.*links;
    place.newer = nullptr;
    place.older = order.newest;
    if (order.newest != nullptr)
        (order.newest->*links).newer = &info;
    else
        order.oldest = &info;
    order.newest = &info;
    ++order.count;
}

void CacheStorage::unlink(Order& order, ItemInfo& info, Links ItemInfo::*links)
{
    Links& place = info.*links;
    if (place.newer != nullptr)
        (place.newer->*links).older = place.older;
    else
        order.newest = place.older;
    if (place.older != nullptr)
        (place.older->*links).newer = place.newer;
    else
        order.oldest = place.newer;
    place = {};
    --order.count;
}

void CacheStorage::forget(ItemInfo& info)
{
    m_used_size -= info.size;
    unlink(m_lru, info, &ItemInfo::all);
    m_items.erase(info.item);
    give_entry(&info);
}

bool CacheStorage::try_evict(ItemInfo& info)
{
    if (info.lock_count.load(std::memory_order_acquire) != 0 || !info.cache->try_evict_item(info.item))
        return false;
    forget(info);
    return true;
}

void CacheStorage::purge_surplus()
{
    // From the least recently used end towards the most recently used one; locked items and items whose cache
    // refuses stay, so the storage may remain above its limit until a later purge. An evicted item's place is
    // taken by the next newer one, so the walk's boundary (the newest item it passed over) stays where it is.
    const ItemInfo* boundary = nullptr;
    while (m_used_size > m_limit && (boundary == nullptr ? m_lru.oldest : boundary->all.newer) != nullptr)
    {
        ItemInfo& info = check_listed(m_lru, boundary, &ItemInfo::all, "purge_surplus");
        if (!try_evict(info))
            boundary = &info;
    }
}

CacheStorage::ItemInfo& CacheStorage::check_listed(const Order& order, const ItemInfo* boundary, Links ItemInfo::*links,
                                                   const char* function)
{
    ItemInfo& info = boundary == nullptr ? *order.oldest : *(boundary->*links).newer;
    if ((info.*links).older != boundary)
        Zelk::Helpers::raise_check_failed_at("info.position == --location.base()", L"mismatching LRU cache position",
                                             function, "PVN/Source/PVNLib/Cache");
    return info;
}

} // namespace PVNLib
