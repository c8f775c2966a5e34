/*
 * Presents a library package folder as a filter storage and copies chosen filters from it into
 * another storage. load reads the cached infos and the library structure, builds the category tree
 * and fills m_library_filters, the vector that owns the filter objects. The tree, the search
 * result and the comparison lists only refer to those objects, so they are emptied before the
 * vector is. compare_with needs a loaded package and divides its filters into new ones and updates
 * against another storage. apply_transaction then copies the filters of the transaction list and
 * takes each one out of the lists as it goes.
 */
#include "PVNLib/Library/FilterStorageLite.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategoryNewFilters.h"
#include "PVNLib/Library/FilterCategoryTransactionFilters.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterSearchRequests.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/FlushBatch.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

// Shared by the constructor and set_sort_mode, so a constructed object holds a mode from 1 to 5
// and the casts to uint32_t elsewhere never see a negative number. 1 and 5 pass, 0 and 6 throw.
void check_sort_mode(int32_t mode)
{
    if (mode < 1 || mode > 5)
        throw Zelk::ArgumentError(format(L"Undefined sort mode %d.", static_cast<int>(mode)));
}

// A regular file itself, not a link to one: the package's files are read and copied only when they are.
bool is_plain_file(const std::wstring& path)
{
    // The overload with an error code does not throw: a path that cannot be examined gives a type
    // other than regular, and the answer is false. symlink_status looks at the link itself, where
    // status would follow it.
    std::error_code error;
    return std::filesystem::symlink_status(Zelk::IO::to_native_path(path), error).type() ==
           std::filesystem::file_type::regular;
}

// Nothing at the path, or a plain file.
bool is_absent_or_plain(const std::wstring& path)
{
    std::error_code error;
    const std::filesystem::file_type type =
        std::filesystem::symlink_status(Zelk::IO::to_native_path(path), error).type();
    // A failed query is not the same as not_found: a path that exists but cannot be examined gives
    // false here, so load treats it like a link.
    return type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
}

// The whole content of a plain file of the package.
std::vector<uint8_t> read_plain_file(const std::wstring& path)
{
    if (!is_plain_file(path))
        throw Zelk::IO::FileNotFound(format(L"File '%ls' not found.", path.c_str()));
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.get_size()));
    // An empty file is a valid result and gives an empty vector; there is no buffer to read into
    // then.
    if (!bytes.empty())
        file.read(bytes.size(), bytes.data());
    closer.close();
    return bytes;
}

// Copies a plain file as one step: a link or anything else at the target is replaced, never written through.
void copy_plain_file(const std::wstring& source, const std::wstring& target)
{
    // The source is read completely into memory before the target is touched, so a missing source
    // or a link throws while the target still has its old content.
    const std::vector<uint8_t> bytes = read_plain_file(source);
    Zelk::IO::replace_file_contents(target, bytes.data(), bytes.size());
}

} // namespace

FilterStorageLite::FilterStorageLite(Zelk::OS::Environment& environment, const std::wstring& package_folder,
                                     const std::wstring& transaction_folder, int32_t sort_mode)
    : FilterStorageBase(environment), m_package_folder(package_folder), m_sort_mode(sort_mode)
{
    // The destructor does not run for an object whose constructor throws, so the catch block takes
    // the categories down by hand, in the reverse order of their creation, and releases the base
    // before it passes the exception on. The mode check stands inside the block so that a bad mode
    // takes the same way out.
    try
    {
        check_sort_mode(sort_mode);
        m_library_structure = std::make_unique<LibraryStructure>(combine_path(package_folder, L"LibraryStructure.xml"),
                                                                 combine_path(package_folder, L"Library.xml"));
        m_library_root = std::make_unique<FilterCategoryLibRoot>(L"Library Filters", nullptr, this);
        m_search_result = std::make_unique<FilterCategorySearchResult>(L"Searches", this, nullptr);
        m_new_filters = std::make_unique<FilterCategoryShortcuts>(L"New filters", this, nullptr);
        m_transaction = std::make_unique<FilterCategoryTransactionFilters>(
            L"Transaction filters", this, combine_path(transaction_folder, L"Transaction.xml"));
        m_updates = std::make_unique<FilterCategoryShortcuts>(L"Updates", this, nullptr);
    }
    catch (...)
    {
        m_updates.reset();
        m_transaction.reset();
        m_new_filters.reset();
        m_search_result.reset();
        m_library_root.reset();
        FilterStorageBase::release();
        throw;
    }
}

FilterStorageLite::~FilterStorageLite()
{
    // The categories go before m_library_filters, because they refer to the filters that the
    // vector owns. After a release the category pointers are already null and these resets do
    // nothing.
    prepare_destruction();
    m_updates.reset();
    m_transaction.reset();
    m_new_filters.reset();
    m_search_result.reset();
    m_library_root.reset();
    m_library_filters.clear();
}

void FilterStorageLite::release()
{
    m_new_filters.reset();
    // The save needs the list alive, so it runs before the reset, and its exception is held back
    // until the other categories and the base are released. A second call finds m_transaction null
    // and saves nothing. Most other methods use the categories without a null test, so they must
    // not be called after this; m_library_filters itself stays filled.
    Zelk::DeferredException deferred;
    if (m_transaction)
    {
        deferred.run([&] { m_transaction->save(); });
        m_transaction.reset();
    }
    m_search_result.reset();
    m_library_root.reset();
    m_updates.reset();
    FilterStorageBase::release();
    deferred.raise_if_any();
}

// ---- Storage interface ----

LibraryFilterInfo* FilterStorageLite::get_library_filter(int32_t library_id) const
{
    // Linear search; if two filters had the same library id, the one earlier in the list would be
    // returned.
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_library_filters)
        if (filter->get_library_id() == library_id)
            return filter.get();
    return nullptr;
}

// A filter answers to two ids, its offline id and its shortcut id. The first letter turns other
// ids away before the list is walked. The returned object stays owned by m_library_filters, so the
// pointer must not be kept across a load that rescans the package.
FilterInfo* FilterStorageLite::find_filter(const std::wstring& offline_id) const
{
    if (offline_id.empty() || offline_id[0] != L'L' || m_library_filters.empty())
        return nullptr;
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_library_filters)
        if (filter->get_offline_id() == offline_id || filter->get_shortcut_id() == offline_id)
            return filter.get();
    return nullptr;
}

// The index is a position in m_library_filters, which load can refill and sort, so an index kept
// across a load may name another filter.
FilterInfo* FilterStorageLite::get_filter(uint32_t index) const
{
    if (index >= m_library_filters.size())
        throw Zelk::ArgumentError(format(L"Unexpected filter index (%u).", index));
    return m_library_filters[index].get();
}

bool FilterStorageLite::is_new_filter(const FilterInfo* filter) const
{
    // The categories are given this storage while the constructor is still building them, and
    // release deletes the list; without a list no filter counts as new.
    return m_new_filters && m_new_filters->contains(filter, false);
}

void FilterStorageLite::start_search(Zelk::OS::Environment& indexer_environment)
{
    // The loop runs over a copy of the subcategory list, so whatever clear_filters does to the
    // original cannot invalidate the iteration.
    for (FilterCategory* search : std::vector<FilterCategory*>(m_search_result->get_subcategories()))
    {
        static_cast<void>(search);
        indexer_environment.post_event(
            SearchingStartEvent(std::vector<std::wstring>{m_search_result->get_location()}, &get_environment(), 0));
        m_search_result->clear_filters();
    }
    m_search_result->sort_filters_by(static_cast<uint32_t>(m_sort_mode));
}

void FilterStorageLite::on_search_complete(const std::wstring&, const std::vector<std::wstring>& hits)
{
    // The shortcuts are added in the order of the hits, so they have to be sorted again under the
    // current mode. Whether every hit could be added is not reported from here.
    set_search_hits(hits);
    m_search_result->sort_filters_by(static_cast<uint32_t>(m_sort_mode));
}

// ---- Loading ----

void FilterStorageLite::load_cache(CachedFilterInfos& cache) const
{
    // A missing cache file ends like a link: the cache stays empty, and scan_filters reads the
    // header of each filter file.
    const std::wstring file = combine_path(m_package_folder, CACHED_INFOS_FILE_NAME);
    // A link in the cache's place is not read: the entries then come from the filter files.
    if (is_plain_file(file))
        read_cached_infos_file(cache, file, true);
}

void FilterStorageLite::build_library_tree()
{
    // Needs a loaded structure. A category whose group the structure does not know gets no node,
    // and scan_filters then leaves out its filters. Categories are created whether or not they
    // will have filters; load removes the empty ones after the scan.
    m_library_root->clear_filters();
    for (const auto& [id, category] : m_library_structure->get_categories())
    {
        const LibraryStructure::Group* group = m_library_structure->find_group(category.m_group);
        if (group == nullptr)
            continue;
        FilterCategoryLibGroup* parent = m_library_root->obtain_group(group->m_name.get_value(), group->m_order);
        parent->add_subcategory(
            new FilterCategoryLib(this, category.m_name.get_value(), category.m_id, group->m_order, parent));
    }
    m_updates->clear_filters();
}

// Each file goes through a name test, a cache lookup, a header read if the lookup fails, the
// creation from the cache entry and the check against the structure. Files that fail the name
// test, the header read or the structure check are skipped, while a cache entry of another
// application version or a failed creation throws and ends the scan. changed is only ever set to
// true here, so the caller must start it at false.
void FilterStorageLite::scan_filters(CachedFilterInfos& cache, bool& changed)
{
    // Every list that names a filter lets it go before the filters are released.
    for (FilterCategory* group : m_library_root->get_subcategories())
        for (FilterCategory* category : group->get_subcategories())
            category->clear_filters();
    m_search_result->clear_filters();
    m_new_filters->clear_filters();
    m_updates->clear_filters();
    m_library_filters.clear();
    const std::wstring folder = combine_path(m_package_folder, m_library_subfolder);
    Zelk::IO::NodeInfoList entries;
    if (Zelk::IO::directory_exists(folder))
        Zelk::IO::list_directory_entries(folder, Zelk::IO::filter_files, entries);
    const Version& application = get_application_version();
    for (const Zelk::IO::NodeInfo& entry : entries)
    {
        // Regular files named "*.pvxml" only: the listing reports a link as neither file nor folder.
        const std::wstring extension = L".pvxml";
        // The size test comes first so that the subtraction cannot wrap; it also rejects a file
        // named just ".pvxml". For "a.pvxml" 7 - 6 = 1, and the comparison starts at character 1.
        // It is case-sensitive, so "a.PVXML" is skipped.
        if (entry.type != Zelk::IO::NodeInfo::type_file || entry.name.size() <= extension.size() ||
            entry.name.compare(entry.name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::wstring path = combine_path(folder, entry.name);
        const std::wstring id = LibraryFilterInfo::make_library_name(path);
        auto found = cache.find(id);
        if (found == cache.end())
        {
            Zelk::Kernel::log_message(format(L"not found in cache id - %ls\n", id.c_str()));
            uint32_t status = 0;
            Version version;
            const std::unique_ptr<LibraryFilterInfo> read = LibraryFilterInfo::read_header(path, status, version);
            if (status != FILTER_READ_OK || !read)
                continue;
            // The filter read from the header only serves to make the cache entry. The object that
            // is listed is created from that entry below, so filters found in the cache and
            // filters read just now take the same path.
            found = cache.insert_or_assign(id, CachedFilterInfo::from_filter(*read)).first;
            changed = true;
        }
        else if (found->second.m_version != application)
        {
            throw Zelk::StateError(
                format(L"Unexpected format version for filter filter '%ls' from cache.", path.c_str()));
        }
        std::unique_ptr<LibraryFilterInfo> filter =
            LibraryFilterInfo::create_from_cached_info(path, found->second, true);
        if (!filter)
            throw Zelk::StateError(format(L"Could not create filter '%ls' from cache.", path.c_str()));
        // Listed only when the structure knows this version and its category is in the tree.
        const int32_t library_id = filter->get_library_id();
        if (!m_library_structure->has_filter(library_id, filter->get_version()))
            continue;
        FilterCategoryLib* category =
            m_library_root->find_category_by_id(m_library_structure->get_family_category(library_id));
        if (category == nullptr)
            continue;
        // The category gets the raw address while this variable still owns the filter. Moving the
        // unique_ptr into the vector changes the owner, not the address, so the category's pointer
        // stays good.
        category->add_filter(filter.get());
        m_library_filters.push_back(std::move(filter));
    }
}

void FilterStorageLite::load(bool sort_filters, bool check_structure)
{
    // The transaction list is emptied first because scan_filters destroys the filter objects it
    // may refer to; it is reloaded further down, once the new objects are in place.
    m_transaction->clear_filters();
    CachedFilterInfos cache;
    load_cache(cache);
    bool changed = false;
    // Structure files that are links (or anything but files) are not read: the store is then not reloaded.
    const bool structure_readable = is_absent_or_plain(combine_path(m_package_folder, L"LibraryStructure.xml")) &&
                                    is_absent_or_plain(combine_path(m_package_folder, L"Library.xml"));
    // Without check_structure the structure in memory is used as it stands and the filters are
    // scanned again. With it, a rescan happens only when both files may be read and the
    // structure's load returns true; otherwise the present tree and filters are kept.
    if (!check_structure || (structure_readable && m_library_structure->load(std::wstring())))
    {
        build_library_tree();
        scan_filters(cache, changed);
        // The cache is written only when a header had to be read. A filter file that has merely
        // disappeared does not cause a write. ids holds just the filters that were listed.
        if (changed)
        {
            std::set<std::wstring> ids;
            for (const std::unique_ptr<LibraryFilterInfo>& filter : m_library_filters)
                ids.insert(filter->get_offline_id());
            write_cached_infos_file(cache, ids, combine_path(m_package_folder, CACHED_INFOS_FILE_NAME));
        }
    }
    m_library_root->remove_empty_subcategories();
    m_library_root->sort_subcategories(true);
    m_library_root->sort_filters_by_mode(static_cast<uint32_t>(m_sort_mode));
    m_transaction->reload();
    // Only the owning pointers change places, so the tree's references stay valid. Names that
    // differ in case alone count as equal and the author decides: "blur" by Adam comes before
    // "Blur" by Zoe. Equal name and author keep the order of the scan.
    if (sort_filters)
        std::stable_sort(m_library_filters.begin(), m_library_filters.end(), [](const auto& a, const auto& b) {
            const int names = Zelk::Strings::compare_no_case(a->get_name(), b->get_name());
            if (names != 0)
                return names < 0;
            return Zelk::Strings::compare_no_case(a->get_author(), b->get_author()) < 0;
        });
}

// ---- Sorting and roots ----

void FilterStorageLite::set_sort_mode(int32_t mode)
{
    // A bad mode throws before anything changes. The tree, the updates and the search result
    // follow the new mode; the new filters and the transaction list keep their order.
    check_sort_mode(mode);
    if (mode == m_sort_mode)
        return;
    m_sort_mode = mode;
    m_library_root->sort_filters_by_mode(static_cast<uint32_t>(mode));
    m_updates->sort_filters_by(static_cast<uint32_t>(mode));
    m_search_result->sort_filters_by(static_cast<uint32_t>(mode));
}

uint32_t FilterStorageLite::get_roots_count() const
{
    // The 2 stands for the search result and the updates, which end the list. Groups are not roots
    // themselves: two groups with 3 and 2 categories give 7 roots, 0 to 4 for the categories, 5
    // for the search result and 6 for the updates.
    uint32_t count = 2;
    for (const FilterCategory* group : m_library_root->get_subcategories())
        count += static_cast<uint32_t>(group->get_subcategories().size());
    return count;
}

FilterCategory* FilterStorageLite::get_root(uint32_t index) const
{
    const uint32_t count = get_roots_count();
    if (index >= count)
        throw Zelk::ArgumentError(
            format(L"Invalid index %u for filter storage %ls.", index, Zelk::describe_object(this).c_str()));
    // count is at least 2, so the subtraction cannot wrap.
    if (index == count - 2)
        return m_search_result.get();
    if (index == count - 1)
        return m_updates.get();
    uint32_t position = 0;
    for (FilterCategory* group : m_library_root->get_subcategories())
        for (FilterCategory* category : group->get_subcategories())
            if (position++ == index)
                return category;
    // The index is below the number of categories here, so the loop returns first as long as it
    // sees the same tree that get_roots_count walked.
    throw Zelk::StateError(format(L"Unexpected category index %d\n", static_cast<int>(index)));
}

bool FilterStorageLite::is_library_root(uint32_t index) const
{
    // An index past the end throws from get_root instead of answering false; the same goes for
    // is_search_root and is_other_root.
    return dynamic_cast<const FilterCategoryLib*>(get_root(index)) != nullptr;
}

bool FilterStorageLite::is_search_root(uint32_t index) const
{
    const uint32_t type = get_root(index)->get_type();
    return type == CATEGORY_SEARCH_ROOT || type == CATEGORY_SEARCH_RESULT;
}

bool FilterStorageLite::is_other_root(uint32_t index) const
{
    return !is_library_root(index) && !is_search_root(index);
}

bool FilterStorageLite::get_library_category_name(int32_t library_id, std::wstring& name) const
{
    name.clear();
    // library_id is looked up as the id of a category here, not as the id of a filter as in
    // get_library_filter.
    const LibraryStructure::Category* category = m_library_structure->find_category(library_id);
    if (category == nullptr)
        return false;
    name = category->m_name.get_value();
    return true;
}

// ---- Lists ----

bool FilterStorageLite::is_in_transaction(const FilterInfo* filter) const
{
    return m_transaction->contains(filter, false);
}

bool FilterStorageLite::is_update(const FilterInfo* filter) const
{
    return m_updates->contains(filter, false);
}

void FilterStorageLite::add_to_transaction(FilterInfo* filter)
{
    m_transaction->add_shortcut(filter);
}

void FilterStorageLite::remove_from_transaction(FilterInfo* filter)
{
    m_transaction->remove_shortcut(filter, false);
}

bool FilterStorageLite::set_search_hits(const std::vector<std::wstring>& hits)
{
    m_search_result->clear_filters();
    // add_shortcut stands before all in the condition, so one refused filter does not stop the
    // later ones from being added. With three hits of which the second is refused, the third is
    // still listed and the result is false. A hit that names no filter is passed over and leaves
    // the result as it is.
    bool all = true;
    for (const std::wstring& hit : hits)
        if (FilterInfo* filter = FilterSearch::find_filter_of_key(*this, hit))
            all = m_search_result->add_shortcut(filter) && all;
    return all;
}

FilterCategory* FilterStorageLite::find_category_of(const FilterInfo* filter) const
{
    return m_library_root->find_owner(filter);
}

void FilterStorageLite::compare_with(const FilterStorageBase& other)
{
    // Both lists are rebuilt from nothing. They refer to this storage's filters and scan_filters
    // empties them, so the comparison has to be repeated after a load that rescans.
    m_new_filters->clear_filters();
    m_updates->clear_filters();
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_library_filters)
    {
        // A filter ends up in one list at most: version 2 here against 1 there is an update, while
        // an equal or older version here goes into neither list.
        const LibraryFilterInfo* there = other.get_library_filter(filter->get_library_id());
        if (there == nullptr)
            m_new_filters->add_filter(filter.get());
        else if (there->get_version() < filter->get_version())
        {
            m_updates->add_filter(filter.get());
            ensure_filter_loaded(*filter);
        }
    }
    m_new_filters->sort_filters(false);
    m_updates->sort_filters(false);
}

LibraryFilterInfo& FilterStorageLite::require_library_filter(FilterCategoryItem* item) const
{
    return *Zelk::checked_cast<LibraryFilterInfo>(item);
}

void FilterStorageLite::apply_transaction(FilterStorage& target, TransferProgress progress, void* context)
{
    // An empty list returns before any folder is created in the target.
    FilterCategoryShortcuts* list = m_transaction->get_list();
    if (list == nullptr || list->get_filters_count(true) == 0)
        return;
    const std::wstring system = combine_path(target.get_folder(), L"System");
    const std::wstring library = combine_path(system, L"Library");
    const std::wstring thumbnails = combine_path(system, L"Thumbnails");
    Zelk::IO::create_directories(library);
    Zelk::IO::create_directories(thumbnails);
    CachedFilterInfos cache;
    target.read_cached_infos(cache, std::wstring());
    bool changed = false;
    const uint32_t total = list->get_filters_count(true);
    // The copied files reach the disk together, before the cache that lists them.
    Zelk::IO::FlushBatch batch;
    // Always takes the first filter; the removal at the end of each round is what moves the loop
    // on. If copying a filter file throws, that filter and the ones behind it are still in the
    // transaction list.
    while (list->get_filters_count(false) != 0)
    {
        LibraryFilterInfo& filter = require_library_filter(list->get_filter(0));
        // compare_with puts a filter into one of the two lists at most, so one removal is enough.
        if (m_new_filters->contains(&filter, false))
            m_new_filters->remove_filter(&filter);
        else
            m_updates->remove_filter(&filter);
        std::wstring folder;
        std::wstring name;
        Zelk::IO::split_path(filter.get_path(), folder, name);
        copy_plain_file(filter.get_path(), combine_path(library, name));
        const std::wstring id = filter.get_offline_id();
        // The thumbnail is optional: a missing one is logged and the transfer goes on. The filter
        // file is copied outside this block, so its failure ends the transfer.
        try
        {
            copy_plain_file(combine_path(combine_path(m_package_folder, L"Thumbnails"), id),
                            combine_path(thumbnails, id));
        }
        catch (...)
        {
            Zelk::Kernel::log_message(format(L"Copy failed! File name: %ls\n", id.c_str()));
        }
        // An id that the target's cache already has keeps its entry. A new entry carries the
        // moment of the transfer, not a time of the package's file. If nothing was added, the
        // cache is not written.
        if (cache.find(id) == cache.end())
        {
            CachedFilterInfo entry = CachedFilterInfo::from_filter(filter);
            entry.m_time = static_cast<uint64_t>(Zelk::OS::unix_time_to_file_time(std::time(nullptr)));
            cache.emplace(id, std::move(entry));
            changed = true;
        }
        // The target lists its own filter of this id (the copy shows in its next load); the package's filter
        // object belongs to this storage and never goes into the target's lists.
        if (FilterInfo* own = target.find_filter(id))
            target.set_new_filter(own, true);
        // Taking the shortcut out does not delete the filter, which m_library_filters owns. The
        // progress is counted after the removal, so with three filters the first call reports 1 of
        // 3.
        list->remove_shortcut(&filter, false);
        if (progress != nullptr)
            progress(context, total - list->get_filters_count(true), total);
    }
    batch.flush();
    if (changed)
        save_cached_infos(target, cache);
}

} // namespace PVNLib
