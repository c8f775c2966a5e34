// The box of a note: pale yellow, resizable between 128 x 32 and 640 x 640 points, showing the note's
// text wrapped and shortened to fit. It has no header, rows, connector, thumbnail, lock or warnings.
#pragma once

#include "Controls/Workspace/GeneralComponentInfo.h"

namespace Controls
{

class NoteComponentInfo : public GeneralComponentInfo
{
public:
    NoteComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& note);

    bool is_highlightable() const override { return false; }
    bool is_resizable() const override { return true; }
    bool has_shadow() const override { return false; }
    bool has_connector() const override { return false; }
    SizeConstraints get_size_constraints() const override { return {128, 32, 640, 640}; }
    void render() override;
    bool has_warnings() const override { return false; }
    Point get_connector_origin() const override;
    Point get_connector_origin_in_view(const WorkspaceView& view) const override;
    Rect get_connector_rect(const WorkspaceView& view) const override;
    ConnectionPointInfo* find_connection_point_info_with_warnings() override { return nullptr; }
    void update_connection_point_info(ConnectionPointInfo&) override {}
    void update_group_marks() override {}
    PVNLib::RenderingBlock& get_rendering_block() override;
    PVNLib::RenderingBlock& get_target_rendering_block() override;
    std::shared_ptr<PVNLib::RenderingBlock> share_target_rendering_block() override;
    void update_thumbnail() override {}
    bool has_thumbnail() const override { return false; }
    bool can_have_thumbnail() const override { return false; }
    bool is_thumbnail_up_to_date(bool) override { return true; }
    bool is_thumbnail_visible() const override { return false; }
    int32_t get_lock_state() const override { return Unlocked; }
    void set_lock_state(int32_t) override {}
    Rect get_bounding_rect(const WorkspaceView& view) const override { return get_view_rect(view); }
};

} // namespace Controls
