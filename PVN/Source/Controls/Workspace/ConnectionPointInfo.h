// The row of one enabled input of a component box: its caption in the box, a socket, and, when a
// control with remapping drives the input, a small remapper box beside the component showing the
// control's value. Warning squares stand in a row beside it; during a connection drag the row shows
// whether the dragged connection may end there (the potential state).
#pragma once

#include "Controls/Workspace/FilterItemInfo.h"

#include <string>

namespace PVNLib
{
class ConnectionPoint;
}

namespace Controls
{

class ConnectionPointInfo : public FilterItemInfo
{
public:
    ConnectionPointInfo(GeneralComponentInfo& component_info, PVNLib::ConnectionPoint& point);

    const PVNLib::FilterItem* get_filter_item() const override;
    PVNLib::FilterItem* get_filter_item() override;
    GeneralComponentInfo* get_component_info() override { return &m_component_info; }
    bool is_selectable() const override { return shows_remapper(); }
    bool is_highlightable() const override { return false; }
    bool is_visible(const WorkspaceView&) const override { return shows_remapper() && !m_potential_set; }
    bool is_hittable(const WorkspaceView&) const override { return shows_remapper() && !m_potential_set; }
    bool has_connector() const override { return has_connector_now(); }
    double get_shadow_extent() const override { return 2 + 12 + 3; }
    int32_t get_shadow_type() const override { return 1; }
    void render() override;
    Point get_info_area_position(const InfoArea& area) const override;
    bool has_warnings() const override;
    bool is_connection_point() const override { return true; }
    Point get_connector_origin() const override;
    Rect get_connector_rect(const WorkspaceView& view) const override;
    bool is_info_area_visible(const InfoArea&) const override { return !m_potential_set; }

    PVNLib::ConnectionPoint& get_connection_point() const { return m_point; }
    GeneralComponentInfo& get_owner_info() const { return m_component_info; }
    void set_row_rect(const Rect& rect) { m_row = rect; }
    const Rect& get_row_rect() const { return m_row; }
    bool has_connector_now() const;
    bool is_connected() const;
    bool is_controlled() const;
    // Controlled by a control that uses remapping.
    bool shows_remapper() const;
    std::wstring get_caption() const;
    double get_caption_width();
    bool is_potential_state_set() const { return m_potential_set; }
    bool get_potential_state() const;
    void set_potential_state(bool state);
    void clear_potential_state();
    bool get_separator_below() const { return m_separator_below; }
    void set_separator_below(bool separator) { m_separator_below = separator; }
    void update_warnings();
    // The name strip into the box's bitmap, at the row rectangle (points of the box).
    void paint_name(BitmapWrapper& target, const Rect& rect);
    Rect get_row_rect_in_view(const WorkspaceView& view) const;
    Point get_line_anchor_in_view(const WorkspaceView& view) const;

    // The target highlight that a connection drag sets on the row.
    bool is_highlight_on() const { return m_highlight_on; }
    bool is_highlight_accepting() const;
    void set_highlight(bool on, bool accepting);
    void clear_highlight() { set_highlight(false, false); }
    // The rectangle that accepts a dropped connection (the row, in view coordinates).
    Rect get_target_rect(const WorkspaceView& view) const { return get_row_rect_in_view(view); }
    // Connected and without a target highlight.
    bool is_connected_and_free() const { return is_connected() && !m_highlight_on; }

private:
    GeneralComponentInfo& m_component_info;
    PVNLib::ConnectionPoint& m_point;
    Rect m_row{0, 0, 0, 0};
    double m_caption_width = 0.0;
    bool m_potential_set = false;
    bool m_potential = false;
    bool m_separator_below = false;
    bool m_highlight_on = false;
    bool m_highlight_accepting = false;
};

} // namespace Controls
