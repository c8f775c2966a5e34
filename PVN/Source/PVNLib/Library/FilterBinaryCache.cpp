// Thumbnails of filters and presets in the shared cache storage and in one binary file per filter.
#include "PVNLib/Library/FilterBinaryCache.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cstring>
#include <limits>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The top bit of the count word tells whether a filter thumbnail follows; the low 31 bits hold the
// number of preset pictures. A thumbnail and two presets give 0x80000002.
constexpr uint32_t THUMBNAIL_FLAG = 0x80000000u;
// Picture files store no dimensions, so these lengths must stay equal to size * size * 3 for the
// sizes passed to put_picture and get_picture; load steps through the file by them.
constexpr std::size_t THUMBNAIL_BYTES = 48 * 48 * 3;
constexpr std::size_t PRESET_BYTES = 84 * 84 * 3;
constexpr std::size_t PREVIEW_BYTES = 128 * 128 * 3;
constexpr std::size_t ENTRY_BASE_SIZE = 16;
// Longest file name the cache makes, in UTF-8 bytes (file systems allow 255).
constexpr std::size_t MAX_NAME_BYTES = 200;
constexpr std::size_t KEPT_NAME_CHARACTERS = 96;

using Bytes = std::vector<uint8_t>;

// Least significant byte first on any machine: 0x80000002 is stored as 02 00 00 80. get_u32 reads
// the same order back.
void put_u32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void put_u64(Bytes& bytes, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Does not check the range: the caller must know that four bytes lie at the offset. Starts at the
// highest byte and shifts the earlier ones up.
uint32_t get_u32(const Bytes& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

uint64_t get_u64(const Bytes& bytes, std::size_t offset)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

// Appends the rows without any header. A picture of another size is refused, since the reader
// could not tell and all later offsets would shift.
void put_picture(Bytes& bytes, const FilterBinaryCache::Picture& picture, int size)
{
    if (picture.get_width() != size || picture.get_height() != size)
        throw Zelk::ArgumentError(
            format(L"Unexpected thumbnail size %i x %i.", picture.get_width(), picture.get_height()));
    for (int row = 0; row < size; ++row)
    {
        const uint8_t* data = picture.get_row_data(row);
        bytes.insert(bytes.end(), data, data + static_cast<std::size_t>(size) * 3);
    }
}

// The caller must have checked that size * size * 3 bytes lie at the offset; nothing is checked
// here.
std::unique_ptr<FilterBinaryCache::Picture> get_picture(const Bytes& bytes, std::size_t offset, int size)
{
    auto picture = std::make_unique<FilterBinaryCache::Picture>(size, size);
    const std::size_t row_bytes = static_cast<std::size_t>(size) * 3;
    for (int row = 0; row < size; ++row)
        std::memcpy(picture->get_row_data(row), bytes.data() + offset + static_cast<std::size_t>(row) * row_bytes,
                    row_bytes);
    return picture;
}

// The whole file, or nothing when it is larger than the largest valid file of its kind, so that a damaged
// file is never held in memory whole.
Bytes read_file(const std::wstring& path, uint64_t max_size = std::numeric_limits<uint64_t>::max())
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    const uint64_t size = file.get_size();
    // The empty result then fails the callers' length checks: load deletes the file, and
    // read_preview_file gives up on it.
    if (size > max_size)
    {
        closer.close();
        return Bytes();
    }
    Bytes bytes(static_cast<std::size_t>(size));
    if (!bytes.empty())
        file.read(bytes.size(), bytes.data());
    closer.close();
    return bytes;
}

// 64-bit FNV-1a, fed one whole wchar_t per step instead of one byte; the unsigned product wraps by
// design. The result becomes part of file names, so another hash would no longer find the files of
// long names.
uint64_t hash_name(const std::wstring& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t character : name)
    {
        hash ^= static_cast<uint32_t>(character);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Writes the bytes that fill() lays out into the file at path (created or replaced). When laying out or
// writing fails, the file is deleted, so that no stale or partial file is read later, and the error passes on.
template <class Fill>
void write_or_delete(const std::wstring& path, Fill&& fill)
{
    try
    {
        // The content is laid out in memory first, so an error in fill() comes before the file is
        // written to.
        Bytes bytes;
        fill(bytes);
        Zelk::IO::replace_cache_file_contents(path, bytes.data(), bytes.size());
    }
    catch (const Zelk::Exception&)
    {
        // A file that cannot be deleted either does not hide the first error.
        try
        {
            Zelk::IO::delete_file(path, true);
        }
        catch (const Zelk::Exception&)
        {
        }
        throw;
    }
}

} // namespace

// The size reported to the storage. A thumbnail and two presets count 16 + 6912 + 2 * 21168 =
// 49264 bytes.
uint64_t FilterBinaryCache::Entry::get_size() const
{
    return ENTRY_BASE_SIZE + (m_thumbnail ? THUMBNAIL_BYTES : 0) + m_presets.size() * PRESET_BYTES;
}

FilterBinaryCache::FilterBinaryCache(const std::wstring& folder, CacheStorage* storage)
    : Cache(storage), m_folder(folder)
{
}

FilterBinaryCache::~FilterBinaryCache()
{
    prepare_destruction();
}

void FilterBinaryCache::release()
{
    // An error from clear() is kept as a copy, so that the base class is released in any case
    // before the error is raised again.
    std::unique_ptr<Zelk::Exception> kept;
    try
    {
        clear();
    }
    catch (const Zelk::Exception& error)
    {
        kept.reset(error.clone());
    }
    Cache::release();
    if (kept)
        kept->raise();
}

// Turns any non-empty name into a single path component. "a/b" becomes "a%2Fb" and ".x" becomes
// "%2Ex"; "%" is escaped too, so that a name that already holds "%2F" does not meet the file of
// one with "/".
std::wstring FilterBinaryCache::make_file_name(const std::wstring& name)
{
    if (name.empty())
        throw Zelk::ArgumentError(L"Empty thumbnail file name.");
    std::wstring escaped;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const wchar_t character = name[i];
        if (character == L'%' || character == L'/' || character == L'~' || (i == 0 && character == L'.') ||
            character == 0)
            escaped += format(L"%%%02X", static_cast<unsigned>(character));
        else
            escaped += character;
    }
    // Measured after escaping, because escapes lengthen the name: one "/" takes three bytes.
    if (Zelk::Strings::to_utf8(escaped).size() <= MAX_NAME_BYTES)
        return escaped;
    // "~" never stands in an escaped name, so a cut name cannot equal a short one.
    std::wstring cut = escaped.substr(0, KEPT_NAME_CHARACTERS);
    // The cut may fall right behind the percent sign of an escape; a bare sign is dropped.
    while (!cut.empty() && cut.back() == L'%')
        cut.pop_back();
    // The hash covers the full original name, so long names that differ only behind the cut still
    // get different suffixes.
    return cut + format(L"~%016llx", static_cast<unsigned long long>(hash_name(name)));
}

std::wstring FilterBinaryCache::get_file_path(const std::wstring& name) const
{
    return Zelk::IO::combine_path(m_folder, make_file_name(name));
}

// Always throws, so callers need not handle a return with a missing entry.
void FilterBinaryCache::raise_not_found(const FilterInfo& filter) const
{
    throw Zelk::StateError(format(L"Could not erase filter '%ls' (%p) from cache (%p). Filter not found.",
                                  filter.get_name().c_str(), static_cast<const void*>(&filter),
                                  static_cast<const void*>(this)));
}

// Makes the filter's entry the current one and locks it in the storage; false means that no entry
// is in memory. One entry at most is current, so locking another filter gives up the previous one.
// try_evict_item does not look at m_current: the storage's lock is what has to keep the current
// entry alive.
bool FilterBinaryCache::lock(const FilterInfo& filter)
{
    if (m_current != nullptr && m_current->m_filter == &filter)
        return true;
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto found = m_entries.find(&filter);
    if (found == m_entries.end())
        return false;
    // Eviction empties the pointer but leaves the slot in the map; the slot is cleared away here
    // at the next lookup.
    if (!found->second)
    {
        m_entries.erase(found);
        return false;
    }
    unlock();
    m_storage->lock_item(found->second.get());
    m_current = found->second.get();
    return true;
}

void FilterBinaryCache::unlock()
{
    if (m_current == nullptr)
        return;
    // m_current is reset before the call, since the storage is free to evict the entry once it is
    // unlocked.
    Entry* current = m_current;
    m_current = nullptr;
    m_storage->unlock_item(current);
}

// Called by the storage with the Entry pointer it got from add_item. It must not wait for the
// mutex: other methods call into the storage while holding it, and waiting could deadlock. False
// refuses the eviction.
bool FilterBinaryCache::try_evict_item(const void* item)
{
    if (!m_mutex.try_lock())
        return false;
    // Takes over the mutex locked above and releases it on every way out, including the throw
    // below.
    struct Unlock
    {
        Zelk::Threading::RecursiveMutex& mutex;
        ~Unlock() { mutex.unlock(); }
    } unlock_at_end{m_mutex};
    const auto* entry = static_cast<const Entry*>(item);
    const auto found = m_entries.find(entry->m_filter);
    if (found == m_entries.end() || found->second.get() != entry)
        raise_not_found(*entry->m_filter);
    // Frees the pictures but keeps the map slot; lock() treats an empty slot as no entry.
    found->second.reset();
    return true;
}

// The storage does not see changes inside an entry, so this has to follow each change to the
// pictures of the current one.
void FilterBinaryCache::update_current_size()
{
    if (m_current != nullptr)
        m_storage->set_item_size(m_current, m_current->get_size());
}

// Writes the time stamp (8 bytes), the count word (4), the thumbnail if there is one, the preset
// numbers, then the preset pictures. A thumbnail with presets 0 and 2 makes 12 + 6912 + 2 * 4 + 2
// * 21168 = 49268 bytes.
void FilterBinaryCache::write_entry(FilterInfo& filter, const Entry& entry)
{
    if (filter.is_not_bound())
        return;
    const std::wstring path = get_file_path(filter.get_offline_id());
    std::vector<std::pair<uint32_t, const Picture*>> presets;
    const uint32_t count = filter.get_presets_count();
    // Entries know presets by address, which means nothing in a file, so each is stored by its
    // number in the filter. Pictures whose preset the filter no longer has are left out.
    for (uint32_t number = 0; number < count; ++number)
    {
        const auto found = entry.m_presets.find(&static_cast<const FilterInfo&>(filter).get_preset(number));
        if (found != entry.m_presets.end())
            presets.emplace_back(number, found->second.get());
    }
    // An entry without pictures has no file; erase and the remove methods rely on this to delete
    // it.
    if (presets.empty() && !entry.m_thumbnail)
    {
        Zelk::IO::delete_file(path, true);
        return;
    }
    Zelk::IO::create_directories(m_folder);
    write_or_delete(path, [&](Bytes& bytes) {
        put_u64(bytes, static_cast<uint64_t>(filter.get_time()));
        put_u32(bytes, static_cast<uint32_t>(presets.size()) | (entry.m_thumbnail ? THUMBNAIL_FLAG : 0u));
        if (entry.m_thumbnail)
            put_picture(bytes, *entry.m_thumbnail, THUMBNAIL_SIZE);
        // All numbers come before the first picture; load computes the start of the pictures from
        // that.
        for (const auto& preset : presets)
            put_u32(bytes, preset.first);
        for (const auto& preset : presets)
            put_picture(bytes, *preset.second, PRESET_THUMBNAIL_SIZE);
    });
}

// The filter's entry must already be current, through lock or store_picture. Otherwise the
// pictures of one filter would land in the file of another.
void FilterBinaryCache::save(FilterInfo& filter)
{
    if (m_current == nullptr || m_current->m_filter != &filter)
    {
        const FilterInfo* locked = m_current != nullptr ? m_current->m_filter : nullptr;
        throw Zelk::StateError(
            format(L"Locked filter info '%ls' (%p) and filter info provided for saving '%ls' (%p) mismatch.",
                   locked != nullptr ? locked->get_name().c_str() : L"", static_cast<const void*>(locked),
                   filter.get_name().c_str(), static_cast<const void*>(&filter)));
    }
    write_entry(filter, *m_current);
}

void FilterBinaryCache::save_thumbnails(FilterInfo& filter)
{
    if (lock(filter))
        save(filter);
}

// Fills the entry from the file through the same setters that callers use. m_loading keeps those
// setters from calling load again. Errors are swallowed, as the pictures can be made anew.
void FilterBinaryCache::load(FilterInfo& filter)
{
    if (filter.is_not_bound() || m_loading)
        return;
    m_loading = true;
    // Resets the flag on the early returns and on errors too; a flag left set would block all
    // later loading.
    struct EndLoading
    {
        bool& loading;
        ~EndLoading() { loading = false; }
    } end_loading{m_loading};
    try
    {
        const std::wstring path = get_file_path(filter.get_offline_id());
        if (!Zelk::IO::file_exists(path))
            return;
        // Has to come before the preset count is used: the size limit, the range check and the
        // preset addresses depend on it.
        ensure_filter_loaded(filter);
        const Bytes bytes = read_file(path, 12 + THUMBNAIL_BYTES +
                                                static_cast<uint64_t>(filter.get_presets_count()) * (4 + PRESET_BYTES));
        const auto discard = [&] { Zelk::IO::delete_file(path, true); };
        // The length test comes first, so that the stamp at bytes 0 to 7 and the word at 8 to 11
        // can be read. A file whose stamp does not fit the filter's time is deleted.
        if (bytes.size() < 12 || !is_cached_time_current(get_u64(bytes, 0), static_cast<uint64_t>(filter.get_time())))
            return discard();
        const uint32_t word = get_u32(bytes, 8);
        const bool has_thumbnail = (word & THUMBNAIL_FLAG) != 0;
        // Held in 64 bits because a damaged word can give up to 2^31 - 1 presets, and that times
        // 21172 does not fit in 32 bits.
        const uint64_t n = word & ~THUMBNAIL_FLAG;
        const uint64_t expected = 12 + (has_thumbnail ? THUMBNAIL_BYTES : 0) + n * (4 + PRESET_BYTES);
        // The exact match is what keeps the unchecked reads below inside the buffer.
        if (bytes.size() != expected)
            return discard();
        std::size_t offset = 12;
        if (has_thumbnail)
        {
            set_filter_thumbnail(filter, get_picture(bytes, offset, THUMBNAIL_SIZE), true);
            offset += THUMBNAIL_BYTES;
        }
        const uint32_t count = filter.get_presets_count();
        if (n > count)
            return discard();
        // With a thumbnail and two presets, the numbers start at 6924 and the pictures at 6924 + 2
        // * 4 = 6932.
        std::size_t picture_offset = offset + static_cast<std::size_t>(n) * 4;
        for (std::size_t i = 0; i < n; ++i)
        {
            const uint32_t number = get_u32(bytes, offset + i * 4);
            if (number >= count)
                return discard();
            // Kept unsaved, because saving now would rewrite the file with just the pictures read
            // so far.
            set_preset_thumbnail(filter, filter.get_preset(number),
                                 get_picture(bytes, picture_offset, PRESET_THUMBNAIL_SIZE), true);
            picture_offset += PRESET_BYTES;
        }
    }
    catch (const Zelk::Exception&)
    {
        // Pictures read so far stay; the rest is made anew.
    }
}

// Looks in memory, then in the file. The picture stays owned by the entry: use it before another
// filter is locked, as this entry may be evicted after that. Null also means an entry without a
// thumbnail.
const FilterBinaryCache::Picture* FilterBinaryCache::get_filter_thumbnail(FilterInfo& filter)
{
    if (!lock(filter))
    {
        load(filter);
        if (!lock(filter))
            return nullptr;
    }
    return m_current->m_thumbnail.get();
}

const FilterBinaryCache::Picture* FilterBinaryCache::get_preset_thumbnail(FilterInfo& filter, const Preset& preset)
{
    if (!lock(filter))
    {
        load(filter);
        if (!lock(filter))
            return nullptr;
    }
    // The lookup goes by address, so the preset has to be the filter's own object, not an equal
    // copy.
    const auto found = m_current->m_presets.find(&preset);
    return found != m_current->m_presets.end() ? found->second.get() : nullptr;
}

// Returns the filter's entry as the current one, adding an empty one if needed. The caller fills
// it and then reports the new size.
FilterBinaryCache::Entry* FilterBinaryCache::store_picture(FilterInfo& filter)
{
    if (lock(filter))
        return m_current;
    // A failed lock() leaves the previous entry current, so it is given up here.
    unlock();
    auto entry = std::make_unique<Entry>();
    entry->m_filter = &filter;
    Entry* added = entry.get();
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    m_storage->add_item(added, this, added->get_size());
    m_entries[&filter] = std::move(entry);
    // No lock_item is called: a newly added item counts as locked already, and unlock() will later
    // release it like any other.
    m_current = added;
    return added;
}

// Takes over the picture. Unless keep_unsaved is set, the whole file is rewritten with all
// pictures of the entry, not just this one.
void FilterBinaryCache::set_filter_thumbnail(FilterInfo& filter, std::unique_ptr<Picture> picture, bool keep_unsaved)
{
    // The file's pictures come first, so that writing this one keeps them (not while the file is read).
    if (!m_loading && !lock(filter))
        load(filter);
    Entry* entry = store_picture(filter);
    entry->m_thumbnail = std::move(picture);
    update_current_size();
    if (!keep_unsaved)
        save(filter);
}

void FilterBinaryCache::set_preset_thumbnail(FilterInfo& filter, const Preset& preset, std::unique_ptr<Picture> picture,
                                             bool keep_unsaved)
{
    // The file's pictures come first, so that writing this one keeps them (not while the file is read).
    if (!m_loading && !lock(filter))
        load(filter);
    Entry* entry = store_picture(filter);
    // Replaces the preset's earlier picture, if there is one, so the entry does not grow by
    // setting it twice.
    entry->m_presets[&preset] = std::move(picture);
    update_current_size();
    if (!keep_unsaved)
        save(filter);
}

void FilterBinaryCache::remove_filter_thumbnail(FilterInfo& filter)
{
    if (!lock(filter))
        return;
    m_current->m_thumbnail.reset();
    // If this was the last picture, saving deletes the file.
    save(filter);
    update_current_size();
}

void FilterBinaryCache::remove_preset_thumbnail(FilterInfo& filter, const Preset& preset)
{
    if (!lock(filter))
        return;
    m_current->m_presets.erase(&preset);
    save(filter);
    update_current_size();
}

// Saving the emptied entry deletes the file of a bound filter; then the entry leaves the map and
// the storage.
void FilterBinaryCache::erase(FilterInfo& filter)
{
    if (!lock(filter))
        return;
    m_current->m_thumbnail.reset();
    m_current->m_presets.clear();
    save(filter);
    // Holds the entry beyond its removal from the map, so that the pointer given to remove_item is
    // still valid. That call is made after the mutex is released.
    std::unique_ptr<Entry> entry;
    {
        Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
        const auto found = m_entries.find(&filter);
        if (found == m_entries.end())
            raise_not_found(filter);
        entry = std::move(found->second);
        m_entries.erase(found);
    }
    m_current = nullptr;
    m_storage->remove_item(entry.get());
}

// Presets are matched by number: the picture of the source's preset 2 goes to the target's preset
// 2, which is why the counts must agree. The pictures are copied, so the two entries share
// nothing.
void FilterBinaryCache::copy_thumbnails(FilterInfo& target, FilterInfo& source)
{
    const uint32_t count = source.get_presets_count();
    if (count != target.get_presets_count())
        throw Zelk::ArgumentError(
            format(L"Source filter '%ls' and destination filter '%ls' presets count mismatch (%u, %u).",
                   source.get_name().c_str(), target.get_name().c_str(), count, target.get_presets_count()));
    // Held to the end, so that no other thread adds the target after the check. lock() takes the
    // same mutex again, which works because it is recursive.
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto existing = m_entries.find(&target);
    // A slot emptied by eviction does not count as existing.
    if (existing != m_entries.end() && existing->second)
        throw Zelk::StateError(format(L"Thumbnails for filter '%ls' (%p) already found.", target.get_name().c_str(),
                                      static_cast<const void*>(&target)));
    if (!lock(source))
        return;
    auto entry = std::make_unique<Entry>();
    entry->m_filter = &target;
    if (m_current->m_thumbnail)
        entry->m_thumbnail = std::make_unique<Picture>(*m_current->m_thumbnail);
    for (uint32_t number = 0; number < count; ++number)
    {
        const auto found = m_current->m_presets.find(&static_cast<const FilterInfo&>(source).get_preset(number));
        if (found != m_current->m_presets.end())
            entry->m_presets[&static_cast<const FilterInfo&>(target).get_preset(number)] =
                std::make_unique<Picture>(*found->second);
    }
    // Not earlier: the source's pictures have to stay locked until the last one is copied.
    unlock();
    Entry* added = entry.get();
    m_storage->add_item(added, this, added->get_size());
    m_entries[&target] = std::move(entry);
    m_current = added;
    save(target);
}

// Drops the entry from memory and leaves the file alone. The filter's address is the map key, so a
// filter should be forgotten before it is destroyed.
void FilterBinaryCache::forget(const FilterInfo& filter)
{
    if (m_current != nullptr && m_current->m_filter == &filter)
        unlock();
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto found = m_entries.find(&filter);
    if (found == m_entries.end())
        return;
    // The storage has to let go of the pointer before the erase below frees the entry.
    if (found->second)
        m_storage->drop_item(found->second.get());
    m_entries.erase(found);
}

// Empties the memory side; the files stay and can be loaded again. The current entry is unlocked
// first, so that m_current does not point to a freed one.
void FilterBinaryCache::clear()
{
    unlock();
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    for (auto& [filter, entry] : m_entries)
        if (entry)
            m_storage->drop_item(entry.get());
    m_entries.clear();
}

// Sets what the file holds and leaves the other pointer as the caller passed it. Errors are not
// reported; a preview read before a damaged thumbnail is kept.
void FilterBinaryCache::read_preview_file(const std::wstring& name, std::unique_ptr<Picture>& preview,
                                          std::unique_ptr<Picture>& thumbnail) const
{
    try
    {
        const std::wstring path = get_preview_file_path(name);
        if (!Zelk::IO::file_exists(path))
            return;
        const Bytes bytes = read_file(path, 12 + PREVIEW_BYTES + THUMBNAIL_BYTES);
        // A file of exactly 49152 bytes is a bare preview without any words. The form with words
        // cannot have that length: it takes 12, 6924, 49164 or 56076 bytes.
        if (bytes.size() == PREVIEW_BYTES)
        {
            preview = get_picture(bytes, 0, PREVIEW_SIZE);
            return;
        }
        std::size_t offset = 0;
        // Checks the remaining length before moving on, so a truncated file ends in the handler
        // below instead of a read past the buffer.
        const auto next_word = [&]() {
            if (bytes.size() < offset + 4)
                throw Zelk::RuntimeError(L"Truncated preview file.");
            offset += 4;
            return get_u32(bytes, offset - 4);
        };
        const auto next_picture = [&](int size, std::size_t length) {
            if (bytes.size() < offset + length)
                throw Zelk::RuntimeError(L"Truncated preview file.");
            offset += length;
            return get_picture(bytes, offset - length, size);
        };
        if (next_word() != 1)
            return;
        if (next_word() == 1)
            preview = next_picture(PREVIEW_SIZE, PREVIEW_BYTES);
        if (next_word() == 1)
            thumbnail = next_picture(THUMBNAIL_SIZE, THUMBNAIL_BYTES);
    }
    catch (const Zelk::Exception&)
    {
    }
}

// Writes the word 1 that read_preview_file asks for, then for each picture a word 1 and its bytes,
// or just a 0 when the pointer is null.
void FilterBinaryCache::write_preview_file(const std::wstring& name, const Picture* preview,
                                           const Picture* thumbnail) const
{
    Zelk::IO::create_directories(m_folder);
    write_or_delete(get_preview_file_path(name), [&](Bytes& bytes) {
        put_u32(bytes, 1);
        put_u32(bytes, preview != nullptr ? 1 : 0);
        if (preview != nullptr)
            put_picture(bytes, *preview, PREVIEW_SIZE);
        put_u32(bytes, thumbnail != nullptr ? 1 : 0);
        if (thumbnail != nullptr)
            put_picture(bytes, *thumbnail, THUMBNAIL_SIZE);
    });
}

// Gives an existing file a new time, so that its pictures can stay in use without being written
// again.
void FilterBinaryCache::set_file_time(const std::wstring& name, int64_t time) const
{
    const std::wstring path = get_file_path(name);
    if (!Zelk::IO::file_exists(path))
        return;
    try
    {
        // Only the stamp changes: the file is updated in place, not truncated.
        Bytes stamp;
        put_u64(stamp, static_cast<uint64_t>(time));
        Zelk::IO::File file(path, Zelk::IO::File::mode_update);
        Zelk::IO::StreamCloser closer(file);
        file.write(stamp.size(), stamp.data());
        closer.close();
    }
    catch (const Zelk::Exception&)
    {
        // The stamp may be half written by now, so the file is given up.
        Zelk::IO::delete_file(path, true);
    }
}

// Copies the bytes as they are, time stamp included; set_file_time can change that afterwards.
// Without a target folder the copy goes into the cache's own.
void FilterBinaryCache::copy_file(const std::wstring& new_name, const std::wstring& name,
                                  const std::wstring& target_folder) const
{
    const std::wstring path = get_file_path(name);
    if (!Zelk::IO::file_exists(path))
        return;
    const std::wstring folder = target_folder.empty() ? m_folder : target_folder;
    Zelk::IO::create_directories(folder);
    const Bytes bytes = read_file(path);
    Zelk::IO::replace_cache_file_contents(Zelk::IO::combine_path(folder, make_file_name(new_name)), bytes.data(),
                                          bytes.size());
}

void FilterBinaryCache::rename_file(const std::wstring& new_name, const std::wstring& name) const
{
    const std::wstring path = get_file_path(name);
    if (!Zelk::IO::file_exists(path))
        return;
    // Copying comes first: if it throws, the old file is still there.
    copy_file(new_name, name, L"");
    Zelk::IO::delete_file(path);
}

} // namespace PVNLib
