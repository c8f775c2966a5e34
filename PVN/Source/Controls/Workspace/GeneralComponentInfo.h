// The box of one component in the workspace: a component box (ComponentInfo) or a note
// (NoteComponentInfo). Answers for thumbnails, locks, connection rows and group marks.
#pragma once

#include "Controls/Workspace/FilterItemInfo.h"

#include <memory>

namespace PVNLib
{
class FilterComponent;
class RenderingBlock;
}

namespace Controls
{

class ConnectionPointInfo;

class GeneralComponentInfo : public FilterItemInfo
{
public:
    enum LockState : int32_t
    {
        Locked = 0,
        Unlocked = 1,
        LockedInsideGroup = 2,
    };

    GeneralComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& component);

    const PVNLib::FilterItem* get_filter_item() const override;
    PVNLib::FilterItem* get_filter_item() override;
    GeneralComponentInfo* get_component_info() override { return this; }
    bool is_selectable() const override { return true; }
    bool is_visible(const WorkspaceView&) const override { return true; }
    bool is_hittable(const WorkspaceView&) const override { return true; }
    double get_shadow_extent() const override { return 2 + 27 + 3; }
    int32_t get_shadow_type() const override { return 0; }
    Point get_info_area_position(const InfoArea& area) const override;
    bool is_component() const override { return true; }
    bool is_info_area_visible(const InfoArea&) const override { return true; }

    virtual ConnectionPointInfo* find_connection_point_info_with_warnings() = 0;
    virtual void update_connection_point_info(ConnectionPointInfo& info) = 0;
    virtual void update_group_marks() = 0;
    virtual PVNLib::RenderingBlock& get_rendering_block() = 0;
    virtual PVNLib::RenderingBlock& get_target_rendering_block() = 0;
    // The target block with shared ownership: a render that holds it keeps writing into it after the box goes.
    virtual std::shared_ptr<PVNLib::RenderingBlock> share_target_rendering_block() = 0;
    virtual void update_thumbnail() = 0;
    virtual bool has_thumbnail() const = 0;
    virtual bool can_have_thumbnail() const = 0;
    virtual bool is_thumbnail_up_to_date(bool force) = 0;
    virtual bool is_thumbnail_visible() const = 0;
    virtual int32_t get_lock_state() const = 0;
    virtual void set_lock_state(int32_t state) = 0;
    virtual Rect get_bounding_rect(const WorkspaceView& view) const = 0;

    PVNLib::FilterComponent& get_component() const { return m_component; }

private:
    PVNLib::FilterComponent& m_component;
};

} // namespace Controls
