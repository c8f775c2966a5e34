// The tree of the online library's filters: the root, one group per library group and one category per
// library category. It has no file: the storage rebuilds it from the library structure at every load.
#pragma once

#include "PVNLib/Library/FilterCategory.h"

#include <cstdint>
#include <string>

namespace PVNLib
{

class FilterCategoryLib;
class FilterCategoryLibGroup;

class FilterCategoryLibRoot : public FilterCategoryRoot, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryLibRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage);

    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_LIBRARY_ROOT; }
    // The groups keep their order; each sorts its categories.
    void sort_subcategories(bool recursive) override;
    bool is_top_level() const override { return true; }

    virtual FilterCategoryLib* find_category_by_id(int32_t id) const;
    // The group of that display name and order, created in order when missing. " Filters" in the structure's
    // name becomes "s".
    FilterCategoryLibGroup* obtain_group(const std::wstring& structure_name, int32_t order);
    // Sorts the filters of every category by one of the orders of FilterCategory::sort_filters_by.
    void sort_filters_by_mode(uint32_t mode);
};

class FilterCategoryLibGroup : public FilterCategoryLibRoot, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryLibGroup(const std::wstring& name, int32_t order, FilterCategory* parent, FilterStorageBase* storage);

    std::wstring get_location() const override { return get_name(); }
    bool is_removable() const override { return true; }
    uint32_t get_type() const override { return CATEGORY_LIBRARY_GROUP; }
    // By group order, then by name ignoring case.
    void sort_subcategories(bool recursive) override;
    // A group sits below the library root, so it is top level only when it has no parent.
    bool is_top_level() const override { return get_parent() == nullptr; }
    // The key's leading digits as a library category id.
    FilterCategory* find_subcategory(const std::wstring& key) override;
    // Only the group itself.
    FilterCategory* find_by_name(const std::wstring& name) override;
    FilterCategoryLib* find_category_by_id(int32_t id) const override;

    int32_t get_order() const { return m_order; }

private:
    int32_t m_order;
};

class FilterCategoryLib : public FilterCategory, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryLib(FilterStorageBase* storage, const std::wstring& name, int32_t library_id, int32_t group_order,
                      FilterCategory* parent);

    // The library id in decimal.
    std::wstring get_location() const override;
    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_LIBRARY; }
    void store_reference(Serialization::DataItem& item) const override;

    int32_t get_library_id() const { return m_library_id; }
    int32_t get_group_order() const { return m_group_order; }
    void sort_filters_by_mode(uint32_t mode) { sort_filters_by(mode); }

private:
    int32_t m_library_id;
    int32_t m_group_order;
};

} // namespace PVNLib
