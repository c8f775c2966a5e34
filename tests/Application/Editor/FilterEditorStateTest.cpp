#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/FilterEditorForm.h"

#include "EditorSessionFixture.h"

#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"

#include "Application/Notify/NotifyMessageControl.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Controls/Widgets/WidgetTestSupport.h"
#include "support/ControlEvents.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::EditorMirrorSet;
using PVN::FilterEditorForm;
using Workspace = Controls::FilterEditor;

// ---- Rules without a window ----

TEST(EditorStateRules, TheThumbnailSizeKeepsItsRatioToTheShorterSide)
{
    struct Case
    {
        std::int32_t width, height;
        double size;
        double new_width, new_height;
        double expected_size;
    };
    for (const Case& c : {Case{64, 64, 32, 128, 96, 48}, Case{64, 64, 32, 32.9, 64.5, 16},
                          // Old settings that give no ratio take the ratio 1.
                          Case{0, 64, 32, 96, 96, 96}, Case{64, 64, 0, 96, 96, 96}, Case{-5, 64, 1, 48, 48, 48}})
    {
        PVNLib::RenderingSettings settings;
        settings.output_width = c.width;
        settings.output_height = c.height;
        settings.size = c.size;
        PVN::fit_thumbnail_settings(settings, c.new_width, c.new_height);
        EXPECT_DOUBLE_EQ(settings.size, c.expected_size) << c.new_width << "x" << c.new_height;
        EXPECT_EQ(settings.output_width, static_cast<std::int32_t>(c.new_width));
        EXPECT_EQ(settings.output_height, static_cast<std::int32_t>(c.new_height));
    }
    for (const auto& [width, height] :
         {std::pair{0.0, 64.0}, std::pair{64.0, -1.0}, std::pair{std::nan(""), 64.0}, std::pair{64.0, HUGE_VAL}})
    {
        PVNLib::RenderingSettings settings;
        EXPECT_THROW(PVN::fit_thumbnail_settings(settings, width, height), Zelk::ArgumentError);
        EXPECT_EQ(settings, PVNLib::RenderingSettings());
    }
}

TEST(EditorStateRules, ThePreviewPassesFollowTheOutputAndTheKernel)
{
    struct Case
    {
        std::int32_t option, kernel;
        std::uint32_t output_type;
        std::int32_t passes;
    };
    for (const Case& c : {Case{3, 0, 0, 3}, Case{1, 0, 0, 0}, Case{1, 2, 0, 1}, Case{3, 2, 1, 0}, Case{-2, 2, 0, 0}})
        EXPECT_EQ(PVN::editor_progressive_passes(c.option, c.kernel, c.output_type), c.passes)
            << c.option << " " << c.kernel << " " << c.output_type;
}

TEST(EditorStateRules, TheNoticeStripMovesOnlyBetweenTheTopLevelAndAGroup)
{
    EXPECT_EQ(PVN::notice_strip_movement(L"", L"g1"), 33);
    EXPECT_EQ(PVN::notice_strip_movement(L"g1", L""), -33);
    EXPECT_EQ(PVN::notice_strip_movement(L"g1", L"g2"), 0);
    EXPECT_EQ(PVN::notice_strip_movement(L"", L""), 0);
}

// What a deletion takes: the selected components marked as chosen, what their groups hold and every loop slave
// (slaves of slaves too) unmarked, each once.
TEST(EditorStateRules, ADeletionRecordMarksOnlyTheSelectedComponents)
{
    const std::map<std::wstring, std::vector<std::wstring>> groups{{L"group", {L"inside", L"slave in group"}},
                                                                   {L"slave group", {L"held"}}};
    const std::map<std::wstring, std::vector<std::wstring>> masters{{L"loop", {L"slave", L"slave group"}},
                                                                    {L"slave", {L"slave of slave"}},
                                                                    {L"inside", {L"slave in group"}},
                                                                    {L"chosen loop", {L"chosen slave"}}};
    const auto lookup = [](const std::map<std::wstring, std::vector<std::wstring>>& table) {
        return [&table](const std::wstring& name) {
            const auto found = table.find(name);
            return found == table.end() ? std::vector<std::wstring>{} : found->second;
        };
    };
    using Record = std::vector<std::pair<std::wstring, bool>>;
    const struct
    {
        const char* what;
        std::vector<std::wstring> selected;
        Record record;
    } cases[] = {
        {"a loop master takes its slaves, theirs and what a slave group holds",
         {L"loop"},
         {{L"loop", true}, {L"slave", false}, {L"slave group", false}, {L"held", false}, {L"slave of slave", false}}},
        {"a slave the user selected too stays marked",
         {L"chosen loop", L"chosen slave"},
         {{L"chosen loop", true}, {L"chosen slave", true}}},
        {"a slave inside a deleted group comes once, with the group",
         {L"group"},
         {{L"group", true}, {L"inside", false}, {L"slave in group", false}}},
        {"a component without slaves", {L"plain"}, {{L"plain", true}}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::collect_deletion_record(test.selected, lookup(groups), lookup(masters)), test.record)
            << test.what;
}

TEST(EditorStateRules, ASnapshotWalksNestedGroupsOnceAndRefusesLoops)
{
    std::map<std::wstring, std::vector<std::wstring>> groups{{L"a", {L"a1", L"inner"}}, {L"inner", {L"i1"}}};
    const auto members = [&groups](const std::wstring& name) {
        const auto found = groups.find(name);
        return found == groups.end() ? std::vector<std::wstring>{} : found->second;
    };
    const std::vector<std::pair<std::wstring, bool>> expected{
        {L"a", true}, {L"a1", false}, {L"inner", false}, {L"i1", false}, {L"b", true}};
    EXPECT_EQ(PVN::collect_snapshot_entries({L"a", L"b"}, members), expected);

    // A name table that leads back to a group being walked, directly or further down.
    groups[L"inner"] = {L"i1", L"a"};
    EXPECT_THROW(PVN::collect_snapshot_entries({L"a"}, members), Zelk::StateError);
    groups = {{L"self", {L"self"}}};
    EXPECT_THROW(PVN::collect_snapshot_entries({L"self"}, members), Zelk::StateError);
    // A chain deeper than the cap.
    groups.clear();
    for (int level = 0; level < 100; ++level)
        groups[L"n" + std::to_wstring(level)] = {L"n" + std::to_wstring(level + 1)};
    EXPECT_THROW(PVN::collect_snapshot_entries({L"n0"}, members), Zelk::StateError);
}

// ---- The form over a filter whose group class has three instances ----

class FilterEditorStateTest : public EditorSessionTest
{
protected:
    static std::string example_text(const char* file)
    {
        std::ifstream stream(std::filesystem::path(PARVANE_TEST_DATA_DIR) / "FrozenExamples/filters" / file);
        std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << file;
        return text;
    }
    static void answer_close_no()
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    }
    // The grouped blend example saved among the user's filters and open in the editor; the close question is
    // answered No.
    void in_grouped_blend_session(const std::function<void(FilterEditorForm&)>& body)
    {
        answer_close_no();
        run_session(save_user_filter(example_text("groups/GroupedBlend.pvxml"), L"Grouped blend"),
                    FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), false, body);
    }
    // The messages told since the last look; the close question stays answered No.
    std::vector<std::wstring> told()
    {
        std::vector<std::wstring> messages = take_messages();
        answer_close_no();
        return messages;
    }
    static Controls::ComponentInfo& box(Workspace& workspace, const wchar_t* component)
    {
        return dynamic_cast<Controls::ComponentInfo&>(workspace.find_item_info(component));
    }
    static Controls::ConnectionPointInfo& input_row(Workspace& workspace, const wchar_t* component,
                                                    const wchar_t* input)
    {
        for (const auto& info : box(workspace, component).get_connection_point_infos())
            if (info->get_connection_point().get_name() == input)
                return *info;
        throw Zelk::StateError(L"no such input row");
    }
    static std::pair<double, double> middle(const Workspace::Rect& rect)
    {
        return {(double(rect.left) + double(rect.right)) / 2, (double(rect.top) + double(rect.bottom)) / 2};
    }
    // How many of the three group results are fed by their noise, over every copy (a colour input without a
    // source holds a placeholder).
    static int fed_group_results(FilterEditorForm& editor)
    {
        int fed = 0;
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
        {
            PVNLib::RenderingManager* manager = editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy));
            for (const wchar_t* name : {L"group result 1", L"group result 2", L"group result 3"})
            {
                PVNLib::ConnectionPoint* input = manager->get_component_manager().get_connection_point(name, L"Source");
                fed += input->has_connected_component() &&
                       input->get_connected_component()->get_name().rfind(L"cool ", 0) == 0;
            }
        }
        return fed;
    }
};

TEST_F(FilterEditorStateTest, AConnectionInsideAGroupReachesEveryInstanceAsOneUndoStep)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        ASSERT_EQ(fed_group_results(editor), 18);
        EXPECT_EQ(editor.get_group_instances(L"g2", 1), (PVN::FilterEditorOperations::GroupSet{L"g1", L"g2", L"g3"}));
        EXPECT_EQ(editor.get_group_instances(L"", 1), PVN::FilterEditorOperations::GroupSet{L""});

        PVNLib::ConnectionPoint* input =
            workspace.get_component_manager()->get_connection_point(L"group result 2", L"Source");
        Workspace::ComponentConnectDisconnectEventArgs disconnect(&workspace, nullptr, nullptr, input);
        workspace.m_on_component_connect_disconnect.raise(disconnect);
        EXPECT_EQ(fed_group_results(editor), 0);
        EXPECT_EQ(editor.get_undo_list().get_count(), 1u);

        editor.get_undo_list().undo();
        EXPECT_EQ(fed_group_results(editor), 18);
        editor.get_undo_list().redo();
        EXPECT_EQ(fed_group_results(editor), 0);
        // Connecting again from the third instance feeds all three once more.
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        Workspace::ComponentConnectDisconnectEventArgs connect(
            &workspace, master.get_renderable_component(L"cool 3"), nullptr,
            master.get_connection_point(L"group result 3", L"Source"));
        workspace.m_on_component_connect_disconnect.raise(connect);
        EXPECT_EQ(fed_group_results(editor), 18);
        EXPECT_EQ(editor.get_undo_list().get_position(), 2);
        EXPECT_EQ(connect.result, 0);

        // A connection the check refuses (a top-level source into a group) changes nothing and hands the check's
        // code back to the workspace.
        PVNLib::ConnectionPoint* inside = master.get_connection_point(L"group result 2", L"Source");
        PVNLib::RenderableComponent* outside = master.get_renderable_component(L"warm");
        const std::int32_t code = inside->check_connection(outside);
        ASSERT_NE(code, 0);
        Workspace::ComponentConnectDisconnectEventArgs refused(&workspace, outside, nullptr, inside);
        workspace.m_on_component_connect_disconnect.raise(refused);
        EXPECT_EQ(refused.result, code);
        EXPECT_EQ(fed_group_results(editor), 18);
        EXPECT_EQ(editor.get_undo_list().get_count(), 2u);
    });
}

// Reading a property gives a copy of the master copy's value, none when the item has no property of that name;
// a component or an input that is not there is an error.
TEST_F(FilterEditorStateTest, APropertyReadGivesACopyOrNoneAndAMissingItemIsAnError)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::unique_ptr<PVNLib::Property> source = editor.get_connection_point_property(
            L"group result 2", L"Source", L"Source", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->equals(master.get_connection_point(L"group result 2", L"Source")
                                       ->get_property(L"Source", PVNLib::PROPERTY_INTERFACE_ORDINARY)));
        EXPECT_EQ(editor.get_component_property(L"cool 2", L"NoSuchProperty", PVNLib::PROPERTY_INTERFACE_ORDINARY),
                  nullptr);
        EXPECT_EQ(editor.get_connection_point_property(L"group result 2", L"Source", L"NoSuchProperty",
                                                       PVNLib::PROPERTY_INTERFACE_ORDINARY),
                  nullptr);
        EXPECT_THROW(editor.get_component_property(L"nobody", L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY),
                     Zelk::Exception);
        EXPECT_THROW(editor.get_connection_point_property(L"group result 2", L"NoSuchInput", L"Source",
                                                          PVNLib::PROPERTY_INTERFACE_ORDINARY),
                     Zelk::Exception);
    });
}

// A wire let go on an input that does not take what it carries connects nothing and records nothing, and nothing
// is told: while the wire is held over that input the input is not highlighted, where one that takes the wire is.
// A wire taken off its input and let go on such an input stays where it was.
TEST_F(FilterEditorStateTest, AWireLetGoOnAnInputThatDoesNotTakeItConnectsNothing)
{
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    const auto body = [this](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        // The whole graph in sight, where the pointer reaches it.
        workspace.fit_view();
        const std::string original = saved(editor);
        const std::int64_t position = editor.get_undo_list().get_position();
        const Workspace::ViewTransform view = workspace.make_view_transform();
        // The warm noise's Profile takes a curve, its colour a picture: the tinted noise's.
        Controls::ConnectionPointInfo& profile = input_row(workspace, L"warm", L"OctaveCurve");
        Controls::ConnectionPointInfo& colour = input_row(workspace, L"warm", L"Noise");
        auto* tinted = workspace.get_component_manager()->get_renderable_component(L"tinted noise");
        ASSERT_EQ(profile.get_connection_point().check_connection(tinted), 1);
        ASSERT_EQ(colour.get_connection_point().check_connection(tinted), 0);

        const auto [nx, ny] = middle(box(workspace, L"tinted noise").get_connector_rect(view));
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, nx, ny, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, nx + 10, ny, LEFT);
        ASSERT_EQ(workspace.get_state().m_mode, Workspace::MODE_CONNECTING);
        const auto [cx, cy] = middle(colour.get_target_rect(view));
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, cx, cy, LEFT);
        EXPECT_TRUE(colour.is_highlight_on() && colour.is_highlight_accepting());
        const auto [px, py] = middle(profile.get_target_rect(view));
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, px, py, LEFT);
        EXPECT_FALSE(profile.is_highlight_on());
        EXPECT_FALSE(colour.is_highlight_on());
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, px, py, LEFT);
        EXPECT_TRUE(workspace.is_idle());
        EXPECT_FALSE(profile.get_connection_point().is_connected());
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        EXPECT_TRUE(saved(editor) == original);
        EXPECT_EQ(told(), std::vector<std::wstring>{});

        // The result's wire (from the blend, which the warm noise feeds) taken off and let go on the Profile.
        Controls::ConnectionPointInfo& result = input_row(workspace, L"result", L"Source");
        const auto [ax, ay] = middle(result.get_connector_rect(view));
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, ax, ay, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, ax + 10, ay + 10, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, px, py, LEFT);
        EXPECT_FALSE(profile.is_highlight_on());
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, px, py, LEFT);
        EXPECT_FALSE(result.is_highlight_on());
        EXPECT_EQ(result.get_connection_point().get_connected_component()->get_name(), L"blend");
        EXPECT_FALSE(profile.get_connection_point().is_connected());
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        EXPECT_TRUE(saved(editor) == original);
        EXPECT_EQ(told(), std::vector<std::wstring>{});
    };
    in_grouped_blend_session(body);
}

// A command that takes the edit in progress first (the close of the window, Undo, a context menu's item) ends a
// band selection in progress as a loss of the focus does: the workspace's hold on the undo list ends with it, the
// selection it made is one step, and the command goes on.
TEST_F(FilterEditorStateTest, ACommandEndsABandSelectionInProgress)
{
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        workspace.fit_view();
        const Controls::ControlRect bounds = workspace.get_client_rect();
        const std::int64_t position = editor.get_undo_list().get_position();
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, bounds.right - 3, bounds.bottom - 3, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, bounds.left + 3, bounds.top + 3, LEFT);
        ASSERT_EQ(workspace.get_state().m_mode, Workspace::MODE_BAND_SELECT);
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        EXPECT_NO_THROW(editor.get_undo_list().finish_editing_session());
        EXPECT_TRUE(workspace.is_idle());
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_GT(editor.get_undo_list().get_position(), position);
    });
}

// The canvas losing the focus to another window in the middle of any gesture ends the gesture where it stands:
// the workspace's hold on the undo list ends, a band selection or a move is its own step, nothing is told as a
// failure, and the editor takes the next gesture.
TEST_F(FilterEditorStateTest, LosingTheFocusInAnyGestureEndsItWithoutAFailure)
{
    using ParvaneTest::LEFT;
    using ParvaneTest::MIDDLE;
    using ParvaneTest::RIGHT;
    using ParvaneTest::send_mouse;
    const auto body = [this](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        workspace.fit_view();
        const Controls::ControlRect bounds = workspace.get_client_rect();
        // Where a gesture starts: the canvas's empty corner, the noise's box or its connector, the note's edge, as
        // they lie now.
        enum Start
        {
            CORNER,
            BOX,
            CONNECTOR,
            NOTE_BORDER
        };
        const auto start_of = [&](Start start) {
            const Workspace::ViewTransform view = workspace.make_view_transform();
            if (start == NOTE_BORDER)
            {
                // Just outside the note's right edge, where it is resized.
                const Workspace::Rect note = workspace.find_item_info(L"note 01").get_view_rect(view);
                return std::pair<double, double>{double(note.right) + 2, middle(note).second};
            }
            if (start == BOX)
                return middle(box(workspace, L"tinted noise").get_bounding_rect(view));
            if (start == CONNECTOR)
                return middle(box(workspace, L"tinted noise").get_connector_rect(view));
            return std::pair<double, double>{bounds.right - 3.0, bounds.bottom - 3.0};
        };
        struct Gesture
        {
            const char* name;
            std::uint32_t button;
            Start start;
            double dx, dy;
            std::uint32_t mode;
            bool step;
            std::uint64_t modifiers = 0;
        };
        const Gesture gestures[] = {
            {"band selection", LEFT, CORNER, -(bounds.right - bounds.left - 6.0), -(bounds.bottom - bounds.top - 6.0),
             Workspace::MODE_BAND_SELECT, true},
            // Next to the plain band, whose step is undone: a selection step left on top would take this one in.
            {"band selection adding with Shift", LEFT, CORNER, -(bounds.right - bounds.left - 6.0),
             -(bounds.bottom - bounds.top - 6.0), Workspace::MODE_BAND_SELECT_ADD, true, Zelk::PMF_SHIFT},
            {"wire drag", LEFT, CONNECTOR, 40, 30, Workspace::MODE_CONNECTING, false},
            {"move", LEFT, BOX, 40, 30, Workspace::MODE_MOVING, true},
            {"pan by the middle button", MIDDLE, CORNER, -40, -30, Workspace::MODE_PANNING, false},
            {"box pressed, not moved", LEFT, BOX, 0, 0, Workspace::MODE_ITEM_PRESSED, false},
            {"connector pressed, not moved", LEFT, CONNECTOR, 0, 0, Workspace::MODE_CONNECTOR_PRESSED, false},
            {"resize of the note", LEFT, NOTE_BORDER, 40, 30, Workspace::MODE_RESIZING, true},
            // Moved beyond the click's reach, the right button pans and opens no menu when let go.
            {"pan by the right button", RIGHT, CORNER, -40, -30, Workspace::MODE_PANNING, false},
        };
        for (const Gesture& gesture : gestures)
        {
            SCOPED_TRACE(gesture.name);
            const std::int64_t position = editor.get_undo_list().get_position();
            const auto [x, y] = start_of(gesture.start);
            const double to_x = x + gesture.dx;
            const double to_y = y + gesture.dy;
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, x, y, gesture.button, gesture.modifiers);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, x + gesture.dx / 2, y + gesture.dy / 2, gesture.button,
                       gesture.modifiers);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, to_x, to_y, gesture.button, gesture.modifiers);
            ASSERT_EQ(workspace.get_state().m_mode, gesture.mode);
            WidgetTests::send_focus(workspace, false);
            EXPECT_TRUE(workspace.is_idle());
            EXPECT_FALSE(editor.get_undo_list().is_locked());
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            if (gesture.step)
            {
                EXPECT_GT(editor.get_undo_list().get_position(), position);
            }
            // The button let go over the canvas afterwards starts nothing.
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, to_x, to_y, gesture.button, gesture.modifiers);
            EXPECT_TRUE(workspace.is_idle());
            WidgetTests::send_focus(workspace, true);
            if (gesture.step)
                editor.get_undo_list().undo();
        }
        EXPECT_EQ(told(), std::vector<std::wstring>{});
    };
    in_grouped_blend_session(body);
}

// The window losing the focus while a palette row is dragged over the canvas (the list that holds the drag loses
// it) leaves the canvas in the drag until the row leaves it; a colour picker opened from a row takes the focus from
// the canvas, and the row keeps the undo list until the picker ends. Nothing is told as a failure.
TEST_F(FilterEditorStateTest, LosingTheFocusInAPaletteDragOrToAPickerTellsNoFailure)
{
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    const auto body = [this](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        workspace.fit_view();

        editor.set_components_visible(true);
        Controls::ListBox& list = *editor.get_window_parts().palette_list;
        WidgetTests::send_focus(list, true);
        workspace.drag_enter(&list);
        ASSERT_EQ(workspace.get_state().m_mode, Workspace::MODE_DRAG_OVER);
        EXPECT_EQ(Controls::Control::query_drag_over(&workspace, &list, {40, 30}, nullptr), 2);
        WidgetTests::send_focus(list, false);
        EXPECT_EQ(workspace.get_state().m_mode, Workspace::MODE_DRAG_OVER);
        EXPECT_NO_THROW(workspace.drag_leave(&list));
        EXPECT_TRUE(workspace.is_idle());
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(told(), std::vector<std::wstring>{});

        // The warm noise chosen: its colour rows show.
        const Workspace::ViewTransform view = workspace.make_view_transform();
        const auto [wx, wy] = middle(box(workspace, L"warm").get_bounding_rect(view));
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, wx, wy, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, wx, wy, LEFT);
        PVN::ComponentSettings& panel = editor.get_component_settings();
        const auto colour_row = [&]() -> Controls::ColorControl* {
            for (const auto& row : panel.get_rows())
                if (auto* control = dynamic_cast<Controls::ColorControl*>(row->m_editor))
                    return control;
            return nullptr;
        };
        ASSERT_TRUE(run_until([&] { return colour_row() != nullptr; }));
        Controls::ColorControl* colour = colour_row();
        WidgetTests::send_focus(workspace, true);
        const std::int64_t position = editor.get_undo_list().get_position();
        bool ran = false;
        bool held_by_row = false;
        ParvaneApplicationTest::later({[&] {
            Controls::Form* picker = Controls::Form::get_running_form(application->get_environment());
            ASSERT_NE(picker, nullptr);
            ran = picker != &editor.get_form();
            WidgetTests::send_focus(workspace, false);
            ParvaneTest::run_environment(application->get_environment(), 0.1, true);
            held_by_row = workspace.is_idle() && editor.get_undo_list().is_locked() &&
                          editor.get_undo_list().get_locking_control() != &workspace;
            picker->set_modal_result(2);
        }});
        send_mouse(*colour, Zelk::EC_EVENT_MOUSE_DOWN, 5, 5, LEFT);
        send_mouse(*colour, Zelk::EC_EVENT_MOUSE_UP, 5, 5, LEFT);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(held_by_row);
        // The cancelled pick records nothing.
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_TRUE(workspace.is_idle());
        WidgetTests::send_focus(workspace, true);
        EXPECT_EQ(told(), std::vector<std::wstring>{});
    };
    in_grouped_blend_session(body);
}

// The canvas's menus chosen with 200,000 characters of text (no filter) on the clipboard: each entry of a
// component's menu and of the empty canvas's menu in turn (Copy leaves the component where Paste finds it), then
// a gesture held on the canvas (a band, a pan armed by either button, a wire, a move, a palette row dragged over
// it) while the main window takes the focus. The gesture ends where it stands, the undo list is free and nothing
// is told, and the entry's work is undone before the next one.
TEST_F(FilterEditorStateTest, AMenuEntryWithALongClipboardThenTheMainWindowTakingTheFocusInAGestureTellsNoFailure)
{
    using ParvaneApplicationTest::window_of;
    using ParvaneTest::LEFT;
    using ParvaneTest::MIDDLE;
    using ParvaneTest::RIGHT;
    using ParvaneTest::send_mouse;
    QString text;
    while (text.size() < 200000)
        text += QStringLiteral("Words that are not a filter, copied from another program. ");
    text.truncate(200000);
    QGuiApplication::clipboard()->setText(text);
    const auto body = [&](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        editor.set_components_visible(true);
        Controls::ListBox& list = *editor.get_window_parts().palette_list;
        ASSERT_GT(list.get_item_count(), 0);
        QWidget* editor_window = window_of(editor.get_form()).get_native_window();
        QWidget* main_window = window_of(window->get_form()).get_native_window();
        // An empty list stands at -1, and at 0 once its steps are undone.
        const std::int64_t start = std::max<std::int64_t>(editor.get_undo_list().get_position(), 0);
        enum Spot
        {
            CORNER,
            // Left of the palette, which lies over the canvas's right side.
            LOWER_LEFT,
            BOX,
            CONNECTOR
        };
        const auto point_of = [&](Spot spot) {
            const Workspace::ViewTransform view = workspace.make_view_transform();
            if (spot == BOX)
                return middle(box(workspace, L"tinted noise").get_bounding_rect(view));
            if (spot == CONNECTOR)
                return middle(box(workspace, L"tinted noise").get_connector_rect(view));
            const Controls::ControlRect bounds = workspace.get_client_rect();
            if (spot == LOWER_LEFT)
                return std::pair<double, double>{bounds.left + 60.0, bounds.bottom - 40.0};
            return std::pair<double, double>{bounds.right - 3.0, bounds.bottom - 3.0};
        };
        // Chooses the menu's enabled entry of the number (submenus' entries counted in place); the entries' count.
        const auto choose_entry = [&](Spot spot, int number, std::string& chosen) {
            int count = -1;
            // Looked for until the menu shows: what the press and release run first may turn the event loop.
            const auto waiting = std::make_shared<bool>(true);
            std::function<void()> pick = [&, waiting] {
                if (!*waiting)
                    return;
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr)
                {
                    QTimer::singleShot(10, pick);
                    return;
                }
                std::vector<QAction*> entries;
                std::function<void(QMenu&)> collect = [&](QMenu& from) {
                    for (QAction* action : from.actions())
                        if (action->isEnabled() && !action->isSeparator())
                        {
                            if (action->menu() != nullptr)
                                collect(*action->menu());
                            else
                                entries.push_back(action);
                        }
                };
                collect(*menu);
                count = static_cast<int>(entries.size());
                *waiting = false;
                if (number < count)
                {
                    chosen = entries[static_cast<std::size_t>(number)]->text().toStdString();
                    entries[static_cast<std::size_t>(number)]->trigger();
                }
                menu->close();
            };
            QTimer::singleShot(0, pick);
            const auto [x, y] = point_of(spot);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, x, y, RIGHT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, x, y, RIGHT);
            *waiting = false;
            return count;
        };
        struct Gesture
        {
            const char* name;
            std::uint32_t button;
            Spot spot;
            double dx, dy;
            std::uint32_t mode;
        };
        const Gesture gestures[] = {
            {"band selection", LEFT, CORNER, -200, -150, Workspace::MODE_BAND_SELECT},
            {"pan armed by the right button", RIGHT, CORNER, 0, 0, Workspace::MODE_PAN_ARMED},
            {"pan armed by the middle button", MIDDLE, CORNER, 0, 0, Workspace::MODE_PAN_ARMED},
            {"wire drag", LEFT, CONNECTOR, 40, 30, Workspace::MODE_CONNECTING},
            {"move", LEFT, BOX, 40, 30, Workspace::MODE_MOVING},
            {"palette row dragged over the canvas", LEFT, LOWER_LEFT, 20, -20, Workspace::MODE_DRAG_OVER},
        };
        int chosen_entries = 0;
        // The canvas's menu opens away from where the gestures start: a note it makes lies there.
        for (Spot menu_spot : {BOX, LOWER_LEFT})
            for (int number = 0;; ++number)
            {
                workspace.fit_view();
                // The canvas's menu with nothing selected: Paste (the copied noise) and the canvas's own entries.
                if (menu_spot == LOWER_LEFT)
                    workspace.deselect_all();
                std::string entry;
                const int count = choose_entry(menu_spot, number, entry);
                ASSERT_GT(count, 0);
                if (number >= count)
                    break;
                ++chosen_entries;
                SCOPED_TRACE((menu_spot == BOX ? "component menu: " : "canvas menu: ") + entry);
                ParvaneTest::run_environment(application->get_environment(), 0.05, true);
                EXPECT_EQ(told(), std::vector<std::wstring>{});
                const std::int64_t after_entry = editor.get_undo_list().get_position();
                for (const Gesture& gesture : gestures)
                {
                    SCOPED_TRACE(gesture.name);
                    // The noise cut, deleted or grouped: its gestures are left out.
                    if (gesture.spot != CORNER && gesture.spot != LOWER_LEFT &&
                        !workspace.has_item_info(L"tinted noise"))
                        continue;
                    // The editor active with the canvas focused, as a click on it leaves them.
                    QApplication::setActiveWindow(editor_window);
                    workspace.set_focus();
                    const auto [x, y] = point_of(gesture.spot);
                    const double to_x = x + gesture.dx;
                    const double to_y = y + gesture.dy;
                    Controls::Control& pressed =
                        gesture.mode == Workspace::MODE_DRAG_OVER ? static_cast<Controls::Control&>(list) : workspace;
                    const auto at = [&](double px, double py) {
                        if (&pressed == &workspace)
                            return Zelk::NativePoint{px, py};
                        return list.screen_to_client(workspace.client_to_screen({px, py}));
                    };
                    const Zelk::NativePoint from =
                        &pressed == &workspace ? Zelk::NativePoint{x, y} : Zelk::NativePoint{30, 20};
                    const Zelk::NativePoint middle_point = at(x + gesture.dx / 2, y + gesture.dy / 2);
                    const Zelk::NativePoint to = at(to_x, to_y);
                    send_mouse(pressed, Zelk::EC_EVENT_MOUSE_DOWN, from.x, from.y, gesture.button);
                    if (gesture.dx != 0 || gesture.dy != 0)
                    {
                        send_mouse(pressed, Zelk::EC_EVENT_MOUSE_DRAGGED, middle_point.x, middle_point.y,
                                   gesture.button);
                        send_mouse(pressed, Zelk::EC_EVENT_MOUSE_DRAGGED, to.x, to.y, gesture.button);
                    }
                    EXPECT_EQ(workspace.get_state().m_mode, gesture.mode);
                    QApplication::setActiveWindow(main_window);
                    ParvaneTest::run_environment(application->get_environment(), 0.02, true);
                    EXPECT_TRUE(workspace.is_idle());
                    EXPECT_FALSE(editor.get_undo_list().is_locked());
                    // A right button let go where it was pressed still opens the canvas's menu: it is closed.
                    const auto releasing = std::make_shared<bool>(true);
                    std::function<void()> close_menu = [releasing, &close_menu] {
                        if (!*releasing)
                            return;
                        if (QWidget* menu = QApplication::activePopupWidget())
                            menu->close();
                        else
                            QTimer::singleShot(10, close_menu);
                    };
                    QTimer::singleShot(0, close_menu);
                    send_mouse(pressed, Zelk::EC_EVENT_MOUSE_UP, to.x, to.y, gesture.button);
                    *releasing = false;
                    EXPECT_TRUE(workspace.is_idle());
                    EXPECT_EQ(told(), std::vector<std::wstring>{});
                    while (editor.get_undo_list().get_position() > after_entry && editor.get_undo_list().can_undo())
                        editor.get_undo_list().undo();
                }
                while (editor.get_undo_list().get_position() > start && editor.get_undo_list().can_undo())
                    editor.get_undo_list().undo();
                EXPECT_EQ(editor.get_undo_list().get_position(), start);
                EXPECT_EQ(told(), std::vector<std::wstring>{});
            }
        EXPECT_GE(chosen_entries, 13);
        QApplication::setActiveWindow(editor_window);
    };
    in_grouped_blend_session(body);
    QGuiApplication::clipboard()->clear();
}

// A band, a move or a wire held past the canvas's edge and brought back (the view scrolls, then stops) keeps the
// gesture's hold on the undo list until the gesture ends: Cut meanwhile is refused, and the main window taking the
// focus then ends the gesture with nothing told (the band's selection step names only components that are still
// there), the move as a step of its own.
TEST_F(FilterEditorStateTest, AGestureThatScrollsTheViewHoldsTheUndoListUntilTheMainWindowTakesTheFocus)
{
    using ParvaneApplicationTest::window_of;
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    const auto body = [this](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        QWidget* editor_window = window_of(editor.get_form()).get_native_window();
        QWidget* main_window = window_of(window->get_form()).get_native_window();
        // The scrolled view is no edit.
        const std::string original = saved(editor, true);
        enum Start
        {
            CORNER,
            BOX,
            CONNECTOR
        };
        struct Gesture
        {
            const char* name;
            Start start;
            std::uint32_t mode;
            bool step;
        };
        const Gesture gestures[] = {
            // The band's selection folds into the noise's selection step before it.
            {"band selection", CORNER, Workspace::MODE_BAND_SELECT, false},
            {"move", BOX, Workspace::MODE_MOVING, true},
            {"wire drag", CONNECTOR, Workspace::MODE_CONNECTING, false},
        };
        for (const Gesture& gesture : gestures)
        {
            SCOPED_TRACE(gesture.name);
            QApplication::setActiveWindow(editor_window);
            workspace.set_focus();
            workspace.fit_view();
            const Controls::ControlRect bounds = workspace.get_client_rect();
            const Workspace::ViewTransform view = workspace.make_view_transform();
            // The noise selected first, so that Cut has something to take.
            const auto [bx, by] = middle(box(workspace, L"tinted noise").get_bounding_rect(view));
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, bx, by, LEFT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, bx, by, LEFT);
            const std::int64_t position = editor.get_undo_list().get_position();
            const auto [x, y] = gesture.start == BOX ? std::pair{bx, by}
                                : gesture.start == CONNECTOR
                                    ? middle(box(workspace, L"tinted noise").get_connector_rect(view))
                                    : std::pair<double, double>{bounds.right - 3.0, bounds.bottom - 3.0};
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, x - 20, y - 20, LEFT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, bounds.left - 20.0, bounds.top - 20.0, LEFT);
            ASSERT_TRUE(workspace.is_auto_scrolling());
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, bounds.left + 30.0, bounds.top + 30.0, LEFT);
            ASSERT_FALSE(workspace.is_auto_scrolling());
            ASSERT_EQ(workspace.get_state().m_mode, gesture.mode);
            // Without the hold, Cut takes the components the gesture still points at, and its end meets them freed.
            ASSERT_EQ(editor.get_undo_list().get_locking_control(), &workspace);
            ParvaneApplicationTest::press_key(editor.get_form(), Qt::Key_X, Qt::ControlModifier);
            EXPECT_TRUE(workspace.has_item_info(L"tinted noise"));
            QApplication::setActiveWindow(main_window);
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
            EXPECT_TRUE(workspace.is_idle());
            EXPECT_FALSE(editor.get_undo_list().is_locked());
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            EXPECT_TRUE(workspace.has_item_info(L"tinted noise"));
            if (gesture.step)
            {
                EXPECT_GT(editor.get_undo_list().get_position(), position);
            }
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, bounds.left + 30.0, bounds.top + 30.0, LEFT);
            while (editor.get_undo_list().can_undo())
                editor.get_undo_list().undo();
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            EXPECT_TRUE(saved(editor, true) == original);
        }
        QApplication::setActiveWindow(editor_window);
    };
    in_grouped_blend_session(body);
}

// The keys that enter or leave a group (Return on the one group selected, Backspace inside a group) navigate
// nothing while a band selection holds the undo list: the group shown stays, nothing is told, and the main window
// taking the focus then ends the band as a selection step of that group, which undoes cleanly.
TEST_F(FilterEditorStateTest, GroupKeysDuringABandSelectionLeaveTheGroupShown)
{
    using ParvaneApplicationTest::window_of;
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    const auto body = [this](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        QWidget* editor_window = window_of(editor.get_form()).get_native_window();
        QWidget* main_window = window_of(window->get_form()).get_native_window();
        // The views of the group shown and of the top level are no edits.
        const auto without_views = [&editor] {
            std::string bytes = saved(editor, true);
            for (std::size_t at = bytes.find("<Canvas"); at != std::string::npos; at = bytes.find("<Canvas", at))
                bytes.erase(at, bytes.find("/>", at) + 2 - at);
            return bytes;
        };
        const std::string original = without_views();
        struct Case
        {
            const char* name;
            // The group shown while the band runs.
            const wchar_t* group;
            int key;
        };
        for (const Case& c : {Case{"Return on the group the band selected", L"", Qt::Key_Return},
                              Case{"Backspace inside the group", L"tinted noise", Qt::Key_Backspace}})
        {
            SCOPED_TRACE(c.name);
            QApplication::setActiveWindow(editor_window);
            workspace.set_focus();
            if (workspace.get_current_group() != c.group)
            {
                Workspace::GroupNavigateEventArgs into(&workspace, workspace.get_current_group(), c.group, 1);
                workspace.m_on_group_navigate.raise(into);
            }
            ASSERT_EQ(workspace.get_current_group(), c.group);
            workspace.fit_view();
            // At the top level the band takes the group's box alone; inside it, everything.
            const Controls::ControlRect bounds = workspace.get_client_rect();
            double from_x = bounds.right - 3.0, from_y = bounds.bottom - 3.0, to_x = bounds.left + 3.0,
                   to_y = bounds.top + 3.0;
            if (workspace.get_current_group().empty())
            {
                const Workspace::Rect group =
                    box(workspace, L"tinted noise").get_bounding_rect(workspace.make_view_transform());
                from_x = double(group.left) - 8;
                from_y = double(group.top) - 8;
                to_x = double(group.right) + 8;
                to_y = double(group.bottom) + 8;
            }
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, from_x, from_y, LEFT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, (from_x + to_x) / 2, (from_y + to_y) / 2, LEFT);
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, to_x, to_y, LEFT);
            ASSERT_EQ(workspace.get_state().m_mode, Workspace::MODE_BAND_SELECT);
            if (workspace.get_current_group().empty())
            {
                ASSERT_EQ(workspace.get_selected_group_name(), L"tinted noise");
            }
            ParvaneApplicationTest::press_key(editor.get_form(), c.key, Qt::NoModifier,
                                              c.key == Qt::Key_Return ? QStringLiteral("\r") : QString());
            EXPECT_EQ(workspace.get_current_group(), c.group);
            EXPECT_EQ(workspace.get_state().m_mode, Workspace::MODE_BAND_SELECT);
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            QApplication::setActiveWindow(main_window);
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
            EXPECT_TRUE(workspace.is_idle());
            EXPECT_FALSE(editor.get_undo_list().is_locked());
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, to_x, to_y, LEFT);
            while (editor.get_undo_list().can_undo())
                editor.get_undo_list().undo();
            EXPECT_EQ(told(), std::vector<std::wstring>{});
            EXPECT_EQ(workspace.get_current_group(), L"");
            EXPECT_TRUE(without_views() == original);
        }
        QApplication::setActiveWindow(editor_window);
    };
    in_grouped_blend_session(body);
}

// A band selection ended by the loss of the focus while the thumbnails' request fails (the failure is told): the
// workspace's hold on the undo list still ends, so that the band's selection is its step and nothing else fails.
TEST_F(FilterEditorStateTest, ABandEndedWhileTheThumbnailsRequestFailsFreesTheUndoList)
{
    using ParvaneTest::LEFT;
    using ParvaneTest::send_mouse;
    // The band's own request fails; later ones (the selection's step asks again) go through.
    struct FailingRequest
    {
        int calls = 0;
        void on_request(const Workspace::ComponentThumbnailRequestEventArgs&)
        {
            if (calls++ == 0)
                throw Zelk::RuntimeError(L"The thumbnails could not be asked for.");
        }
    } failing;
    in_grouped_session([&](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        workspace.fit_view();
        take_messages();
        workspace.m_on_component_thumbnail_request.set_handler(
            Zelk::Events::make_invoke_adapter(&failing, &FailingRequest::on_request));
        const Controls::ControlRect bounds = workspace.get_client_rect();
        const std::int64_t position = editor.get_undo_list().get_position();
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, bounds.right - 3, bounds.bottom - 3, LEFT);
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, bounds.left + 3, bounds.top + 3, LEFT);
        ASSERT_EQ(workspace.get_state().m_mode, Workspace::MODE_BAND_SELECT);
        WidgetTests::send_focus(workspace, false);
        EXPECT_TRUE(workspace.is_idle());
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_GT(editor.get_undo_list().get_position(), position);
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"The thumbnails could not be asked for."});
        send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, bounds.left + 3, bounds.top + 3, LEFT);
        workspace.m_on_component_thumbnail_request.delete_handler();
    });
}

// A band's start stops the thumbnails and empties their queue; its end asks again for the thumbnails still
// missing, so that a component queued when the band began gets its thumbnail once the rendering is done.
TEST_F(FilterEditorStateTest, ABandsEndRendersTheThumbnailsItsStartStopped)
{
    struct Recorder
    {
        std::vector<std::wstring> names;
        void on_request(const Workspace::ComponentThumbnailRequestEventArgs& arguments)
        {
            for (PVNLib::RenderableComponent* component : arguments.components)
                names.push_back(component->get_name());
        }
    } missing;
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool checked = false;
    std::wstring created;
    ParvaneApplicationTest::later({[&] {
        Workspace& workspace = editor.get_workspace();
        PVNLib::RenderingManager& thumbnails = *editor.get_thumbnails_manager();
        // A new component has no thumbnail yet: its rendering starts.
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        std::set<std::wstring> names_before;
        for (const auto& [name, component] : master.get_components())
            names_before.insert(name);
        editor.editing().create_component(L"Blend6", {2000, 2000});
        for (const auto& [name, component] : master.get_components())
            if (names_before.count(name) == 0)
                created = name;
        // Not asserted: the editor must still be left.
        EXPECT_FALSE(created.empty());
        EXPECT_FALSE(thumbnails.is_rendering_complete());
        Workspace::SelectingEventArgs start(&workspace, true);
        workspace.m_on_selecting.raise(start);
        Workspace::SelectingEventArgs end(&workspace, false);
        workspace.m_on_selecting.raise(end);
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        when([&] { return thumbnails.is_rendering_complete(); },
             [&] {
                 // Asked now, the workspace names every component whose thumbnail is still missing.
                 workspace.m_on_component_thumbnail_request.set_handler(
                     Zelk::Events::make_invoke_adapter(&missing, &Recorder::on_request));
                 workspace.request_thumbnails(false);
                 workspace.m_on_component_thumbnail_request.delete_handler();
                 checked = true;
                 editor.exit_editor();
             },
             "the thumbnails");
    }});
    editor.edit_filter(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    EXPECT_TRUE(checked);
    EXPECT_EQ(std::count(missing.names.begin(), missing.names.end(), created), 0);
}

// A control without a name that is wired into an input takes the input's name, in the wire's own undo step; with
// nothing selected the selection stays.
TEST_F(FilterEditorStateTest, AWiredControlTakesTheInputsName)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        std::set<std::wstring> names_before;
        for (const auto& [name, component] : master.get_components())
            names_before.insert(name);
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        PVNLib::RenderableComponent* slider = nullptr;
        for (const auto& [name, component] : master.get_components())
            if (names_before.count(name) == 0)
                slider = dynamic_cast<PVNLib::RenderableComponent*>(component);
        ASSERT_NE(slider, nullptr);
        const auto name_of = [&] {
            return slider->get_property(L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY)
                .get_localized_string()
                .get_value();
        };
        const auto selected = [&] {
            std::vector<std::wstring> names;
            for (const PVN::FilterEditorSelectionItem& item :
                 PVN::make_editor_selection(workspace.get_selection_state(), workspace.get_current_group()).items)
                if (item.flag)
                    names.push_back(item.kind == 1 ? item.component_name + L"." + item.connection_point_name
                                                   : item.component_name);
            return names;
        };
        ASSERT_EQ(name_of(), L"");
        PVNLib::ConnectionPoint* opacity = master.get_connection_point(L"blend", L"Opacity");
        ASSERT_NE(opacity, nullptr);
        ASSERT_TRUE(opacity->can_take_control_value());
        editor.set_selection(PVN::FilterEditorSelection{}, L"");
        const std::int64_t position = editor.get_undo_list().get_position();

        Workspace::ComponentConnectDisconnectEventArgs connect(&workspace, slider, nullptr, opacity);
        workspace.m_on_component_connect_disconnect.raise(connect);
        EXPECT_EQ(opacity->get_connected_component(), slider);
        EXPECT_EQ(name_of(), opacity->get_display_name());
        // Nothing was selected: the selection stays as it was.
        EXPECT_TRUE(selected().empty());
        EXPECT_GT(editor.get_undo_list().get_position(), position);

        editor.get_undo_list().undo();
        EXPECT_FALSE(opacity->is_connected());
        EXPECT_EQ(name_of(), L"");
        editor.get_undo_list().redo();
        EXPECT_EQ(opacity->get_connected_component(), slider);
        EXPECT_EQ(name_of(), opacity->get_display_name());
    });
}

// "Locate" on a message enters the group of its component and selects it, as one undo step; no message (a
// negative index), a message without a component or of a component that is gone does nothing, an index past the
// log's end is refused.
TEST_F(FilterEditorStateTest, LocatingAMessageEntersItsGroupAndSelectsItsComponentAsOneUndoStep)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVN::MessageLog& log = editor.get_message_log();
        log.append(L"no component", PVN::MessageLog::ERROR, L"", -1);
        log.append(L"gone", PVN::MessageLog::ERROR, L"nobody", -1);
        log.append(L"inside", PVN::MessageLog::ERROR, L"cool 2", -1);
        workspace.deselect_all();
        const std::int64_t position = editor.get_undo_list().get_position();
        editor.locate_message_component(-1);
        editor.locate_message_component(0);
        editor.locate_message_component(1);
        try
        {
            editor.locate_message_component(99);
            ADD_FAILURE() << "an index past the log's end was taken";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid message index 99 in MessageLog");
        }
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        EXPECT_EQ(workspace.get_current_group(), L"");

        const auto shown = [&editor] {
            return dynamic_cast<PVN::EditorPreviewRenderingStorage&>(
                       editor.get_preview_manager()->get_rendering_storage())
                .get_root_component()
                ->get_name();
        };
        const std::wstring shown_before = shown();
        editor.locate_message_component(2);
        EXPECT_EQ(workspace.get_current_group(), L"g2");
        EXPECT_EQ(shown(), L"cool 2");
        const auto selected = [&] {
            std::vector<std::wstring> names;
            for (const PVN::FilterEditorSelectionItem& item :
                 PVN::make_editor_selection(workspace.get_selection_state(), workspace.get_current_group()).items)
                if (item.flag)
                    names.push_back(item.component_name);
            return names;
        };
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"cool 2"});
        // Undone, the preview shows again what it showed before the message was located.
        editor.get_undo_list().undo();
        EXPECT_EQ(workspace.get_current_group(), L"");
        EXPECT_EQ(shown(), shown_before);
        editor.get_undo_list().redo();
        EXPECT_EQ(workspace.get_current_group(), L"g2");
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"cool 2"});
        editor.get_undo_list().undo();
    });
}

// The step that selects one component selects it at once and comes back not applied, for the caller to record;
// its undo gives back the selection before.
TEST_F(FilterEditorStateTest, TheSelectComponentStepSelectsAtOnceAndIsTheCallersToRecord)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        const auto selected = [&] {
            std::vector<std::wstring> names;
            for (const PVN::FilterEditorSelectionItem& item :
                 PVN::make_editor_selection(workspace.get_selection_state(), workspace.get_current_group()).items)
                if (item.flag)
                    names.push_back(item.component_name);
            return names;
        };
        workspace.deselect_all();
        const std::int64_t position = editor.get_undo_list().get_position();
        PVNLib::FilterComponent& result = *workspace.get_component_manager()->get_component(L"result");
        const std::unique_ptr<PVN::SelectionChangeAction> step = editor.make_select_component_action(result);
        EXPECT_EQ(selected(), std::vector<std::wstring>{result.get_name()});
        EXPECT_EQ(step->get_state(), PVN::BaseAction::NotApplied);
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        ASSERT_TRUE(step->redo());
        step->undo();
        EXPECT_TRUE(selected().empty());
    });
}

// A value change that is no part of the presets leaves the presets copy alone; every other copy takes it.
TEST_F(FilterEditorStateTest, AChangeThatDoesNotAffectPresetsLeavesThePresetsCopyAlone)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const auto opacity = [&editor](EditorMirrorSet::Copy copy) {
            PVNLib::RenderingManager* manager = editor.get_mirror().get_copy(copy);
            if (manager == nullptr || !manager->has_filter())
            {
                ADD_FAILURE() << "no copy " << copy;
                return std::nan("");
            }
            return manager->get_component_manager()
                .get_connection_point(L"blend", L"Opacity")
                ->get_property(L"Opacity", PVNLib::PROPERTY_INTERFACE_ORDINARY)
                .get_real();
        };
        PVNLib::ConnectionPoint& point =
            *editor.get_workspace().get_component_manager()->get_connection_point(L"blend", L"Opacity");
        PVNLib::Property value = point.get_property(L"Opacity", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        const double before = value.get_real();
        value.set_real(before / 2);
        editor.set_connection_point_property(L"blend", L"Opacity", value, false, false, nullptr);
        for (EditorMirrorSet::Copy copy : {EditorMirrorSet::EDITOR, EditorMirrorSet::PREVIEW})
            EXPECT_DOUBLE_EQ(opacity(copy), before / 2) << copy;
        EXPECT_DOUBLE_EQ(opacity(EditorMirrorSet::PRESETS), before);
        value.set_real(before / 4);
        editor.set_connection_point_property(L"blend", L"Opacity", value, true, false, nullptr);
        for (EditorMirrorSet::Copy copy : {EditorMirrorSet::EDITOR, EditorMirrorSet::PREVIEW, EditorMirrorSet::PRESETS})
            EXPECT_DOUBLE_EQ(opacity(copy), before / 4) << copy;
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
    });
}

// Refreshing the boxes of an item's class needs a component: a connection point's property that asks for it is
// refused with the framework's type cast error. Listing an item's other properties leaves out the named one and
// refuses a property the item does not have.
TEST_F(FilterEditorStateTest, ClassRefreshNeedsAComponentAndTheOtherPropertiesLeaveOutTheNamedOne)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const PVNLib::FilterComponent& blend = *master.get_component(L"blend");
        PVNLib::PropertiesList all;
        blend.get_properties(all, PVNLib::PROPERTY_INTERFACE_ORDINARY);
        ASSERT_FALSE(all.empty());
        const PVNLib::Property named = all.front();
        PVNLib::PropertiesList others{named};
        FilterEditorForm::remove_property_from_list(blend, others, named);
        EXPECT_EQ(others.size() + 1, all.size());
        for (const PVNLib::Property& property : others)
            EXPECT_FALSE(property.get_name() == named.get_name() && property.get_type() == named.get_type());
        // Of the same name but another type, and of another name: neither is the item's.
        const PVNLib::Property other_type(named.get_name(), named.get_display_name(), named.get_type() + 1,
                                          named.get_kind(), PVNLib::PROPERTY_INTERFACE_ORDINARY, false);
        EXPECT_THROW(FilterEditorForm::remove_property_from_list(blend, others, other_type), Zelk::StateError);
        const PVNLib::Property stranger(L"NoSuchProperty", L"No such property", named.get_type(), named.get_kind(),
                                        PVNLib::PROPERTY_INTERFACE_ORDINARY, false);
        try
        {
            FilterEditorForm::remove_property_from_list(blend, others, stranger);
            ADD_FAILURE() << "a property the item lacks was removed";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(
                error.get_message().rfind(L"Missing property 'NoSuchProperty' in the properties list, filter item ", 0),
                0u)
                << error.get_message();
        }

        PVNLib::ConnectionPoint& point = *master.get_connection_point(L"blend", L"Opacity");
        const PVNLib::Property original = point.get_property(L"Opacity", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        PVNLib::Property value(original);
        value.set_real(original.get_real() / 2);
        value.set_attributes(value.get_attributes() | 0x200);
        EXPECT_THROW(editor.set_connection_point_property(L"blend", L"Opacity", value, true, false, nullptr),
                     Zelk::TypeCastError);
        editor.set_connection_point_property(L"blend", L"Opacity", original, true, false, nullptr);
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
    });
}

TEST_F(FilterEditorStateTest, SelectionAndGroupNavigationAreUndoStepsAndMoveTheNoticeStrip)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        const auto selected = [&workspace]() {
            std::vector<std::wstring> names;
            for (const auto& entry : workspace.get_selection_state())
                if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component && entry.selected)
                    names.push_back(component->get_name());
            return names;
        };

        const Workspace::SelectionState before = workspace.get_selection_state();
        workspace.deselect_all();
        workspace.select(*master.get_component(L"warm"));
        Workspace::SelectionChangeEventArgs change(&workspace, before, workspace.get_selection_state());
        workspace.m_on_selection_change.raise(change);
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"warm"});
        const std::int64_t after_selection = editor.get_undo_list().get_position();

        // A notice over the workspace makes way for the bar of a group's view and comes back up at the top level.
        editor.show_non_seamless_warning();
        const auto notice_top = [&editor] {
            for (Controls::ChildControl* child : editor.get_workspace_holder().get_children())
                if (auto* notice = dynamic_cast<PVN::NotifyMessageControl*>(child))
                    return notice->get_bounds().top;
            return -1.0;
        };
        const double top = notice_top();
        ASSERT_GE(top, PVN::EditorImageState::NOTICE_MARGIN);
        Workspace::GroupNavigateEventArgs enter(&workspace, L"", L"g2", 1);
        workspace.m_on_group_navigate.raise(enter);
        EXPECT_EQ(workspace.get_current_group(), L"g2");
        EXPECT_EQ(editor.get_notice_strip_shift(), PVN::NOTICE_STRIP_GROUP_SHIFT);
        EXPECT_EQ(notice_top(), top + PVN::NOTICE_STRIP_GROUP_SHIFT);
        Workspace::GroupNavigateEventArgs leave(&workspace, L"g2", L"", 0);
        workspace.m_on_group_navigate.raise(leave);
        EXPECT_EQ(workspace.get_current_group(), L"");
        EXPECT_EQ(editor.get_notice_strip_shift(), 0);
        EXPECT_EQ(notice_top(), top);
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"g2"});

        editor.get_undo_list().undo();
        EXPECT_EQ(workspace.get_current_group(), L"g2");
        EXPECT_EQ(editor.get_notice_strip_shift(), PVN::NOTICE_STRIP_GROUP_SHIFT);
        editor.get_undo_list().undo();
        EXPECT_EQ(workspace.get_current_group(), L"");
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"warm"});
        EXPECT_EQ(editor.get_undo_list().get_position(), after_selection);
    });
}

TEST_F(FilterEditorStateTest, AnUnchangedSelectionRecordsNoStepAndStillUpdatesTheGroupButtons)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        // The group is selected behind the editor's back: its buttons still show the selection before.
        workspace.deselect_all();
        workspace.select(*master.get_component(L"g2"));
        Controls::PushButton& ungroup = *editor.get_window_parts().ungroup;
        ungroup.set_enabled(false);
        const std::int64_t position = editor.get_undo_list().get_position();
        const Workspace::SelectionState same = workspace.get_selection_state();
        Workspace::SelectionChangeEventArgs change(&workspace, same, same);
        workspace.m_on_selection_change.raise(change);
        EXPECT_TRUE(ungroup.is_enabled());
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
    });
}

TEST_F(FilterEditorStateTest, MovesRecordOnlyRealChangesAndThePasteCascadeResetsWhenTheViewMoves)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        Controls::ControlNotificationEventArgs notification(&workspace);

        workspace.m_on_move_resize_begin.raise(notification);
        workspace.m_on_move_resize_end.raise(notification);
        EXPECT_FALSE(editor.get_undo_list().can_undo());

        const Workspace::Rect start = workspace.get_item_rectangle(*master.get_component(L"warm"));
        workspace.m_on_move_resize_begin.raise(notification);
        EXPECT_TRUE(editor.get_undo_list().is_locked());
        workspace.set_item_rectangle(*master.get_component(L"warm"),
                                     {start.left + 40, start.top + 10, start.right + 40, start.bottom + 10});
        workspace.m_on_move_resize_end.raise(notification);
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        ASSERT_EQ(editor.get_undo_list().get_count(), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(workspace.get_item_rectangle(*master.get_component(L"warm")).left, start.left);

        // The view moving resets the cascade as an undo step; while a gesture holds the list, it waits for its end.
        editor.set_paste_offset(3);
        workspace.m_on_scroll_end.raise(notification);
        EXPECT_EQ(editor.get_paste_offset(), 0);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_paste_offset(), 3);
        workspace.m_on_move_resize_begin.raise(notification);
        Controls::ControlNotificationEventArgs scrolled(&workspace);
        workspace.m_on_scroll_begin.raise(scrolled);
        EXPECT_EQ(editor.get_paste_offset(), 3);
        workspace.m_on_move_resize_end.raise(notification);
        EXPECT_EQ(editor.get_paste_offset(), 3);
    });
}

TEST_F(FilterEditorStateTest, ThumbnailSizeAndOverrideReachTheirCopies)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVN::EditorThumbnailsSizeChangeAction size(&editor, 1, 2);
        size.redo();
        const Workspace::Point extent = workspace.get_thumbnail_extent();
        const PVNLib::RenderingSettings thumbnails = editor.get_thumbnails_manager()->get_settings(false);
        EXPECT_EQ(thumbnails.output_width, static_cast<std::int32_t>(extent.x.get_value()));
        EXPECT_EQ(thumbnails.output_height, static_cast<std::int32_t>(extent.y.get_value()));
        EXPECT_EQ(workspace.get_thumbnail_size(), 2u);

        PVNLib::SettingsOverrides overrides;
        overrides.m_size = 1;
        editor.set_settings_override(overrides);
        EXPECT_EQ(editor.get_filter_info()->get_settings_overrides(), overrides);
        for (const auto copy : {EditorMirrorSet::EDITOR, EditorMirrorSet::PREVIEW, EditorMirrorSet::PRESETS,
                                EditorMirrorSet::FILTER_CONTROLS, EditorMirrorSet::COMPONENT_SETTINGS})
            EXPECT_EQ(editor.get_mirror().get_copy(copy)->get_settings(false).size_override, 1) << copy;
        EXPECT_EQ(editor.get_mirror().get_copy(EditorMirrorSet::CONTROL_PREVIEW)->get_settings(false).size_override, 0);
    });
}

TEST_F(FilterEditorStateTest, RenderingSettingsReachTheirCopiesAndBadValuesChangeNothing)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const auto settings = [&editor](EditorMirrorSet::Copy copy) {
            return editor.get_mirror().get_copy(copy)->get_settings(false);
        };
        const PVNLib::RenderingSettings preview = settings(EditorMirrorSet::PREVIEW);
        const PVNLib::RenderingSettings thumbnails = settings(EditorMirrorSet::EDITOR);
        const double full = editor.get_full_size();
        for (const double bad : {0.0, std::nan(""), HUGE_VAL})
        {
            PVN::GlobalSizeChangeAction change(&editor, {preview.size, full}, {bad, full});
            EXPECT_THROW(change.redo(), Zelk::ArgumentError) << bad;
            EXPECT_THROW(editor.set_seamless(true, bad), Zelk::ArgumentError) << bad;
        }
        // A negative size, global or seamless, is the renderings' to judge
        // (FilterEditorPanelsTest.TheGlobalSizeRefusesZeroButNotANegativeSize).
        EXPECT_EQ(settings(EditorMirrorSet::PREVIEW), preview);
        EXPECT_EQ(settings(EditorMirrorSet::EDITOR), thumbnails);

        // The size halves in the preview; the thumbnails keep it relative to their own shorter side.
        editor.set_thumbnails_size(2);
        std::int32_t width = 0, height = 0;
        PVN::LocalApplication::get_instance().get_data_exchange().get_working_image_size(width, height);
        const PVNLib::RenderingSettings large = settings(EditorMirrorSet::EDITOR);
        const auto relative_to_preview = [&](double preview_size) {
            return std::min(large.output_width, large.output_height) * large.sampling_rate * preview_size /
                   (std::min(width, height) * preview.sampling_rate);
        };
        PVN::GlobalSizeChangeAction size(&editor, {preview.size, full}, {preview.size / 2, full});
        size.redo();
        EXPECT_DOUBLE_EQ(settings(EditorMirrorSet::PREVIEW).size, preview.size / 2);
        EXPECT_DOUBLE_EQ(settings(EditorMirrorSet::EDITOR).size, relative_to_preview(preview.size / 2));
        size.undo();
        EXPECT_DOUBLE_EQ(settings(EditorMirrorSet::PREVIEW).size, preview.size);
        EXPECT_DOUBLE_EQ(settings(EditorMirrorSet::EDITOR).size, relative_to_preview(preview.size));

        EXPECT_THROW(editor.set_supersampling(9, false, false), Zelk::ArgumentError);
        EXPECT_THROW(editor.set_supersampling(-1, false, false), Zelk::ArgumentError);
        // Level 1 has no menu item, but stored filters hold it: an undo back to it is taken.
        editor.set_supersampling(1, false, false);
        EXPECT_EQ(settings(EditorMirrorSet::PREVIEW).supersampling_kernel, 1u);
        editor.set_supersampling(5, true, true);
        editor.set_jitter(0.25);
        for (const auto copy : {EditorMirrorSet::PREVIEW, EditorMirrorSet::EDITOR})
        {
            EXPECT_EQ(settings(copy).supersampling_kernel, 5u) << copy;
            EXPECT_TRUE(settings(copy).full_antialiasing) << copy;
            EXPECT_TRUE(settings(copy).clip_hdr_for_result) << copy;
            EXPECT_EQ(settings(copy).jitter_amount, 0.25) << copy;
        }
        EXPECT_THROW(editor.set_jitter(1.5), Zelk::ArgumentError);

        editor.set_random_variation(7);
        for (const auto copy : {EditorMirrorSet::PREVIEW, EditorMirrorSet::EDITOR, EditorMirrorSet::FILTER_CONTROLS,
                                EditorMirrorSet::COMPONENT_SETTINGS})
            EXPECT_EQ(settings(copy).variation, 7) << copy;
        EXPECT_EQ(settings(EditorMirrorSet::CONTROL_PREVIEW).variation, preview.variation);
    });
}

TEST_F(FilterEditorStateTest, ANewVariationOrSizeShowsOnTheSettingsPageAlsoWhileUpdatesAreHeld)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVN::FilterControls& controls = editor.get_filter_controls();
        const double size = editor.get_mirror().get_copy(EditorMirrorSet::PREVIEW)->get_settings(true).size / 2;
        editor.set_update_lock(true);
        editor.set_random_variation(7);
        editor.set_global_size(size);
        EXPECT_EQ(controls.get_variation_control().get_value(), 7u);
        EXPECT_DOUBLE_EQ(controls.get_size_control().get_real_value(), size);
        editor.set_update_lock(false);
        EXPECT_EQ(controls.get_variation_control().get_value(), 7u);
        EXPECT_DOUBLE_EQ(controls.get_size_control().get_real_value(), size);
    });
}

TEST_F(FilterEditorStateTest, TheDefaultPresetTakesThePreviewUnlessAnotherPresetHoldsIt)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::FilterInfo& info = *editor.get_filter_info();
        editor.set_random_variation(7);
        editor.capture_default_preset();
        EXPECT_EQ(info.get_default_preset().get_settings().m_variation, 7u);
        // A second preset holding variation 7; the preview moves to 9 and back to 7.
        info.add_preset() = info.get_default_preset();
        editor.set_random_variation(9);
        editor.capture_default_preset();
        EXPECT_EQ(info.get_default_preset().get_settings().m_variation, 9u);
        editor.set_random_variation(7);
        editor.capture_default_preset();
        EXPECT_EQ(info.get_default_preset().get_settings().m_variation, 9u);
    });
}

// Calls its function when the widget's enabled state changes, while it lives.
class EnabledChanges : public QObject
{
public:
    EnabledChanges(QWidget& widget, std::function<void()> changed) : m_widget(widget), m_changed(std::move(changed))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EnabledChanges() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && watched == &m_widget)
            m_changed();
        return false;
    }

private:
    QWidget& m_widget;
    std::function<void()> m_changed;
};

// Applying a preset disables the window first: the randomizer starts anew from the preset (its Next button comes
// back) only afterwards.
TEST_F(FilterEditorStateTest, APresetDisablesTheWindowBeforeTheRandomizerStartsAnew)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVN::RandomizePanel& randomizer = editor.get_filter_controls().get_randomize_control();
        Controls::PushButton& next = randomizer.get_next_button();
        next.set_enabled(false);
        std::vector<bool> window_enabled;
        {
            EnabledChanges watch(*next.get_handle().get_view()->get_native_view(),
                                 [&] { window_enabled.push_back(editor.get_form().is_enabled()); });
            PVNLib::Preset preset(editor.get_filter_info()->get_default_preset());
            editor.apply_preset(preset, nullptr);
        }
        ASSERT_TRUE(next.is_enabled()) << "the randomizer starts from the preset";
        ASSERT_FALSE(window_enabled.empty());
        EXPECT_FALSE(window_enabled.front());
        EXPECT_TRUE(editor.get_form().is_enabled());
    });
}

TEST_F(FilterEditorStateTest, APresetWithoutImagesReachesEveryCopyAndLeavesTheWindowEnabled)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::Preset preset(editor.get_filter_info()->get_default_preset());
        PVNLib::PresetSettings settings = preset.get_settings();
        settings.m_variation = 5;
        preset.set_settings(settings);
        editor.apply_preset(preset, nullptr);
        // The presets panel keeps its own presets' settings.
        for (const auto copy : {EditorMirrorSet::EDITOR, EditorMirrorSet::PREVIEW, EditorMirrorSet::FILTER_CONTROLS,
                                EditorMirrorSet::COMPONENT_SETTINGS, EditorMirrorSet::CONTROL_PREVIEW})
            EXPECT_EQ(editor.get_mirror().get_copy(copy)->get_settings(false).variation, 5) << copy;
        EXPECT_TRUE(editor.get_form().is_enabled());
    });
}

// With one progressive pass the preview renders a first pass only under antialiasing: a preset that turns the
// kernel on or off gives the preview the pass count of its own kernel, not of the one in effect before it.
TEST_F(FilterEditorStateTest, APresetGivesThePreviewThePassCountOfItsOwnKernel)
{
    PVNCommon::Options& options = PVN::LocalApplication::get_instance().get_options();
    const std::uint32_t passes = options.get_progressive_passes();
    options.set_progressive_passes(1);
    in_grouped_session([](FilterEditorForm& editor) {
        const auto apply = [&](std::uint32_t kernel) {
            PVNLib::Preset preset(editor.get_filter_info()->get_default_preset());
            PVNLib::PresetSettings settings = preset.get_settings();
            settings.m_antialiasing = kernel;
            preset.set_settings(settings);
            editor.apply_preset(preset, nullptr);
            return dynamic_cast<PVN::EditorPreviewRenderingStorage&>(
                       editor.get_preview_manager()->get_rendering_storage())
                .get_first_pass();
        };
        ASSERT_TRUE(editor.get_preview_manager()->has_rendering_storage());
        EXPECT_EQ(apply(0), 0);
        EXPECT_EQ(apply(3), 1);
        EXPECT_EQ(apply(0), 0);
    });
    options.set_progressive_passes(passes);
}

} // namespace
