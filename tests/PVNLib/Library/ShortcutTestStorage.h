// A filter storage for the shortcut trees: filters looked up by offline id in a map, a library folder on
// disk for the list files, and the reported load problems recorded.
#pragma once

#include "FilterStorageFixture.h"

#include "PVNLib/Library/FilterStorageBase.h"

#include "Zelk_Core/Exception.h"

#include <map>

namespace ParvaneTests
{

// Built before the storage base, which registers a handler in it.
struct EnvironmentHolder
{
    Zelk::OS::Environment m_environment_holder;
};

class ShortcutTestStorage : private EnvironmentHolder, public PVNLib::FilterStorageBase
{
public:
    ShortcutTestStorage() : PVNLib::FilterStorageBase(m_environment_holder), m_folder_path(m_folder.path()) {}
    ~ShortcutTestStorage() override { release(); }

    // Makes a filter with the offline id "Custom Filters_<name>" and lists it.
    PVNLib::FilterInfo* add(const std::wstring& name, const std::wstring& author = std::wstring())
    {
        m_filters.push_back(make_named_filter(name, author));
        return m_filters.back().get();
    }
    void drop(PVNLib::FilterInfo* filter)
    {
        std::erase_if(m_filters, [filter](const std::unique_ptr<PVNLib::FilterInfo>& f) { return f.get() == filter; });
    }

    PVNLib::LibraryFilterInfo* get_library_filter(int32_t) const override { return nullptr; }
    PVNLib::FilterInfo* find_filter(const std::wstring& offline_id) const override
    {
        for (const auto& filter : m_filters)
            if (filter->get_offline_id() == offline_id)
                return filter.get();
        return nullptr;
    }
    const std::wstring& get_folder() const override { return m_folder_path; }
    PVNLib::FilterInfo* get_filter(uint32_t index) const override { return m_filters.at(index).get(); }
    uint32_t get_filters_count() const override { return static_cast<uint32_t>(m_filters.size()); }
    bool is_new_filter(const PVNLib::FilterInfo*) const override { return false; }
    PVNLib::LibraryStructure& get_library_structure() override { throw Zelk::StateError(L"no structure"); }
    const PVNLib::LibraryStructure& get_library_structure() const override { throw Zelk::StateError(L"no structure"); }
    void report_problem(int32_t level, const PVNLib::Version&, const std::wstring&) override
    {
        problems.push_back(level);
    }
    void forget_item(const PVNLib::FilterCategoryItem*) override {}
    void start_search(Zelk::OS::Environment&) override {}
    void on_search_complete(const std::wstring&, const std::vector<std::wstring>&) override {}

    std::wstring file(const std::wstring& name) const { return m_folder.file(name); }
    const StorageTestFolder& folder() const { return m_folder; }

    std::vector<int32_t> problems;

private:
    StorageTestFolder m_folder;
    std::wstring m_folder_path;
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> m_filters;
};

} // namespace ParvaneTests
