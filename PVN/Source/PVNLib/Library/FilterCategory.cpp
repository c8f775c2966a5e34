// Categories of the browser's trees: lists, lookups, name rules, sorting and pruning.
#include "PVNLib/Library/FilterCategory.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/FilterStorageBase.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <limits>

using Zelk::Strings::compare_no_case;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

// Strict ordering for std::sort: names decide without regard to case, and the author only breaks a
// tie. Two filters equal in both count as equivalent, and std::sort may leave them in either
// order.
bool name_then_author(const FilterInfo* a, const FilterInfo* b)
{
    const int names = compare_no_case(a->get_name(), b->get_name());
    if (names != 0)
        return names < 0;
    return compare_no_case(a->get_author(), b->get_author()) < 0;
}

bool author_then_name(const FilterInfo* a, const FilterInfo* b)
{
    const int authors = compare_no_case(a->get_author(), b->get_author());
    if (authors != 0)
        return authors < 0;
    return compare_no_case(a->get_name(), b->get_name()) < 0;
}

// Both arguments must be library filters, because the casts below are checked ones. The larger
// library id sorts first, while the name that breaks a tie runs in ascending order.
bool library_id_then_name(const FilterInfo* a, const FilterInfo* b)
{
    const int32_t a_id = Zelk::checked_cast<const LibraryFilterInfo>(a)->get_library_id();
    const int32_t b_id = Zelk::checked_cast<const LibraryFilterInfo>(b)->get_library_id();
    if (a_id != b_id)
        return a_id > b_id;
    return compare_no_case(a->get_name(), b->get_name()) < 0;
}

// (download count + 1) x rank, kept to 32 bits, weighted by the library id; never NaN (a library id of 0
// gives 0).
double get_popularity(const LibraryStructure::Family& family, int32_t library_id)
{
    // Adding 1 lets a family without downloads still be ordered by its rank. With 9 downloads,
    // rank 3 and library id 150 the product is 30, the divisor is 300 / 150 = 2 and the result is
    // 15. An id of 0 makes the divisor infinite, which turns any product into 0.
    const uint32_t product = (family.m_download_count + 1u) * family.m_rank;
    return static_cast<double>(product) / (300.0 / static_cast<double>(library_id));
}

// The characters that a category name, being a folder name on some systems, must not hold.
const wchar_t FORBIDDEN_NAME_CHARACTERS[] = L"\\/:*?\"<>|";

} // namespace

// ---- FilterCategory ----

FilterCategory::FilterCategory(FilterStorageBase* storage, const std::wstring& name, FilterCategory* parent,
                               const std::wstring& path)
    : m_path(path), m_name(name), m_parent(parent), m_storage(storage)
{
}

FilterCategory::~FilterCategory()
{
    delete_subcategories();
}

void FilterCategory::delete_subcategories()
{
    // Taken out of the list first: a subcategory's destructor may ask this category to forget it.
    std::vector<FilterCategory*> doomed;
    doomed.swap(m_subcategories);
    // The loop walks the local list, so a destructor that calls remove_subcategory on this
    // category finds an empty member list and cannot disturb the iteration.
    for (FilterCategory* category : doomed)
        delete category;
}

// One index runs over both lists. With 2 subcategories and 5 filters, index 1 is the second
// subcategory and index 4 is filter 2. An index past the end raises an error that reports the
// position within the filters, so index 9 is shown as 7 of 5.
FilterCategoryItem* FilterCategory::get_item(uint32_t index) const
{
    const auto subcategories = static_cast<uint32_t>(m_subcategories.size());
    if (index < subcategories)
        return m_subcategories[index];
    const uint32_t filter_index = index - subcategories;
    if (filter_index >= m_filters.size())
        throw Zelk::ArgumentError(format(L"Invalid index (%u) for filter category '%ls' (total -- %u).", filter_index,
                                         m_name.c_str(), static_cast<uint32_t>(m_filters.size())));
    return m_filters[filter_index];
}

uint32_t FilterCategory::get_items_count(bool recursive) const
{
    return get_subcategories_count(recursive) + get_filters_count(recursive);
}

uint32_t FilterCategory::get_filters_count(bool recursive) const
{
    // A filter listed in several categories of the subtree is counted once for each listing, so
    // the recursive result is a number of listings and not of distinct filters.
    auto count = static_cast<uint32_t>(m_filters.size());
    if (recursive)
        for (const FilterCategory* category : m_subcategories)
            count += category->get_filters_count(true);
    return count;
}

uint32_t FilterCategory::get_subcategories_count(bool recursive) const
{
    auto count = static_cast<uint32_t>(m_subcategories.size());
    if (recursive)
        for (const FilterCategory* category : m_subcategories)
            count += category->get_subcategories_count(true);
    return count;
}

bool FilterCategory::contains(const FilterCategoryItem* item, bool recursive) const
{
    // The dynamic type of the item picks the list to search: filters are looked up in the hash
    // set, and an item that is not a filter is taken to be a category and searched for in the
    // vector.
    if (const auto* filter = dynamic_cast<const FilterInfo*>(item))
    {
        if (m_filter_set.count(filter) != 0)
            return true;
    }
    else
    {
        const auto* category = Zelk::checked_cast<const FilterCategory>(item);
        if (std::find(m_subcategories.begin(), m_subcategories.end(), category) != m_subcategories.end())
            return true;
    }
    if (recursive)
        for (const FilterCategory* category : m_subcategories)
            if (category->contains(item, true))
                return true;
    return false;
}

// The base category refuses every rename; a category type that can be renamed overrides this.
bool FilterCategory::rename(const std::wstring&, FilterStorageBase&)
{
    return false;
}

FilterCategory* FilterCategory::find_category(const std::wstring& path)
{
    // Folder names differ by case on this system: paths compare exactly.
    if (get_path() == path)
        return this;
    // The search goes depth first in list order, so when several descendants share a path the
    // earliest branch wins. The call is virtual, and a subcategory may answer in its own way.
    for (FilterCategory* category : m_subcategories)
        if (FilterCategory* found = category->find_category(path))
            return found;
    return nullptr;
}

// After this call the destructor no longer deletes the category, so whoever removed it must see to
// its lifetime. Its parent pointer is left as it was, and a category that is not listed is
// ignored.
void FilterCategory::remove_subcategory(FilterCategory* category)
{
    const auto found = std::find(m_subcategories.begin(), m_subcategories.end(), category);
    if (found != m_subcategories.end())
        m_subcategories.erase(found);
}

void FilterCategory::clear_filters()
{
    // The vector and the set must hold the same filters at all times, so they are emptied
    // together. The filter objects themselves are not deleted.
    m_filters.clear();
    m_filter_set.clear();
}

void FilterCategory::sort_filters(bool recursive)
{
    std::sort(m_filters.begin(), m_filters.end(), name_then_author);
    if (recursive)
        for (FilterCategory* category : m_subcategories)
            category->sort_filters(true);
}

void FilterCategory::sort_subcategories(bool recursive)
{
    std::sort(m_subcategories.begin(), m_subcategories.end(), [](const FilterCategory* a, const FilterCategory* b) {
        return compare_no_case(a->get_name(), b->get_name()) < 0;
    });
    if (recursive)
        for (FilterCategory* category : m_subcategories)
            category->sort_subcategories(true);
}

bool FilterCategory::load_shortcuts(const Serialization::DataItem&)
{
    return false;
}

bool FilterCategory::validate_name(const std::wstring& name, FilterStorageBase& storage)
{
    // Besides the empty name, the two names that file systems reserve for the current and the
    // parent folder are refused.
    if (name.empty() || name == L"." || name == L"..")
    {
        storage.show_message(L"Please specify the category name.");
        return false;
    }
    if (name.find_first_of(FORBIDDEN_NAME_CHARACTERS) != std::wstring::npos)
    {
        std::wstring message = L"A category name can't contain any of the following characters: \n";
        for (const wchar_t* character = FORBIDDEN_NAME_CHARACTERS; *character != 0; ++character)
        {
            // A space goes before each character but the first, so the list in the message neither
            // starts nor ends with one.
            if (character != FORBIDDEN_NAME_CHARACTERS)
                message += L' ';
            message += *character;
        }
        storage.show_message(message);
        return false;
    }
    // The comparison is exact, so a name that differs from an existing one only by case is
    // accepted. Only direct subcategories are compared; the same name may occur at another level
    // of the tree.
    if (find_subcategory_by_name(name) != nullptr)
    {
        storage.show_message(format(L"Category with name '%ls' already exists.", name.c_str()));
        return false;
    }
    return true;
}

void FilterCategory::load_filters(FilterStorage&, CachedFilterInfos&, bool&, FilterLoadProgressHook, void*)
{
}

void FilterCategory::remove_from_storage(FilterStorage& storage, bool delete_files)
{
    // The front item is taken anew each time because the list shrinks under the loop. The storage
    // must take the item out of this category on each call, or the loop would not end.
    while (!m_filters.empty())
        storage.remove_item(m_filters.front(), this, false, delete_files);
    while (!m_subcategories.empty())
        storage.remove_item(m_subcategories.front(), this, false, delete_files);
    // Leaving the parent comes last, once the category is empty. The object is only detached here
    // and not deleted.
    if (m_parent != nullptr)
        m_parent->remove_subcategory(this);
}

void FilterCategory::forget_subtree(FilterStorageBase& storage, bool with_filters) const
{
    // The count is read once, so the storage must not add or remove items of this category while
    // it forgets them.
    const uint32_t count = get_items_count(false);
    for (uint32_t index = 0; index < count; ++index)
    {
        // A subcategory passes the request down before it is itself forgotten, so descendants go
        // before their parent. Without with_filters the filters are skipped at each level.
        FilterCategoryItem* item = get_item(index);
        if (const auto* subcategory = dynamic_cast<const FilterCategory*>(item))
            subcategory->forget_subtree(storage, with_filters);
        else if (!with_filters)
            continue;
        storage.forget_item(item);
    }
}

void FilterCategory::remove_empty_subcategories()
{
    // The position advances only past a category that stays, because erasing moves the next one
    // into the same place. For an empty A, a filled B and an empty C, A is erased at 0, B is then
    // kept at 0, and C is erased at 1.
    size_t position = 0;
    while (position < m_subcategories.size())
    {
        FilterCategory* category = m_subcategories[position];
        // Children are pruned first, so a category whose descendants are all empty has lost them
        // by the time its own count is tested.
        category->remove_empty_subcategories();
        if (category->get_filters_count(true) != 0)
        {
            ++position;
            continue;
        }
        // The storage is told while the object still exists, since it receives the pointer. The
        // list entry goes next and the deletion comes last, so the list never holds a pointer to a
        // deleted category.
        if (m_storage != nullptr)
            m_storage->forget_item(category);
        m_subcategories.erase(m_subcategories.begin() + static_cast<std::ptrdiff_t>(position));
        delete category;
    }
}

void FilterCategory::forget_subcategory(FilterCategory*)
{
}

void FilterCategory::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    // Moving within one category is a no-op; without this test the removal below would take out
    // the very items that were just copied.
    if (source == this)
        return;
    // Copying comes before removal, so a copy that raises leaves the source as it was. Without a
    // source the move amounts to a copy. The base versions of both steps do nothing, so the effect
    // comes from the overrides.
    copy_items(items, storage);
    if (source != nullptr)
        source->remove_items(items, storage);
}

void FilterCategory::copy_items(const FilterCategoryItems&, FilterStorage&)
{
}

void FilterCategory::remove_items(const FilterCategoryItems&, FilterStorage&)
{
}

void FilterCategory::add_filters_of(const FilterCategory& category)
{
    // add_filter raises on a filter that is already listed here; the filters added before it then
    // stay in the category.
    for (FilterInfo* filter : category.m_filters)
        add_filter(filter);
}

FilterCategory* FilterCategory::get_top_category()
{
    FilterCategory* category = this;
    // The climb stops below a root or at a category without a parent. In a chain of root, group
    // and subgroup, both the group and the subgroup give the group. A root without a parent gives
    // itself.
    while (category->m_parent != nullptr && dynamic_cast<FilterCategoryRoot*>(category->m_parent) == nullptr)
        category = category->m_parent;
    return category;
}

void FilterCategory::add_filter(FilterInfo* filter)
{
    // The test comes before either container is changed, so a refused filter leaves the category
    // as it was.
    if (m_filter_set.count(filter) != 0)
        throw Zelk::ArgumentError(format(L"Filter '%ls' already present in filter category '%ls'.",
                                         filter->get_name().c_str(), m_name.c_str()));
    m_filters.push_back(filter);
    m_filter_set.insert(filter);
}

void FilterCategory::remove_filter(const FilterInfo* filter)
{
    // The set answers first, which spares the linear search for a filter that is not listed. As
    // both containers hold the same filters, the search below is then sure to find one and never
    // erases at the end position.
    if (m_filter_set.erase(filter) == 0)
        return;
    m_filters.erase(std::find(m_filters.begin(), m_filters.end(), filter));
}

void FilterCategory::add_subcategory(FilterCategory* category)
{
    if (category == nullptr)
        throw Zelk::ArgumentError(L"Cannot attach zerro category.");
    if (std::find(m_subcategories.begin(), m_subcategories.end(), category) != m_subcategories.end())
        throw Zelk::ArgumentError(format(L"Category '%ls' already present in filter category '%ls'.",
                                         category->m_name.c_str(), m_name.c_str()));
    // From here on this category owns the subcategory and deletes it in its destructor. The parent
    // pointer of the subcategory is not set here, and after either error above the caller still
    // owns the object.
    m_subcategories.push_back(category);
}

FilterInfo* FilterCategory::get_filter(uint32_t index) const
{
    // The index counts filters alone, unlike that of get_item, where the subcategories come first.
    if (index >= m_filters.size())
        throw Zelk::ArgumentError(format(L"Invalid filter index (%u) for filter category '%ls' (total -- %u).", index,
                                         m_name.c_str(), static_cast<uint32_t>(m_filters.size())));
    return m_filters[index];
}

FilterCategory* FilterCategory::get_subcategory(uint32_t index) const
{
    if (index >= m_subcategories.size())
        throw Zelk::ArgumentError(format(L"Invalid subcategory index (%u) for filter category '%ls' (total -- %u).",
                                         index, m_name.c_str(), static_cast<uint32_t>(m_subcategories.size())));
    return m_subcategories[index];
}

uint32_t FilterCategory::get_subcategory_index(const FilterCategory* category) const
{
    const auto found = std::find(m_subcategories.begin(), m_subcategories.end(), category);
    if (found == m_subcategories.end())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(found - m_subcategories.begin());
}

FilterCategory* FilterCategory::find_subcategory_by_name(const std::wstring& name) const
{
    for (FilterCategory* category : m_subcategories)
        if (category->m_name == name)
            return category;
    return nullptr;
}

FilterCategory* FilterCategory::find_category_by_stored_path(const std::wstring& path) const
{
    for (FilterCategory* category : m_subcategories)
    {
        // Unlike find_category, this compares the stored path and not the virtual get_path, and it
        // does not test the category on which it is called.
        if (category->m_path == path)
            return category;
        if (FilterCategory* found = category->find_category_by_stored_path(path))
            return found;
    }
    return nullptr;
}

FilterCategory* FilterCategory::find_owner(const FilterCategoryItem* item)
{
    // A filter can be listed in several categories; the first one met is returned, with a parent
    // tested before its children.
    if (contains(item, false))
        return this;
    for (FilterCategory* category : m_subcategories)
        if (FilterCategory* owner = category->find_owner(item))
            return owner;
    return nullptr;
}

uint32_t FilterCategory::count_new_filters(const FilterStorageBase& storage) const
{
    uint32_t count = 0;
    for (const FilterInfo* filter : m_filters)
        if (storage.is_new_filter(filter))
            ++count;
    // The count covers the whole subtree, and a new filter listed in two of its categories counts
    // twice.
    for (const FilterCategory* category : m_subcategories)
        count += category->count_new_filters(storage);
    return count;
}

// With the base Blur, a first counter of 1 and Blur (1) already taken, the result is Blur (2). The
// last two arguments serve only the failure report and have no influence on the name.
std::wstring FilterCategory::make_first_free_name(const std::wstring& base, unsigned first_counter,
                                                  const char* function, unsigned check_line) const
{
    for (unsigned name_id = first_counter;; ++name_id)
    {
        // The largest value is refused before it is used, so the increment can never wrap round to
        // 0 and start the search again.
        if (!(name_id < std::numeric_limits<unsigned>::max()))
            Zelk::Helpers::raise_check_failed("name_id < std::numeric_limits<unsigned>::max()",
                                              L"unique name identifier overflow", function,
                                              "PVN/Source/PVNLib/FilterStorage", check_line);
        std::wstring candidate = format(L"%ls (%u)", base.c_str(), name_id);
        if (find_subcategory_by_name(candidate) == nullptr)
            return candidate;
    }
}

std::wstring FilterCategory::make_unique_category_name(const std::wstring& name) const
{
    if (find_subcategory_by_name(name) == nullptr)
        return name;
    return make_first_free_name(name, 1, "make_unique_category_name", 1088);
}

std::wstring FilterCategory::make_unique_copy_category_name(const std::wstring& name) const
{
    if (find_subcategory_by_name(name) == nullptr)
        return name;
    // If Sky is taken, the next choices are Sky - Copy, then Sky - Copy (2), then Sky - Copy (3).
    // The numbers start at 2 because the copy without a number is the first.
    const std::wstring base = name + L" - Copy";
    if (find_subcategory_by_name(base) == nullptr)
        return base;
    return make_first_free_name(base, 2, "make_unique_copy_category_name", 1105);
}

// Each mode only reorders m_filters, so the set of filters needs no update. A mode outside 1 to 5
// leaves the order unchanged.
void FilterCategory::sort_filters_by(uint32_t mode)
{
    switch (mode)
    {
    case 1:
        // Every filter must be a library filter, also the only one of a list.
        for (const FilterInfo* filter : m_filters)
            static_cast<void>(Zelk::checked_cast<const LibraryFilterInfo>(filter));
        std::sort(m_filters.begin(), m_filters.end(), library_id_then_name);
        break;
    case 2:
        std::sort(m_filters.begin(), m_filters.end(), name_then_author);
        break;
    case 3:
        std::sort(m_filters.begin(), m_filters.end(), author_then_name);
        break;
    case 4:
    case 5:
    {
        // Popularity comes from the library structure of the storage, so these two modes cannot
        // work without one; the error is raised even for an empty category.
        if (m_storage == nullptr)
            throw Zelk::StateError(format(L"Filter category '%ls' has no storage.", m_name.c_str()));
        struct Key
        {
            const FilterInfo* filter;
            double popularity;
            bool pick;
        };
        // Every filter must have its family in the structure (get_family raises otherwise).
        const LibraryStructure& structure = m_storage->get_library_structure();
        // The keys are complete before anything is reordered, so a filter of the wrong type or
        // without a family raises while m_filters still has its old order. It also means one
        // family lookup per filter instead of one per comparison.
        std::vector<Key> keys;
        keys.reserve(m_filters.size());
        for (FilterInfo* filter : m_filters)
        {
            const int32_t id = Zelk::checked_cast<LibraryFilterInfo>(filter)->get_library_id();
            const LibraryStructure::Family& family = structure.get_family(id);
            keys.push_back({filter, get_popularity(family, id), family.m_editor_pick});
        }
        const bool picks_first = mode == 5;
        // In mode 5 an editor's pick with popularity 2 precedes another filter with popularity 50;
        // in mode 4 the second one comes first. Picks among themselves are ordered by popularity,
        // and equal values fall back to library id and name.
        std::sort(keys.begin(), keys.end(), [picks_first](const Key& a, const Key& b) {
            if (picks_first && a.pick != b.pick)
                return a.pick;
            if (a.popularity != b.popularity)
                return a.popularity > b.popularity;
            return library_id_then_name(a.filter, b.filter);
        });
        // The sorted pointers go back into the same slots. They came from m_filters as non-const
        // pointers, so the cast only restores what the key had narrowed.
        for (size_t i = 0; i < keys.size(); ++i)
            m_filters[i] = const_cast<FilterInfo*>(keys[i].filter);
        break;
    }
    default:
        break;
    }
}

// ---- FilterCategoryRoot ----

FilterCategoryRoot::FilterCategoryRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                                       const std::wstring& file_path)
    : FilterCategory(storage, name, parent, std::wstring()), m_file_path(file_path)
{
}

void FilterCategoryRoot::clear_filters()
{
    FilterCategory::clear_filters();
    // The subcategories stay in place and lose only their filters. The call is virtual, and the
    // plain version clears one level, so deeper levels are reached only through an override.
    for (FilterCategory* category : get_subcategories())
        category->clear_filters();
}

void FilterCategoryRoot::store_reference(Serialization::DataItem& item) const
{
    // Only the kind and the name are written, so the name is what tells one root from another when
    // the reference is read back.
    item.add_parameter(Serialization::TYPE_ID, L"category_kind").set_id(L"root");
    item.add_parameter(Serialization::TYPE_ID, L"category_name").set_id(get_name());
}

FilterCategory* FilterCategoryRoot::find_by_name(const std::wstring& name)
{
    // The root itself is tested first and hides a subcategory of the same name. Deeper levels are
    // not searched.
    if (get_name() == name)
        return this;
    return find_subcategory_by_name(name);
}

std::wstring FilterCategoryRoot::get_full_file_path() const
{
    // An empty path stays empty instead of turning into the storage folder, an absolute one needs
    // no folder, and without a storage there is no folder to put in front, so a relative path is
    // then returned as it is.
    if (m_file_path.empty() || Zelk::IO::is_absolute_path(m_file_path) || get_storage() == nullptr)
        return m_file_path;
    return Zelk::IO::combine_path(get_storage()->get_folder(), m_file_path);
}

} // namespace PVNLib
