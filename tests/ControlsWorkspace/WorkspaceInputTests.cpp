// The workspace's gestures through the window layer's event records: clicks, moves past the
// threshold, connecting and disconnecting, resizing a note, the wheel, the pinch, keys and the loss of
// focus in the middle of a drag.
#include "WorkspaceTestSupport.h"

#include "support/LayeredPlacement.h"

#include "Controls/SystemServices.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/GeneralComponentInfo.h"
#include "Controls/Workspace/GroupBar.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"

#include <QTest>
#include <QWindow>

#include <array>

#include <cmath>

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::LEFT;
using ParvaneTest::RIGHT;
using ParvaneTest::send_mouse;
using Editor = Controls::FilterEditor;
using Rect = Editor::Rect;

// Counts what the workspace reports.
class Recorder
{
public:
    void on_selection(const Editor::SelectionChangeEventArgs&) { ++selections; }
    void on_connect(const Editor::ComponentConnectDisconnectEventArgs& arguments)
    {
        source = arguments.source;
        from = arguments.from;
        to = arguments.to;
        ++connects;
    }
    void on_move_end(const Controls::ControlNotificationEventArgs&) { ++move_ends; }
    void on_lock(const Editor::ComponentLockPreviewEventArgs& arguments) { locked = arguments.name; }
    void on_delete(const Controls::ControlNotificationEventArgs&) { ++deletes; }
    void on_zoom_request(Editor::ZoomRequestEventArgs& arguments) { arguments.allow = allow_zoom; }

    int selections = 0;
    int connects = 0;
    int move_ends = 0;
    int deletes = 0;
    bool allow_zoom = true;
    std::wstring locked;
    PVNLib::RenderableComponent* source = nullptr;
    PVNLib::ConnectionPoint* from = nullptr;
    PVNLib::ConnectionPoint* to = nullptr;
};

class InputFixture : public WorkspaceFixture
{
protected:
    void start(const char* file = "blends/BlendMultiply.pvxml")
    {
        open(file);
        form->show(Controls::SHOW_NORMAL);
        ParvaneTest::place_layered(*editor);
        editor->set_origin({-40, -40});
        editor->m_on_selection_change.set_handler(
            Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_selection));
        editor->m_on_component_connect_disconnect.set_handler(
            Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_connect));
        editor->m_on_move_resize_end.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_move_end));
        editor->m_on_component_lock_preview.set_handler(
            Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_lock));
        editor->m_on_delete_request.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_delete));
        editor->m_on_zoom_request.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_zoom_request));
    }
    using Rect = Editor::Rect;
    Rect view_rect(const std::wstring& name)
    {
        return editor->find_item_info(name).get_view_rect(editor->make_view_transform());
    }
    Recorder recorder;
};

TEST_F(InputFixture, ClickSelectsAndAMoveOfThreePointsDragsSnapped)
{
    start();
    const Rect box = view_rect(L"warm");
    const double x = double(box.left) + 30;
    const double y = double(box.top) + 8;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
    EXPECT_TRUE(editor->find_item_info(L"warm").is_selected());
    EXPECT_EQ(recorder.selections, 1);

    const auto before = editor->find_item_info(L"warm").get_position();
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x + 2, y + 2, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_ITEM_PRESSED);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x + 3, y, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_MOVING);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x + 45, y + 20, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x + 45, y + 20, LEFT);
    const auto after = editor->find_item_info(L"warm").get_position();
    // Moved by 45 x 20 and aligned to the 16-point grid when the drag ended.
    EXPECT_EQ(double(after.x), double(editor->snap_to_grid({double(before.x) + 45, 0}).x));
    EXPECT_EQ(double(after.y), double(editor->snap_to_grid({0, double(before.y) + 20}).y));
    EXPECT_EQ(recorder.move_ends, 1);
    EXPECT_TRUE(editor->is_idle());
}

// A click on an input's remapper whose remapping is turned off before the button comes up: the row can no
// longer be selected, so the release selects nothing, keeps the selection as it was and ends the gesture.
TEST_F(InputFixture, AClickOnARemapperThatGoesBeforeTheReleaseKeepsTheSelection)
{
    start("engine/classes/ColorControl.pvxml");
    auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"color"));
    ASSERT_TRUE(control.supports_remapping());
    control.set_use_remapping(true);
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"Color");
    ASSERT_TRUE(row.shows_remapper());
    editor->select(*manager->get_component(L"color"));
    const Rect rect = row.get_view_rect(editor->make_view_transform());
    const double x = (double(rect.left) + double(rect.right)) / 2;
    const double y = (double(rect.top) + double(rect.bottom)) / 2;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_ITEM_PRESSED);
    ASSERT_EQ(editor->get_state().m_item, &row);
    control.set_use_remapping(false);
    ASSERT_FALSE(row.is_selectable());
    const int selections = recorder.selections;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
    EXPECT_TRUE(editor->find_item_info(L"color").is_selected());
    EXPECT_EQ(recorder.selections, selections);
    EXPECT_TRUE(editor->is_idle());
}

TEST_F(InputFixture, DraggingFromAnOutputConnectsAndFromAnInputDisconnects)
{
    start();
    const auto view = editor->make_view_transform();
    auto& warm = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"warm"));
    const Rect nose = warm.get_connector_rect(view);
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    Controls::ConnectionPointInfo& input = *root.get_connection_point_infos().front();
    const Rect target = input.get_target_rect(view);
    const double nx = double(nose.left) + 5;
    const double ny = double(nose.top) + 5;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, nx, ny, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTOR_PRESSED);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, nx + 10, ny, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTING);
    const double tx = double(target.left) + 10;
    const double ty = (double(target.top) + double(target.bottom)) / 2;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, tx, ty, LEFT);
    EXPECT_TRUE(input.is_highlight_on());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, tx, ty, LEFT);
    EXPECT_EQ(recorder.connects, 1);
    EXPECT_EQ(recorder.source, manager->get_component(L"warm"));
    EXPECT_EQ(recorder.from, nullptr);
    EXPECT_EQ(recorder.to, &input.get_connection_point());
    EXPECT_FALSE(input.is_highlight_on());

    // Taking hold of the connected input and letting go over nothing asks for a disconnection.
    const Rect arrow = input.get_connector_rect(view);
    const double ax = double(arrow.left) + 4;
    const double ay = double(arrow.top) + 4;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, ax, ay, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, ax + 60, ay + 200, LEFT);
    EXPECT_TRUE(input.is_highlight_on());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, ax + 60, ay + 200, LEFT);
    EXPECT_EQ(recorder.connects, 2);
    EXPECT_EQ(recorder.source, nullptr);
    EXPECT_EQ(recorder.to, &input.get_connection_point());
    EXPECT_FALSE(input.is_highlight_on());
}

TEST_F(InputFixture, LosingFocusInTheMiddleOfAConnectingDragLeavesNothingHighlighted)
{
    start();
    const auto view = editor->make_view_transform();
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    Controls::ConnectionPointInfo& input = *root.get_connection_point_infos().front();
    const Rect arrow = input.get_connector_rect(view);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, double(arrow.left) + 4, double(arrow.top) + 4, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, double(arrow.left) + 40, double(arrow.top) + 80, LEFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTING);
    // The pointer rests over an output while the focus goes: the cursor shown is chosen again for that place.
    const Rect nose = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"cool")).get_connector_rect(view);
    const Zelk::NativePoint over_nose{double(nose.left) + 4, double(nose.top) + 4};
    ASSERT_TRUE(Controls::Utils::set_cursor_position(editor->client_to_screen(over_nose)));
    editor->set_cursor(nullptr);
    Zelk::NativeEvent lost(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    lost.set_long(Zelk::EC_PARAM_FOCUSED, 0);
    editor->get_handle().get_view()->send_event(lost);
    EXPECT_TRUE(editor->is_idle());
    EXPECT_FALSE(input.is_highlight_on());
    EXPECT_FALSE(editor->is_auto_scrolling());
    EXPECT_EQ(recorder.connects, 0);
    const Zelk::NSCursor_Wrapper* chosen = editor->get_cursor();
    EXPECT_NE(chosen, nullptr);
    // The same cursor as a move over the output without a gesture chooses.
    editor->set_cursor(nullptr);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_MOVED, over_nose.x, over_nose.y, 0);
    EXPECT_EQ(editor->get_cursor(), chosen);
}

// A held input whose source has no box (here the input is given a source that was never placed while the line
// follows the pointer): the paint leaves that line out instead of failing on every paint until the drag ends.
TEST_F(InputFixture, AHeldInputWhoseSourceHasNoBoxPaintsWithoutItsLine)
{
    start();
    const auto view = editor->make_view_transform();
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    Controls::ConnectionPointInfo& input = *root.get_connection_point_infos().front();
    ASSERT_NE(input.get_connection_point().get_connected_component(), nullptr);
    const Rect arrow = input.get_connector_rect(view);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, double(arrow.left) + 4, double(arrow.top) + 4, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, double(arrow.left) + 40, double(arrow.top) + 80, LEFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTING);
    EXPECT_NO_THROW(editor->paint_offscreen());
    PVNLib::FilterComponent* hidden = manager->create_component(L"Checker5", L"hidden");
    ASSERT_FALSE(editor->has_item_info(L"hidden"));
    input.get_connection_point().connect(Zelk::checked_cast<PVNLib::RenderableComponent>(hidden));
    EXPECT_NO_THROW(editor->paint_offscreen());
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTING);
}

// A workspace without boxes (before a filter is given to it) shows its notice; a zoom click, a wheel step or a
// click on the notice change nothing, where zooming would ask for the bounds of boxes that are not there.
TEST_F(InputFixture, AWorkspaceWithoutBoxesShowsItsNoticeAndIgnoresZooming)
{
    start();
    editor->set_component_manager(nullptr);
    ASSERT_TRUE(editor->get_z_order().empty());
    editor->set_zoom(2, {0, 0});
    EXPECT_NO_THROW(editor->paint_offscreen());
    EXPECT_TRUE(editor->is_nothing_visible());
    editor->set_tool(Editor::TOOL_ZOOM);
    EXPECT_NO_THROW(send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, LEFT));
    EXPECT_NO_THROW(send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, 100, 100, LEFT));
    EXPECT_NO_THROW(send_wheel(*editor, 1, 100, 100, false));
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    editor->set_tool(Editor::TOOL_POINTER);
    const Rect notice = editor->get_notice_rect();
    const double nx = (double(notice.left) + double(notice.right)) / 2;
    const double ny = (double(notice.top) + double(notice.bottom)) / 2;
    EXPECT_NO_THROW(send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, nx, ny, LEFT));
    EXPECT_NO_THROW(send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, nx, ny, LEFT));
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    EXPECT_TRUE(editor->is_idle());
}

TEST_F(InputFixture, WheelZoomsPinchStepsAndContinuousScrollPans)
{
    start();
    editor->set_zoom(2, editor->get_origin());
    const double px = 100;
    const double py = 100;
    send_wheel(*editor, 1, px, py, false);
    EXPECT_EQ(editor->get_zoom_level(), 1u);
    send_wheel(*editor, -1, px, py, false);
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    editor->set_invert_wheel_zoom(true);
    send_wheel(*editor, 1, px, py, false);
    EXPECT_EQ(editor->get_zoom_level(), 3u);
    send_wheel(*editor, -1, px, py, false);
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    editor->set_invert_wheel_zoom(false);
    recorder.allow_zoom = false;
    send_wheel(*editor, 1, px, py, false);
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    recorder.allow_zoom = true;
    const auto origin = editor->get_origin();
    send_wheel(*editor, 5, px, py, true);
    EXPECT_EQ(editor->get_zoom_level(), 2u);
    EXPECT_EQ(double(editor->get_origin().y), double(origin.y) - 5 * 4);
    // The pan is the level's stored view, which the filter's layout saves.
    ASSERT_NE(editor->find_viewport(L""), nullptr);
    EXPECT_EQ(editor->find_viewport(L"")->origin_y, double(origin.y) - 5 * 4);
    // A pinch of +0.6 at its start is two steps in (at 1.6 and 1.35).
    send_magnify(*editor, 0.6, true, px, py);
    EXPECT_EQ(editor->get_zoom_level(), 0u);
}

TEST_F(InputFixture, KeysRequestLockPreviewAndDeletion)
{
    start();
    editor->select(*manager->get_component(L"warm"));
    editor->set_focus();
    send_key(*form, 13);
    EXPECT_EQ(recorder.locked, L"warm");
    send_key(*form, 63272);
    EXPECT_EQ(recorder.deletes, 1);
    send_key(*form, 127); // Backspace outside any group does nothing
    EXPECT_EQ(recorder.deletes, 1);
}

TEST_F(InputFixture, RightPressWithoutMoveSelectsAndARightDragPans)
{
    start();
    const Rect box = view_rect(L"cool");
    const double x = double(box.left) + 30;
    const double y = double(box.top) + 8;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, RIGHT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y, RIGHT);
    EXPECT_TRUE(editor->find_item_info(L"cool").is_selected());
    const auto origin = editor->get_origin();
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, 300, 300, RIGHT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, 310, 320, RIGHT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, 310, 320, RIGHT);
    EXPECT_EQ(double(editor->get_origin().x), double(origin.x) - 10);
    EXPECT_EQ(double(editor->get_origin().y), double(origin.y) - 20);
}

TEST_F(InputFixture, BandSelectionSelectsWhatItTouches)
{
    start();
    const Rect a = view_rect(L"warm");
    const Rect b = view_rect(L"cool");
    const double left = std::min(double(a.left), double(b.left)) - 60;
    const double top = std::min(double(a.top), double(b.top)) - 10;
    const double bottom = std::max(double(a.top), double(b.top)) + 10;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, left, top, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, left + 100, bottom, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_BAND_SELECT);
    {
        // The band: a light line along its edges over the canvas.
        Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
        const auto edge = canvas_rgb(bitmap, left + 50, top);
        EXPECT_EQ(edge[0], edge[2]);
        EXPECT_GE(edge[0], 205);
        EXPECT_LE(canvas_rgb(bitmap, left + 50, top - 4)[0], 140);
    }
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, left + 100, bottom, LEFT);
    EXPECT_TRUE(editor->find_item_info(L"warm").is_selected());
    EXPECT_TRUE(editor->find_item_info(L"cool").is_selected());
    EXPECT_FALSE(editor->find_item_info(L"result").is_selected());
    EXPECT_EQ(recorder.selections, 1);
    // A selected box wears the pale yellow frame just outside its top edge; the unselected root does not.
    Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
    const auto framed = [&](const wchar_t* name) {
        const Rect box = view_rect(name);
        const double x = (double(box.left) + double(box.right)) / 2;
        for (double y = double(box.top) - 8; y < double(box.top); y += 0.5)
            if (canvas_rgb(bitmap, x, y) == std::array<int, 3>{255, 255, 180})
                return true;
        return false;
    };
    EXPECT_TRUE(framed(L"warm"));
    EXPECT_TRUE(framed(L"cool"));
    EXPECT_FALSE(framed(L"result"));
}

TEST_F(InputFixture, ABandHeldAboveTheCanvasScrollsUpAndKeepsItsAnchor)
{
    start();
    editor->set_zoom(1, editor->get_origin());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, 780, 580, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, 760, -20, LEFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_BAND_SELECT);
    EXPECT_TRUE(editor->is_auto_scrolling());
    const double origin = double(editor->get_origin().y);
    const double anchor = origin + 2 * double(editor->get_state().m_press_point.y);
    ParvaneTest::run_environment(environment, 0.2);
    // 12 view points, 24 workspace units at level 1, per tick of 15 ms; x stays (the pointer is inside).
    const double scrolled = origin - double(editor->get_origin().y);
    EXPECT_GE(scrolled, 24 * 3);
    EXPECT_EQ(std::fmod(scrolled, 24), 0);
    EXPECT_EQ(double(editor->get_origin().y) + 2 * double(editor->get_state().m_press_point.y), anchor);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, 760, -20, LEFT);
    EXPECT_FALSE(editor->is_auto_scrolling());
    EXPECT_TRUE(editor->is_idle());
}

// Records the requests to change the group shown.
struct NavigationRecorder
{
    void on_navigate(const Editor::GroupNavigateEventArgs& arguments)
    {
        requests.push_back(arguments.current_group + L" -> " + arguments.target_group +
                           (arguments.direction == 1 ? L" in" : L" out"));
    }
    std::vector<std::wstring> requests;
};

TEST_F(InputFixture, DoubleClickOpensAGroupAndBackspaceOrTheBarLeadsOut)
{
    open("groups/GroupedBlend.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    NavigationRecorder navigation;
    editor->m_on_group_navigate.set_handler(
        Zelk::Events::make_invoke_adapter(&navigation, &NavigationRecorder::on_navigate));
    const Rect group = view_rect(L"tinted noise");
    const double x = double(group.left) + 30;
    const double y = double(group.top) + 8;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
    EXPECT_TRUE(navigation.requests.empty()); // one click only selects
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT, 0, 2);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
    ASSERT_EQ(navigation.requests, (std::vector<std::wstring>{L" -> tinted noise in"}));

    // The form answers by showing the group; Backspace then asks for the enclosing level. The bar is laid
    // out with the group's first picture.
    editor->set_current_group(L"tinted noise");
    editor->paint_offscreen();
    editor->set_focus();
    send_key(*form, 127);
    ASSERT_EQ(navigation.requests.size(), 2u);
    EXPECT_EQ(navigation.requests[1], L"tinted noise ->  out");
    // So does a click on the bar's "Top".
    const auto& top = editor->get_group_bar().get_items()[1].rect;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, (double(top.left) + double(top.right)) / 2, 16, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, (double(top.left) + double(top.right)) / 2, 16, LEFT);
    ASSERT_EQ(navigation.requests.size(), 3u);
    EXPECT_EQ(navigation.requests[2], L"tinted noise ->  out");
}

TEST_F(InputFixture, DraggingANoteBorderResizesItWithinItsLimits)
{
    open("groups/GroupedBlend.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    editor->m_on_move_resize_end.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_move_end));
    Controls::GeneralComponentInfo& note = editor->find_item_info(L"note 01");
    ASSERT_TRUE(note.is_resizable());
    const Rect before = note.get_bounds();
    const Rect box = note.get_view_rect(editor->make_view_transform());
    // The bottom border strip lies just below the box.
    const double x = (double(box.left) + double(box.right)) / 2;
    const double y = double(box.bottom) + 2;
    EXPECT_EQ(editor->hit_test({x, y}, 2).kind, Editor::HITTEST_RESIZABLE_BORDER);
    EXPECT_EQ(editor->hit_test({x, y}, 2).border_mask, 8);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    EXPECT_EQ(editor->get_state().m_mode, Editor::MODE_RESIZING);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x, y + 37, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y + 37, LEFT);
    const Rect after = note.get_bounds();
    EXPECT_EQ(double(after.top), double(before.top));
    // Taller by the drag, the bottom edge aligned to the grid at the end.
    EXPECT_EQ(double(after.bottom), double(editor->snap_to_grid({0, double(before.bottom) + 37}).y));
    EXPECT_EQ(recorder.move_ends, 1);
    // Shrinking stops at the smallest height.
    const Rect now = note.get_view_rect(editor->make_view_transform());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, double(now.bottom) + 2, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x, double(now.top) - 200, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, double(now.top) - 200, LEFT);
    EXPECT_EQ(note.get_height(), note.get_size_constraints().min_height);
}

// The end of a resize aligns the resized box only: a selected box that lies off the grid stays where it is, and the
// resized note, which pressing its border does not select, is aligned all the same.
TEST_F(InputFixture, TheEndOfAResizeAlignsTheResizedBoxOnly)
{
    open("groups/GroupedBlend.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    const Rect placed = editor->get_item_rectangle(warm);
    editor->set_item_rectangle(
        warm, {double(placed.left) + 5, double(placed.top) + 5, double(placed.right) + 5, double(placed.bottom) + 5});
    editor->select(warm);
    const auto off_grid = editor->find_item_info(L"warm").get_position();
    Controls::GeneralComponentInfo& note = editor->find_item_info(L"note 01");
    ASSERT_FALSE(note.is_selected());
    const Rect before = note.get_bounds();
    const Rect box = note.get_view_rect(editor->make_view_transform());
    const double x = (double(box.left) + double(box.right)) / 2;
    const double y = double(box.bottom) + 2;
    ASSERT_EQ(editor->hit_test({x, y}, 2).kind, Editor::HITTEST_RESIZABLE_BORDER);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x, y + 37, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x, y + 37, LEFT);
    const auto after = editor->find_item_info(L"warm").get_position();
    EXPECT_EQ(double(after.x), double(off_grid.x));
    EXPECT_EQ(double(after.y), double(off_grid.y));
    EXPECT_EQ(double(note.get_bounds().bottom), double(editor->snap_to_grid({0, double(before.bottom) + 37}).y));
}

TEST_F(InputFixture, InLeftToRightModeTheLeftBorderMovesTheRightEdge)
{
    open("groups/GroupedBlend.pvxml", true);
    form->show(Controls::SHOW_NORMAL);
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    Controls::GeneralComponentInfo& note = editor->find_item_info(L"note 01");
    const Rect before = note.get_bounds();
    const Rect box = note.get_view_rect(editor->make_view_transform());
    const double x = double(box.left) - 3;
    const double y = (double(box.top) + double(box.bottom)) / 2;
    ASSERT_EQ(editor->hit_test({x, y}, 2).kind, Editor::HITTEST_RESIZABLE_BORDER);
    // Dragging the left border leftwards widens the box toward larger workspace x: the right edge moves.
    const double c = double(1 << editor->get_zoom_level());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, x - 40, y, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, x - 40, y, LEFT);
    const Rect after = note.get_bounds();
    EXPECT_EQ(double(after.left), double(before.left));
    EXPECT_EQ(double(after.top), double(before.top));
    EXPECT_EQ(double(after.right), double(editor->snap_to_grid({double(before.right) + 40 * c, 0}).x));
    // On screen the box grew to the left and kept its right side.
    const Rect shown = note.get_view_rect(editor->make_view_transform());
    EXPECT_EQ(double(shown.right), double(box.right));
    EXPECT_LT(double(shown.left), double(box.left) - 30);
}

TEST_F(InputFixture, DropTargetsFollowWhatTheClassTakes)
{
    start();
    const auto view = editor->make_view_transform();
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    const Rect target = root.get_connection_point_infos().front()->get_target_rect(view);
    const Editor::Point over{double(target.left) + 6, (double(target.top) + double(target.bottom)) / 2};
    // A blend can feed the root's map input.
    EXPECT_EQ(editor->get_drop_target(over, L"Blend6"),
              &root.get_connection_point_infos().front()->get_connection_point());
    // A note is never dropped onto anything.
    EXPECT_EQ(editor->get_drop_target(over, L"Note"), nullptr);
    EXPECT_TRUE(editor->is_idle());
}

// Where the margins of two inputs overlap beside the rows, a dragged class goes to the input that takes it, also
// when the one that declines it lies nearer.
TEST_F(InputFixture, AClassDroppedBetweenTwoInputsGoesToTheOneThatTakesIt)
{
    start("blurs/MotionBlur.pvxml");
    const auto view = editor->make_view_transform();
    auto& blur = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"filter"));
    const auto& rows = blur.get_connection_point_infos();
    const PVNLib::ClassInfo& dragged = PVNLib::get_component_class_registry().find(L"Blend6")->get_class_info_static();
    Controls::ConnectionPointInfo* taking = nullptr;
    Controls::ConnectionPointInfo* declining = nullptr;
    for (std::size_t index = 0; index + 1 < rows.size() && taking == nullptr; ++index)
    {
        const bool first = rows[index]->get_connection_point().check_class_connection(dragged) == 0;
        const bool second = rows[index + 1]->get_connection_point().check_class_connection(dragged) == 0;
        if (first != second)
        {
            taking = first ? rows[index].get() : rows[index + 1].get();
            declining = first ? rows[index + 1].get() : rows[index].get();
        }
    }
    ASSERT_NE(taking, nullptr);
    const Rect near = declining->get_target_rect(view);
    const Rect far = taking->get_target_rect(view);
    // Left of both targets, 2 points inside the declining row's height on the side of the taking row.
    const double x = std::min(double(near.left), double(far.left)) - 5;
    const double y = double(near.top) < double(far.top) ? double(near.bottom) - 2 : double(near.top) + 2;
    EXPECT_EQ(editor->get_drop_target({x, y}, L"Blend6"), &taking->get_connection_point());
    EXPECT_TRUE(editor->is_idle());
}

// A wire let go exactly on an input's row goes to that input, also where the row next to it would take the
// wire and the one under the pointer would not.
// Two neighbouring rows whose enlarged targets overlap: during a connecting drag the input that takes the wire wins
// over a nearer one that cannot, even with the pointer on the row of the one that cannot.
TEST_F(InputFixture, AWireLetGoBetweenTwoInputsGoesToTheOneThatTakesIt)
{
    start("blurs/MotionBlur.pvxml");
    const auto view = editor->make_view_transform();
    auto& image = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"image"));
    auto* source = dynamic_cast<PVNLib::RenderableComponent*>(&image.get_component());
    ASSERT_NE(source, nullptr);
    auto& blur = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"filter"));
    const auto& rows = blur.get_connection_point_infos();
    Controls::ConnectionPointInfo* closed = nullptr;
    Controls::ConnectionPointInfo* open = nullptr;
    for (std::size_t index = 0; index + 1 < rows.size() && closed == nullptr; ++index)
    {
        const bool first = rows[index]->get_connection_point().check_connection(source) == 0;
        const bool second = rows[index + 1]->get_connection_point().check_connection(source) == 0;
        if (first != second)
        {
            closed = first ? rows[index + 1].get() : rows[index].get();
            open = first ? rows[index].get() : rows[index + 1].get();
        }
    }
    ASSERT_NE(closed, nullptr);
    const Rect nose = image.get_connector_rect(view);
    const Rect target = closed->get_target_rect(view);
    const double nx = double(nose.left) + 5;
    const double ny = double(nose.top) + 5;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, nx, ny, LEFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, nx + 10, ny, LEFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_CONNECTING);
    // On the closed row, within the margin that the open row's target reaches into it.
    const Rect reach = open->get_target_rect(view);
    const double margin = double(10 / view.divisor());
    const double tx = double(target.left) + 10;
    const double ty =
        double(reach.top) > double(target.top) ? double(reach.top) - margin / 2 : double(reach.bottom) + margin / 2 - 1;
    ASSERT_TRUE(ty >= double(target.top) && ty < double(target.bottom));
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, tx, ty, LEFT);
    EXPECT_EQ(editor->hit_test({tx, ty}, 1).object, open);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, tx, ty, LEFT);
    EXPECT_EQ(recorder.connects, 1);
    EXPECT_EQ(recorder.to, &open->get_connection_point());
}

// Modifier keys held on the keyboard, as the window system reports them to Qt (a key press and release on
// the window of the control); released when the holder goes.
class HeldKey
{
public:
    HeldKey(Controls::Control& control, Qt::Key key, Qt::KeyboardModifier modifier)
        : m_window(control.get_handle().get_view()->get_native_view()->window()->windowHandle()), m_key(key)
    {
        QTest::keyPress(m_window, m_key, modifier);
    }
    ~HeldKey() { QTest::keyRelease(m_window, m_key, Qt::NoModifier); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    QWindow* m_window;
    Qt::Key m_key;
};

void send_focus(Controls::Control& control, bool focused)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    record.set_long(Zelk::EC_PARAM_FOCUSED, focused ? 1 : 0);
    control.get_handle().get_view()->send_event(record);
}

// The zoom tool takes the Alt key's state when the workspace gains the focus: a click then zooms out while Alt
// is held, in again once it is not.
TEST_F(InputFixture, GainingTheFocusWithAltHeldMakesTheZoomToolZoomOut)
{
    start();
    ASSERT_NE(editor->get_handle().get_view()->get_native_view()->window()->windowHandle(), nullptr);
    editor->set_tool(Editor::TOOL_ZOOM);
    const auto click_at_level = [&](uint32_t level) {
        editor->set_zoom(level, editor->get_origin());
        send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, 300, 300, LEFT);
        send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, 300, 300, LEFT);
        return editor->get_zoom_level();
    };
    {
        const HeldKey alt(*editor, Qt::Key_Alt, Qt::AltModifier);
        ASSERT_TRUE(Controls::Utils::is_alt_key_down());
        // Losing the focus forgets the modifier; gaining it reads the key.
        send_focus(*editor, false);
        send_focus(*editor, true);
        EXPECT_EQ(click_at_level(2), 3u);
    }
    ASSERT_FALSE(Controls::Utils::is_alt_key_down());
    send_focus(*editor, false);
    send_focus(*editor, true);
    EXPECT_EQ(click_at_level(2), 1u);
}

// An add band that scrolls past the canvas edge toggles what it reaches while Ctrl is held: a selected box that
// comes into the band on a scroll step is deselected.
TEST_F(InputFixture, AScrolledAddBandTogglesWhatItReachesWhileCtrlIsHeld)
{
    start();
    editor->set_zoom(0, editor->get_origin());
    const double width = editor->get_client_rect().right - editor->get_client_rect().left;
    // The warm box just beyond the right edge of the canvas, the others out of the way on its left.
    const Rect before = view_rect(L"warm");
    const double shift = double(before.left) - (width + 40);
    editor->set_origin({double(editor->get_origin().x) + shift, double(editor->get_origin().y)});
    const Rect warm = view_rect(L"warm");
    ASSERT_EQ(double(warm.left), width + 40);
    editor->select_components({L"warm"});
    ASSERT_TRUE(editor->find_item_info(L"warm").is_selected());
    // A shift press on the empty canvas starts an add band; the pointer stops 6 points short of the box.
    const double top = double(warm.top) - 10;
    const double bottom = double(warm.bottom) + 10;
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DOWN, width - 30, top, LEFT, Zelk::PMF_SHIFT);
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_DRAGGED, double(warm.left) - 6, bottom, LEFT, Zelk::PMF_SHIFT);
    ASSERT_EQ(editor->get_state().m_mode, Editor::MODE_BAND_SELECT_ADD);
    ASSERT_TRUE(editor->is_auto_scrolling());
    ASSERT_TRUE(editor->find_item_info(L"warm").is_selected());
    {
        const HeldKey ctrl(*editor, Qt::Key_Control, Qt::ControlModifier);
        // One step scrolls the box 12 points to the left, into the band.
        editor->auto_scroll_step(1);
    }
    EXPECT_FALSE(editor->find_item_info(L"warm").is_selected());
    send_mouse(*editor, Zelk::EC_EVENT_MOUSE_UP, double(warm.left) - 6, bottom, LEFT, Zelk::PMF_SHIFT);
    EXPECT_TRUE(editor->is_idle());
}

// While a class is dragged over an input that takes it, the arrow it would plug in has the colour of the
// class's output kind (green maps, blue curves, grey values).
TEST_F(InputFixture, TheArrowOfADraggedClassHasTheColourOfItsKind)
{
    start("blurs/MotionBlur.pvxml");
    // Every input let go, so that no arrow of a source shows where the dragged class's arrow is drawn.
    for (const Controls::GeneralComponentInfo* item : editor->get_z_order())
        if (const auto* box = dynamic_cast<const Controls::ComponentInfo*>(item))
            for (const auto& row : box->get_connection_point_infos())
                row->get_connection_point().connect(nullptr);
    editor->update_items(true);
    const auto view = editor->make_view_transform();
    // A class of each output kind that an open input of the filter takes.
    struct Found
    {
        std::wstring class_name;
        Controls::ConnectionPointInfo* row = nullptr;
    };
    std::array<Found, 3> found;
    const auto& registry = PVNLib::get_component_class_registry();
    for (const auto& [name, record] : registry.get_entries())
    {
        if (record.get_class_info_static == nullptr)
            continue;
        const PVNLib::ClassInfo& info = record.get_class_info_static();
        const uint32_t kind = info.get_class_type();
        if (kind > 2 || found[kind].row != nullptr)
            continue;
        for (const Controls::GeneralComponentInfo* item : editor->get_z_order())
            if (const auto* box = dynamic_cast<const Controls::ComponentInfo*>(item))
                for (const auto& row : box->get_connection_point_infos())
                    if (found[kind].row == nullptr && !row->get_connection_point().is_connected() &&
                        row->get_connection_point().check_class_connection(info) == 0)
                        found[kind] = {name, row.get()};
    }
    const std::array<std::array<int, 3>, 3> colours{{{105, 225, 90}, {158, 190, 255}, {205, 200, 195}}};
    int kinds_seen = 0;
    for (uint32_t kind = 0; kind < 3; ++kind)
    {
        if (found[kind].row == nullptr)
            continue;
        SCOPED_TRACE(found[kind].class_name);
        ++kinds_seen;
        const Rect target = found[kind].row->get_target_rect(view);
        editor->drag_enter(nullptr);
        editor->drag_class_over(found[kind].class_name,
                                {double(target.left) + 6, (double(target.top) + double(target.bottom)) / 2});
        Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
        // The arrow's solid middle: 8 points right of the anchor, on its line.
        const Editor::Point anchor = found[kind].row->get_connector_origin_in_view(view);
        const auto shown = canvas_rgb(bitmap, double(anchor.x) + 8, double(anchor.y));
        editor->drag_leave(nullptr);
        EXPECT_EQ(shown, colours[kind]);
    }
    // Maps and at least one other kind.
    EXPECT_NE(found[0].row, nullptr);
    EXPECT_GE(kinds_seen, 2);
}

} // namespace
