// Read-only questions the browser, the editor and the categories ask the filter storage.
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

// An empty prefix answers false, since otherwise a root without a name would claim every id. A
// text shorter than the prefix is no error: for "Us" and "User" the comparison sees "Us" against
// "User" and finds them different.
bool starts_with(const std::wstring& text, const std::wstring& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

FilterInfo* find_by_offline_id(const std::vector<std::unique_ptr<FilterInfo>>& filters, const std::wstring& id)
{
    for (const std::unique_ptr<FilterInfo>& filter : filters)
        if (filter->get_offline_id() == id)
            return filter.get();
    return nullptr;
}

} // namespace

// ---- Filter lookups ----

FilterStorage::FilterIndex::FilterIndex(const FilterStorage& storage)
{
    // Both ids of a library filter lead to the same object. emplace keeps the entry that is
    // already there, so with duplicate ids the filter earlier in the list wins, just as in the
    // linear search of find_filter. The maps hold raw pointers taken at this moment, so the filter
    // lists must not change while the index is in use.
    for (const std::unique_ptr<LibraryFilterInfo>& filter : storage.m_content.library_filters)
    {
        m_library.emplace(filter->get_offline_id(), filter.get());
        m_library.emplace(filter->get_shortcut_id(), filter.get());
    }
    for (const std::unique_ptr<FilterInfo>& filter : storage.m_content.user_filters)
        m_user.emplace(filter->get_offline_id(), filter.get());
    for (const std::unique_ptr<FilterInfo>& filter : storage.m_project_filters)
        m_project.emplace(filter->get_offline_id(), filter.get());
}

FilterInfo* FilterStorage::FilterIndex::find(const std::map<std::wstring, FilterInfo*>& map, const std::wstring& id)
{
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

// While the scope lives, find_filter answers from the maps instead of walking the lists, which
// pays off for many lookups in a row.
FilterStorage::IndexScope::IndexScope(FilterStorage& storage) : m_storage(storage)
{
    m_storage.m_index = std::make_unique<FilterIndex>(storage);
}

FilterStorage::IndexScope::~IndexScope()
{
    // Scopes do not stack: the end of an inner one also drops the index for the outer one, whose
    // further lookups walk the lists again with the same results.
    m_storage.m_index.reset();
}

LibraryFilterInfo* FilterStorage::get_library_filter(int32_t library_id) const
{
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
        if (filter->get_library_id() == library_id)
            return filter.get();
    return nullptr;
}

FilterInfo* FilterStorage::find_filter(const std::wstring& offline_id) const
{
    // The beginning of the id chooses one list, and only that list is searched: a miss there gives
    // null without trying the next one.
    if (offline_id.empty())
        return nullptr;
    // This test comes before the root names, so an id that begins with "L" is looked up among the
    // library filters only.
    if (offline_id[0] == L'L')
    {
        if (m_index)
            return FilterIndex::find(m_index->m_library, offline_id);
        for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
            if (filter->get_offline_id() == offline_id || filter->get_shortcut_id() == offline_id)
                return filter.get();
        return nullptr;
    }
    // Project ids begin with the name of the project root and count only while a project is open.
    // The project is asked before the user root, so it wins if both names fit.
    if (m_project_open && m_project_root && starts_with(offline_id, m_project_root->get_name()))
        return m_index ? FilterIndex::find(m_index->m_project, offline_id)
                       : find_by_offline_id(m_project_filters, offline_id);
    if (m_content.user_root && starts_with(offline_id, m_content.user_root->get_name()))
        return m_index ? FilterIndex::find(m_index->m_user, offline_id)
                       : find_by_offline_id(m_content.user_filters, offline_id);
    return nullptr;
}

// Library filters come first, then the user filters; project filters have no index. With 10
// library and 4 user filters, index 12 is user filter 2 and index 14 throws, because 14 - 10 is
// not below 4. get_filters_count must add up the same two lists, as callers loop up to it.
FilterInfo* FilterStorage::get_filter(uint32_t index) const
{
    const size_t library = m_content.library_filters.size();
    if (index < library)
        return m_content.library_filters[index].get();
    if (index - library < m_content.user_filters.size())
        return m_content.user_filters[index - library].get();
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected filter index (%u).", index));
}

uint32_t FilterStorage::get_filters_count() const
{
    return static_cast<uint32_t>(m_content.library_filters.size() + m_content.user_filters.size());
}

bool FilterStorage::is_new_filter(const FilterInfo* filter) const
{
    return m_content.new_filters_root && m_content.new_filters_root->contains(filter, false);
}

bool FilterStorage::is_empty() const
{
    return m_content.library_filters.empty() && m_content.user_filters.empty();
}

// ---- Saved searches ----

void FilterStorage::start_search(Zelk::OS::Environment& indexer_environment)
{
    // One event carries the texts of all saved searches, and it is posted even when there are
    // none. on_search_complete finds its category by the same location text, so the texts must go
    // out unchanged.
    std::vector<std::wstring> texts;
    if (m_content.search_root)
        for (FilterCategory* search : m_content.search_root->get_subcategories())
            // The bare text; the name is quoted.
            texts.push_back(Zelk::checked_cast<FilterCategorySearchResult>(search)->get_location());
    indexer_environment.post_event(SearchingStartEvent(texts, &get_environment(), 0));
}

void FilterStorage::on_search_complete(const std::wstring& text, const std::vector<std::wstring>& hits)
{
    if (!m_content.search_root)
        return;
    // Only the first search with this text is filled. An answer whose search no longer exists
    // finds no match and is dropped.
    for (FilterCategory* search : m_content.search_root->get_subcategories())
        if (search->get_location() == text)
        {
            fill_search_result(*search, hits);
            return;
        }
}

bool FilterStorage::fill_search_result(FilterCategory& search_result, const std::vector<std::wstring>& hits)
{
    // The category passed in must be a list of shortcuts. Its old content goes even if there are
    // no hits. A hit without a filter is passed over and does not affect the result; only a
    // refused shortcut makes it false, and the remaining hits are still added.
    auto* shortcuts = Zelk::checked_cast<FilterCategoryShortcuts>(&search_result);
    shortcuts->clear_filters();
    bool all_added = true;
    for (const std::wstring& hit : hits)
        if (FilterInfo* filter = FilterSearch::find_filter_of_key(*this, hit))
            if (!shortcuts->add_shortcut(filter))
                all_added = false;
    return all_added;
}

// ---- Roots ----

void FilterStorage::get_roots(std::vector<FilterCategoryRoot*>& roots) const
{
    // The order built here is both the index order of get_root and the order in which
    // get_next_category goes round. Roots that do not exist are left out, and an unknown mode
    // gives an empty list.
    roots.clear();
    const auto add = [&roots](FilterCategoryRoot* root) {
        if (root != nullptr)
            roots.push_back(root);
    };
    const auto add_main = [&] {
        // A library root without items is not listed, which moves the others up: in mode 1 with
        // all roots present the favorites are at index 2, but at 1 when the library is empty.
        if (m_content.library_root && m_content.library_root->get_items_count(false) != 0)
            roots.push_back(m_content.library_root.get());
        add(m_content.user_root.get());
        add(m_content.favorites_root.get());
        add(m_content.recent_root.get());
        add(m_content.search_root.get());
    };
    switch (m_root_mode)
    {
    case 0:
        add(m_content.user_root.get());
        break;
    case 1:
        add_main();
        break;
    case 2:
        if (m_project_open)
            add(m_project_root.get());
        break;
    case 3:
        if (m_project_open)
            add(m_project_root.get());
        add_main();
        break;
    default:
        break;
    }
}

FilterCategoryRoot* FilterStorage::get_root(uint32_t index) const
{
    // The list is built anew on each call, so an index holds only until the mode, the open project
    // or the set of roots changes.
    std::vector<FilterCategoryRoot*> roots;
    get_roots(roots);
    if (index >= roots.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid index %u for filter storage %ls.", index,
                                                        Zelk::describe_object(this).c_str()));
    return roots[index];
}

uint32_t FilterStorage::get_roots_count(bool with_subcategories) const
{
    std::vector<FilterCategoryRoot*> roots;
    get_roots(roots);
    auto count = static_cast<uint32_t>(roots.size());
    // Only the count without subcategories is a limit for the index of get_root.
    if (with_subcategories)
        for (const FilterCategoryRoot* root : roots)
            count += root->get_subcategories_count(true);
    return count;
}

namespace
{

bool is_in_root(const FilterCategoryRoot* root, const FilterCategory* category)
{
    // The root counts as being inside itself. A missing root or category gives false.
    return category != nullptr && root != nullptr && (category == root || root->contains(category, true));
}

} // namespace

bool FilterStorage::is_in_favorites(const FilterCategory* category) const
{
    return is_in_root(m_content.favorites_root.get(), category);
}

bool FilterStorage::is_in_custom_filters(const FilterCategory* category) const
{
    return is_in_root(m_content.user_root.get(), category);
}

bool FilterStorage::is_in_searches(const FilterCategory* category) const
{
    return is_in_root(m_content.search_root.get(), category);
}

bool FilterStorage::is_outside_shortcut_roots(const FilterCategory* category) const
{
    // No category counts as outside, which agrees with the tests below, since each of them answers
    // false for null. The custom filters are one of the three roots tested.
    if (category == nullptr)
        return true;
    return !is_in_favorites(category) && !is_in_custom_filters(category) && !is_in_searches(category);
}

FilterCategory* FilterStorage::find_filter_category(const FilterInfo* filter) const
{
    // Library, user and open project are asked in this order, and the first owner found is
    // returned. Favorites, recent filters and searches are not asked, so the answer is never one
    // of their lists. The casts give the braced list a single element type.
    for (FilterCategory* root : {static_cast<FilterCategory*>(m_content.library_root.get()),
                                 static_cast<FilterCategory*>(m_content.user_root.get()),
                                 static_cast<FilterCategory*>(m_project_open ? m_project_root.get() : nullptr)})
        if (root != nullptr)
            if (FilterCategory* owner = root->find_owner(filter))
                return owner;
    return nullptr;
}

FilterCategory* FilterStorage::get_next_category(const FilterCategory* category) const
{
    if (category == nullptr)
        return nullptr;
    // Looks for the next sibling and climbs a level only where the category is an only child.
    // Among A, B and C, B leads to C and C goes back round to A; an only child hands over to its
    // parent, whose siblings are tried next.
    const FilterCategory* current = category;
    while (FilterCategory* parent = current->get_parent())
    {
        const std::vector<FilterCategory*>& siblings = parent->get_subcategories();
        const auto found = std::find(siblings.begin(), siblings.end(), current);
        if (siblings.size() > 1 && found != siblings.end())
        {
            const auto next = found + 1;
            return next == siblings.end() ? siblings.front() : *next;
        }
        current = parent;
    }
    // Nothing is above current once the loop ends, so it has to be a root. The user root leads to
    // itself; the others move on to the next listed root, and from the last one back to the first.
    const auto* root = Zelk::checked_cast<const FilterCategoryRoot>(current);
    if (root == m_content.user_root.get())
        return m_content.user_root.get();
    std::vector<FilterCategoryRoot*> roots;
    get_roots(roots);
    if (roots.empty())
        return nullptr;
    const auto found = std::find(roots.begin(), roots.end(), root);
    // A root that the list leaves out goes to the first listed root.
    if (found == roots.end() || found + 1 == roots.end())
        return roots.front();
    return *(found + 1);
}

bool FilterStorage::is_custom_storage_outside_library() const
{
    if (!m_content.user_root)
        return false;
    if (m_library_folder.empty())
        return false;
    // Any storage folder outside the data folder holds filters that a backup of the data folder leaves out.
    const std::uint32_t count = m_content.user_root->get_subcategories_count(false);
    // Without any storage folder there is no first one: the root's lookup of it raises its index error.
    if (count == 0)
    {
        const auto* first = Zelk::checked_cast<const FilterCategory>(m_content.user_root->get_item(0));
        return first->get_path().find(m_library_folder) == std::wstring::npos;
    }
    // A single storage folder whose path does not contain the text of m_library_folder is enough
    // for true. The match is exact, including case.
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const auto* storage = Zelk::checked_cast<const FilterCategory>(m_content.user_root->get_item(index));
        if (storage->get_path().find(m_library_folder) == std::wstring::npos)
            return true;
    }
    return false;
}

bool FilterStorage::get_library_group_name(int32_t group_id, std::wstring& name) const
{
    const LibraryStructure::Group* group = m_library_structure->find_group(group_id);
    // An unknown group empties the name, so the caller never keeps an older one.
    name = group != nullptr ? group->m_name.get_value() : std::wstring();
    return group != nullptr;
}

uint32_t FilterStorage::count_new_filters(const FilterCategory* category) const
{
    return category == nullptr ? 0 : category->count_new_filters(*this);
}

// ---- Selections ----

uint32_t FilterStorage::count_filters(const FilterCategoryItems& items)
{
    // Looks at the selected items only, not at what lies inside selected categories. The cast
    // gives null for items of another type and for null entries, so neither is counted.
    return static_cast<uint32_t>(std::count_if(items.begin(), items.end(), [](const FilterCategoryItem* item) {
        return dynamic_cast<const FilterInfo*>(item) != nullptr;
    }));
}

uint32_t FilterStorage::count_categories(const FilterCategoryItems& items)
{
    return static_cast<uint32_t>(std::count_if(items.begin(), items.end(), [](const FilterCategoryItem* item) {
        return dynamic_cast<const FilterCategory*>(item) != nullptr;
    }));
}

uint32_t FilterStorage::count_filters_in_categories(const FilterCategoryItems& items)
{
    uint32_t count = 0;
    // Filters selected directly are not part of this sum; count_filters covers them.
    for (const FilterCategoryItem* item : items)
        if (const auto* category = dynamic_cast<const FilterCategory*>(item))
            count += category->get_filters_count(true);
    return count;
}

bool FilterStorage::has_filters(const FilterCategoryItems& items)
{
    return count_filters(items) != 0;
}

bool FilterStorage::has_categories(const FilterCategoryItems& items)
{
    return count_categories(items) != 0;
}

// ---- Input images ----

void FilterStorage::collect_preset_image_users(std::map<std::wstring, std::vector<std::wstring>>& users) const
{
    // The controls of a preset keep their entries in two places, a keyed collection and a plain
    // list, and both are walked so that no image reference is missed. users is not emptied here,
    // so the caller decides what it starts with.
    const auto collect = [&users](const FilterInfo& filter) {
        for (uint32_t number = 0; number < filter.get_presets_count(); ++number)
        {
            const Serialization::DataItem& controls = filter.get_preset(number).get_controls();
            for (const auto& entry : controls.get_unique_items())
                FilterInfo::register_input_image_user(filter, entry.second, users);
            for (const Serialization::DataItem& control : controls.get_items())
                FilterInfo::register_input_image_user(filter, control, users);
        }
    };
    // get_filter covers library and user filters only, which is why the project filters need a
    // loop of their own.
    for (uint32_t index = 0; index < get_filters_count(); ++index)
        collect(*get_filter(index));
    // The open project's filters are the ones whose presets name the project's own images.
    for (const std::unique_ptr<FilterInfo>& filter : m_project_filters)
        collect(*filter);
}

} // namespace PVNLib
