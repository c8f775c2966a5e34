// A small mark that belongs to a box or a row, such as a warning: it stands where its owner puts it
// and has a name, a kind (0 normal, 1 warning) and a type telling what it reports.
#pragma once

#include "Controls/Workspace/FilterItemInfo.h"

#include <string>

namespace Controls
{

class InfoArea : public FilterEditorItemData
{
public:
    InfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor);

    const PVNLib::FilterItem* get_filter_item() const override;
    PVNLib::FilterItem* get_filter_item() override;
    GeneralComponentInfo* get_component_info() override;
    bool is_selectable() const override { return true; }
    bool is_highlightable() const override { return false; }
    Point get_position() const override;
    void set_position(const Point&) override {}
    bool is_visible(const WorkspaceView& view) const override;
    bool is_hittable(const WorkspaceView& view) const override;
    uint32_t get_info_area_index() const override;

    FilterItemInfo& get_owner_info() const { return m_owner_info; }
    const std::wstring& get_name() const { return m_descriptor.name; }
    void set_name(const std::wstring& name);
    int32_t get_kind() const { return m_descriptor.kind; }
    void set_kind(int32_t kind);
    int32_t get_type() const { return m_descriptor.type; }
    void set_type(int32_t type);
    const InfoAreaDescriptor& get_descriptor() const { return m_descriptor; }
    void set_descriptor(const InfoAreaDescriptor& descriptor);

private:
    FilterItemInfo& m_owner_info;
    InfoAreaDescriptor m_descriptor;
};

} // namespace Controls
