// The filter storage: library folder layout and version stamp, the load in its fixed order, reloads that
// replace the whole state at once, release, the load problem record and the operations on the category trees.
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategoryNewFilters.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <set>
#include <utility>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

const wchar_t* const SYSTEM_FOLDER = L"System";
const wchar_t* const VERSION_FILE = L"Version";
const wchar_t* const NOT_INITIALIZED = L"Filter storage is not initialized.";

// check_system_version copies the factory files only on a major mismatch, but rewrites the stamp
// on either mismatch.
enum class StampMatch
{
    same,
    minor_mismatch,
    major_mismatch,
};

// Every failure to read counts as a major mismatch, so a damaged stamp leads to a fresh copy of
// the factory files instead of an error.
StampMatch read_version_stamp(const std::wstring& path)
{
    try
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        // A stamp is exactly two 32-bit numbers, major then minor. Any other length is treated as
        // damage.
        if (file.get_size() != 8)
            return StampMatch::major_mismatch;
        uint8_t bytes[8];
        file.read(sizeof bytes, bytes);
        closer.close();
        // Assembles a little-endian number byte by byte, whatever the byte order of the processor.
        // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
        const auto word = [&bytes](int offset) {
            const uint32_t value =
                static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
            return static_cast<int32_t>(value);
        };
        const Version& current = get_application_version();
        // The minor number is compared only when the major numbers agree, so a different major
        // always outweighs an equal minor.
        if (word(0) != current.get_major())
            return StampMatch::major_mismatch;
        return word(4) == current.get_minor() ? StampMatch::same : StampMatch::minor_mismatch;
    }
    catch (const Zelk::Exception&)
    {
        Zelk::Kernel::log_message(L"Could not read system version (file corrupted) - forcing update.\n");
    }
    catch (...)
    {
        Zelk::Kernel::log_message(
            L"Unknown exception. Could not read system version (file corrupted) - forcing update.\n");
    }
    return StampMatch::major_mismatch;
}

// Writes the layout read_version_stamp expects: major at offset 0, minor at offset 4, both
// little-endian. The two functions must change together.
void write_version_stamp(const std::wstring& path)
{
    const Version& current = get_application_version();
    uint8_t bytes[8];
    const auto put = [&bytes](int offset, int32_t value) {
        // Shifting the unsigned bits keeps a negative number well defined. 300 is stored as 2C 01
        // 00 00.
        const auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    };
    put(0, current.get_major());
    put(4, current.get_minor());
    Zelk::IO::replace_file_contents(path, bytes, sizeof bytes);
}

// Gives the thumbnails of the library files the times of the freshly copied files.
void restamp_library_thumbnails(const std::wstring& system_folder, CacheStorage* cache_storage)
{
    // Opens a cache of its own, because the constructor creates m_library_thumbnails only after
    // the version check that leads here.
    FilterBinaryCache cache(combine_path(system_folder, L"Thumbnails"), cache_storage);
    try
    {
        const std::wstring library = combine_path(system_folder, L"Library");
        Zelk::IO::NodeInfoList files;
        // Without the Library folder the list stays empty and the loop below does nothing.
        if (Zelk::IO::directory_exists(library))
            Zelk::IO::get_node_list(library, L"*.pvxml", Zelk::IO::filter_files, files);
        for (const Zelk::IO::NodeInfo& file : files)
        {
            const std::wstring path = combine_path(library, file.name);
            cache.set_file_time(LibraryFilterInfo::make_library_name(path),
                                static_cast<int64_t>(Zelk::IO::get_file_time(path)));
        }
    }
    catch (...)
    {
        // The thumbnails are checked against their filters when read; a stale one is only read again.
    }
    // A separate try block, so the cache is released even when the restamping above failed, and a
    // failed release does not stop the version check.
    try
    {
        cache.release();
    }
    catch (...)
    {
    }
}

// Finds the entry by address and destroys the filter with it, so the caller's pointer is dangling
// afterwards. A filter that is not in the list changes nothing.
template <class T>
void erase_pointer(std::vector<std::unique_ptr<T>>& list, const FilterInfo* filter)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [filter](const std::unique_ptr<T>& entry) { return entry.get() == filter; });
    if (found != list.end())
        list.erase(found);
}

// Lets remove_item find out which list owns a filter before it erases from that list.
template <class T>
bool holds_pointer(const std::vector<std::unique_ptr<T>>& list, const FilterInfo* filter)
{
    return std::any_of(list.begin(), list.end(),
                       [filter](const std::unique_ptr<T>& entry) { return entry.get() == filter; });
}

// "The filter library could not save the favorites and the history in <folder>: the disk is full. ..."
std::wstring describe_unsaved_records(const std::vector<std::wstring>& what, const std::wstring& folder,
                                      const std::wstring& reason)
{
    std::wstring list;
    for (std::size_t index = 0; index < what.size(); ++index)
    {
        // Joins the names as a sentence would. Of three entries, index 1 is preceded by ", " and
        // index 2, the last since 2 + 1 == 3, by " and ", which gives "a, b and c".
        if (index > 0)
            list += index + 1 == what.size() ? L" and " : L", ";
        list += what[index];
    }
    return format(L"The filter library could not save %ls in %ls: %ls. The files there keep what they held before.",
                  list.c_str(), folder.c_str(), reason.c_str());
}

} // namespace

// Only the major number is part of the name, so all minor versions of one major version share the
// folder.
std::wstring get_user_data_folder()
{
    return combine_path(Zelk::IO::get_application_support_directory(),
                        format(L"Parvane %d", get_application_version().get_major()));
}

// ---- Content ----

FilterStorage::Content::Content() = default;
// Moving hands over the owning pointers and leaves the objects where they are, so raw pointers to
// categories and filters stay valid when rebuild exchanges whole contents.
FilterStorage::Content::Content(Content&&) noexcept = default;
FilterStorage::Content& FilterStorage::Content::operator=(Content&&) noexcept = default;

FilterStorage::Content::~Content()
{
    clear();
}

// Whatever refers goes before what it refers to: first the raw pointers of the positions, then the
// roots whose categories list filters, and the library filters last. Keep this order when adding a
// member.
void FilterStorage::Content::clear()
{
    active_category = nullptr;
    library_positions.clear();
    user_root.reset();
    favorites_root.reset();
    search_root.reset();
    recent_root.reset();
    new_filters_root.reset();
    user_filters.clear();
    library_root.reset();
    library_filters.clear();
}

// ---- Construction and release ----

FilterStorage::FilterStorage(Zelk::OS::Environment& environment, const std::wstring& library_folder,
                             const std::wstring& factory_folder, CacheStorage* cache_storage, bool defer_roots)
    : FilterStorageBase(environment), m_library_folder(library_folder), m_cache_storage(cache_storage)
{
    try
    {
        Zelk::IO::remove_stale_replacements(library_folder);
        // A disk that is full or cannot be written does not keep the storage from reading what is there. Any
        // other failure of the factory copy (a damaged installation) fails the construction.
        try
        {
            m_system_up_to_date = check_system_version(library_folder, factory_folder, cache_storage);
        }
        catch (const Zelk::Exception& error)
        {
            if (!Zelk::is_write_refusal(error))
                throw;
            // The construction goes on with the files that are there. The noted reason is shown to
            // the user at the end of run_load.
            m_system_up_to_date = false;
            note_unsaved_records(error);
        }
        m_library_filters_subfolder = combine_path(SYSTEM_FOLDER, L"Library");
        const std::wstring system = combine_path(library_folder, SYSTEM_FOLDER);
        m_library_structure = std::make_unique<LibraryStructure>(combine_path(system, L"LibraryStructure.xml"),
                                                                 combine_path(system, L"Library.xml"));
        m_library_thumbnails = std::make_unique<FilterBinaryCache>(
            combine_path(combine_path(library_folder, SYSTEM_FOLDER), L"Thumbnails"), cache_storage);
        // With deferred roots, load and both reloads throw a StateError until create_roots has
        // been called.
        if (!defer_roots)
            create_roots();
    }
    catch (...)
    {
        // The base part must be released before it is destroyed.
        FilterStorage::dispose();
        // The cache may not exist yet if an earlier step of the construction threw.
        if (m_library_thumbnails)
            m_library_thumbnails->release();
        FilterStorageBase::release();
        throw;
    }
}

FilterStorage::~FilterStorage()
{
    prepare_destruction();
    // The positions point into the category trees and the trees point to the filters, so they go
    // in that order, with the project filters last.
    m_project_positions.clear();
    m_project_root.reset();
    m_content.clear();
    m_project_filters.clear();
}

// Returns false only when the factory files were copied. A minor mismatch merely renews the stamp
// and still counts as up to date.
bool FilterStorage::check_system_version(const std::wstring& library_folder, const std::wstring& factory_folder,
                                         CacheStorage* cache_storage)
{
    // Without a factory folder there is nothing to copy, and no stamp is read or written.
    if (factory_folder.empty())
        return true;
    const std::wstring system = combine_path(library_folder, SYSTEM_FOLDER);
    const std::wstring stamp = combine_path(system, VERSION_FILE);
    // Starting from the major mismatch makes a missing System folder or stamp behave like a first
    // installation.
    StampMatch match = StampMatch::major_mismatch;
    if (Zelk::IO::directory_exists(system) && Zelk::IO::file_exists(stamp))
        match = read_version_stamp(stamp);
    if (match == StampMatch::major_mismatch)
    {
        Zelk::IO::copy_directory(combine_path(factory_folder, SYSTEM_FOLDER), system);
        restamp_library_thumbnails(system, cache_storage);
    }
    // The stamp comes after the copy: if copying throws, this step is not reached and the stamp
    // does not claim that the update was completed.
    if (match != StampMatch::same)
    {
        Zelk::IO::create_directories(system);
        write_version_stamp(stamp);
    }
    return match != StampMatch::major_mismatch;
}

// Fills the given content, not m_content, so a reload can prepare new roots while the present ones
// are still in use. Without the library root that pointer stays null, for reload_user_filters to
// move the existing root in.
void FilterStorage::make_roots(Content& content, bool with_library_root)
{
    if (with_library_root)
        content.library_root = std::make_unique<FilterCategoryLibRoot>(L"Library Filters", nullptr, this);
    content.user_root =
        std::make_unique<FilterCategoryUserRoot>(L"Custom Filters", nullptr, this, L"System/UserStorages.xml");
    content.favorites_root =
        std::make_unique<FilterCategoryFavoritesRoot>(L"Favorites", nullptr, this, L"Favorites.xml");
    content.search_root = std::make_unique<FilterCategorySearchRoot>(L"Searches", nullptr, this, L"Search.xml");
    content.recent_root = std::make_unique<FilterCategoryRecentRoot>(L"History", nullptr, this, L"Recent.xml");
    content.new_filters_root =
        std::make_unique<FilterCategoryNewFilters>(L"New filters", this, L"System/NewFilters.xml");
}

// A second call keeps the existing roots. The flag is set after make_roots, so a call that throws
// can be repeated.
void FilterStorage::create_roots()
{
    if (m_roots_created)
        return;
    make_roots(m_content, true);
    m_roots_created = true;
}

// Saves what the storage holds and then frees it. Every save runs through the deferred exception,
// so one failing step prevents neither the later saves nor the freeing, and the failure is raised
// at the very end.
void FilterStorage::release()
{
    Zelk::DeferredException deferred;
    // What the disk refuses (full, read-only) is told in words once every step ran; each record is written
    // beside its file and renamed into place, so the files there keep what they held. Other failures are kept
    // and raised at the end.
    std::vector<std::wstring> unsaved;
    std::wstring reason;
    const auto save = [&](const wchar_t* what, const std::function<void()>& step) {
        deferred.run([&] {
            try
            {
                step();
            }
            catch (const Zelk::Exception& error)
            {
                // A failure that is not the disk refusing the write is passed on to the deferred
                // exception, and is not listed in the message.
                if (!Zelk::is_write_refusal(error))
                    throw;
                // The log keeps the failed call; the user reads the reason.
                Zelk::Kernel::report_exception(error);
                // The message has room for one reason, so the first refusal supplies it while
                // every refused record is still listed.
                if (reason.empty())
                    reason = Zelk::describe_write_failure(error);
                unsaved.push_back(what);
            }
        });
    };
    deferred.run([this] {
        if (m_library_thumbnails)
            m_library_thumbnails->release();
        m_library_thumbnails.reset();
    });
    deferred.run([this] {
        if (m_project_thumbnails)
            m_project_thumbnails->release();
        m_project_thumbnails.reset();
    });
    // m_loaded is set at the end of run_load. A storage whose first load never finished therefore
    // does not write its incomplete structure and lists over the files.
    if (m_loaded)
    {
        save(L"the library's records",
             [this] { Zelk::IO::create_directories(combine_path(m_library_folder, SYSTEM_FOLDER)); });
        save(L"the library's structure", [this] { m_library_structure->save_structure(); });
        save(L"the library's statistics", [this] { m_library_structure->save_library(); });
    }
    m_unsafe_script.unbind();
    // The flag is still set if load_library_user_data was interrupted by an exception. Some
    // filters then lack their presets and settings, and saving them could overwrite good files.
    if (!m_loading_user_data)
        save(L"the presets and settings of library filters", [this] { save_library_user_data(); });
    if (m_loaded)
    {
        if (m_content.user_root)
            save(L"the list of custom storages", [this] { m_content.user_root->save(); });
        // Pairs each root with the words that name it in the message, should its save be refused.
        const std::pair<FilterCategoryRoot*, const wchar_t*> shortcut_roots[] = {
            {m_content.favorites_root.get(), L"the favorites"},
            {m_content.search_root.get(), L"the searches"},
            {m_content.recent_root.get(), L"the history"},
            {m_content.new_filters_root.get(), L"the list of new filters"},
        };
        // root is a structured binding, which C++17 lambdas cannot capture directly, hence the
        // capture by initializer.
        for (const auto& [root, what] : shortcut_roots)
            if (root != nullptr)
                save(what, [root = root] { root->save(); });
    }
    // Shown once all saves have run, so that one message covers them all. It is deferred too: a
    // failure to show it does not stop the freeing below.
    if (!unsaved.empty())
        deferred.run([&] { show_message(describe_unsaved_records(unsaved, m_library_folder, reason)); });
    // The custom-filters root, the project root, the shortcut roots, the user filters, then the library root.
    m_content.user_root.reset();
    m_project_root.reset();
    m_content.clear();
    FilterStorageBase::release();
    // Raised only now that everything has been freed, so a caller that catches the exception does
    // not have to release again what this method already let go.
    deferred.raise_if_any();
}

// Drops the content without saving it, unlike release. The constructor uses it to clean up after a
// failure.
void FilterStorage::dispose()
{
    m_unsafe_script.unbind();
    m_project_positions.clear();
    m_project_root.reset();
    m_content.clear();
    m_project_filters.clear();
    FilterStorageBase::dispose();
}

// ---- Loading ----

void FilterStorage::load(bool check_structure)
{
    if (!m_roots_created)
        throw Zelk::StateError(NOT_INITIALIZED);
    run_load(check_structure, true);
}

void FilterStorage::reload(bool check_structure)
{
    if (!m_roots_created)
        throw Zelk::StateError(NOT_INITIALIZED);
    // The positions go through the file: they are saved from the old content here and resolved
    // against the new categories by load_positions at the end of the reload.
    save_positions();
    // Before a load has finished, the lists and user data in memory are incomplete and must not
    // replace the files.
    if (m_loaded)
    {
        save_shortcut_roots();
        save_library_user_data();
    }
    // The new roots are built aside. If that throws, the present content has not been touched.
    Content fresh;
    make_roots(fresh, true);
    rebuild(std::move(fresh), false, [this, check_structure] { run_load(check_structure, false); });
    raise_reloaded();
}

void FilterStorage::reload_user_filters()
{
    if (!m_roots_created)
        throw Zelk::StateError(NOT_INITIALIZED);
    save_positions();
    if (m_loaded)
        save_shortcut_roots();
    // The library part stays; the custom filters and every list that may refer to them are built anew.
    Content fresh;
    // The library root is left out because the present one is moved in on the next line, along
    // with the filters it refers to.
    make_roots(fresh, false);
    fresh.library_root = std::move(m_content.library_root);
    fresh.library_filters = std::move(m_content.library_filters);
    // true tells rebuild that the library part was taken from the old content and has to go back
    // there if a step fails.
    rebuild(std::move(fresh), true, [this] {
        clear_problem();
        CachedFilterInfos cached;
        // An empty folder selects the cache file in the library's own System folder.
        read_cached_infos(cached, std::wstring());
        bool changed = false;
        m_library_thumbnails->clear();
        load_user_filters(cached, changed);
        {
            const IndexScope index(*this);
            reload_shortcut_roots();
        }
        sort_all();
        save_cached_infos_if(cached, changed);
        const IndexScope index(*this);
        load_positions();
    });
}

// Either all steps succeed and the old content is destroyed, or the old content is put back and
// the exception passed on. The steps work on m_content, which already holds the new content.
template <class Steps>
void FilterStorage::rebuild(Content fresh, bool library_borrowed, Steps&& steps)
{
    // The lookups of the load (shortcut targets, positions) must see only the new filters: the new content
    // is made current, and the old one is kept whole until the load has succeeded.
    Content old = std::exchange(m_content, std::move(fresh));
    // Points to a local variable, so it is reset on both ways out. Through it run_load can reach
    // the old library part while the steps run.
    m_replaced = &old;
    // Kept in a member because run_load may set it during the steps. The handler below must test
    // the member, not the parameter.
    m_library_borrowed = library_borrowed;
    try
    {
        steps();
        m_replaced = nullptr;
    }
    catch (...)
    {
        m_replaced = nullptr;
        // A library part that the new content took over goes back before the new content is dropped.
        if (m_library_borrowed)
        {
            old.library_root = std::move(m_content.library_root);
            old.library_filters = std::move(m_content.library_filters);
        }
        m_content = std::move(old);
        // The old library filters hold all their user data: the release may write them again.
        m_loading_user_data = false;
        // Entries made during the failed load may belong to new filters that were just destroyed.
        m_library_thumbnails->clear();
        throw;
    }
    // Reached only after success. A library part that was taken over has already been moved out of
    // old, so only the replaced categories and filters are destroyed here.
    old.clear();
    // Thumbnail entries are keyed by filter: none may outlive the old filters.
    m_library_thumbnails->clear();
}

// The order matters: library and custom filters come first, then the shortcut lists that refer to
// them, then user data, and the positions last. A first load works on the storage's initial
// content, a reload on the fresh content that rebuild made current.
void FilterStorage::run_load(bool check_structure, bool first_load)
{
    clear_problem();
    CachedFilterInfos cached;
    read_cached_infos(cached, std::wstring());
    bool changed = false;
    // Without check_structure the structure already in memory is used as it is, and that counts as
    // read.
    const bool structure_read = !check_structure || m_library_structure->load(std::wstring());
    // A damaged structure leaves the library empty: the user is told why.
    if (!structure_read && m_library_structure->was_structure_damaged())
        show_message(format(L"The library structure file %ls is damaged. It was set aside, and the library is shown "
                            L"without it until it is downloaded again.",
                            m_library_structure->get_structure_path().c_str()));
    // load_library_filters receives this list, and move_dropped_library_filters processes it only
    // after the custom filters are loaded. Until then it owns the filters in it.
    std::vector<std::unique_ptr<LibraryFilterInfo>> dropped;
    if (structure_read)
    {
        rebuild_library_categories();
        load_library_filters(first_load, cached, changed, dropped);
        remove_duplicate_library_filters();
    }
    else if (m_replaced != nullptr && !m_library_borrowed)
    {
        // Without a structure the library part stays as it was.
        m_content.library_root = std::move(m_replaced->library_root);
        m_content.library_filters = std::move(m_replaced->library_filters);
        // Tells the handler in rebuild to give the library part back if a later step throws. On a
        // first load m_replaced is null, so this branch is not taken and the library stays empty.
        m_library_borrowed = true;
    }
    m_library_thumbnails->clear();
    load_user_filters(cached, changed);
    move_dropped_library_filters(dropped);
    if (first_load)
        remove_stale_temporaries();
    {
        const IndexScope index(*this);
        reload_shortcut_roots();
    }
    // Must happen before load_positions, which stores raw pointers to categories: a category
    // removed after that would leave a dangling entry.
    if (m_content.library_root)
        m_content.library_root->remove_empty_subcategories();
    sort_all();
    load_library_user_data();
    save_cached_infos_if(cached, changed);
    {
        const IndexScope index(*this);
        // Resolves the saved references by looking them up, so the trees must be complete by now.
        load_positions();
    }
    // Set only after all steps above succeeded. release and the reloads rely on it to decide
    // whether the records in memory may be written.
    m_loaded = true;
    report_unsaved_records();
}

void FilterStorage::load_user_root(CachedFilterInfos& cached, bool& changed)
{
    if (m_content.user_root)
        m_content.user_root->load_filters(*this, cached, changed, nullptr, nullptr);
}

void FilterStorage::load_user_filters(CachedFilterInfos& cached, bool& changed)
{
    FilterCategoryRoot* root = m_content.user_root.get();
    // The categories hold plain pointers to filters that user_filters owns, so the tree is emptied
    // before the list.
    if (root != nullptr)
        root->clear_filters();
    m_content.user_filters.clear();
    if (root == nullptr)
        return;
    try
    {
        load_user_root(cached, changed);
    }
    catch (...)
    {
        // Takes the filters of the half-finished load out of the tree again before the failure is
        // passed on.
        root->clear_filters();
        throw;
    }
}

void FilterStorage::reload_shortcut_roots()
{
    for (FilterCategoryRoot* root :
         {m_content.favorites_root.get(), m_content.recent_root.get(), m_content.new_filters_root.get()})
        if (root != nullptr)
            root->reload();
}

// Tries to save every list even if one fails, and raises the failure only afterwards.
void FilterStorage::save_shortcut_roots()
{
    Zelk::DeferredException deferred;
    save_shortcut_roots_guarded(deferred);
    deferred.raise_if_any();
}

void FilterStorage::save_shortcut_roots_guarded(Zelk::DeferredException& deferred)
{
    for (FilterCategoryRoot* root : {m_content.favorites_root.get(), m_content.recent_root.get(),
                                     m_content.search_root.get(), m_content.new_filters_root.get()})
        if (root != nullptr)
            deferred.run([root] { root->save(); });
}

void FilterStorage::sort_all()
{
    if (m_content.library_root)
    {
        m_content.library_root->sort_subcategories(true);
        m_content.library_root->sort_filters(true);
    }
    if (m_content.user_root)
    {
        m_content.user_root->sort_filters(true);
        m_content.user_root->sort_subcategories(true);
    }
    if (m_content.favorites_root)
    {
        m_content.favorites_root->sort_subcategories(true);
        m_content.favorites_root->sort_filters(true);
    }
    if (m_project_open && m_project_root)
    {
        m_project_root->sort_subcategories(true);
        m_project_root->sort_filters(true);
    }
}

// ---- Load problem record ----

void FilterStorage::report_problem(int32_t level, const Version& version, const std::wstring& path)
{
    // Keeps the most serious problem, and the first one among equals. Reports of levels 1, 3, 2
    // and 3 leave the first report of level 3.
    if (m_problem_level >= level)
        return;
    m_problem_level = level;
    m_problem_version = version;
    if (level == LOAD_PROBLEM_NONE)
        return;
    // Accepts both separators: "lib/sub\a.pvxml" gives "a.pvxml", and a path without a separator
    // is kept whole.
    const size_t separator = path.find_last_of(L"\\/");
    m_problem_file_name = separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// version is overwritten even when there is no problem. After clear_problem it receives a default
// Version.
int32_t FilterStorage::get_problem(Version& version) const
{
    version = m_problem_version;
    return m_problem_level;
}

// Both run_load and reload_user_filters start with this, so the record describes the latest load
// only.
void FilterStorage::clear_problem()
{
    m_problem_level = LOAD_PROBLEM_NONE;
    m_problem_version = Version();
    m_problem_file_name.clear();
}

// ---- Library filters ----

void FilterStorage::clear_library_filters()
{
    m_content.library_filters.clear();
}

// The storage owns the filter and the category merely lists it. The raw pointer is taken before
// the move, which leaves the parameter null. With a null category the filter is stored without
// being listed.
void FilterStorage::add_library_filter(std::unique_ptr<LibraryFilterInfo> filter, FilterCategory* category)
{
    LibraryFilterInfo* added = filter.get();
    m_content.library_filters.push_back(std::move(filter));
    if (category != nullptr)
        category->add_filter(added);
}

LibraryFilterInfo* FilterStorage::get_library_filter_at(uint32_t index) const
{
    if (index >= m_content.library_filters.size())
        throw Zelk::ArgumentError(format(L"Unexpected filter index (%u).", index));
    return m_content.library_filters[index].get();
}

void FilterStorage::load_library_user_data()
{
    // Deliberately plain assignments: if a step throws, the flag stays set and release skips
    // saving user data. rebuild clears it once the old filters are back.
    m_loading_user_data = true;
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
    {
        // Unreadable presets are recorded as a load problem, and loading goes on with this
        // filter's settings and the next filter.
        if (!filter->load_my_presets(m_library_folder))
            report_problem(LOAD_PROBLEM_INVALID_PRESETS, get_application_version(), filter->get_path());
        filter->load_my_settings(m_library_folder);
    }
    m_loading_user_data = false;
}

void FilterStorage::save_library_user_data()
{
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
        filter->save_user_data(m_library_folder);
}

void FilterStorage::save_library_filter_data(LibraryFilterInfo& filter)
{
    filter.save_user_data(m_library_folder);
}

// ---- Cached filter information ----

void FilterStorage::read_cached_infos(CachedFilterInfos& cache, const std::wstring& folder) const
{
    const std::wstring file = folder.empty()
                                  ? combine_path(combine_path(m_library_folder, SYSTEM_FOLDER), CACHED_INFOS_FILE_NAME)
                                  : combine_path(folder, CACHED_INFOS_FILE_NAME);
    read_cached_infos_file(cache, file);
}

void FilterStorage::save_project_cached_infos(const CachedFilterInfos& cache, const std::wstring& project_folder) const
{
    // The writer gets the offline ids of the filters the project holds now, next to the cache
    // itself. Being a set, it names each id once.
    std::set<std::wstring> ids;
    for (const std::unique_ptr<FilterInfo>& filter : m_project_filters)
        ids.insert(filter->get_offline_id());
    write_cached_infos_file(cache, ids, combine_path(project_folder, CACHED_INFOS_FILE_NAME));
}

void FilterStorage::save_cached_infos_if(const CachedFilterInfos& cache, bool changed)
{
    if (!changed)
        return;
    // A cache that cannot be saved does not fail the load. The error is noted, while exceptions of
    // other types still pass through.
    try
    {
        save_cached_infos(*this, cache);
    }
    catch (const Zelk::Exception& error)
    {
        note_unsaved_records(error);
    }
}

void FilterStorage::note_unsaved_records(const Zelk::Exception& error)
{
    // Every error goes to the log, but only the words of the first one are kept for the user.
    Zelk::Kernel::report_exception(error);
    // The user reads the reason in words ("The disk is full."); the log keeps the failed call.
    if (m_unsaved_records.empty())
    {
        m_unsaved_records = Zelk::describe_write_failure(error);
        if (m_unsaved_records.empty())
            m_unsaved_records = L"unknown error";
        // The text cannot be empty here, thanks to the fallback above, so indexing it is valid.
        // "the disk is full" becomes "The disk is full."
        m_unsaved_records[0] = static_cast<wchar_t>(std::towupper(m_unsaved_records[0]));
        if (m_unsaved_records.back() != L'.')
            m_unsaved_records += L".";
    }
}

void FilterStorage::report_unsaved_records()
{
    // run_load ends with this call on every reload, and the flag keeps the same message from
    // appearing each time.
    if (m_unsaved_records.empty() || m_unsaved_records_reported)
        return;
    m_unsaved_records_reported = true;
    show_message(format(L"The filter library cannot save its records in %ls; nothing was lost. %ls",
                        combine_path(m_library_folder, SYSTEM_FOLDER).c_str(), m_unsaved_records.c_str()));
}

void FilterStorage::remove_stale_temporaries()
{
    // The library folder was cleared at construction; custom storages may lie elsewhere.
    if (!m_content.user_root)
        return;
    for (const FilterCategory* storage_category : m_content.user_root->get_subcategories())
        if (!Zelk::IO::is_inside_without_links(storage_category->get_path(), m_library_folder))
            Zelk::IO::remove_stale_replacements(storage_category->get_path());
}

// The library's cache file serves library and custom filters alike, so the ids of both lists are
// collected. Leaving one list out would hide its filters from the writer.
void save_cached_infos(const FilterStorage& storage, const CachedFilterInfos& cache)
{
    std::set<std::wstring> ids;
    for (const std::unique_ptr<LibraryFilterInfo>& filter : storage.m_content.library_filters)
        ids.insert(filter->get_offline_id());
    for (const std::unique_ptr<FilterInfo>& filter : storage.m_content.user_filters)
        ids.insert(filter->get_offline_id());
    write_cached_infos_file(cache, ids,
                            combine_path(combine_path(storage.get_folder(), SYSTEM_FOLDER), CACHED_INFOS_FILE_NAME));
}

// ---- Tree operations ----

void FilterStorage::remove_shortcuts_to(const FilterCategoryItem* item)
{
    // Shortcut lists refer to filters and categories that live elsewhere: none may outlive its target.
    auto* target = const_cast<FilterCategoryItem*>(item);
    if (dynamic_cast<const FilterInfo*>(item) != nullptr)
        if (auto* new_filters = dynamic_cast<FilterCategoryNewFilters*>(m_content.new_filters_root.get()))
            if (new_filters->contains(item, false))
                new_filters->remove_shortcut(target, false);
    for (FilterCategoryRoot* root :
         {m_content.favorites_root.get(), m_content.search_root.get(), m_content.recent_root.get()})
        if (auto* shortcuts = dynamic_cast<FilterCategoryShortcutsRoot*>(root))
            if (shortcuts->contains(item, true) || is_locked_in_history(root, item))
                shortcuts->remove_shortcuts(target, true);
}

bool FilterStorage::is_locked_in_history(const FilterCategoryRoot* root, const FilterCategoryItem* item)
{
    // A locked history item need not be in the history's groups: it must not outlive its filter either.
    const auto* history = dynamic_cast<const FilterCategoryRecentRoot*>(root);
    // The cast gives null for the other shortcut roots, so remove_shortcuts_to can ask this for
    // each root in its loop.
    return history != nullptr && history->get_locked_items().contains(item, false);
}

// Gate for deleting files in remove_item. The path must lie in the library folder, in one of the
// custom storages or in the project's folder, without a link on the way.
bool FilterStorage::may_remove(const std::wstring& path) const
{
    std::vector<std::wstring> roots{m_library_folder};
    if (m_content.user_root)
        for (const FilterCategory* storage_category : m_content.user_root->get_subcategories())
            roots.push_back(storage_category->get_path());
    if (m_project_root)
        roots.push_back(m_project_root->get_path());
    for (const std::wstring& root : roots)
        if (Zelk::IO::is_inside_without_links(path, root))
            return true;
    // The refusal is logged and the file stays on disk, but remove_item still takes the filter out
    // of the storage.
    Zelk::Kernel::log_message(
        format(L"Not removed: %ls is outside the filter storage or reached through a link.\n", path.c_str()));
    return false;
}

// Two different operations: with only_from_shortcuts the item is taken out of a shortcut list,
// otherwise it is removed from the storage altogether. Except for a filter that is merely
// unlinked, the item is destroyed and the caller's pointer must not be used again.
void FilterStorage::remove_item(FilterCategoryItem* item, FilterCategory* parent, bool only_from_shortcuts,
                                bool delete_files)
{
    // Comes first in both cases, while the item still exists: forget_item needs its real type and
    // its address.
    forget_item(item);
    auto* filter = dynamic_cast<FilterInfo*>(item);
    if (only_from_shortcuts)
    {
        // Only a shortcut list lets an item go without it being deleted (a null parent is no shortcut list).
        if (auto* shortcuts = dynamic_cast<FilterCategoryShortcuts*>(parent))
            shortcuts->remove_shortcut(item, false);
        else
        {
            if (parent == nullptr)
                Zelk::raise_type_cast_error(parent, "PVNLib::FilterCategoryShortcutsRoot");
            auto* root = Zelk::checked_cast<FilterCategoryShortcutsRoot>(parent);
            if (filter != nullptr)
                root->remove_filter(filter);
            else
                root->remove_subcategory(Zelk::checked_cast<FilterCategory>(item));
        }
        // A filter is only unlinked here. It still belongs to its own category and to the list
        // that owns it.
        if (filter != nullptr)
            return;
        // A folder of a shortcut list owns nothing but its shortcuts: once out of the list it is deleted with its
        // subfolders (unlinked only, it would be lost to everyone), while the filters it lists stay in the storage.
        auto* folder = Zelk::checked_cast<FilterCategory>(item);
        // Called while the folder and its subfolders still exist, because after the delete nobody
        // could name what has to be forgotten.
        folder->forget_subtree(*this, false);
        delete folder;
        return;
    }
    // Shortcuts are taken out before either branch below destroys the item, so the lists do not
    // keep a dangling pointer.
    remove_shortcuts_to(item);
    if (filter == nullptr)
    {
        auto* category = Zelk::checked_cast<FilterCategory>(item);
        // The category first removes itself and its contents from the storage, which needs the
        // object alive. Only then is it deleted.
        category->remove_from_storage(*this, delete_files);
        delete category;
        return;
    }
    // Looked up before any file is deleted, so a filter without a category raises the error with
    // its files intact.
    FilterCategory* holder = find_filter_category(filter);
    if (holder == nullptr)
        throw Zelk::StateError(format(L"Cannot find category for filter %ls", filter->get_name().c_str()));
    if (delete_files)
    {
        // A library filter keeps the user's presets in a file of its own under the library folder,
        // so that file goes as well. Each of the two files is checked separately.
        if (!filter->is_user_filter())
        {
            const auto* library_filter = Zelk::checked_cast<LibraryFilterInfo>(filter);
            const std::wstring presets = library_filter->get_my_presets_path(m_library_folder);
            if (may_remove(presets))
                Zelk::IO::delete_file(presets, true);
        }
        if (may_remove(filter->get_path()))
            Zelk::IO::delete_file(filter->get_path(), true);
    }
    // The category lets go of its pointer before erase_pointer below destroys the filter.
    holder->remove_filter(filter);
    const uint32_t holder_type = holder->get_type();
    if (holder_type == CATEGORY_PROJECT || holder_type == CATEGORY_PROJECT_ROOT)
    {
        // Announced while the filter is still valid. The thumbnail entry follows, as it is looked
        // up by the filter, and the owning list destroys the filter last.
        raise_remove_filter(filter);
        if (m_project_thumbnails)
            m_project_thumbnails->erase(*filter);
        erase_pointer(m_project_filters, filter);
        return;
    }
    // Needs the live filter as its key, so it must precede the erase below.
    m_library_thumbnails->erase(*filter);
    // The list that holds the pointer decides, not a flag of the filter. A filter outside
    // user_filters has to be a library filter, or the checked cast reports it.
    if (holds_pointer(m_content.user_filters, filter))
        erase_pointer(m_content.user_filters, filter);
    else
        erase_pointer(m_content.library_filters, Zelk::checked_cast<LibraryFilterInfo>(filter));
}

// The counterpart of store_reference. Each kind reads only the parameter that identifies its
// target. A target that does not exist usually gives null, while an unknown kind throws.
FilterCategory* FilterStorage::decode_category_reference(const Serialization::DataItem& item) const
{
    const std::wstring kind = item.get_parameter(L"category_kind").get_id();
    if (kind == L"root")
        return find_root_category(item.get_parameter(L"category_name").get_id());
    if (kind == L"library")
        return find_library_category(item.get_parameter(L"category_id").get_integer());
    if (kind == L"favorite")
    {
        const std::wstring path = item.get_parameter(L"category_path").get_id();
        return m_content.favorites_root ? m_content.favorites_root->find_category(path) : nullptr;
    }
    if (kind == L"favorite_storage")
    {
        const std::wstring name = item.get_parameter(L"category_name").get_id();
        return m_content.favorites_root ? m_content.favorites_root->find_subcategory_by_name(name) : nullptr;
    }
    // Needs no further parameter, but unlike the other kinds it throws when its target is absent.
    if (kind == L"myfilters")
        return get_default_user_category();
    if (kind == L"user")
    {
        const std::wstring path = item.get_parameter(L"category_path").get_id();
        return m_content.user_root ? m_content.user_root->find_category(path) : nullptr;
    }
    if (kind == L"project")
    {
        const std::wstring path = item.get_parameter(L"category_path").get_id();
        if (!m_project_root)
            return nullptr;
        std::wstring folder;
        std::wstring name;
        Zelk::IO::split_path(m_project_root->get_file_path(), folder, name);
        // The path of a project category is stored relative to the folder of the project file, so
        // references survive moving the project. With the project file in "D:\Work", the path
        // "Filters" is looked up as "D:\Work\Filters".
        return m_project_root->find_category(combine_path(folder, path));
    }
    throw Zelk::StateError(format(L"Unexpected category kind '%ls' during decoding string.", kind.c_str()));
}

// Asks the roots in the order get_roots lists them, and the first match wins if a name occurs more
// than once.
FilterCategory* FilterStorage::find_root_category(const std::wstring& name) const
{
    std::vector<FilterCategoryRoot*> roots;
    get_roots(roots);
    for (FilterCategoryRoot* root : roots)
        if (FilterCategory* found = root->find_by_name(name))
            return found;
    return nullptr;
}

FilterCategory* FilterStorage::get_default_user_category() const
{
    // The default category is recognized by not being removable, and the first such storage is
    // taken. Its absence is an error, not a null answer.
    if (m_content.user_root)
        for (FilterCategory* storage_folder : m_content.user_root->get_subcategories())
            if (!storage_folder->is_removable())
                return storage_folder;
    throw Zelk::StateError(L"The default user category is not selected.");
}

FilterCategory* FilterStorage::find_library_category(int32_t id) const
{
    return m_content.library_root ? m_content.library_root->find_category_by_id(id) : nullptr;
}

} // namespace PVNLib
