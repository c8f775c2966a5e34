// The library part of a load: the categories of the library structure and the downloaded library filters,
// built from the cached information unless their files changed.
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/FlushBatch.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <map>
#include <set>

using Zelk::Strings::format;

namespace PVNLib
{

void FilterStorage::rebuild_library_categories()
{
    FilterCategoryLibRoot& root = *m_content.library_root;
    // The active category survives when a category of the same id (or a group of the same name) comes back.
    bool remember_id = false;
    int32_t remembered_id = 0;
    std::wstring remembered_group;
    if (const FilterCategory* active = m_content.active_category)
    {
        if (const auto* category = dynamic_cast<const FilterCategoryLib*>(active))
        {
            remember_id = true;
            remembered_id = category->get_library_id();
            m_content.active_category = nullptr;
        }
        else if (const auto* group = dynamic_cast<const FilterCategoryLibGroup*>(active))
        {
            remembered_group = group->get_name();
            m_content.active_category = nullptr;
        }
    }
    root.clear_filters();
    for (const auto& [id, structure_category] : m_library_structure->get_categories())
    {
        const LibraryStructure::Group* structure_group = m_library_structure->find_group(structure_category.m_group);
        if (structure_group == nullptr)
            continue;
        FilterCategoryLibGroup* group =
            root.obtain_group(structure_group->m_name.get_value(), structure_group->m_order);
        auto* category = new FilterCategoryLib(this, structure_category.m_name.get_value(), structure_category.m_id,
                                               structure_group->m_order, group);
        group->add_subcategory(category);
        if (!remembered_group.empty() && m_content.active_category == nullptr && group->get_name() == remembered_group)
            m_content.active_category = group;
        if (remember_id && m_content.active_category == nullptr && category->get_library_id() == remembered_id)
            m_content.active_category = category;
    }
}

bool FilterStorage::link_library_filter(std::unique_ptr<LibraryFilterInfo>& filter)
{
    const int32_t library_id = filter->get_library_id();
    if (!m_library_structure->has_filter(library_id, filter->get_version()))
        return false;
    const int32_t category_id = m_library_structure->get_family_category(library_id);
    FilterCategory* found = find_library_category(category_id);
    if (found == nullptr)
        return false;
    auto* category = Zelk::checked_cast<FilterCategoryLib>(found);
    if (category->get_library_id() != category_id)
        return false;
    add_library_filter(std::move(filter), category);
    return true;
}

void FilterStorage::move_dropped_library_filters(std::vector<std::unique_ptr<LibraryFilterInfo>>& dropped)
{
    const auto report = [](const std::wstring& path, const Zelk::Exception& error) {
        // Its file stays in the library folder, where the next change of the structure finds it again.
        Zelk::Kernel::log_message(format(L"The library filter %ls could not be moved to the custom filters: %ls\n",
                                         path.c_str(), error.get_message().c_str()));
    };
    // Every copy is written and flushed, the copies together, before any library file goes.
    std::vector<LibraryFilterInfo*> copied;
    try
    {
        Zelk::IO::FlushBatch batch;
        for (std::unique_ptr<LibraryFilterInfo>& filter : dropped)
        {
            try
            {
                ensure_filter_loaded(*filter);
                if (!filter->load_my_presets(m_library_folder))
                    report_problem(LOAD_PROBLEM_INVALID_PRESETS, get_application_version(), filter->get_path());
                filter->load_my_settings(m_library_folder);
                filter->convert_my_presets_to_factory();
                auto custom = std::make_unique<FilterInfo>();
                custom->load_from_item(filter->build_item());
                custom->set_schema(filter->get_schema());
                custom->set_localized_name(filter->get_localized_name());
                save_user_filter(std::move(custom), nullptr, nullptr);
                copied.push_back(filter.get());
            }
            catch (const Zelk::Exception& error)
            {
                report(filter->get_path(), error);
            }
        }
        batch.flush();
    }
    catch (const Zelk::Exception& error)
    {
        for (LibraryFilterInfo* filter : copied)
            report(filter->get_path(), error);
        copied.clear();
    }
    // The copies are on disk: the library's files and the user's presets beside them go. A file that cannot be
    // removed is told and left: failing the load here would undo it while the copy stays, and the next reload
    // would copy the filter a second time.
    for (LibraryFilterInfo* filter : copied)
    {
        const std::wstring path = filter->get_path();
        try
        {
            if (may_remove(path))
                Zelk::IO::delete_file(path, true);
            const std::wstring presets = filter->get_my_presets_path(m_library_folder);
            if (may_remove(presets))
                Zelk::IO::delete_file(presets, true);
        }
        catch (const Zelk::Exception& error)
        {
            report(path, error);
        }
    }
    dropped.clear();
}

void FilterStorage::load_library_filters(bool first_load, CachedFilterInfos& cached, bool& changed,
                                         std::vector<std::unique_ptr<LibraryFilterInfo>>& dropped)
{
    const bool up_to_date = m_system_up_to_date;
    m_system_up_to_date = true;
    clear_library_filters();
    const std::wstring folder = Zelk::IO::combine_path(m_library_folder, m_library_filters_subfolder);
    Zelk::IO::NodeInfoList files;
    if (Zelk::IO::directory_exists(folder))
        Zelk::IO::get_node_list(folder, L"*.pvxml", Zelk::IO::filter_files, files);
    const Version& application = get_application_version();
    const auto from_cache = [](const std::wstring& path, const CachedFilterInfo& record) {
        std::unique_ptr<LibraryFilterInfo> filter = LibraryFilterInfo::create_from_cached_info(path, record, true);
        if (!filter)
            throw Zelk::StateError(format(L"Could not create filter %ls from cache.", path.c_str()));
        return filter;
    };
    // A file that cannot be read is left out and reported.
    using Reader = std::unique_ptr<LibraryFilterInfo> (*)(const std::wstring&, uint32_t&, Version&);
    const auto read_or_report = [this](const std::wstring& path, Reader reader) {
        uint32_t status = 0;
        Version version;
        std::unique_ptr<LibraryFilterInfo> read = reader(path, status, version);
        if (status != FILTER_READ_OK || !read)
        {
            report_problem(static_cast<int32_t>(status != FILTER_READ_OK ? status : FILTER_READ_NO_INFORMATION),
                           version, path);
            read.reset();
        }
        return read;
    };
    // The files shown before this reload: only those can be dropped by it.
    std::set<std::wstring> shown;
    if (!first_load && m_replaced != nullptr && !m_library_borrowed)
        for (const std::unique_ptr<LibraryFilterInfo>& filter : m_replaced->library_filters)
            shown.insert(filter->get_path());
    for (const Zelk::IO::NodeInfo& file : files)
    {
        const std::wstring path = Zelk::IO::combine_path(folder, file.name);
        const std::wstring key = LibraryFilterInfo::make_library_name(path);
        const auto entry = cached.find(key);
        std::unique_ptr<LibraryFilterInfo> filter;
        if (entry == cached.end())
        {
            std::unique_ptr<LibraryFilterInfo> read = read_or_report(path, &LibraryFilterInfo::read_header);
            if (!read)
                continue;
            const auto inserted = cached.insert_or_assign(key, CachedFilterInfo::from_filter(*read)).first;
            changed = true;
            filter = from_cache(path, inserted->second);
        }
        else if (application < entry->second.m_version)
        {
            changed = true;
            report_problem(entry->second.m_version.get_major() > application.get_major() ? LOAD_PROBLEM_NEWER_MAJOR
                                                                                         : LOAD_PROBLEM_NEWER_MINOR,
                           entry->second.m_version, path);
            continue;
        }
        else if (is_cached_time_current(entry->second.m_time, file.time))
        {
            filter = from_cache(path, entry->second);
        }
        else if (up_to_date)
        {
            // The file changed since its entry was made.
            changed = true;
            std::unique_ptr<LibraryFilterInfo> read = read_or_report(path, &LibraryFilterInfo::load);
            if (!read)
                continue;
            entry->second.m_time = static_cast<uint64_t>(read->get_time());
            entry->second.m_author = read->get_author();
            entry->second.m_name = read->get_localized_name();
            filter = from_cache(path, entry->second);
        }
        else
        {
            // The "System" folder was just copied: only the file times changed.
            entry->second.m_time = file.time;
            filter = from_cache(path, entry->second);
            changed = true;
        }
        // A filter the structure does not place is not shown; its file stays. One that was shown until a change
        // of the structure dropped it moves to the custom filters. Moving every unplaced file on any reload would
        // make a reload with nothing changed turn files the library never offered (a version the structure does
        // not list, a family it never had) into custom filters and delete them, which no fresh start does.
        if (!link_library_filter(filter) && shown.count(path) != 0)
            dropped.push_back(std::move(filter));
    }
}

void FilterStorage::remove_duplicate_library_filters()
{
    std::map<int32_t, int32_t> newest;
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
    {
        const auto [entry, inserted] = newest.emplace(filter->get_library_id(), filter->get_version());
        if (!inserted && entry->second < filter->get_version())
            entry->second = filter->get_version();
    }
    std::vector<LibraryFilterInfo*> obsolete;
    for (const std::unique_ptr<LibraryFilterInfo>& filter : m_content.library_filters)
        if (filter->get_version() < newest[filter->get_library_id()])
            obsolete.push_back(filter.get());
    for (LibraryFilterInfo* filter : obsolete)
    {
        FilterCategory* category =
            find_library_category(m_library_structure->get_family_category(filter->get_library_id()));
        if (category == nullptr)
            continue;
        const std::wstring path = filter->get_path();
        category->remove_filter(filter);
        forget_item(filter);
        const auto found = std::find_if(m_content.library_filters.begin(), m_content.library_filters.end(),
                                        [filter](const auto& entry) { return entry.get() == filter; });
        m_content.library_filters.erase(found);
        if (may_remove(path))
            Zelk::IO::delete_file(path, true);
    }
}

} // namespace PVNLib
