// Favourites: storages and folders of shortcuts, their renaming, copying and moving, and "Favorites.xml"
// with the reading of the older single-list form.
#include "PVNLib/Library/Favourites.h"

#include <algorithm>

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

using Zelk::Strings::format;

namespace PVNLib
{

using namespace Serialization;

namespace
{

const wchar_t* const DEFAULT_STORAGE_NAME = L"My Favorites";
const wchar_t* const NEW_FOLDER_NAME = L"New Folder";

// Folders are stored nearly flat. A Category directly under a Storage gives its full location and
// its filters, while a Category inside that one gives just the name of a subfolder. Deeper folders
// are reached through their own location, so the file nests no further however deep the tree is.
std::unique_ptr<Schema> build_favorites_schema()
{
    auto root = std::make_unique<Schema>(L"Storages", ITEM_REQUIRED_UNIQUE);
    Schema& storage = root->add_item(L"Storage", ITEM_NORMAL);
    storage.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    storage.add_parameter(L"default", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    storage.add_item(L"Filter", ITEM_NORMAL).add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    Schema& category = storage.add_item(L"Category", ITEM_NORMAL);
    category.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    category.add_parameter(L"location", TYPE_ID, PARAMETER_REQUIRED);
    category.add_item(L"Filter", ITEM_NORMAL).add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    category.add_item(L"Category", ITEM_NORMAL).add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    return root;
}

// Built on first use and kept until the program ends, because callers hold on to the reference and
// not to a copy of their own.
const Schema& get_favorites_schema()
{
    static const std::unique_ptr<Schema> schema = build_favorites_schema();
    return *schema;
}

// Empty names are kept: "A//B" gives "A", "" and "B", and an empty location gives one empty name.
// The result therefore has at least one entry, which find_or_create_folder relies on when it takes
// the front.
std::vector<std::wstring> split_location(const std::wstring& location)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = location.find(L'/', start);
        names.push_back(location.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
        if (slash == std::wstring::npos)
            return names;
        start = slash + 1;
    }
}

// A location read from the file whose every name could have been made by the user.
bool is_acceptable_location(const std::wstring& location)
{
    // The length is bounded first, so an overlong text from the file is refused before it is cut
    // into names.
    if (location.size() > MAX_STORED_ID_LENGTH)
        return false;
    for (const std::wstring& name : split_location(location))
        if (!is_acceptable_stored_name(name))
            return false;
    return true;
}

// The category or the first below it, in tree order, whose path is the given one; `lowered` compares the paths
// in lower case (the given path is lowered already).
FilterCategory* find_by_path(FilterCategory& category, const std::wstring& path, bool lowered)
{
    if ((lowered ? Zelk::Strings::to_lower(category.get_path()) : category.get_path()) == path)
        return &category;
    for (FilterCategory* subcategory : category.get_subcategories())
        if (FilterCategory* found = find_by_path(*subcategory, path, lowered))
            return found;
    return nullptr;
}

// Whether the category is the other one or lies below it.
bool is_within(const FilterCategory* category, const FilterCategory* other)
{
    for (; category != nullptr; category = category->get_parent())
        if (category == other)
            return true;
    return false;
}

// A full copy of the favourite category, named as given, with the parent set but not yet attached: a
// category copied into itself must not see its own copy while it is being copied.
std::unique_ptr<FilterCategoryFavorites> copy_favorites(const FilterCategory& source, const std::wstring& name,
                                                        FilterCategory* parent)
{
    // The parent must not be null, since the storage is taken from it. add_filters_of calls back
    // into this function for each subfolder, so the whole tree below the source is copied before
    // the caller attaches the result.
    auto copy = std::make_unique<FilterCategoryFavorites>(name, parent->get_storage(), parent);
    copy->add_filters_of(source);
    return copy;
}

// Appends a full copy of the category, under a name unique among the target's subcategories.
void append_copy(const FilterCategory& category, FilterCategory& target)
{
    auto copy = copy_favorites(category, target.make_unique_copy_category_name(category.get_name()), &target);
    // Ownership is given up only after the target has taken the copy; if attaching throws, the
    // unique_ptr still frees it. The other places that add a folder keep the same order.
    target.add_subcategory(copy.get());
    copy.release();
}

// Takes the moved items out of the source and deletes the moved categories, clearing their entries in the caller's
// list so that nothing reads them after. Only what the target took in leaves the source.
void remove_moved_items(const FilterCategoryItems& moved, FilterCategoryItems& items, FilterCategory& source,
                        FilterStorage& storage, bool with_filters)
{
    // Walks its own list, not the caller's, because entries of the caller's list are set to null
    // on the way. Null entries in the moved list fail both casts and are passed over.
    for (FilterCategoryItem* item : moved)
    {
        if (auto* filter = dynamic_cast<FilterInfo*>(item))
        {
            // False when the target is the root, which takes in categories alone: the filters were
            // not copied there and have to stay in the source.
            if (with_filters)
                source.remove_filter(filter);
            continue;
        }
        auto* category = dynamic_cast<FilterCategoryFavorites*>(item);
        // A category that the source does not contain is neither detached nor deleted.
        if (category == nullptr || !source.contains(category, false))
            continue;
        // The order matters: the source and the storage must both let go of the category while the
        // object still exists.
        source.remove_subcategory(category);
        storage.forget_item(category);
        delete category;
        std::replace(items.begin(), items.end(), item, static_cast<FilterCategoryItem*>(nullptr));
    }
}

// The items that may move into the target: a category never moves into itself or below itself.
FilterCategoryItems movable_items(const FilterCategoryItems& items, const FilterCategory* target)
{
    // Moving folder A into its own subfolder B is refused, because the walk from B up through its
    // parents meets A. Without this the move would delete A together with the copy just placed
    // inside it. Filters and null entries pass through unchanged.
    FilterCategoryItems movable;
    for (FilterCategoryItem* item : items)
    {
        const auto* category = dynamic_cast<const FilterCategory*>(item);
        if (category == nullptr || !is_within(target, category))
            movable.push_back(item);
    }
    return movable;
}

} // namespace

// ---- FilterCategoryFavorites ----

bool FilterCategoryFavorites::is_removable() const
{
    // Refuses only the default storage directly under the root; a folder deeper in the tree has a
    // parent of another type and can be removed.
    const auto* root = dynamic_cast<const FilterCategoryFavoritesRoot*>(get_parent());
    return root == nullptr || root->get_default_storage() != this;
}

bool FilterCategoryFavorites::rename(const std::wstring& new_name, FilterStorageBase& storage)
{
    // False covers three cases: the name is unchanged, the category has no parent, or the parent
    // rejects the name. The siblings are sorted again only after an actual change.
    if (new_name == FilterCategory::get_name())
        return false;
    FilterCategory* parent = get_parent();
    if (parent == nullptr || !parent->validate_name(new_name, storage))
        return false;
    set_name(new_name);
    parent->sort_subcategories(false);
    return true;
}

FilterCategory* FilterCategoryFavorites::create_subcategory()
{
    auto folder =
        std::make_unique<FilterCategoryFavorites>(make_unique_category_name(NEW_FOLDER_NAME), get_storage(), this);
    add_subcategory(folder.get());
    // The pointer is kept across the sort, since the new folder may end up at another index.
    FilterCategory* result = folder.release();
    sort_subcategories(false);
    return result;
}

FilterCategory* FilterCategoryFavorites::find_category(const std::wstring& path)
{
    // The whole tree is searched for an exact match before case is ignored. With sibling folders
    // "Art" and "art", a path ending in "art" finds the second, although the first comes earlier
    // and would match without regard to case.
    if (FilterCategory* exact = find_by_path(*this, path, false))
        return exact;
    return find_by_path(*this, Zelk::Strings::to_lower(path), true);
}

void FilterCategoryFavorites::store_reference(DataItem& item) const
{
    item.add_parameter(TYPE_ID, L"category_kind").set_id(L"favorite");
    item.add_parameter(TYPE_ID, L"category_name").set_id(get_name());
    item.add_parameter(TYPE_ID, L"category_path").set_id(get_path());
}

void FilterCategoryFavorites::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    storage.save_positions();
    // Without a source nothing can be taken away: a copy would leave the items in two places.
    if (source == this || source == nullptr)
        return;
    // A separate list of what is really moved, so that refused items are neither copied nor
    // removed, and the caller's entries can be cleared while this one is walked.
    const FilterCategoryItems movable = movable_items(items, this);
    // Copying comes before removal, so an exception during the copy leaves the source with all its
    // items. A moved folder is a new object and the old one is deleted: pointers to the old folder
    // held elsewhere become invalid.
    copy_items(movable, storage);
    remove_moved_items(movable, items, *source, storage, true);
    storage.load_positions();
}

void FilterCategoryFavorites::copy_items(const FilterCategoryItems& items, FilterStorage&)
{
    for (FilterCategoryItem* item : items)
    {
        if (auto* filter = dynamic_cast<FilterInfo*>(item))
        {
            add_shortcut(filter);
            continue;
        }
        // Only favourite categories are copied; a category of another type is passed over without
        // an error.
        if (const auto* category = dynamic_cast<const FilterCategoryFavorites*>(item))
            append_copy(*category, *this);
    }
}

void FilterCategoryFavorites::add_filters_of(const FilterCategory& category)
{
    for (FilterInfo* filter : category.get_filters())
        add_shortcut(filter);
    // Subfolders keep their names without a uniqueness check. That holds because copy_favorites
    // calls this on a new, empty folder, where the names are as distinct as they were in the
    // source.
    for (const FilterCategory* subcategory : category.get_subcategories())
    {
        auto copy = copy_favorites(*subcategory, subcategory->get_name(), this);
        add_subcategory(copy.get());
        copy.release();
    }
}

void FilterCategoryFavorites::load_category_item(bool& problem, const DataItem& item)
{
    const std::wstring& name = item.get_parameter(L"name").get_id();
    // A refused name skips this entry alone; the caller goes on with the next one.
    if (!accepts_new_subcategory(problem, name))
        return;
    // The folder starts empty. Its contents come from the Category entry whose location leads to
    // it.
    auto folder = std::make_unique<FilterCategoryFavorites>(name, get_storage(), this);
    add_subcategory(folder.get());
    folder.release();
}

// ---- FilterCategoryFavoritesRoot ----

FilterCategoryFavoritesRoot::FilterCategoryFavoritesRoot(const std::wstring& name, FilterCategory* parent,
                                                         FilterStorageBase* storage, const std::wstring& file_name)
    : FilterCategoryShortcutsRoot(name, parent, storage, file_name), m_serializer(get_favorites_schema()),
      m_old_list_serializer(get_shortcuts_schema())
{
    set_expanded(true, 0);
}

// Neither checks that the name is unique nor sorts, so both are left to the caller. The returned
// pointer belongs to the tree.
FilterCategoryFavorites* FilterCategoryFavoritesRoot::add_storage(const std::wstring& name)
{
    auto storage = std::make_unique<FilterCategoryFavorites>(name, get_storage(), this);
    add_subcategory(storage.get());
    return storage.release();
}

FilterCategory* FilterCategoryFavoritesRoot::create_subcategory()
{
    FilterCategory* storage = add_storage(make_unique_category_name(NEW_FOLDER_NAME));
    sort_subcategories(false);
    return storage;
}

FilterCategory* FilterCategoryFavoritesRoot::find_category(const std::wstring& path)
{
    // An exact match in a later storage comes before a match but for case in an earlier one: storages too may be
    // named alike but for case.
    for (FilterCategory* storage : get_subcategories())
        if (FilterCategory* found = find_by_path(*storage, path, false))
            return found;
    for (FilterCategory* storage : get_subcategories())
        if (FilterCategory* found = storage->find_category(path))
            return found;
    return nullptr;
}

void FilterCategoryFavoritesRoot::remove_subcategory(FilterCategory* category)
{
    auto* storage = Zelk::checked_cast<FilterCategoryFavorites>(category);
    // Cleared before the base class detaches the storage, so that the default cannot point to a
    // deleted object. Until another is set, save marks no storage as default, and a later reload
    // chooses the first one in the file.
    if (storage == m_default_storage)
        m_default_storage = nullptr;
    FilterCategoryShortcutsRoot::remove_subcategory(storage);
}

void FilterCategoryFavoritesRoot::clear_filters()
{
    FilterCategory::clear_filters();
    // Reset before the storages are deleted, for the same reason as in remove_subcategory.
    m_default_storage = nullptr;
    delete_subcategories();
}

void FilterCategoryFavoritesRoot::set_default_storage(FilterCategory* category)
{
    if (category == nullptr)
        throw Zelk::ArgumentError(L"Cannot set default zero category.");
    // The storage has to be attached to this root before it can become the default.
    if (!contains(category, false))
        throw Zelk::StateError(L"Default user category is not selected.");
    m_default_storage = Zelk::checked_cast<FilterCategoryFavorites>(category);
}

FilterCategoryShortcuts* FilterCategoryFavoritesRoot::find_or_create_folder(const std::wstring& location)
{
    // The whole text is tried as a storage name first, so a storage with a slash in its own name
    // is found too. Otherwise the first part must name an existing storage and the folders below
    // it are created as needed: for "My Favorites/Art/Old" with an empty storage, "Art" is added
    // to it and "Old" to "Art".
    if (FilterCategory* storage = find_subcategory_by_name(location))
        return Zelk::checked_cast<FilterCategoryShortcuts>(storage);
    const std::vector<std::wstring> names = split_location(location);
    FilterCategory* category = find_subcategory_by_name(names.front());
    if (category == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot locate shortcuts storage '%ls'\n", names.front().c_str()));
    for (size_t index = 1; index < names.size(); ++index)
    {
        FilterCategory* next = category->find_subcategory_by_name(names[index]);
        if (next == nullptr)
        {
            // Only a name about to be created is checked; a folder that exists is accepted as it
            // is. Folders made for earlier parts of the location stay in the tree when a later
            // part is refused.
            if (!is_acceptable_stored_name(names[index]))
                throw Zelk::ArgumentError(format(L"Invalid folder name '%ls'.", names[index].c_str()));
            auto folder = std::make_unique<FilterCategoryFavorites>(names[index], get_storage(), category);
            category->add_subcategory(folder.get());
            next = folder.release();
        }
        category = next;
    }
    return Zelk::checked_cast<FilterCategoryShortcuts>(category);
}

void FilterCategoryFavoritesRoot::write_storage(const FilterCategoryFavorites& storage, DataItem& item) const
{
    storage.store_filters(item);
    for (const FilterCategory* folder : storage.get_subcategories())
        Zelk::checked_cast<FilterCategoryShortcuts>(folder)->store_category(item);
}

void FilterCategoryFavoritesRoot::save()
{
    // The whole tree is gathered in memory before the file is opened for writing, so a failure
    // while gathering leaves the existing file untouched.
    DataItem root(L"Storages");
    for (const FilterCategory* category : get_subcategories())
    {
        const auto* storage = Zelk::checked_cast<FilterCategoryFavorites>(category);
        DataItem& item = root.add_item(L"Storage");
        item.add_parameter(TYPE_ID, L"name").set_id(storage->get_name());
        // Written for the default storage alone; load_item treats a missing parameter as not
        // default.
        if (storage == m_default_storage)
            item.add_parameter(TYPE_BOOLEAN, L"default").set_boolean(true);
        write_storage(*storage, item);
    }
    const std::wstring path = get_full_file_path();
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    // A bare file name has no folder part and needs no directory.
    if (!folder.empty())
        Zelk::IO::create_directories(folder);
    m_serializer.write_file(path, root);
}

void FilterCategoryFavoritesRoot::load_item(bool& problem, const DataItem& item)
{
    const std::wstring& name = item.get_parameter(L"name").get_id();
    // An unacceptable, duplicate or surplus storage is skipped with everything in it and noted as
    // a problem, while the storages after it are still loaded.
    if (!is_acceptable_stored_name(name) || find_subcategory_by_name(name) != nullptr ||
        get_subcategories().size() >= MAX_STORED_SUBCATEGORIES)
    {
        problem = true;
        return;
    }
    FilterCategoryFavorites* storage = add_storage(name);
    if (item.has_parameter(L"default") && item.get_parameter(L"default").get_boolean())
    {
        // The first storage marked as default wins. A second mark counts as a problem, but its
        // storage is kept.
        if (m_default_storage == nullptr)
            m_default_storage = storage;
        else
            problem = true;
    }
    for (const DataItem& child : item.get_items())
    {
        if (child.get_name() == L"Filter")
        {
            storage->load_filter_item(problem, child);
            continue;
        }
        // The schema allows just Filter and Category here and requires a location on each
        // Category, so the parameter can be read without a test.
        const std::wstring& location = child.get_parameter(L"location").get_id();
        if (!is_acceptable_location(location))
        {
            problem = true;
            continue;
        }
        // The location starts with the storage's name and is resolved from the root, so the entry
        // goes to the storage it names and not simply to the one it is written under.
        auto* folder = Zelk::checked_cast<FilterCategoryFavorites>(find_or_create_folder(location));
        if (folder->load_shortcuts(child))
            problem = true;
    }
    storage->sort_filters(false);
}

bool FilterCategoryFavoritesRoot::read_old_list(Zelk::IO::Stream& stream)
{
    // The attempt at the newer form has already consumed part of the stream, so reading must start
    // again from the beginning.
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    const std::unique_ptr<DataItem> list = m_old_list_serializer.read(stream, false);
    FilterCategoryFavorites* storage = add_storage(DEFAULT_STORAGE_NAME);
    m_default_storage = storage;
    // As with load_shortcuts, true means that there was a problem, the opposite of what reload
    // returns.
    return storage->load_shortcuts(*list);
}

bool FilterCategoryFavoritesRoot::reload()
{
    // Deletes all storages and folders first, so pointers into the tree from before a reload are
    // invalid, whether or not the file can be read.
    clear_filters();
    const std::wstring path = get_full_file_path();
    if (!Zelk::IO::file_exists(path))
    {
        // A missing file is not a problem: the tree starts with one empty default storage.
        m_default_storage = add_storage(DEFAULT_STORAGE_NAME);
        return true;
    }
    // Stays set when the file can be read in neither form: a damaged file is a load problem as a missing filter
    // is, besides the message that names it and where it was set aside.
    bool problem = true;
    try
    {
        // A file that cannot be opened is not read in the older form either.
        Zelk::IO::File stream(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(stream);
        try
        {
            const std::unique_ptr<DataItem> root = m_serializer.read(stream, false);
            // Cleared once the file has been parsed as a whole; load_item sets it again for each
            // entry it has to refuse.
            problem = false;
            for (const DataItem& item : root->get_items())
                load_item(problem, item);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(format(L": Could not read new shortcuts file %ls.\n Message:%ls\n", path.c_str(),
                                             error.get_message().c_str()));
            // If the older form cannot be read either, its exception leaves this handler and
            // reaches the outer one, which reports the file.
            problem = read_old_list(stream);
        }
        catch (...)
        {
            problem = read_old_list(stream);
        }
        closer.close();
    }
    catch (...)
    {
        report_unreadable_shortcuts_file(path, get_storage());
    }
    if (problem && get_storage() != nullptr)
        get_storage()->report_problem(7, get_application_version(), std::wstring());
    // Whatever was read, the tree ends with at least one storage and a default among them. The
    // fallback is taken before the sort, so it is the first storage in file order, not in sorted
    // order.
    if (get_subcategories().empty())
        m_default_storage = add_storage(DEFAULT_STORAGE_NAME);
    else if (m_default_storage == nullptr)
        m_default_storage = Zelk::checked_cast<FilterCategoryFavorites>(get_subcategory(0));
    sort_subcategories(true);
    return !problem;
}

void FilterCategoryFavoritesRoot::copy_items(const FilterCategoryItems& items, FilterStorage&)
{
    for (FilterCategoryItem* item : items)
    {
        // Copied folders become storages of their own. Loose filters are ignored, because the root
        // takes only categories.
        if (const auto* category = dynamic_cast<const FilterCategoryFavorites*>(item))
            append_copy(*category, *this);
    }
}

void FilterCategoryFavoritesRoot::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    storage.save_positions();
    // Without a source nothing can be taken away: a copy would leave the items in two places.
    if (source == this || source == nullptr)
        return;
    // A copy of the list is needed because remove_moved_items clears entries in the caller's list
    // while it walks this one.
    const FilterCategoryItems moved = items;
    copy_items(moved, storage);
    // The false keeps loose filters in the source, since copy_items above did not take them in.
    remove_moved_items(moved, items, *source, storage, false);
    storage.load_positions();
}

} // namespace PVNLib
