// The graph workspace of the filter editor: a self-painting control that shows the components of one
// group of a filter (or its top level) as boxes with rows, wires, notes and info areas, and lets the
// user select, move, resize, connect, pan, zoom and navigate groups. It never changes the filter: it
// reports every intention through its events, and the editor window turns them into undoable actions
// and calls it back to show the result.
#pragma once

#include "Controls/Control.h"
#include "Controls/CustomControl.h"
#include "Controls/EditCommands.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Workspace/FilterEditorItemData.h"
#include "Controls/Workspace/WorkspaceView.h"

#include "Zelk_Core/Events.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{
class ComponentManager;
class ConnectionPoint;
class FilterComponent;
class FilterItem;
class RenderableComponent;
class RenderingBlock;
namespace Serialization
{
class DataItem;
}
}

namespace Controls
{
class RectangleGrid;

class BitmapWrapper;
class ComponentInfo;
class ConnectionPointInfo;
class CursorWrapper;
class EditorMarks;
class FilterItemInfo;
class GeneralComponentInfo;
class GroupBar;
class InfoArea;
class MaskedBitmap;
class ShadowBitmapCache;

class FilterEditor : public CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    using Rect = Zelk::Graphics::Rect;
    using Point = Zelk::Graphics::Point;
    using ViewTransform = WorkspaceView;

    enum Tool : uint32_t
    {
        TOOL_POINTER = 0,
        TOOL_HAND = 1,
        TOOL_ZOOM = 2,
    };

    enum Mode : uint32_t
    {
        MODE_IDLE = 0,
        MODE_PAN_ARMED = 1,
        MODE_PANNING = 2,
        MODE_BAND_SELECT = 3,
        MODE_BAND_SELECT_ADD = 4,
        MODE_ITEM_PRESSED = 5,
        MODE_MOVING = 6,
        MODE_CONNECTOR_PRESSED = 7,
        MODE_CONNECTING = 8,
        MODE_DROP_QUERY = 9,
        MODE_DRAG_OVER = 10,
        MODE_DONT_PANIC_PRESSED = 11,
        MODE_RESIZING = 12,
    };

    enum HitKind : int32_t
    {
        HITTEST_NONE = 0,
        HITTEST_COMPONENT = 1,
        HITTEST_CONNECTION_TARGET = 2,
        HITTEST_CONNECTION_POINT = 3,
        HITTEST_CONNECTOR = 4,
        HITTEST_GROUP_BAR = 5,
        HITTEST_RESIZABLE_BORDER = 6,
    };

    // The bits of a hit test's border mask: the border strips of a resizable item under the point (a corner
    // square sets two).
    enum BorderBit : int32_t
    {
        BORDER_LEFT = 1,
        BORDER_TOP = 2,
        BORDER_RIGHT = 4,
        BORDER_BOTTOM = 8,
    };

    // One selectable item of the current group with its selected flag, the z-order index of the box
    // that owns it and its area number (0 the item itself).
    struct SelectionEntry
    {
        PVNLib::FilterItem* item = nullptr;
        bool selected = false;
        uint64_t z_index = 0;
        int32_t area = 0;
    };
    // Connection points first, then entries without an item, then components; by name, then area.
    struct SelectionOrder
    {
        bool operator()(const SelectionEntry& a, const SelectionEntry& b) const;
    };
    using SelectionState = std::set<SelectionEntry, SelectionOrder>;

    struct Viewport
    {
        double origin_x = 0.0;
        double origin_y = 0.0;
        uint32_t zoom_level = 0;
    };

    struct HitTestResult
    {
        int32_t kind = HITTEST_NONE;
        Point point{0, 0};
        FilterItemInfo* object = nullptr;
        int32_t area = 0;
        int32_t border_mask = 0;
    };

    // The pointer interaction: the mode and what the gesture holds.
    class State
    {
    public:
        class ModeChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
        {
        public:
            ModeChangeEventArgs(State* state, uint32_t mode) : sender(state), mode(mode) {}
            State* sender;
            uint32_t mode;
        };

        void set_mode(uint32_t mode);
        // Back to MODE_IDLE (leaving the mode), clearing the gesture's button, item, target, area,
        // dragged class and border mask.
        void reset();

        Point m_pointer{0, 0};
        uint32_t m_button = 0;
        FilterItemInfo* m_item = nullptr;
        ConnectionPointInfo* m_target = nullptr;
        uint32_t m_area = 0;
        std::wstring m_drop_class;
        Point m_press_point{0, 0};
        uint32_t m_border_mask = 0;
        ControlEvent m_on_mode_enter;
        ControlEvent m_on_mode_leave;
        uint32_t m_mode = MODE_IDLE;
    };

    class SelectionChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        SelectionChangeEventArgs(FilterEditor* sender, SelectionState before, SelectionState after)
            : sender(sender), before(std::move(before)), after(std::move(after))
        {
        }
        FilterEditor* sender;
        SelectionState before;
        SelectionState after;
    };
    class ZoomChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ZoomChangeEventArgs(FilterEditor* sender, uint32_t old_level, uint32_t new_level, Point old_origin,
                            Point new_origin)
            : sender(sender), old_level(old_level), new_level(new_level), old_origin(old_origin), new_origin(new_origin)
        {
        }
        FilterEditor* sender;
        uint32_t old_level;
        uint32_t new_level;
        Point old_origin;
        Point new_origin;
    };
    class ComponentThumbnailRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ComponentThumbnailRequestEventArgs(FilterEditor* sender, std::vector<PVNLib::RenderableComponent*> components)
            : sender(sender), components(std::move(components))
        {
        }
        FilterEditor* sender;
        std::vector<PVNLib::RenderableComponent*> components;
    };
    class SelectingEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        SelectingEventArgs(FilterEditor* sender, bool starting) : sender(sender), starting(starting) {}
        FilterEditor* sender;
        bool starting;
    };
    class GroupNavigateEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        GroupNavigateEventArgs(FilterEditor* sender, std::wstring current, std::wstring target, int32_t direction)
            : sender(sender), current_group(std::move(current)), target_group(std::move(target)), direction(direction)
        {
        }
        FilterEditor* sender;
        std::wstring current_group;
        std::wstring target_group;
        // 1 into the target group, 0 out of the current one.
        int32_t direction;
    };
    class ComponentConnectDisconnectEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        static constexpr bool answers_raiser = true;
        ComponentConnectDisconnectEventArgs(FilterEditor* sender, PVNLib::RenderableComponent* source,
                                            PVNLib::ConnectionPoint* from, PVNLib::ConnectionPoint* to)
            : sender(sender), source(source), from(from), to(to)
        {
        }
        FilterEditor* sender;
        PVNLib::RenderableComponent* source;
        PVNLib::ConnectionPoint* from;
        PVNLib::ConnectionPoint* to;
        // The owner's answer: the connection check's code when it refused the connection, else 0.
        int32_t result = 0;
    };
    class ZoomRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        static constexpr bool answers_raiser = true;
        explicit ZoomRequestEventArgs(FilterEditor* sender) : sender(sender) {}
        FilterEditor* sender;
        bool allow = true;
    };
    class ComponentLockPreviewEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ComponentLockPreviewEventArgs(FilterEditor* sender, std::wstring name) : sender(sender), name(std::move(name))
        {
        }
        FilterEditor* sender;
        std::wstring name;
    };

    FilterEditor(Control* parent, bool left_to_right, const std::wstring& resource_folder);
    ~FilterEditor() override;

    void release() override;
    void dispose() override;

    // Events --------------------------------------------------------------------------------------
    ControlEvent m_on_selection_change;
    ControlEvent m_on_delete_request;
    ControlEvent m_on_item_click;
    ControlEvent m_on_component_lock_preview;
    ControlEvent m_on_component_connect_disconnect;
    ControlEvent m_on_component_thumbnail_request;
    ControlEvent m_on_scroll_begin;
    ControlEvent m_on_scroll_end;
    ControlEvent m_on_move_resize_begin;
    ControlEvent m_on_move_resize_end;
    ControlEvent m_on_zoom_change;
    ControlEvent m_on_zoom_request;
    ControlEvent m_on_selecting;
    ControlEvent m_on_connect_begin;
    ControlEvent m_on_connect_end;
    ControlEvent m_on_pan_zoom_tutorial_done;
    ControlEvent m_on_group_navigate;

    // Tools, options and state --------------------------------------------------------------------
    uint32_t get_tool() const { return m_tool; }
    void set_tool(uint32_t tool);
    void set_zoom_out_modifier(bool down);
    void set_temporary_hand(bool on);
    void set_selection_in_pan_mode(bool on) { m_selection_in_pan_mode = on; }
    bool get_selection_in_pan_mode() const { return m_selection_in_pan_mode; }
    void set_invert_wheel_zoom(bool on) { m_invert_wheel_zoom = on; }
    bool get_invert_wheel_zoom() const { return m_invert_wheel_zoom; }
    void set_move_subtree(bool on) { m_move_subtree = on; }
    bool get_move_subtree() const { return m_move_subtree; }
    void set_snap_to_grid(bool on) { m_snap_to_grid = on; }
    bool get_snap_to_grid() const { return m_snap_to_grid; }
    void set_workspace_opacity(double opacity);
    double get_workspace_opacity() const { return m_workspace_opacity; }
    // The application's shared label pictures (plus, minus, HDR) that colour swatches of controls with
    // values outside 0..1 wear; the application sets them, the pictures stay its own.
    void set_swatch_markers(const Utils::SwatchMarkers& markers);
    const Utils::SwatchMarkers& get_swatch_markers() const { return m_swatch_markers; }
    bool is_left_to_right() const { return m_left_to_right; }
    void begin_update() { ++m_update_count; }
    void end_update();
    uint32_t get_update_count() const { return m_update_count; }
    bool is_idle() const { return m_state.m_mode == MODE_IDLE; }
    // Ends the gesture in progress (a band selection, a move, a wire) as a loss of the focus ends it: the editing
    // session it holds on its window's undo list ends with it.
    void finish_editing() override;
    const State& get_state() const { return m_state; }
    void start_tutorial_tracking();
    uint32_t get_thumbnail_size() const;
    Point get_thumbnail_extent() const;
    EditorMarks& get_marks() const { return *m_marks; }
    ShadowBitmapCache& get_shadow_cache() const { return *m_shadow_cache; }
    // 2 when the window's backing scale factor is 2 or more, else 1 (a fraction below 2 counts as 1).
    int32_t get_backing_scale() const;
    // The filter item a dragged class would drop onto at a point: a connection point that takes it, or
    // a component it can take; none otherwise.
    PVNLib::FilterItem* get_drop_target(const Point& point, const std::wstring& class_name);
    static std::wstring get_caption_text(uint32_t type);
    EditCommands get_edit_commands() const override;
    // Dragging a component class over the workspace. drag_over takes the class name as the dragged control's text;
    // the editor window, whose palette drags a list row, hands the row's class name to drag_class_over.
    void drag_class_over(const std::wstring& class_name, const Point& point);
    void drag_enter(Control* source) override;
    void drag_leave(Control* source) override;
    void drag_over(Control* source, const Zelk::NativePoint& point, const std::uint32_t* modifiers) override;
    void set_locked_component(const std::wstring& name);
    const std::wstring& get_locked_component() const { return m_locked_component; }
    void apply_component_lock();
    void set_side_panel(bool shown);
    void set_side_panel_width(double width);
    bool get_side_panel() const { return m_side_panel_shown; }
    double get_side_panel_width() const { return m_side_panel_width; }
    GroupBar& get_group_bar() const { return *m_group_bar; }

    // Items -----------------------------------------------------------------------------------------
    void set_component_manager(PVNLib::ComponentManager* manager);
    PVNLib::ComponentManager* get_component_manager() const { return m_component_manager; }
    GeneralComponentInfo& add_item_info(PVNLib::FilterComponent& component, bool add_to_z_order);
    void add_missing_item_infos();
    void recreate_item_info(PVNLib::FilterComponent& component);
    void recreate_item_infos_of_class(const std::wstring& class_name);
    void remove_item_info(const std::wstring& name);
    bool has_item_info(const std::wstring& name) const { return m_item_infos.count(name) != 0; }
    GeneralComponentInfo& find_item_info(const std::wstring& name) const;
    ConnectionPointInfo& find_connection_point_info(const std::wstring& component, const std::wstring& point) const;
    FilterItemInfo& find_info_of_item(const PVNLib::FilterItem& item) const;
    static GeneralComponentInfo& as_component_info(FilterEditorItemData& info);
    static ConnectionPointInfo& as_connection_point_info(FilterEditorItemData& info);
    void update_items(bool force);
    void update_item_of_component(const PVNLib::FilterComponent& component);
    // Every box and each of its rows draws itself anew at its next paint.
    void reset_infos();
    // The same, then a repaint and a relayout.
    void update_all_item_drawings();
    void update_connection_point_info(PVNLib::ConnectionPoint& point, bool notify_owner);
    void refresh_stale_connections();
    bool has_stale_connections() const { return !m_stale_connection_infos.empty(); }
    Rect get_item_rectangle(const PVNLib::FilterItem& item) const;
    Point get_item_position(const PVNLib::FilterItem& item) const;
    // Without groups the item's own box; with groups the counterpart in every listed group instance.
    void set_item_rectangle(const PVNLib::FilterItem& item, const Rect& rect,
                            const std::set<std::wstring>* groups = nullptr);
    Rect get_components_bounding_rectangle(const std::set<PVNLib::FilterComponent*>& components) const;
    std::map<std::wstring, Rect> get_item_rectangles() const;
    void align_item_to_grid(FilterEditorItemData& info);
    void align_component_to_grid(const std::wstring& name);
    std::map<const PVNLib::FilterComponent*, bool> get_component_selection() const;
    // The flag of the component in a map taken with get_component_selection; StateError when it is not there.
    static bool is_component_selected(const std::map<const PVNLib::FilterComponent*, bool>& selection,
                                      const PVNLib::FilterComponent& component);
    uint32_t get_info_area_kind(const PVNLib::FilterItem& item, uint32_t area) const;
    // The block the component's thumbnail renders into; its box keeps drawing the thumbnail it has until
    // update_thumbnail hands the finished one over.
    PVNLib::RenderingBlock& get_preview_block(const PVNLib::FilterComponent& component);
    // The same block with shared ownership, for a render that writes it: the box may be made anew, resized or
    // removed while the render runs, and the block stays until the render lets it go.
    std::shared_ptr<PVNLib::RenderingBlock> share_preview_block(const PVNLib::FilterComponent& component);
    void update_thumbnail(const PVNLib::FilterComponent& component);
    bool needs_thumbnail(const std::wstring& name) const;
    bool is_thumbnail_visible(const std::wstring& name) const;
    void request_thumbnails(bool force);
    // Sets the thumbnail size kind (0..2); the boxes are made anew when it changes. When the window's display scale
    // differs from the one the marks were loaded at, the marks are loaded again and every item drops its drawing
    // and its thumbnail block (the caller stops the thumbnail rendering first).
    void set_thumbnail_size(uint32_t kind);
    const std::vector<GeneralComponentInfo*>& get_z_order() const { return m_z_order; }
    const std::map<std::wstring, std::unique_ptr<GeneralComponentInfo>>& get_item_infos() const { return m_item_infos; }
    // Places or resizes a component's box, in every listed group instance too.
    void set_component_bounds(const PVNLib::FilterComponent& component, const Rect& bounds,
                              const std::set<std::wstring>* groups);
    // Brings the average centre of the named boxes into view when it is outside.
    void show_items(const std::vector<std::wstring>& names);

    // Selection ---------------------------------------------------------------------------------------
    SelectionState get_selection_state() const;
    void set_selected(PVNLib::FilterItem& item, int32_t area, bool selected, bool additive);
    void select(PVNLib::FilterItem& item);
    void select_group_root();
    void select_filter_controls();
    void select_components(const std::vector<std::wstring>& names);
    void deselect_all();
    void select_all();
    void set_selection_state(const SelectionState& snapshot);
    void drop_unselectable_selection();
    bool can_select_subtree() const;
    void select_subtree(PVNLib::FilterComponent& component);
    std::wstring get_selected_group_name() const;
    bool is_group_selected() const;
    void bring_to_front(FilterEditorItemData& info, bool with_upstream);
    bool can_save_default_values() const;
    void save_default_values();
    bool can_reset_default_values() const;
    void reset_default_values();

    // Groups --------------------------------------------------------------------------------------------
    void set_current_group(const std::wstring& group);
    const std::wstring& get_current_group() const { return m_current_group; }
    ConnectionPointInfo* find_warning_in_group(const std::wstring& group) const;
    bool group_has_warning(const std::wstring& group) const { return find_warning_in_group(group) != nullptr; }

    // View ------------------------------------------------------------------------------------------------
    bool can_zoom_in() const { return m_zoom_level > 0; }
    bool can_zoom_out() const { return m_zoom_level < 4; }
    uint32_t get_zoom_level() const { return m_zoom_level; }
    Point get_origin() const { return {m_origin_x, m_origin_y}; }
    void set_zoom(uint32_t level, const Point& origin);
    void set_origin(const Point& origin);
    // The visible workspace rectangle: the client scaled by the zoom divisor, mirrored in left-to-right
    // mode.
    Rect get_visible_rect() const;
    ViewTransform make_view_transform() const;
    Rect get_items_screen_bounds(const ViewTransform& view) const;
    void zoom_in_at(const Point& point);
    void zoom_out_at(const Point& point);
    void zoom_to_actual_size();
    void fit_view();
    void reset_view(bool to_root);
    void restore_top_level_view(bool to_root);
    void center_on_components(const std::vector<std::wstring>& names);
    Viewport* save_viewport();
    Viewport* find_viewport(const std::wstring& group);
    void load_layout(const PVNLib::Serialization::DataItem& layout);
    void save_layout(PVNLib::Serialization::DataItem& layout) const;
    static Point workspace_to_screen(const Point& point, const ViewTransform& view)
    {
        return Controls::workspace_to_screen(point, view);
    }
    double get_client_width() const { return m_client_width; }
    // The width of the client that the side panel leaves uncovered: where fitting and bringing items into view
    // place them.
    double get_view_width() const;
    double get_client_height() const { return m_client_height; }
    // Sets the client size as a bounds change would (for hosts that size the control themselves).
    void set_client_size(double width, double height);

    // Painting and hit testing ---------------------------------------------------------------------------
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}
    // Paints the whole canvas into the offscreen bitmap (also used by tests without a window). The item
    // boxes skip what lies outside the update rectangle (null: the whole canvas); the control's own
    // drawing covers the whole canvas.
    BitmapWrapper& paint_offscreen(const Rect* update = nullptr);
    bool is_nothing_visible() const { return m_nothing_visible; }
    Rect get_notice_rect() const;
    HitTestResult hit_test(const Point& point, uint32_t purpose) const;
    void refresh() override;

    // Pointer and keys ------------------------------------------------------------------------------------
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_magnify(MagnifyEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    void update_band_selection(const Point& press, const Point& current);
    // A group opens (a request to navigate into it); any other component locks the preview on itself.
    void open_or_lock_preview(const PVNLib::FilterComponent& component);
    void update_band_selection_add(const Point& press, const Point& previous, const Point& current, bool toggle);
    std::set<PVNLib::FilterComponent*> collect_moved_components(bool move_subtree) const;
    void move_components(double dx, double dy);
    Point snap_to_grid(const Point& point) const;
    void auto_scroll_step(std::int64_t timer_id);
    void set_auto_scroll(bool on);
    bool is_auto_scrolling() const;

private:
    // A hidden control hears of a new size only when it shows: the views it fits before then take the size
    // its bounds have now.
    void take_bounds_size();
    void on_mode_enter(const State::ModeChangeEventArgs& arguments);
    void on_mode_leave(const State::ModeChangeEventArgs& arguments);
    void end_gesture();
    void update_cursor(const Point& point);
    // The cursor chosen for where the pointer is now.
    void update_cursor_at_pointer();
    void raise_selection_change(const SelectionState& before);
    void for_each_item_data(const std::function<void(FilterEditorItemData&, GeneralComponentInfo*)>& visit) const;
    void rebuild_group_items();
    void invalidate_info(FilterEditorItemData& info);
    void repaint();
    void set_viewport_of_current_group();
    void zoom_step(const Point& point, bool in);
    // A zoom step that the form allows, counted for the pan and zoom tutorial; false when refused.
    bool requested_zoom_step(const Point& point, bool in);
    void tutorial_check();
    void finish_gesture_button_press(const Point& point, uint32_t button, uint32_t modifiers);
    FilterItemInfo* drop_candidate(const HitTestResult& result, const std::wstring& class_name,
                                   PVNLib::FilterItem** accepted) const;
    // While a component class is dragged or dropped: 1 when the input takes the class, 0 when it does not;
    // -1 at any other time.
    int takes_dragged_class(ConnectionPointInfo& target) const;
    // The output kind of the class being dragged (0 map, 1 curve, 2 value, 3 non-renderable); -1 when no
    // registered class is dragged.
    int32_t dragged_class_kind() const;
    // Painting steps.
    void paint_connections(BitmapWrapper& bitmap, const ViewTransform& view);
    void paint_master_slave_links(BitmapWrapper& bitmap, const ViewTransform& view, GeneralComponentInfo& master);
    void paint_selection_frame(BitmapWrapper& bitmap, const ViewTransform& view, FilterEditorItemData& info);
    void paint_group_frame(BitmapWrapper& bitmap, const ViewTransform& view, GeneralComponentInfo& info);
    void paint_marks(BitmapWrapper& bitmap, const ViewTransform& view, const Rect& canvas, const Rect& update);
    void paint_connecting_line(BitmapWrapper& bitmap, const ViewTransform& view, const Rect& region);
    void paint_notice(BitmapWrapper& bitmap);
    bool compute_nothing_visible(const ViewTransform& view) const;
    void draw_wire(BitmapWrapper& bitmap, const ViewTransform& view, const Point& source, const Point& target,
                   uint32_t color);
    // Hit test steps.
    void hit_connection_target(ConnectionPointInfo& info, const Point& point, uint32_t purpose, HitTestResult& result,
                               const RectangleGrid& covered) const;
    void hit_connector(FilterItemInfo& info, const Point& point, uint32_t purpose, HitTestResult& result,
                       const RectangleGrid& covered) const;
    bool hit_body(FilterEditorItemData& info, const Point& point, HitTestResult& result, RectangleGrid& covered) const;
    bool hit_info(FilterItemInfo& info, const Point& point, uint32_t purpose, HitTestResult& result,
                  RectangleGrid& covered) const;
    void resize_to(const Point& pointer);
    // The steps of on_mouse_move, by gesture.
    void hover_at(const Point& pointer);
    void pan_with(const MouseEvent& event, const Point& pointer, double step_x, double step_y);
    void start_moving(const MouseEvent& event);
    void move_dragged(const Point& pointer, double step_x, double step_y);
    void start_connecting();
    void drag_connection(const Point& pointer);
    void clear_connection_target_highlight();
    // A press turns into a drag once the pointer leaves the 3-pixel square around where it was.
    static bool beyond_drag_threshold(const Point& pointer, const Point& from);
    bool is_outside_client(const Point& pointer) const;
    // The view scrolls by itself while a drag holds the pointer outside it.
    void scroll_while_outside(const Point& pointer);
    void finish_drag_step(const Point& pointer);
    // Marks the item's canvas rectangle for redisplay.
    void invalidate_canvas_rect(const GeneralComponentInfo& info);
    double drag_step_x(const Point& pointer) const;
    double drag_step_y(const Point& pointer) const;

    uint32_t m_tool = TOOL_POINTER;
    std::unique_ptr<EditorMarks> m_marks;
    std::unique_ptr<ShadowBitmapCache> m_shadow_cache;
    std::map<std::wstring, std::unique_ptr<GeneralComponentInfo>> m_item_infos;
    std::map<std::wstring, GeneralComponentInfo*> m_group_item_infos;
    std::wstring m_current_group = L"__Undefined_Group";
    std::vector<GeneralComponentInfo*> m_z_order;
    bool m_raise_on_select = true;
    std::set<ConnectionPointInfo*> m_stale_connection_infos;
    State m_state;
    PVNLib::ComponentManager* m_component_manager = nullptr;
    uint32_t m_update_count = 0;
    bool m_move_subtree = true;
    bool m_snap_to_grid = true;
    std::map<std::wstring, Viewport> m_viewports;
    double m_origin_x = 0.0;
    double m_origin_y = 0.0;
    std::unique_ptr<BitmapWrapper> m_offscreen;
    bool m_nothing_visible = false;
    // A stored view was restored and nothing was painted since: its origin names the point at the right edge the
    // canvas will have, so the sizes the window goes through until it shows do not move it.
    bool m_stored_origin_pending = false;
    double m_client_width = 0.0;
    double m_client_height = 0.0;
    std::unique_ptr<CursorWrapper> m_hand_cursor;
    std::unique_ptr<CursorWrapper> m_connect_cursor;
    std::unique_ptr<CursorWrapper> m_zoom_cursor;
    std::unique_ptr<CursorWrapper> m_zoom_out_cursor;
    std::unique_ptr<CursorWrapper> m_zoom_empty_cursor;
    double m_workspace_opacity = 0.05;
    Utils::SwatchMarkers m_swatch_markers;
    uint32_t m_zoom_level = 0;
    double m_magnify_accumulator = 1.0;
    bool m_zoom_out_modifier = false;
    bool m_temporary_hand = false;
    bool m_invert_wheel_zoom = false;
    bool m_selection_in_pan_mode = false;
    SelectionState m_band_selection_before;
    bool m_left_to_right;
    std::wstring m_locked_component;
    std::unique_ptr<MaskedBitmap> m_dont_panic_bitmap;
    int32_t m_dont_panic_scale = 0;
    bool m_tutorial_active = false;
    uint32_t m_tutorial_pans = 0;
    uint32_t m_tutorial_zoom_ins = 0;
    uint32_t m_tutorial_zoom_outs = 0;
    std::unique_ptr<GroupBar> m_group_bar;
    bool m_side_panel_shown = false;
    double m_side_panel_width = 0.0;
    std::wstring m_resource_folder;
    // The display scale the marks were loaded at.
    int32_t m_marks_scale = 1;
    std::set<PVNLib::FilterComponent*> m_moved_components;
};

} // namespace Controls
