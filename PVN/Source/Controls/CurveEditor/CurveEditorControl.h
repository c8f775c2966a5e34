// The curve editor control: a scrollable, zoomable picture of one curve over the unit square, its
// continuation on both sides and a grid, on which the user selects points (click, Shift and Ctrl
// clicks, rubber band), drags points and tangent handles, pans (Hand tool, right or middle
// button), zooms (Zoom tool, wheel, pinch) and asks by double-click to add or delete points.
// Changes the control makes itself are reported with records that undo and redo them through the
// replay operations; additions and deletions are only requested. The picture is rendered into
// the offscreen image at the form's scale and copied to the screen when painting.
// UI thread only.
#pragma once

#include "Controls/CurveEditor/CurveChangeTemplateArgs.h"
#include "Controls/CurveEditor/CurveEditRecords.h"
#include "Controls/CurveEditor/CurveEditorModel.h"
#include "Controls/CurveEditor/CurveRasterizer.h"
#include "Controls/CurveEditor/CurveViewGeometry.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/Lists/ScrollableControl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{

class CursorWrapper;

// Interaction states of the mouse.
enum CurveEditorState : int32_t
{
    CURVE_STATE_IDLE = 0,
    CURVE_STATE_PRESSED_EMPTY = 1,
    CURVE_STATE_PRESSED_EMPTY_ADD = 2,
    CURVE_STATE_PRESSED_EMPTY_TOGGLE = 3,
    CURVE_STATE_SELECTING_REPLACE = 4,
    CURVE_STATE_SELECTING_ADD = 5,
    CURVE_STATE_SELECTING_TOGGLE = 6,
    CURVE_STATE_PAN_PRESSED = 7,
    CURVE_STATE_PANNING = 8,
    CURVE_STATE_ZOOM_CLICK = 9,
    CURVE_STATE_POINT_PRESSED = 10,
    CURVE_STATE_DRAGGING = 11,
};

// Tool modes.
enum CurveEditorTool : int32_t
{
    CURVE_TOOL_PAN = 0,
    CURVE_TOOL_ZOOM = 1,
    CURVE_TOOL_EDIT = 2,
};

class CurveEditorControl : public ScrollableControl, public virtual Zelk::Features::NonCopyable
{
public:
    // The cursors "Hand", "Zoom", "ZoomOut" and "ZoomEmpty" come from the images folder.
    CurveEditorControl(Control* parent, const std::wstring& images_folder);
    ~CurveEditorControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_magnify(MagnifyEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    EditCommands get_edit_commands() const override { return {}; }
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    Zelk::NativeSize get_content_size() const override;
    // Draws the picture again.
    void invalidate() override;

    // Content.
    void set_curve(const PVNLib::CurveDefinition& definition);
    const PVNLib::CurveDefinition& get_curve() const { return m_model.get_curve(); }
    const PVNLib::ControlPoint& get_point(uint64_t index) const { return m_model.get_point(index); }
    const CurveEditorModel& get_model() const { return m_model; }
    void set_editor_size(double size);
    void set_continuation_margin(double fraction);
    void set_padding(double padding);
    void set_background_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Continuation types and the periodic flag, as the window's controls set them; no event.
    void set_continuation_types(int32_t left, int32_t right);
    void set_periodic(bool periodic);

    // Zoom.
    void zoom_in(const Zelk::NativePoint& at);
    void zoom_out(const Zelk::NativePoint& at);
    void reset_zoom();
    int32_t get_zoom() const { return m_geometry.get_zoom(); }
    bool get_reverse_wheel() const { return m_reverse_wheel; }
    void set_reverse_wheel(bool reverse) { m_reverse_wheel = reverse; }

    // Tools and the window's keys.
    int32_t get_tool_mode() const { return m_tool; }
    void set_tool_mode(int32_t mode);
    void set_zoom_out_modifier(bool down);
    void set_pan_key_down(bool down);
    void set_zoom_key_down(bool down);
    void set_constrain(bool on) { m_constrain = on; }
    int32_t get_state() const { return m_state; }
    Zelk::NativeSize get_client_size() const;
    // The cursor the state, tool and keys ask for (null: the system arrow).
    const CursorWrapper* get_current_cursor() const { return m_current_cursor; }

    // Coordinates.
    Zelk::NativePoint curve_to_view(const PVNLib::CurveVector& curve) const;
    PVNLib::CurveVector view_to_curve(const Zelk::NativePoint& view) const;
    const CurveViewGeometry& get_geometry() const { return m_geometry; }

    // Selection and the numeric editing session of the window. A point change the window opens is the window's:
    // before the control acts on a press or a double click, or closes its sessions, it raises
    // on_finish_owner_change for the window to end it, and it never closes that change as a drag of its own.
    const CurveSelection& get_selection() const { return m_model.get_selection(); }
    void begin_point_change();
    void set_selected_point_position(const PVNLib::CurveVector& position);
    void move_selected_points(const CurveOffset& offset);
    void set_selected_handle(const PVNLib::CurveVector& handle);
    ModifyPointInfo end_point_change() const { return m_model.end_point_change(); }
    void finish_point_change();
    // Ends an open point change without a record, the curve back as the change found it.
    void cancel_point_change();
    bool is_point_change_open() const { return m_model.is_point_change_open(); }
    bool is_multiple_selecting() const { return m_multiple_selecting; }
    const CurveOffset& get_offset() const { return m_model.get_offset(); }
    bool has_inspection_point() const { return m_model.has_inspection_point(); }
    const PVNLib::CurveVector& get_inspection_point() const { return m_model.get_inspection_point(); }
    const PVNLib::ControlPoint& get_selected_point() const { return m_model.get_selected_point(); }
    bool is_selected_point_at_boundary() const { return m_model.is_selected_point_at_boundary(); }

    // Record builders.
    AddPointInfo make_add_point(double x, double y) const { return m_model.make_add_point(x, y); }
    bool can_delete_selected() const { return m_model.can_delete_selected(); }
    DeletePointInfo make_delete_points() const { return m_model.make_delete_points(); }
    PointTypeChangeInfo make_type_change(int32_t type) const { return m_model.make_type_change(type); }
    SeamlessState get_seamless_state() const { return m_model.get_seamless_state(); }

    // Replays, without events.
    void apply_offset(const ModifyPointInfo& info);
    void restore_points(const ModifyPointInfo& info);
    void set_points_type(const PointTypeChangeInfo& info);
    void set_points(const std::vector<CurvePointEntry>& items);
    void insert_point(const AddPointInfo& info);
    void remove_added_point(const AddPointInfo& info);
    void delete_points(const DeletePointInfo& info);
    void restore_all_points(const DeletePointInfo& info);
    void set_selection(const CurveSelectionChangeInfo& info);
    void restore_selection(const CurveSelectionChangeInfo& info);
    void restore_seamless_state(const SeamlessState& info);

    // The picture as last drawn.
    // The offscreen image the picture is rendered into.
    const BitmapWrapper& get_picture() const { return m_image; }
    // One step of automatic scrolling (the scroll task's step).
    void scroll_step(std::int64_t kind);

    ControlEvent on_key;
    ControlEvent on_focus;
    ControlEvent on_curve_change;
    ControlEvent on_selection_change;
    ControlEvent on_selection_changing;
    ControlEvent on_add_point;
    ControlEvent on_delete_points;
    ControlEvent on_point_change_start;
    ControlEvent on_point_change;
    ControlEvent on_inspection_point_change;
    ControlEvent on_zoom_change;
    ControlEvent on_finish_owner_change;

private:
    void delete_curve_handlers();
    void layout();
    void recompute_area();
    void apply_zoom_change();
    void zoom_step(const Zelk::NativePoint& at, bool zoom_in);
    void update_cursor();
    void render();
    bool has_image() const;
    void create_image();
    void on_image_change(const BitmapChangeEventArgs& arguments);
    Zelk::NativePoint scroll_point() const;
    Zelk::NativeSize largest_scroll() const;
    CurveToView view_mapping() const;
    void raise_notification(ControlEvent& event);
    void raise_point_change(const ModifyPointInfo& info);

    // Mouse work.
    void go_pan_pressed(const Zelk::NativePoint& at);
    bool moved_past_threshold(const Zelk::NativePoint& at) const;
    void click_selection(int32_t kind, const CurveSelection& g);
    void begin_multiple_selecting();
    void multiple_selecting_step();
    void end_multiple_selecting();
    void drag_step();
    void place_inspection_point(const Zelk::NativePoint& at);
    void check_auto_scroll(const Zelk::NativePoint& at);
    void stop_auto_scroll();
    void close_sessions();
    // Asks the window to end the point change it opened, when one is open.
    void finish_owner_change();

    CurveEditorModel m_model;
    CurveViewGeometry m_geometry;
    // The offscreen image's size in pixels; 0 while the control has no area.
    int m_image_width = 0;
    int m_image_height = 0;
    BitmapWrapper m_image;
    int m_scale = 1;
    CurveColor m_background{171 / 255.0, 171 / 255.0, 171 / 255.0};
    double m_magnification = 1.0;
    bool m_reverse_wheel = false;
    bool m_zoom_out_modifier = false;
    bool m_pan_key_down = false;
    bool m_zoom_key_down = false;
    bool m_constrain = false;
    int32_t m_tool = CURVE_TOOL_EDIT;
    int32_t m_state = CURVE_STATE_IDLE;
    std::uint32_t m_pressed_button = MOUSE_BUTTON_NONE;
    Zelk::NativePoint m_press_position;
    Zelk::NativePoint m_mouse_position{-1e9, -1e9};
    bool m_multiple_selecting = false;
    // The open point change is the window's (begin_point_change), not a drag's.
    bool m_owner_change = false;
    std::unique_ptr<CursorWrapper> m_cursor_hand;
    std::unique_ptr<CursorWrapper> m_cursor_zoom;
    std::unique_ptr<CursorWrapper> m_cursor_zoom_out;
    std::unique_ptr<CursorWrapper> m_cursor_zoom_empty;
    const CursorWrapper* m_current_cursor = nullptr;
};

} // namespace Controls
