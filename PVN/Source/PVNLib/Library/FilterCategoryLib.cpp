// The library root, its groups and the library categories.
#include "PVNLib/Library/FilterCategoryLib.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

// Every occurrence of the suffix is replaced, not just one at the end, and text without it comes
// back unchanged. With "Ad Filters" the suffix is found at 2, so "Ad" and "s" are appended and
// start becomes 2 + 8 = 10; nothing is left after that, and the result is "Ads".
std::wstring make_group_display_name(const std::wstring& structure_name)
{
    static const std::wstring suffix = L" Filters";
    std::wstring name;
    size_t start = 0;
    for (size_t found = structure_name.find(suffix); found != std::wstring::npos;
         found = structure_name.find(suffix, start))
    {
        name.append(structure_name, start, found - start);
        name += L's';
        start = found + suffix.size();
    }
    name.append(structure_name, start, std::wstring::npos);
    return name;
}

} // namespace

// ---- FilterCategoryLibRoot ----

FilterCategoryLibRoot::FilterCategoryLibRoot(const std::wstring& name, FilterCategory* parent,
                                             FilterStorageBase* storage)
    : FilterCategoryRoot(name, parent, storage, std::wstring())
{
    // Group objects run this constructor too, since FilterCategoryLibGroup derives from the root
    // class, so root and groups both start expanded.
    set_expanded(true, 0);
}

// Groups inherit this override, so clearing a group drops its categories as well. Pointers from
// obtain_group or find_category_by_id must be fetched again afterwards.
void FilterCategoryLibRoot::clear_filters()
{
    FilterCategoryRoot::clear_filters();
    delete_subcategories();
}

void FilterCategoryLibRoot::sort_subcategories(bool recursive)
{
    for (FilterCategory* group : get_subcategories())
        Zelk::checked_cast<FilterCategoryLibGroup>(group)->sort_subcategories(recursive);
}

// Asks the groups in list order and stops at the first hit. The call is virtual: a group's
// override searches its own categories, which ends the descent after one level.
FilterCategoryLib* FilterCategoryLibRoot::find_category_by_id(int32_t id) const
{
    for (FilterCategory* group : get_subcategories())
        if (FilterCategoryLib* found = Zelk::checked_cast<FilterCategoryLibGroup>(group)->find_category_by_id(id))
            return found;
    return nullptr;
}

// Name and order together identify a group, so the same name with another order gives a second
// group. The comparison uses the converted display name, because that is what the groups were
// created with.
FilterCategoryLibGroup* FilterCategoryLibRoot::obtain_group(const std::wstring& structure_name, int32_t order)
{
    const std::wstring name = make_group_display_name(structure_name);
    for (FilterCategory* category : get_subcategories())
    {
        if (category->get_name() != name)
            continue;
        auto* group = Zelk::checked_cast<FilterCategoryLibGroup>(category);
        if (group->get_order() == order)
            return group;
    }
    auto* group = new FilterCategoryLibGroup(name, order, this, get_storage());
    // Inserting before the first greater order keeps the list ascending without a sort, and puts a
    // new group after those of equal order. With orders 1, 3, 5, a new 3 goes between 3 and 5.
    std::vector<FilterCategory*>& groups = subcategories();
    // Before the first group of a greater order; a subcategory that is no group is passed over.
    const auto later = std::find_if(groups.begin(), groups.end(), [order](FilterCategory* category) {
        const auto* group = dynamic_cast<const FilterCategoryLibGroup*>(category);
        return group != nullptr && group->get_order() > order;
    });
    groups.insert(later, group);
    return group;
}

void FilterCategoryLibRoot::sort_filters_by_mode(uint32_t mode)
{
    for (FilterCategory* group : get_subcategories())
        for (FilterCategory* category : Zelk::checked_cast<FilterCategoryLibGroup>(group)->get_subcategories())
            Zelk::checked_cast<FilterCategoryLib>(category)->sort_filters_by_mode(mode);
}

// ---- FilterCategoryLibGroup ----

FilterCategoryLibGroup::FilterCategoryLibGroup(const std::wstring& name, int32_t order, FilterCategory* parent,
                                               FilterStorageBase* storage)
    : FilterCategoryLibRoot(name, parent, storage), m_order(order)
{
}

// The flag has no effect here: just the direct categories are sorted, and their filters stay as
// they are.
void FilterCategoryLibGroup::sort_subcategories(bool)
{
    // Every subcategory must be a library category, also the only one of a list.
    for (FilterCategory* category : get_subcategories())
        static_cast<void>(Zelk::checked_cast<FilterCategoryLib>(category));
    // Equal entries must compare as not less in both directions, as std::sort requires. Categories
    // with the same order and the same name apart from case may end up in either sequence.
    std::sort(subcategories().begin(), subcategories().end(), [](FilterCategory* a, FilterCategory* b) {
        const int32_t a_order = Zelk::checked_cast<FilterCategoryLib>(a)->get_group_order();
        const int32_t b_order = Zelk::checked_cast<FilterCategoryLib>(b)->get_group_order();
        if (a_order != b_order)
            return a_order < b_order;
        return Zelk::Strings::compare_no_case(a->get_name(), b->get_name()) < 0;
    });
}

// Reads back the text that FilterCategoryLib::get_location writes for a non-negative id. "12abc"
// gives 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12, and stops at "a". A key such as "abc" is not
// rejected but looks up id 0.
FilterCategory* FilterCategoryLibGroup::find_subcategory(const std::wstring& key)
{
    // The leading decimal digits, as an unsigned number kept to 32 bits; none gives 0.
    uint32_t id = 0;
    for (const wchar_t character : key)
    {
        if (character < L'0' || character > L'9')
            break;
        id = id * 10 + static_cast<uint32_t>(character - L'0');
    }
    return find_category_by_id(static_cast<int32_t>(id));
}

// The match is exact and case-sensitive. The categories inside are not searched, so a category's
// name gives null here.
FilterCategory* FilterCategoryLibGroup::find_by_name(const std::wstring& name)
{
    return get_name() == name ? this : nullptr;
}

// If two categories share an id, the one earlier in the current sort order wins.
FilterCategoryLib* FilterCategoryLibGroup::find_category_by_id(int32_t id) const
{
    for (FilterCategory* category : get_subcategories())
    {
        auto* library_category = Zelk::checked_cast<FilterCategoryLib>(category);
        if (library_category->get_library_id() == id)
            return library_category;
    }
    return nullptr;
}

// ---- FilterCategoryLib ----

FilterCategoryLib::FilterCategoryLib(FilterStorageBase* storage, const std::wstring& name, int32_t library_id,
                                     int32_t group_order, FilterCategory* parent)
    : FilterCategory(storage, name, parent, std::wstring()), m_library_id(library_id), m_group_order(group_order)
{
}

std::wstring FilterCategoryLib::get_location() const
{
    return Zelk::Strings::format(L"%d", m_library_id);
}

void FilterCategoryLib::clear_filters()
{
    FilterCategory::clear_filters();
    delete_subcategories();
}

// Just the kind and the id are written, not the name, so the reference still fits after the
// category is renamed.
void FilterCategoryLib::store_reference(Serialization::DataItem& item) const
{
    item.add_parameter(Serialization::TYPE_ID, L"category_kind").set_id(L"library");
    item.add_parameter(Serialization::TYPE_INTEGER, L"category_id").set_integer(m_library_id);
}

} // namespace PVNLib
