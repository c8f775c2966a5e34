/*
 * Runs the workspace control: its lifetime, its interaction mode, the cursor that follows from
 * mode and tool, and the highlights shown while a component class is dragged over the boxes.
 * State::set_mode raises a leave and an enter event, which on_mode_leave and on_mode_enter turn
 * into the begin and end notifications, so a mode change has to go through it. A class drag passes
 * from drag_enter over drag_over to drag_leave, and get_drop_target needs the idle mode that
 * drag_leave restores. Repaints go through refresh, which does nothing while an update is open.
 */
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/Lists/AutoScrollTask.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/SystemServices.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/ShadowBitmapCache.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

using TimerTask = AutoScrollTask<FilterEditor, &FilterEditor::auto_scroll_step, 1>;

namespace
{

// Components by name, connection points by component and point name.
std::wstring sort_key(const PVNLib::FilterItem* item, int& kind)
{
    // Points get kind 0, entries without an item 1 and other items 2. The comparison looks at the
    // kind before the key, so keys of different kinds are not compared with each other.
    if (item == nullptr)
    {
        kind = 1;
        return std::wstring();
    }
    if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(item))
    {
        kind = 0;
        const PVNLib::FilterComponent* owner = point->get_component();
        // The line break keeps the two names apart: owner "AB" with point "C" and owner "A" with
        // point "BC" would otherwise give the same key.
        return (owner != nullptr ? owner->get_name() : std::wstring()) + L'\n' + point->get_name();
    }
    kind = 2;
    return item->get_name();
}

} // namespace

// Orders by kind, then key, then item address, then area, so items that share a name remain
// distinct entries. The names are read at each comparison: items in a container sorted this way
// must stay alive and keep their names. std::less is used because a plain < on unrelated pointers
// has no guaranteed order.
bool FilterEditor::SelectionOrder::operator()(const SelectionEntry& a, const SelectionEntry& b) const
{
    int kind_a = 0;
    int kind_b = 0;
    const std::wstring key_a = sort_key(a.item, kind_a);
    const std::wstring key_b = sort_key(b.item, kind_b);
    if (kind_a != kind_b)
        return kind_a < kind_b;
    if (key_a != key_b)
        return key_a < key_b;
    if (a.item != b.item)
        return std::less<const PVNLib::FilterItem*>()(a.item, b.item);
    return a.area < b.area;
}

// The leave handler runs while m_mode still holds the old mode, the enter handler when the new one
// is stored. Setting the current mode again raises neither event.
void FilterEditor::State::set_mode(uint32_t mode)
{
    if (mode == m_mode)
        return;
    ModeChangeEventArgs leaving(this, m_mode);
    try
    {
        m_on_mode_leave.raise(leaving);
    }
    catch (...)
    {
        // After a failed leave the state goes straight to idle without an enter event. A later
        // reset() then finds the mode already idle and does not run the failing handler again.
        m_mode = MODE_IDLE;
        throw;
    }
    m_mode = mode;
    ModeChangeEventArgs entering(this, mode);
    m_on_mode_enter.raise(entering);
}

void FilterEditor::State::reset()
{
    // The mode goes first because on_mode_leave still reads m_item and m_target, to align a
    // resized box or to take highlights away. Clearing them earlier would leave those highlights
    // on.
    set_mode(MODE_IDLE);
    m_button = 0;
    m_item = nullptr;
    m_target = nullptr;
    m_area = 0;
    m_drop_class.clear();
    m_border_mask = 0;
}

FilterEditor::FilterEditor(Control* parent, bool left_to_right, const std::wstring& resource_folder)
    : CustomDrawControl(parent, 0), m_left_to_right(left_to_right), m_resource_folder(resource_folder)
{
    construct_or_release([&] {
        m_marks = std::make_unique<EditorMarks>();
        m_shadow_cache = std::make_unique<ShadowBitmapCache>();
        // A scrollable view: the wheel reaches the workspace, which zooms and pans with it.
        create_view(true, false);
        set_capture_buttons(7);
        const auto cursor = [&](const wchar_t* name) {
            return std::make_unique<CursorWrapper>(m_resource_folder + L"/" + name, 4.0f, 4.0f);
        };
        m_hand_cursor = cursor(L"Hand");
        m_connect_cursor = cursor(L"Connect");
        m_zoom_cursor = cursor(L"Zoom");
        m_zoom_out_cursor = cursor(L"ZoomOut");
        m_zoom_empty_cursor = cursor(L"ZoomEmpty");
        m_state.m_on_mode_enter.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditor::on_mode_enter));
        m_state.m_on_mode_leave.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditor::on_mode_leave));
        // The scale is kept beside the marks, so it records which picture set was asked for.
        // Without a form that has a valid handle it is 1.
        m_marks_scale = get_backing_scale();
        m_marks->load_marks(m_resource_folder, m_marks_scale);
        m_marks->recreate_fonts(1.0);
        m_group_bar = std::make_unique<GroupBar>(this);
        const ControlRect bounds = get_bounds();
        m_client_width = bounds.width();
        m_client_height = bounds.height();
    });
}

FilterEditor::~FilterEditor()
{
    prepare_destruction();
    // The body of a destructor runs before the members are destroyed, so the boxes go while the
    // shadow cache and the marks still exist.
    m_item_infos.clear();
}

namespace
{

void delete_event_handlers(FilterEditor& editor)
{
    // This list is kept by hand: an event left out of it would keep its handler after release()
    // and dispose().
    for (ControlEvent* event :
         {&editor.m_on_selection_change, &editor.m_on_delete_request, &editor.m_on_item_click,
          &editor.m_on_component_lock_preview, &editor.m_on_component_connect_disconnect,
          &editor.m_on_component_thumbnail_request, &editor.m_on_scroll_begin, &editor.m_on_scroll_end,
          &editor.m_on_move_resize_begin, &editor.m_on_move_resize_end, &editor.m_on_zoom_change,
          &editor.m_on_zoom_request, &editor.m_on_selecting, &editor.m_on_connect_begin, &editor.m_on_connect_end,
          &editor.m_on_pan_zoom_tutorial_done, &editor.m_on_group_navigate})
        event->delete_handler();
}

} // namespace

// Each step that may throw runs inside the deferred exception, so one failure does not keep the
// later steps from running; the error is raised at the end.
void FilterEditor::release()
{
    Zelk::DeferredException deferred;
    // Comes before the handlers are deleted, so that an action still in progress reports its end:
    // leaving MODE_PANNING, for example, raises m_on_scroll_end.
    deferred.run([&] { m_state.reset(); });
    delete_event_handlers(*this);
    deferred.run([&] {
        if (m_group_bar)
        {
            m_group_bar->release();
            m_group_bar.reset();
        }
    });
    // The task holds a pointer to this editor and must leave the environment before the control
    // goes. The lookup needs a valid handle and the form, so it also has to precede the base class
    // release.
    deferred.run([&] { set_auto_scroll(false); });
    deferred.run([&] {
        if (m_offscreen)
        {
            m_offscreen->release();
            m_offscreen.reset();
        }
    });
    // The boxes give their shadows back while the cache stands.
    m_stale_connection_infos.clear();
    m_group_item_infos.clear();
    // Holds plain pointers to the boxes, so it is emptied before the boxes themselves go.
    m_z_order.clear();
    m_item_infos.clear();
    deferred.run([&] {
        if (m_marks)
            m_marks->release();
    });
    deferred.run([&] { CustomDrawControl::release(); });
    for (auto* cursor : {&m_hand_cursor, &m_connect_cursor, &m_zoom_cursor, &m_zoom_out_cursor, &m_zoom_empty_cursor})
        deferred.run([&] {
            if (*cursor)
            {
                (*cursor)->release();
                cursor->reset();
            }
        });
    deferred.raise_if_any();
}

// Follows the order of release() for mode, handlers and auto scroll, but swallows errors from the
// mode and the timer so that the base class is disposed in any case.
void FilterEditor::dispose()
{
    try
    {
        m_state.reset();
    }
    catch (...)
    {
    }
    delete_event_handlers(*this);
    try
    {
        set_auto_scroll(false);
    }
    catch (...)
    {
    }
    CustomDrawControl::dispose();
}

int32_t FilterEditor::get_backing_scale() const
{
    const Form* form = get_form();
    if (form == nullptr || !form->has_valid_handle())
        return 1;
    // The factor is reduced to the two scales that load_marks knows: 1.5 gives 1 and 3 gives 2.
    return form->get_scale_factor() >= 2 ? 2 : 1;
}

void FilterEditor::refresh()
{
    // A request during an open update is dropped and not remembered; the outermost end_update
    // repaints in any case.
    if (m_update_count > 0)
        return;
    if (has_valid_handle())
        invalidate();
}

void FilterEditor::repaint()
{
    refresh();
}

// Updates nest. With a count of 2 the first call just lowers it to 1, and the second refreshes the
// items and then repaints. The check for zero comes first so that the count cannot wrap below it.
void FilterEditor::end_update()
{
    if (m_update_count == 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Update count underflow in Filter Editor control %ls.",
                                                     Zelk::describe_object(this).c_str()));
    if (--m_update_count == 0)
    {
        update_items(true);
        repaint();
    }
}

void FilterEditor::set_workspace_opacity(double opacity)
{
    if (opacity == m_workspace_opacity)
        return;
    m_workspace_opacity = opacity;
    repaint();
}

void FilterEditor::start_tutorial_tracking()
{
    m_tutorial_active = true;
    m_tutorial_pans = m_tutorial_zoom_ins = m_tutorial_zoom_outs = 0;
}

// Returns the size kind and not a length: 1 stands for 96 points. get_thumbnail_extent gives the
// points.
uint32_t FilterEditor::get_thumbnail_size() const
{
    return static_cast<uint32_t>(m_marks->get_thumbnail_size_kind());
}

FilterEditor::Point FilterEditor::get_thumbnail_extent() const
{
    return m_marks->get_thumbnail_size(1);
}

std::wstring FilterEditor::get_caption_text(uint32_t type)
{
    if (type != 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected caption type %d.", int(type)));
    return L"Untitled";
}

namespace
{

Zelk::Graphics::Point client_pointer(const Control& control)
{
    Zelk::NativePoint screen{0, 0};
    // Without a cursor position or a valid handle the result is (-1, -1), a point outside the
    // client area.
    if (!Utils::get_cursor_position(screen) || !control.has_valid_handle())
        return {-1, -1};
    const Zelk::NativePoint client = control.screen_to_client(screen);
    return {client.x, client.y};
}

} // namespace

void FilterEditor::update_cursor_at_pointer()
{
    update_cursor(client_pointer(*this));
}

void FilterEditor::set_tool(uint32_t tool)
{
    if (tool == m_tool)
        return;
    m_tool = tool;
    // The cursor depends on the tool, so it is chosen again at once and does not wait for the next
    // mouse movement.
    update_cursor(client_pointer(*this));
}

void FilterEditor::set_zoom_out_modifier(bool down)
{
    if (down == m_zoom_out_modifier)
        return;
    m_zoom_out_modifier = down;
    update_cursor(client_pointer(*this));
}

void FilterEditor::set_temporary_hand(bool on)
{
    if (on == m_temporary_hand)
        return;
    m_temporary_hand = on;
    // Letting go of the temporary hand in the middle of a pan ends the pan, and leaving the mode
    // raises m_on_scroll_end. This happens before the cursor is chosen, since that choice depends
    // on the mode.
    if (!on && m_state.m_mode == MODE_PANNING)
        m_state.reset();
    update_cursor(client_pointer(*this));
}

// Settles on one of three results: an own cursor, a system cursor or the arrow. In idle mode the
// order of the tests is the priority: temporary hand, notice, zoom tool, hand tool, then what lies
// under the pointer. A return inside the switch leaves the present cursor unchanged.
void FilterEditor::update_cursor(const Point& point)
{
    if (!has_valid_handle())
        return;
    const CursorWrapper* choice = nullptr;
    const Zelk::NSCursor_Wrapper* system = nullptr;
    bool arrow = false;
    switch (m_state.m_mode)
    {
    case MODE_IDLE:
        if (m_temporary_hand)
        {
            choice = m_hand_cursor.get();
            break;
        }
        // While nothing is visible, the notice shows the arrow even with the zoom or hand tool,
        // but the temporary hand above still wins.
        if (m_nothing_visible && rect_contains(get_notice_rect(), double(point.x), double(point.y)))
        {
            arrow = true;
            break;
        }
        if (m_tool == TOOL_ZOOM)
        {
            // Zooming out is possible below level 4 and zooming in above level 0. At level 4 with
            // the modifier down, or at level 0 without it, the empty zoom cursor shows that there
            // is no further step.
            if (m_zoom_out_modifier)
                choice = m_zoom_level < 4 ? m_zoom_out_cursor.get() : m_zoom_empty_cursor.get();
            else
                choice = m_zoom_level > 0 ? m_zoom_cursor.get() : m_zoom_empty_cursor.get();
            break;
        }
        // When selecting is allowed in pan mode, the hand tool goes on to the hit test: boxes and
        // connectors then show their own cursors, and empty ground gets the hand in the
        // HITTEST_NONE case.
        if (m_tool == TOOL_HAND && !m_selection_in_pan_mode)
        {
            choice = m_hand_cursor.get();
            break;
        }
        if (m_tool > TOOL_ZOOM)
            return;
        {
            const HitTestResult result = hit_test(point, 2);
            switch (result.kind)
            {
            case HITTEST_NONE:
                if (m_tool == TOOL_HAND)
                    choice = m_hand_cursor.get();
                else
                    arrow = true;
                break;
            case HITTEST_CONNECTOR:
                choice = m_connect_cursor.get();
                break;
            case HITTEST_GROUP_BAR:
                // Area -1 of the group bar shows the arrow; its other areas show the pointing
                // hand.
                if (result.area == -1)
                    arrow = true;
                else
                    system = Utils::get_system_cursor(Utils::CURSOR_INDEX_POINTING_HAND);
                break;
            case HITTEST_RESIZABLE_BORDER:
                // Corners share the two straight resize cursors: left with top and right with
                // bottom use the horizontal one, top with right and left with bottom the vertical
                // one. A mask that joins opposite borders, such as left with right, throws.
                switch (result.border_mask)
                {
                case BORDER_LEFT:
                case BORDER_RIGHT:
                case BORDER_LEFT | BORDER_TOP:
                case BORDER_RIGHT | BORDER_BOTTOM:
                    system = Utils::get_system_cursor(Utils::CURSOR_INDEX_HORIZONTAL_RESIZE);
                    break;
                case BORDER_TOP:
                case BORDER_BOTTOM:
                case BORDER_TOP | BORDER_RIGHT:
                case BORDER_LEFT | BORDER_BOTTOM:
                    system = Utils::get_system_cursor(Utils::CURSOR_INDEX_VERTICAL_RESIZE);
                    break;
                default:
                    throw Zelk::ArgumentError(
                        L"Unable to get valid resizable border within HITTEST_RESIZABLE_BORDER case.");
                }
                break;
            case HITTEST_COMPONENT:
            case HITTEST_CONNECTION_TARGET:
            case HITTEST_CONNECTION_POINT:
                arrow = true;
                break;
            default:
                return;
            }
        }
        break;
    case MODE_PAN_ARMED:
    case MODE_PANNING:
        choice = m_hand_cursor.get();
        break;
    case MODE_BAND_SELECT:
    case MODE_BAND_SELECT_ADD:
    case MODE_DONT_PANIC_PRESSED:
        arrow = true;
        break;
    default:
        return;
    }
    // A null cursor stands for the arrow here.
    if (choice != nullptr)
        set_cursor(choice->get_cursor());
    else if (system != nullptr)
        set_cursor(system);
    else if (arrow)
        set_cursor(nullptr);
}

// The caller supplies the state from before the change and the state after it is read here, so
// this must be called once the selection is final.
void FilterEditor::raise_selection_change(const SelectionState& before)
{
    SelectionChangeEventArgs arguments(this, before, get_selection_state());
    m_on_selection_change.raise(arguments);
}

void FilterEditor::on_mode_enter(const State::ModeChangeEventArgs& arguments)
{
    switch (arguments.mode)
    {
    case MODE_PANNING:
    {
        ControlNotificationEventArgs notification(this);
        m_on_scroll_begin.raise(notification);
        break;
    }
    case MODE_BAND_SELECT:
    case MODE_BAND_SELECT_ADD:
    {
        SelectingEventArgs selecting(this, true);
        m_on_selecting.raise(selecting);
        // The snapshot is taken before deselect_all, so that the change event raised on leaving
        // compares with the selection the user started from. MODE_BAND_SELECT_ADD keeps that
        // selection and extends it.
        m_band_selection_before = get_selection_state();
        if (arguments.mode == MODE_BAND_SELECT)
            deselect_all();
        break;
    }
    case MODE_MOVING:
    case MODE_RESIZING:
    {
        ControlNotificationEventArgs notification(this);
        m_on_move_resize_begin.raise(notification);
        break;
    }
    case MODE_CONNECTING:
    {
        ControlNotificationEventArgs notification(this);
        m_on_connect_begin.raise(notification);
        break;
    }
    default:
        break;
    }
}

// The counterpart of on_mode_enter: each begin notification raised there has its end here.
// MODE_DRAG_OVER has work on this side alone, since its highlights appear during the drag.
void FilterEditor::on_mode_leave(const State::ModeChangeEventArgs& arguments)
{
    switch (arguments.mode)
    {
    case MODE_PANNING:
    {
        ControlNotificationEventArgs notification(this);
        m_on_scroll_end.raise(notification);
        break;
    }
    case MODE_BAND_SELECT:
    case MODE_BAND_SELECT_ADD:
    {
        // Brings the selected boxes to the front of the order without changing the order inside
        // either group: A, B, C, D with B and D selected becomes B, D, A, C.
        std::stable_partition(m_z_order.begin(), m_z_order.end(),
                              [](GeneralComponentInfo* info) { return info->is_selected(); });
        repaint();
        SelectingEventArgs selecting(this, false);
        m_on_selecting.raise(selecting);
        // The snapshot is copied and the member cleared before the event goes out, so the member
        // holds no stale selection if a handler throws.
        const SelectionState before = m_band_selection_before;
        m_band_selection_before.clear();
        raise_selection_change(before);
        break;
    }
    case MODE_MOVING:
    case MODE_RESIZING:
    {
        if (m_snap_to_grid)
        {
            // A resize aligns the single box held in m_item. A move aligns each component that
            // moved along, skipping those that have no box in this view.
            if (arguments.mode == MODE_RESIZING && m_state.m_item != nullptr)
                align_item_to_grid(*m_state.m_item);
            else
                for (PVNLib::FilterComponent* component : collect_moved_components(m_move_subtree))
                    if (has_item_info(component->get_name()))
                        align_item_to_grid(find_item_info(component->get_name()));
        }
        repaint();
        ControlNotificationEventArgs notification(this);
        m_on_move_resize_end.raise(notification);
        break;
    }
    case MODE_CONNECTING:
    {
        ControlNotificationEventArgs notification(this);
        m_on_connect_end.raise(notification);
        break;
    }
    case MODE_DRAG_OVER:
        // Takes the highlights off the row and the box; reset() then clears the two pointers after
        // this handler returns.
        if (m_state.m_target != nullptr)
        {
            m_state.m_target->clear_highlight();
            repaint();
        }
        if (m_state.m_item != nullptr && m_state.m_item->is_highlightable())
        {
            m_state.m_item->set_highlighted(false);
            repaint();
        }
        break;
    default:
        break;
    }
}

// Starting twice or stopping twice has no effect, so the scroll notifications come once per real
// start or stop. Without a handle, form or environment the call does nothing at all.
void FilterEditor::set_auto_scroll(bool on)
{
    if (!has_valid_handle() || get_form() == nullptr || get_form()->get_environment() == nullptr)
        return;
    Zelk::OS::Environment& environment = *get_form()->get_environment();
    // A task built from the same editor finds the one added earlier, so the editor need not keep
    // it.
    const TimerTask task(this);
    if (on && !environment.has_task(task))
    {
        environment.add_task(task);
        ControlNotificationEventArgs notification(this);
        m_on_scroll_begin.raise(notification);
    }
    else if (!on && environment.has_task(task))
    {
        environment.remove_task(task);
        ControlNotificationEventArgs notification(this);
        m_on_scroll_end.raise(notification);
    }
}

bool FilterEditor::is_auto_scrolling() const
{
    if (!has_valid_handle() || get_form() == nullptr || get_form()->get_environment() == nullptr)
        return false;
    // The const_cast serves just to build a task for the lookup; the editor is not changed.
    return get_form()->get_environment()->has_task(TimerTask(const_cast<FilterEditor*>(this)));
}

// ------------------------------------------------------------------------------------------------
// Dragging a component class from the palette

namespace
{

// The class record of a registered class, or none.
const PVNLib::ClassInfo* find_class_info(const std::wstring& class_name)
{
    // A record without get_class_info_static counts as not found, and the search goes on to the
    // registry of classes that cannot be rendered.
    if (auto record = PVNLib::get_component_class_registry().find(class_name);
        record && record->get_class_info_static != nullptr)
        return &record->get_class_info_static();
    if (auto record = PVNLib::get_nonrenderable_class_registry().find(class_name);
        record && record->get_class_info_static != nullptr)
        return &record->get_class_info_static();
    return nullptr;
}

// The first input of the dragged class through which it can take a component of the candidate's
// output kind; empty when none.
std::wstring find_input_for_class(const std::wstring& class_name, const std::wstring& candidate_class)
{
    // The dragged class must be in the first registry and describe its interface, while the
    // candidate may come from either one.
    auto record = PVNLib::get_component_class_registry().find(class_name);
    const PVNLib::ClassInfo* candidate = find_class_info(candidate_class);
    if (!record || record->get_class_interface_description == nullptr || candidate == nullptr)
        return std::wstring();
    const PVNLib::ComponentInterfaceDescription description = record->get_class_interface_description();
    for (const auto& descriptor : description.get_descriptors())
    {
        const PVNLib::SourceKind kind = PVNLib::get_source_kind(descriptor.get_type(), descriptor.get_flags());
        // Kinds must match one to one: a map input takes a map class, a curve input a curve class,
        // a value input a value class. Inputs of other kinds are passed over, and the first match
        // in descriptor order wins.
        const bool fits =
            (kind == PVNLib::SOURCE_KIND_MAP && candidate->get_class_type() == PVNLib::CLASS_TYPE_MAP) ||
            (kind == PVNLib::SOURCE_KIND_CURVE && candidate->get_class_type() == PVNLib::CLASS_TYPE_CURVE) ||
            (kind == PVNLib::SOURCE_KIND_VALUE && candidate->get_class_type() == PVNLib::CLASS_TYPE_VALUE);
        if (fits)
            return descriptor.get_name();
    }
    return std::wstring();
}

bool is_droppable_class(const std::wstring& class_name)
{
    // Custom components are refused by name before their class record is looked up.
    if (class_name.empty() || PVNLib::get_custom_component_class_registry().contains(class_name))
        return false;
    const PVNLib::ClassInfo* info = find_class_info(class_name);
    return info != nullptr && info->get_class_type() != PVNLib::CLASS_TYPE_NON_RENDERABLE;
}

} // namespace

// Gives two kinds of answer. When the row under the pointer accepts the class, both the row and
// its connection point come back. Otherwise accepted stays null and the box returned is a mere
// candidate, which the caller still has to test with takes_candidate.
FilterItemInfo* FilterEditor::drop_candidate(const HitTestResult& result, const std::wstring& class_name,
                                             PVNLib::FilterItem** accepted) const
{
    *accepted = nullptr;
    if (result.object == nullptr)
        return nullptr;
    // A connector counts as its box just in area 0; a hit on another connector area gives no
    // candidate.
    if (result.kind == HITTEST_COMPONENT || (result.kind == HITTEST_CONNECTOR && result.area == 0))
        return dynamic_cast<ComponentInfo*>(result.object);
    if (result.kind == HITTEST_CONNECTION_TARGET)
    {
        auto* row = dynamic_cast<ConnectionPointInfo*>(result.object);
        if (row == nullptr)
            return nullptr;
        const PVNLib::ClassInfo* info = find_class_info(class_name);
        // A result of 0 from check_class_connection means that the input takes the class.
        if (info != nullptr && row->get_connection_point().check_class_connection(*info) == 0)
        {
            *accepted = &row->get_connection_point();
            return row;
        }
        // A row that refuses the class falls back to the box that owns it, which may still feed
        // the dragged class.
        return dynamic_cast<ComponentInfo*>(row->get_component_info());
    }
    return nullptr;
}

namespace
{

// Whether the dragged class has an input that takes the candidate's class.
bool takes_candidate(const std::wstring& class_name, const FilterItemInfo& candidate)
{
    const PVNLib::FilterItem* item = candidate.get_filter_item();
    return item != nullptr && !find_input_for_class(class_name, item->get_class_info().get_class_name()).empty();
}

} // namespace

// Three answers: 1 when the input takes the dragged class, 0 when it refuses it, and -1 outside a
// drag or drop query or for a class without a record.
int FilterEditor::takes_dragged_class(ConnectionPointInfo& target) const
{
    if (m_state.m_mode != MODE_DROP_QUERY && m_state.m_mode != MODE_DRAG_OVER)
        return -1;
    const PVNLib::ClassInfo* info = find_class_info(m_state.m_drop_class);
    if (info == nullptr)
        return -1;
    return target.get_connection_point().check_class_connection(*info) == 0 ? 1 : 0;
}

int32_t FilterEditor::dragged_class_kind() const
{
    const PVNLib::ClassInfo* info = find_class_info(m_state.m_drop_class);
    return info == nullptr ? -1 : static_cast<int32_t>(info->get_class_type());
}

// Each call compares what lies under the pointer with m_target, the lit row, and m_item, the lit
// box. It clears what is stale, then lights at most one new thing, and repaints once at the end if
// something changed.
void FilterEditor::drag_class_over(const std::wstring& class_name, const Point& point)
{
    if (m_state.m_mode != MODE_DRAG_OVER)
        throw Zelk::StateError(L"Invalid filter editor mode.");
    // For a class that cannot be dropped the call ends here, before the state or a highlight is
    // touched.
    if (!is_droppable_class(class_name))
        return;
    // Pointer and class are stored before the hit test, because takes_dragged_class and
    // dragged_class_kind answer from the state.
    m_state.m_pointer = point;
    m_state.m_drop_class = class_name;
    const HitTestResult result = hit_test(point, 3);
    bool changed = false;
    // Both lambdas set changed just when there was something to clear, so moving over empty ground
    // causes no repaints.
    const auto clear_target = [&] {
        if (m_state.m_target == nullptr)
            return;
        m_state.m_target->clear_highlight();
        m_state.m_target = nullptr;
        changed = true;
    };
    const auto clear_item = [&] {
        if (m_state.m_item == nullptr)
            return;
        if (m_state.m_item->is_highlightable())
            m_state.m_item->set_highlighted(false);
        m_state.m_item = nullptr;
        changed = true;
    };
    auto* hit_box = dynamic_cast<ComponentInfo*>(result.object);
    const bool on_box = hit_box != nullptr && (result.kind == HITTEST_COMPONENT || result.kind == HITTEST_CONNECTOR);
    auto* hit_row =
        result.kind == HITTEST_CONNECTION_TARGET ? dynamic_cast<ConnectionPointInfo*>(result.object) : nullptr;
    // Stale highlights go by what lies under the pointer.
    if (on_box)
    {
        clear_target();
        // A box that is already lit stays lit while the pointer moves within it, and the test for
        // a new candidate below skips it too.
        if (m_state.m_item != hit_box)
            clear_item();
    }
    else if (result.kind == HITTEST_CONNECTION_TARGET)
    {
        clear_item();
        if (m_state.m_target != hit_row)
            clear_target();
    }
    else if (result.kind <= HITTEST_RESIZABLE_BORDER)
    {
        // This branch relies on the order of the hit test kinds: those past
        // HITTEST_RESIZABLE_BORDER that match no branch above leave the highlights as they are.
        clear_target();
        clear_item();
    }
    // The new highlight: an input that accepts the class, else a box that can feed the dragged class.
    FilterItemInfo* candidate = nullptr;
    if (on_box && hit_box != m_state.m_item)
        candidate = hit_box;
    else if (hit_row != nullptr && hit_row != m_state.m_target)
    {
        const PVNLib::ClassInfo* info = find_class_info(class_name);
        if (info != nullptr && hit_row->get_connection_point().check_class_connection(*info) == 0)
        {
            // A row that accepts the class is lit itself; one that refuses makes its owner's box
            // the candidate instead.
            hit_row->set_highlight(true, true);
            m_state.m_target = hit_row;
            changed = true;
        }
        else
            candidate = dynamic_cast<ComponentInfo*>(hit_row->get_component_info());
    }
    // The box is lit when the dragged class has an input for its kind. A dragged class with a map
    // input and no others lights map boxes and no curve boxes.
    if (candidate != nullptr && candidate->is_highlightable() && takes_candidate(class_name, *candidate))
    {
        candidate->set_highlighted(true);
        m_state.m_item = candidate;
        changed = true;
    }
    if (changed)
        repaint();
}

void FilterEditor::drag_enter(Control*)
{
    if (m_state.m_mode != MODE_IDLE)
        throw Zelk::StateError(L"Invalid filter editor mode.");
    m_state.set_mode(MODE_DRAG_OVER);
}

void FilterEditor::drag_leave(Control*)
{
    if (m_state.m_mode != MODE_DRAG_OVER)
        throw Zelk::StateError(L"Invalid filter editor mode.");
    // Leaving MODE_DRAG_OVER takes the highlights away, so nothing needs to be cleared here.
    m_state.reset();
}

void FilterEditor::drag_over(Control* source, const Zelk::NativePoint& point, const std::uint32_t*)
{
    // The class name travels as the text of the source control. With no source it is empty, and
    // drag_class_over then returns early.
    drag_class_over(source != nullptr ? source->get_text() : std::wstring(), {point.x, point.y});
}

// Answers which item a drop at this point would connect to: an input that accepts the class, else
// a component whose output the class can take, else null. It works in the temporary
// MODE_DROP_QUERY, for which on_mode_enter and on_mode_leave do nothing, so no notification or
// highlight results.
PVNLib::FilterItem* FilterEditor::get_drop_target(const Point& point, const std::wstring& class_name)
{
    if (m_state.m_mode != MODE_IDLE)
        throw Zelk::StateError(L"Invalid filter editor mode.");
    const PVNLib::ClassInfo* info = find_class_info(class_name);
    if (info == nullptr || info->get_class_type() == PVNLib::CLASS_TYPE_NON_RENDERABLE)
        return nullptr;
    PVNLib::FilterItem* result = nullptr;
    try
    {
        // The mode is already idle, so this raises no event and just clears values left in the
        // state.
        m_state.reset();
        m_state.set_mode(MODE_DROP_QUERY);
        m_state.m_pointer = point;
        m_state.m_drop_class = class_name;
        const HitTestResult hit = hit_test(point, 3);
        PVNLib::FilterItem* accepted = nullptr;
        FilterItemInfo* candidate = drop_candidate(hit, class_name, &accepted);
        if (accepted != nullptr)
            result = accepted;
        else if (candidate != nullptr && takes_candidate(class_name, *candidate))
            result = candidate->get_filter_item();
    }
    catch (...)
    {
        // The query mode must not outlive the call: the next drag_enter would throw because the
        // editor is not idle.
        m_state.reset();
        throw;
    }
    m_state.reset();
    return result;
}

void FilterEditor::set_swatch_markers(const Utils::SwatchMarkers& markers)
{
    m_swatch_markers = markers;
    update_all_item_drawings();
}

// Joins the commands that the single entries allow. A selected connection point allows clearing,
// an ordinary component also cutting and copying, a root none of these. An entry that is not
// selected makes select all available. A root selected together with a component therefore still
// gives clear, cut and copy.
EditCommands FilterEditor::get_edit_commands() const
{
    uint32_t bits = 0;
    for (const SelectionEntry& entry : get_selection_state())
    {
        if (!entry.selected)
        {
            bits |= EDIT_SELECT_ALL;
            continue;
        }
        const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item);
        // Stays false for an entry that is no component, which is how connection points come to
        // allow clearing.
        const bool root = component != nullptr && PVNLib::ComponentManager::is_root_like(component);
        if (!root)
            bits |= EDIT_CLEAR;
        if (component != nullptr && !root)
            bits |= EDIT_CUT | EDIT_COPY;
    }
    return EditCommands(bits);
}

} // namespace Controls
