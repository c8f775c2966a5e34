// Shortcut categories: paths made of names, lists resolved through the storage's shortcut ids, and the
// flat "Category" form in which a subtree is written.
#include "PVNLib/Library/FilterCategoryShortcut.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

using Zelk::Strings::format;

namespace PVNLib
{

using namespace Serialization;

namespace
{

std::unique_ptr<Schema> build_shortcuts_schema()
{
    auto root = std::make_unique<Schema>(L"FilterShortcuts", ITEM_REQUIRED_UNIQUE);
    root->add_item(L"Filter", ITEM_NORMAL).add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    return root;
}

} // namespace

// Slashes are refused because get_path joins names with "/": a category called "a/b" would look
// the same as "b" inside "a". A dot within a longer name, as in "a.b", is accepted.
bool is_acceptable_stored_name(const std::wstring& name)
{
    // The explicit length 2 makes the null character part of the searched set; without it the
    // string would end after the slash.
    return !name.empty() && name.size() <= MAX_STORED_NAME_LENGTH && name != L"." && name != L".." &&
           name.find_first_of(std::wstring(L"/\0", 2)) == std::wstring::npos;
}

// An overlong id is treated like an unknown one and gives null without a lookup, as does a missing
// storage. Callers have to check for null.
FilterInfo* find_shortcut_target(const FilterStorageBase* storage, const std::wstring& id)
{
    if (storage == nullptr || id.size() > MAX_STORED_ID_LENGTH)
        return nullptr;
    return storage->find_filter(id);
}

const Schema& get_shortcuts_schema()
{
    static const std::unique_ptr<Schema> schema = build_shortcuts_schema();
    return *schema;
}

// Failures to open or parse reach the caller as exceptions; FilterCategorySearchRoot::reload, for
// one, turns them into a report.
std::unique_ptr<DataItem> read_bookkeeping_file(const std::wstring& path, const Schema& schema)
{
    Zelk::IO::File stream(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(stream);
    XMLSerializer serializer(schema);
    std::unique_ptr<DataItem> root = serializer.read(stream, false);
    closer.close();
    return root;
}

void write_bookkeeping_file(const std::wstring& path, const Schema& schema, const DataItem& root)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    // The folder may not exist yet at the first save, so it is created before the file is written.
    // A bare file name has no folder part and skips this.
    if (!folder.empty())
        Zelk::IO::create_directories(folder);
    XMLSerializer serializer(schema);
    serializer.write_file(path, root);
}

// Call this only from within a catch block. It logs the current exception, tries to set the file
// aside under a new name, and then tells the user through the storage if there is one.
void report_unreadable_shortcuts_file(const std::wstring& path, FilterStorageBase* storage)
{
    try
    {
        // Rethrows the caller's exception to sort it by type. With no exception being handled,
        // this would end the program through std::terminate.
        throw;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(format(L"Could not read shortcuts file %ls.\n", path.c_str()));
        Zelk::Kernel::report_exception(error);
    }
    catch (...)
    {
        Zelk::Kernel::log_message(format(L"Unknown exception. Could not read shortcuts file %ls.\n", path.c_str()));
    }
    // Stays empty when setting the file aside fails, and so selects the shorter message below.
    std::wstring kept;
    try
    {
        kept = Zelk::IO::keep_unreadable_file(path, L".bad");
        Zelk::Kernel::log_message(format(L"Unreadable file %ls kept as %ls.\n", path.c_str(), kept.c_str()));
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
    if (storage == nullptr)
        return;
    // The space after \x2013 ends the escape; a hexadecimal digit directly behind it would be read
    // as part of the character code.
    storage->show_message(kept.empty()
                              ? format(L"Cannot load the shortcuts in %ls \x2013 the file is damaged.", path.c_str())
                              : format(L"Cannot load the shortcuts in %ls \x2013 the file is damaged. It was set aside "
                                       L"as %ls; the list starts empty.",
                                       path.c_str(), kept.c_str()));
}

// ---- FilterCategoryShortcutsRoot ----

void FilterCategoryShortcutsRoot::remove_shortcuts(FilterCategoryItem* item, bool recursive)
{
    // A copy: nothing is deleted here, but a subcategory may be the item itself.
    const std::vector<FilterCategory*> categories = get_subcategories();
    for (FilterCategory* category : categories)
        Zelk::checked_cast<FilterCategoryShortcuts>(category)->remove_shortcut(item, recursive);
}

// ---- FilterCategoryShortcuts ----

FilterCategoryShortcuts::FilterCategoryShortcuts(const std::wstring& name, FilterStorageBase* storage,
                                                 FilterCategory* parent)
    : FilterCategory(storage, name, parent, std::wstring())
{
}

// Walks up through the parents and puts each name in front, stopping before the root, whose name
// is left out. For "Ads" inside "Work" below a root, the path goes from "Ads" to "Work/Ads".
std::wstring FilterCategoryShortcuts::get_path() const
{
    std::wstring path = get_name();
    for (const FilterCategory* category = get_parent();
         category != nullptr && dynamic_cast<const FilterCategoryRoot*>(category) == nullptr;
         category = category->get_parent())
        path = category->get_name() + L"/" + path;
    return path;
}

void FilterCategoryShortcuts::clear_filters()
{
    FilterCategory::clear_filters();
    delete_subcategories();
}

// Replaces the present contents. True means that at least one entry was skipped, the opposite
// sense of a reload that returns true on success. Sorting is done once at the end, because
// load_filter_item adds without sorting.
bool FilterCategoryShortcuts::load_shortcuts(const DataItem& item)
{
    clear_filters();
    bool problem = false;
    for (const DataItem& child : item.get_items())
        load_item(problem, child);
    sort_filters(false);
    return problem;
}

void FilterCategoryShortcuts::remove_from_storage(FilterStorage& storage, bool)
{
    // The storage must forget the subtree while it still exists; after clear_filters there would
    // be nothing left to walk. Leaving the parent comes last.
    forget_subtree(storage, false);
    clear_filters();
    if (FilterCategory* parent = get_parent())
        parent->remove_subcategory(this);
}

// Writes the subtree flat: each category gets its own entry directly in parent, and lists its
// children by name only. For "Work" with the child "Ads", parent receives "Work", containing just
// the name "Ads", and then "Ads" with the location "Work/Ads".
void FilterCategoryShortcuts::store_category(DataItem& parent) const
{
    DataItem& entry = parent.add_item(L"Category");
    entry.add_parameter(TYPE_ID, L"name").set_id(get_name());
    entry.add_parameter(TYPE_ID, L"location").set_id(get_path());
    store_filters(entry);
    for (const FilterCategory* category : get_subcategories())
        entry.add_item(L"Category").add_parameter(TYPE_ID, L"name").set_id(category->get_name());
    // A separate loop, so that entry is complete before further items are added to parent and is
    // not used after that.
    for (const FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryShortcuts>(category)->store_category(parent);
}

void FilterCategoryShortcuts::store_filters(DataItem& item) const
{
    // The attribute called path holds the filter's shortcut id, the same value that
    // load_filter_item later hands to find_shortcut_target.
    for (const FilterInfo* filter : get_filters())
        item.add_item(L"Filter").add_parameter(TYPE_ID, L"path").set_id(filter->get_shortcut_id());
}

// False means the filter was already directly in this category; a copy in a subcategory does not
// count. The sort after each addition keeps the list in order.
bool FilterCategoryShortcuts::add_shortcut(FilterInfo* filter)
{
    if (contains(filter, false))
        return false;
    add_filter(filter);
    sort_filters(false);
    return true;
}

void FilterCategoryShortcuts::remove_shortcut(FilterCategoryItem* item, bool recursive)
{
    if (auto* filter = dynamic_cast<FilterInfo*>(item))
        remove_filter(filter);
    else
        remove_subcategory(Zelk::checked_cast<FilterCategory>(item));
    // The same item is passed down, so a filter linked at several levels is taken out of the whole
    // subtree. This category is handled first, so a subcategory just removed is not visited.
    if (recursive)
        for (FilterCategory* category : get_subcategories())
            Zelk::checked_cast<FilterCategoryShortcuts>(category)->remove_shortcut(item, true);
}

// Any item not named "Filter" is taken as a category and needs a name. The loaders only ever set
// problem to true, so one flag can collect the result of a whole list.
void FilterCategoryShortcuts::load_item(bool& problem, const DataItem& item)
{
    if (item.get_name() == L"Filter")
        load_filter_item(problem, item);
    else
        load_category_item(problem, item);
}

void FilterCategoryShortcuts::load_filter_item(bool& problem, const DataItem& item)
{
    FilterInfo* filter = find_shortcut_target(get_storage(), item.get_parameter(L"path").get_id());
    // A filter that can't be found costs just its own entry; the rest of the list still loads.
    if (filter == nullptr)
    {
        problem = true;
        return;
    }
    // A repeated entry is dropped silently and does not count as a problem.
    if (!contains(filter, false))
        add_filter(filter);
}

// Refuses unusable names, names already taken and anything beyond the size limit. It also sets
// problem, so the caller only has to return.
bool FilterCategoryShortcuts::accepts_new_subcategory(bool& problem, const std::wstring& name) const
{
    if (!is_acceptable_stored_name(name) || find_subcategory_by_name(name) != nullptr ||
        get_subcategories().size() >= MAX_STORED_SUBCATEGORIES)
    {
        problem = true;
        return false;
    }
    return true;
}

// Creates the subcategory empty, from its name alone, since store_category writes a child's
// filters in that child's own entry.
void FilterCategoryShortcuts::load_category_item(bool& problem, const DataItem& item)
{
    const std::wstring& name = item.get_parameter(L"name").get_id();
    if (!accepts_new_subcategory(problem, name))
        return;
    // The unique_ptr frees the category if adding it throws; release comes only once the parent
    // holds it.
    auto category = std::make_unique<FilterCategoryShortcuts>(name, get_storage(), this);
    add_subcategory(category.get());
    category.release();
}

} // namespace PVNLib
