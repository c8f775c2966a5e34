// The common base of the workspace's component boxes and connection point rows: a position, and a
// list of info areas (marks such as warnings) numbered from 1.
#pragma once

#include "Controls/Workspace/FilterEditorItemData.h"

#include <memory>
#include <string>
#include <vector>

namespace Controls
{

class InfoArea;

// What an information area reports: the type a descriptor carries and the settings panel shows the text of.
enum InfoAreaType : int32_t
{
    INFO_NONE = 0,
    INFO_FILTER_CONTROLS = 1,
    INFO_WARNINGS_INSIDE = 2,
    INFO_INSTANCED_GROUP = 3,
    INFO_CONTROL_CLASS_WARNING = 4,
    INFO_RANGE_WARNING = 5,
    INFO_DIRECT_SLAVE_WARNING = 6,
    INFO_MISSING_REQUIRED_SLAVE_WARNING = 7,
    INFO_METADATA_SUPPRESSORS_WARNING = 8,
    INFO_PARTICLE_ADAPTER_WARNING = 9,
    INFO_CROPPED_PARTICLE_WARNING = 10,
    INFO_SLAVE_IN_ACCUMULATED_WARNING = 11,
};

struct InfoAreaDescriptor
{
    std::wstring name;
    // 0 normal, 1 warning.
    int32_t kind = 0;
    int32_t type = 0;
};

class FilterItemInfo : public FilterEditorItemData
{
public:
    explicit FilterItemInfo(FilterEditor* owner);
    ~FilterItemInfo() override;

    Point get_position() const override { return m_position; }
    void set_position(const Point& point) override { m_position = point; }
    uint32_t get_info_area_index() const override { return 0; }
    void invalidate(double previous_scale, double new_scale) override;

    virtual Point get_info_area_position(const InfoArea& area) const = 0;
    virtual bool has_warnings() const = 0;
    virtual bool is_component() const { return false; }
    virtual bool is_connection_point() const { return false; }
    virtual Point get_connector_origin() const = 0;
    virtual Point get_connector_origin_in_view(const WorkspaceView& view) const;
    virtual Rect get_connector_rect(const WorkspaceView& view) const = 0;
    virtual bool is_info_area_visible(const InfoArea& area) const = 0;

    uint32_t get_info_area_count() const { return static_cast<uint32_t>(m_areas.size()); }
    InfoArea& get_info_area(uint32_t index) const;
    InfoArea& add_info_area(const InfoAreaDescriptor& descriptor, bool at_front);
    // 1-based index of the first area of exactly that name; 0 when none.
    uint32_t find_info_area(const std::wstring& name) const;
    void remove_info_area(uint32_t index);
    // Replaces the name and the kind (the type stays).
    void set_info_area(uint32_t index, const InfoAreaDescriptor& descriptor);
    void select_info_area(uint32_t index, bool selected);
    // 1-based position of an area in the list; 0 when it is not there.
    uint32_t index_of(const InfoArea& area) const;
    const std::vector<std::unique_ptr<InfoArea>>& get_info_areas() const { return m_areas; }

private:
    Point m_position{0, 0};
    std::vector<std::unique_ptr<InfoArea>> m_areas;
};

} // namespace Controls
