// The box of an ordinary or control component: a coloured header with the class name, one row per
// enabled input with its socket, a thumbnail zone or a control value area, the output connector, and
// info areas stacked below. Keeps the thumbnail's rendering blocks and draws the thumbnail into it: the renderer
// writes the target block on its worker thread, while the box draws the block it was handed last.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Controls
{

class ComponentInfo : public GeneralComponentInfo
{
public:
    enum ComponentKind : int32_t
    {
        KindMap = 0,
        KindCurve = 1,
        KindNumeric = 2,
        KindNonRenderable = 3,
    };

    ComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& component);
    ~ComponentInfo() override;

    bool is_highlightable() const override { return has_connector(); }
    void set_position(const Point& point) override;
    void invalidate(double previous_scale, double new_scale) override;
    bool has_connector() const override;
    void render() override;
    void repaint_changed_parts() override;
    void paint_overlay(BitmapWrapper& target, const Rect& region, const WorkspaceView& view) override;
    bool has_warnings() const override;
    Point get_connector_origin() const override;
    Rect get_connector_rect(const WorkspaceView& view) const override;
    ConnectionPointInfo* find_connection_point_info_with_warnings() override;
    void update_connection_point_info(ConnectionPointInfo& info) override;
    void update_group_marks() override;
    PVNLib::RenderingBlock& get_rendering_block() override;
    PVNLib::RenderingBlock& get_target_rendering_block() override;
    std::shared_ptr<PVNLib::RenderingBlock> share_target_rendering_block() override;
    // The thumbnail rendered into the target block is finished: it becomes the one the box draws.
    void update_thumbnail() override;
    bool has_thumbnail() const override;
    bool can_have_thumbnail() const override { return m_kind == KindMap || m_kind == KindCurve; }
    bool is_thumbnail_up_to_date(bool force) override;
    bool is_thumbnail_visible() const override;
    int32_t get_lock_state() const override { return m_lock_state; }
    void set_lock_state(int32_t state) override;
    Rect get_bounding_rect(const WorkspaceView& view) const override;

    int32_t get_kind() const { return m_kind; }
    bool is_control() const { return m_is_control; }
    const std::vector<std::unique_ptr<ConnectionPointInfo>>& get_connection_point_infos() const { return m_rows; }
    bool has_output_connector() const { return has_connector(); }
    bool is_thumbnail_valid() const { return m_thumbnail_valid; }
    // The pointer is over the output connector: the grip is drawn beside the nose.
    bool get_connector_highlight() const { return m_connector_highlight; }
    void set_connector_highlight(bool highlight) { m_connector_highlight = highlight; }
    Point get_highlight_anchor() const;

private:
    void layout();
    void make_thumbnail_blocks(double factor);
    // The block; StateError when the box has none.
    template <class Pointer>
    PVNLib::RenderingBlock& existing_block(const Pointer& block) const;
    void draw_thumbnail();
    void update_header(BitmapWrapper& bitmap);
    void paint_body(BitmapWrapper& bitmap);
    void paint_control_body(BitmapWrapper& bitmap);
    void paint_rows(BitmapWrapper& bitmap, double zone_width);
    Rect thumbnail_destination() const;

    int32_t m_kind = KindMap;
    bool m_is_control = false;
    std::vector<std::unique_ptr<ConnectionPointInfo>> m_rows;
    // The thumbnail the box draws; only the interface thread reads or writes it.
    std::unique_ptr<PVNLib::RenderingBlock> m_block;
    // The block the renderer writes; read by the box only when a render into it has finished. Shared with the
    // render that writes it, so that a box remade, resized or removed meanwhile frees no block in use.
    std::shared_ptr<PVNLib::RenderingBlock> m_target_block;
    uint32_t m_thumbnail_revision = 0;
    bool m_thumbnail_valid = false;
    std::set<ConnectionPointInfo*> m_dirty_rows;
    int32_t m_lock_state = Unlocked;
    bool m_connector_highlight = false;
};

} // namespace Controls
