// The history of used filters: age groups, the locked items and "Recent.xml".
#include "PVNLib/Library/FilterHistory.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <ctime>

namespace PVNLib
{

using namespace Serialization;

namespace
{

const wchar_t* const GROUP_NAMES[] = {L"Today", L"Last Week", L"Last Month", L"Older Entries"};
constexpr uint32_t GROUP_COUNT = 4;

std::unique_ptr<Schema> build_history_schema()
{
    auto root = std::make_unique<Schema>(L"FilterShortcuts", ITEM_REQUIRED_UNIQUE);
    Schema& filter = root->add_item(L"Filter", ITEM_NORMAL);
    filter.add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    filter.add_parameter(L"time", TYPE_LONG_INTEGER, PARAMETER_REQUIRED);
    return root;
}

const Schema& get_history_schema()
{
    static const std::unique_ptr<Schema> schema = build_history_schema();
    return *schema;
}

int64_t now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

// ---- FilterCategoryRecent ----

void FilterCategoryRecent::sort_filters(bool recursive)
{
    reorder_filters([](const FilterInfo* a, const FilterInfo* b) {
        if (a->get_last_used_time() != b->get_last_used_time())
            return a->get_last_used_time() > b->get_last_used_time();
        if (const int names = Zelk::Strings::compare_no_case(a->get_name(), b->get_name()); names != 0)
            return names < 0;
        return Zelk::Strings::compare_no_case(a->get_author(), b->get_author()) < 0;
    });
    if (recursive)
        for (FilterCategory* category : get_subcategories())
            category->sort_filters(true);
}

void FilterCategoryRecent::store_filters(DataItem& item) const
{
    for (const FilterInfo* filter : get_filters())
    {
        DataItem& entry = item.add_item(L"Filter");
        entry.add_parameter(TYPE_ID, L"path").set_id(filter->get_shortcut_id());
        entry.add_parameter(TYPE_LONG_INTEGER, L"time").set_long_integer(filter->get_last_used_time());
    }
}

// ---- FilterCategoryRecentRoot ----

FilterCategoryRecentRoot::FilterCategoryRecentRoot(const std::wstring& name, FilterCategory* parent,
                                                   FilterStorageBase* storage, const std::wstring& file_name)
    : FilterCategoryShortcutsRoot(name, parent, storage, file_name),
      m_locked(std::make_unique<FilterCategoryShortcuts>(L"Locked items", storage, this))
{
    for (const wchar_t* group_name : GROUP_NAMES)
    {
        auto group = std::make_unique<FilterCategoryRecent>(group_name, storage, this);
        add_subcategory(group.get());
        group.release();
    }
}

FilterCategoryRecentRoot::~FilterCategoryRecentRoot() = default;

uint32_t FilterCategoryRecentRoot::get_age_group(int64_t now, int64_t last_used)
{
    // Unsigned: a time from a file may lie anywhere in the 64-bit range.
    const uint64_t age = static_cast<uint64_t>(now) - static_cast<uint64_t>(last_used);
    if (age < 86400u)
        return 0;
    if (age < 604800u)
        return 1;
    if (age < 2678400u)
        return 2;
    return 3;
}

void FilterCategoryRecentRoot::load_item(bool& problem, const DataItem& item)
{
    FilterInfo* filter = find_shortcut_target(get_storage(), item.get_parameter(L"path").get_id());
    if (filter == nullptr)
    {
        problem = true;
        return;
    }
    const int64_t time = item.get_parameter(L"time").get_long_integer();
    if (time > now())
    {
        problem = true;
        return;
    }
    if (contains(filter, true))
    {
        if (time > filter->get_last_used_time())
            filter->set_last_used_time(time);
        return;
    }
    filter->set_last_used_time(time);
    add_filter(filter);
}

bool FilterCategoryRecentRoot::reload()
{
    clear_filters();
    const std::wstring path = get_full_file_path();
    if (!Zelk::IO::file_exists(path))
        return true;
    // Stays set when the file cannot be read: a damaged file is a load problem as a missing filter is, besides
    // the message that names it and where it was set aside.
    bool problem = true;
    try
    {
        const std::unique_ptr<DataItem> root = read_bookkeeping_file(path, get_history_schema());
        problem = false;
        for (const DataItem& item : root->get_items())
            load_item(problem, item);
    }
    catch (...)
    {
        report_unreadable_shortcuts_file(path, get_storage());
    }
    // The entries read before a failure stay: they are grouped below.
    if (problem && get_storage() != nullptr)
        get_storage()->report_problem(7, get_application_version(), std::wstring());
    const int64_t current = now();
    for (FilterInfo* filter : get_filters())
        group(get_age_group(current, filter->get_last_used_time())).add_filter(filter);
    FilterCategory::clear_filters();
    return !problem;
}

void FilterCategoryRecentRoot::remove_shortcuts(FilterCategoryItem* item, bool recursive)
{
    FilterCategoryShortcutsRoot::remove_shortcuts(item, recursive);
    m_locked->remove_shortcut(item, false);
}

bool FilterCategoryRecentRoot::add_recent(FilterInfo* filter)
{
    if (!m_locked->contains(filter, false))
        for (uint32_t index = 1; index < GROUP_COUNT; ++index)
            Zelk::checked_cast<FilterCategoryShortcuts>(&group(index))->remove_shortcut(filter, true);
    Zelk::checked_cast<FilterCategoryShortcuts>(&group(0))->add_shortcut(filter);
    return true;
}

void FilterCategoryRecentRoot::lock(FilterInfo* filter)
{
    m_locked->add_shortcut(filter);
}

void FilterCategoryRecentRoot::release_locked()
{
    const FilterCategory& today = group(0);
    for (FilterInfo* filter : m_locked->get_filters())
        if (today.contains(filter, false))
            for (uint32_t index = 1; index < GROUP_COUNT; ++index)
                Zelk::checked_cast<FilterCategoryShortcuts>(&group(index))->remove_shortcut(filter, false);
    m_locked->clear_filters();
}

void FilterCategoryRecentRoot::clear_group(FilterCategory* group)
{
    release_locked();
    if (group != nullptr)
        group->clear_filters();
}

void FilterCategoryRecentRoot::refresh_periods()
{
    release_locked();
    const int64_t current = now();
    for (uint32_t index = 0; index < GROUP_COUNT; ++index)
    {
        const std::vector<FilterInfo*> filters = group(index).get_filters();
        for (FilterInfo* filter : filters)
        {
            if (filter->get_last_used_time() > current)
                continue;
            const uint32_t age = get_age_group(current, filter->get_last_used_time());
            if (age == index)
                continue;
            auto& from = *Zelk::checked_cast<FilterCategoryShortcuts>(&group(index));
            from.remove_shortcut(filter, false);
            Zelk::checked_cast<FilterCategoryShortcuts>(&group(age))->add_shortcut(filter);
        }
    }
}

void FilterCategoryRecentRoot::save()
{
    release_locked();
    if (get_subcategories().size() != GROUP_COUNT)
        throw Zelk::StateError(L"Unexpected recent categories size.");
    DataItem root(L"FilterShortcuts");
    for (const FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryRecent>(category)->store_filters(root);
    write_bookkeeping_file(get_full_file_path(), get_history_schema(), root);
}

} // namespace PVNLib
