// The editor's structural commands as a user meets them: what creating, deleting, connecting and pasting keep of
// the filter besides the graph (the controls' locks, the group classes, the notices, the view on undo).
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuSession.h"

#include "EditorSessionFixture.h"

#include "support/ExceptionMessage.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Application/Panels/FilterControls.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/LockedControl.h"

#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::FilterEditorForm;
using Workspace = Controls::FilterEditor;

std::string example_filter(const char* path)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The slider example with its slider locked in the file.
std::string locked_slider_filter()
{
    std::string text = example_filter("filters/engine/classes/SliderControl.pvxml");
    const std::size_t information = text.find("\t<Information");
    EXPECT_NE(information, std::string::npos);
    text.insert(information,
                "\t<Locks>\n\t\t<Controls>\n\t\t\t<Control id=\"slider\" lock=\"true\"/>\n\t\t</Controls>\n"
                "\t</Locks>\n");
    return text;
}

// The locked slider beside a second, unlocked one on the contrast.
std::string two_sliders_filter()
{
    std::string text = locked_slider_filter();
    const std::string brightness = "<Brightness source=\"slider\" value=\"0.5\"/>";
    const std::size_t input = text.find(brightness);
    EXPECT_NE(input, std::string::npos);
    text.insert(input + brightness.size(), "\n\t\t\t<Contrast source=\"other\" value=\"0.5\"/>");
    const std::size_t control = text.find("\t\t<SliderControl id=\"slider\">");
    text.insert(control, "\t\t<SliderControl id=\"other\">\n\t\t\t<UseRemapping value=\"false\"/>\n"
                         "\t\t\t<Value value=\"0.3\"/>\n\t\t</SliderControl>\n");
    return text;
}

class FilterEditorEditingTest : public EditorSessionTest
{
protected:
    // The inputs of the group class as the filter stores it and as new instances take it, and of each instance.
    static std::size_t class_inputs(FilterEditorForm& editor)
    {
        return editor.get_workspace()
            .get_component_manager()
            ->get_component_dispatcher()
            .get_custom_class(L"MapGroup01")
            .get_interface_description()
            .size();
    }
    static std::uint64_t instance_inputs(FilterEditorForm& editor, const std::wstring& group)
    {
        return dynamic_cast<PVNLib::RenderableComponent&>(
                   *editor.get_workspace().get_component_manager()->get_component(group))
            .get_interface()
            .get_connection_points_count();
    }
    // The one selected component's name, or empty.
    static std::wstring selected_one(FilterEditorForm& editor)
    {
        std::wstring name;
        int count = 0;
        for (const auto& entry : editor.get_workspace().get_selection_state())
            if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item);
                component != nullptr && entry.selected)
            {
                name = component->get_name();
                ++count;
            }
        return count == 1 ? name : std::wstring();
    }
    static void select_only(FilterEditorForm& editor, const std::vector<std::wstring>& names)
    {
        Workspace& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.select_components(names);
    }
    // The preview's storage and rendering hold, as the editor's menus see them.
    static PVN::EditorPreviewRenderingStorage& preview_storage(FilterEditorForm& editor)
    {
        return *static_cast<const PVN::EditorMenuSession&>(editor).get_preview_storage();
    }
    static bool rendering_suspended(FilterEditorForm& editor)
    {
        return static_cast<const PVN::EditorMenuSession&>(editor).is_rendering_suspended();
    }
    // The components a deletion's snapshot holds, each with whether the user selected it.
    static std::map<std::wstring, bool> deleted_marks(const PVN::BaseAction& deletion)
    {
        std::map<std::wstring, bool> marks;
        std::function<void(const PVN::BaseAction&)> walk = [&](const PVN::BaseAction& action) {
            if (const auto* batch = dynamic_cast<const PVN::BatchAction*>(&action))
                for (std::uint64_t index = 0; index < batch->get_count(); ++index)
                    walk(batch->get_action(index));
            else if (const auto* deletion = dynamic_cast<const PVN::CreateDeleteSnapshotAction*>(&action))
                for (const auto& snapshot : deletion->get_snapshot().get_snapshots())
                    marks[snapshot->get_base_name()] = snapshot->is_selected();
        };
        walk(deletion);
        return marks;
    }
    // The lock the filter keeps for the control: 1 locked, 0 unlocked, -1 none kept.
    static int kept_lock(FilterEditorForm& editor, const std::wstring& name)
    {
        const PVNLib::LocksInfo::ControlLocks& locks = editor.get_filter_info()->get_locks().get_control_locks();
        const auto found = locks.find(name);
        return found == locks.end() ? -1 : found->second ? 1 : 0;
    }
};

// A locked control stays locked through any structural change: the start gives the workspace's components the
// file's locks, and a control made again by an undo takes its lock back.
TEST_F(FilterEditorEditingTest, AControlsLockOutlivesCreatingDeletingAndConnecting)
{
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    run_session(save_user_filter(locked_slider_filter(), L"Locked slider"), FilterEditorForm::MODE_EDIT_USER_FILTER,
                my_filters(), false, [](FilterEditorForm& editor) {
                    Workspace& workspace = editor.get_workspace();
                    PVNLib::ComponentManager& master = *workspace.get_component_manager();
                    const auto slider = [&] {
                        return dynamic_cast<PVNLib::ControlComponent*>(master.find_component(L"slider"));
                    };
                    ASSERT_NE(slider(), nullptr);
                    EXPECT_TRUE(slider()->is_locked());
                    ASSERT_EQ(kept_lock(editor, L"slider"), 1);

                    editor.editing().create_component(L"Blend6", {2000, 2000});
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a creation";
                    select_only(editor, {L"blend6 01"});
                    editor.editing().delete_selection();
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a deletion";

                    // A disconnected control feeds no root and keeps no lock; connected again it has its lock.
                    PVNLib::ConnectionPoint* brightness = master.get_connection_point(L"top", L"Brightness");
                    ASSERT_NE(brightness, nullptr);
                    Workspace::ComponentConnectDisconnectEventArgs disconnect(&workspace, nullptr, nullptr, brightness);
                    workspace.m_on_component_connect_disconnect.raise(disconnect);
                    ASSERT_FALSE(brightness->is_connected());
                    EXPECT_EQ(kept_lock(editor, L"slider"), -1) << "after a disconnection";
                    Workspace::ComponentConnectDisconnectEventArgs connect(&workspace, slider(), nullptr, brightness);
                    workspace.m_on_component_connect_disconnect.raise(connect);
                    ASSERT_TRUE(brightness->is_connected());
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a connection";

                    // The slider deleted and brought back by the undo is locked again, so that the next change
                    // keeps its lock.
                    select_only(editor, {L"slider"});
                    editor.editing().delete_selection();
                    ASSERT_EQ(slider(), nullptr);
                    editor.get_undo_list().undo();
                    ASSERT_NE(slider(), nullptr);
                    EXPECT_TRUE(slider()->is_locked());
                    editor.editing().create_component(L"Blend6", {2000, 2000});
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after an undone deletion and a creation";

                    const std::string bytes = saved(editor);
                    EXPECT_NE(bytes.find("<Control id=\"slider\" lock=\"true\"/>"), std::string::npos);
                });
}

// Deleting an unlocked control beside a locked one: the Settings page's rows show each lock as the filter keeps
// it after the deletion, its undo and its redo (the rows of the deleted control are gone before the locks reach
// the panel).
TEST_F(FilterEditorEditingTest, ADeletionBesideALockedControlLeavesEachLockAsItWasThroughUndoAndRedo)
{
    run_session(save_user_filter(two_sliders_filter(), L"Two sliders"), FilterEditorForm::MODE_EDIT_USER_FILTER,
                my_filters(), false, [](FilterEditorForm& editor) {
                    // The panel's lock toggle of each row, by control.
                    const auto toggles = [&] {
                        std::map<std::wstring, bool> shown;
                        for (const auto& row : editor.get_filter_controls().get_rows())
                            shown[row->m_component->get_name()] = row->m_lock->is_locked();
                        return shown;
                    };
                    const std::map<std::wstring, bool> both{{L"other", false}, {L"slider", true}};
                    const std::map<std::wstring, bool> one{{L"slider", true}};
                    ASSERT_EQ(toggles(), both);

                    select_only(editor, {L"other"});
                    editor.editing().delete_selection();
                    EXPECT_EQ(toggles(), one) << "after the deletion";
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1);
                    editor.get_undo_list().undo();
                    EXPECT_EQ(toggles(), both) << "after the undo";
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1);
                    EXPECT_NE(kept_lock(editor, L"other"), 1);
                    editor.get_undo_list().redo();
                    EXPECT_EQ(toggles(), one) << "after the redo";
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1);
                    editor.get_undo_list().undo();
                    EXPECT_EQ(toggles(), both) << "after the second undo";
                });
}

// A control inside a group stands for one of the group's inputs: deleting it takes the input out of the class,
// and pasting one in adds it, so that every instance and every later copy of an instance have the same inputs.
TEST_F(FilterEditorEditingTest, AControlDeletedOrPastedInsideAGroupChangesTheClassesInputs)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const std::size_t class_before = class_inputs(editor);
        const std::uint64_t before = instance_inputs(editor, L"g1");
        editor.set_current_group(L"g2");
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        const std::wstring slider = selected_one(editor);
        ASSERT_FALSE(slider.empty());
        ASSERT_EQ(class_inputs(editor), class_before + 1);

        // A pasted copy is a second new input of the class and of every instance.
        editor.editing().copy();
        editor.editing().paste();
        EXPECT_EQ(class_inputs(editor), class_before + 2) << "after the paste";
        for (const wchar_t* group : {L"g1", L"g2", L"g3"})
            EXPECT_EQ(instance_inputs(editor, group), before + 2) << Zelk::Strings::to_utf8(group);
        editor.get_undo_list().undo();
        EXPECT_EQ(class_inputs(editor), class_before + 1) << "after the paste's undo";

        select_only(editor, {slider});
        editor.editing().delete_selection();
        EXPECT_EQ(class_inputs(editor), class_before) << "after the deletion";
        for (const wchar_t* group : {L"g1", L"g2", L"g3"})
            EXPECT_EQ(instance_inputs(editor, group), before) << Zelk::Strings::to_utf8(group);
        editor.get_undo_list().undo();
        EXPECT_EQ(class_inputs(editor), class_before + 1) << "after the deletion's undo";
        editor.get_undo_list().redo();

        // A copy of an instance made now has the inputs the others have, no ghost of the deleted control.
        editor.set_current_group(L"");
        select_only(editor, {L"g1"});
        editor.editing().copy();
        editor.editing().paste();
        const std::wstring copy = selected_one(editor);
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(instance_inputs(editor, copy), before);
    });
}

// While a gesture of the workspace holds the undo list, Delete does nothing: its step could not be recorded, so
// the component stays and nothing fails.
TEST_F(FilterEditorEditingTest, DeleteWhileAGestureHoldsTheUndoListLeavesTheSelection)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        select_only(editor, {L"warm"});
        const std::uint64_t steps = editor.get_undo_list().get_count();
        editor.get_undo_list().begin_editing_session(&workspace);
        EXPECT_NO_THROW(editor.editing().delete_selection());
        EXPECT_NE(workspace.get_component_manager()->find_component(L"warm"), nullptr);
        editor.get_undo_list().end_editing_session(&workspace);
        EXPECT_EQ(editor.get_undo_list().get_count(), steps);
        editor.editing().delete_selection();
        EXPECT_EQ(workspace.get_component_manager()->find_component(L"warm"), nullptr);
    });
}

// Undoing a deletion brings the view to the components that come back.
TEST_F(FilterEditorEditingTest, UndoingADeletionShowsWhatComesBack)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        select_only(editor, {L"warm"});
        editor.editing().delete_selection();
        const Workspace::Point far{-40000.0, -40000.0};
        workspace.set_origin(far);
        ASSERT_EQ(double(workspace.get_origin().y), double(far.y));
        editor.get_undo_list().undo();
        const Workspace::Point origin = workspace.get_origin();
        EXPECT_NE(double(origin.y), double(far.y));
        const Workspace::Rect box =
            workspace.get_item_rectangle(*workspace.get_component_manager()->get_component(L"warm"));
        const double scale = double(1u << workspace.get_zoom_level());
        const double middle = (double(box.top) + double(box.bottom)) / 2;
        EXPECT_GE(middle, double(origin.y));
        EXPECT_LE(middle, double(origin.y) + double(workspace.get_client_height()) * scale);
    });
}

// A loop's slave goes with its master, selected or not, and comes back with it.
TEST_F(FilterEditorEditingTest, DeletingALoopMasterDeletesItsSlavesAndUndoBringsThemBack)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const auto of_class = [&](const std::wstring& class_name) {
            std::vector<std::wstring> found;
            for (const auto& [name, component] : master.get_components())
                if (component->get_class_info().get_class_name() == class_name)
                    found.push_back(name);
            return found;
        };
        editor.create_palette_component(L"Loop");
        const std::vector<std::wstring> loops = of_class(L"Loop");
        ASSERT_EQ(loops.size(), 1u);
        editor.create_component_at(L"LoopIteration", {0, 0}, loops.front());
        const std::vector<std::wstring> slaves = of_class(L"LoopIteration");
        ASSERT_EQ(slaves.size(), 1u);
        ASSERT_EQ(dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(loops.front())).get_slaves_count(),
                  1u);
        select_only(editor, loops);
        editor.editing().delete_selection();
        EXPECT_FALSE(master.has_component(loops.front()));
        EXPECT_FALSE(master.has_component(slaves.front()));
        editor.get_undo_list().undo();
        EXPECT_TRUE(master.has_component(loops.front()));
        EXPECT_TRUE(master.has_component(slaves.front()));
        EXPECT_EQ(dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(loops.front())).get_slaves_count(),
                  1u);

        // The deletion's snapshot tells the slave, which nobody selected, from the master the user chose.
        select_only(editor, loops);
        const std::unique_ptr<PVN::BaseAction> again = editor.editing().make_delete_selection_action();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(deleted_marks(*again),
                  (std::map<std::wstring, bool>{{loops.front(), true}, {slaves.front(), false}}));
        again->undo();
        EXPECT_TRUE(master.has_component(slaves.front()));
    });
}

// Inside a group, a deleted control takes with it the outside connection of the group input it stood for; the
// undo gives the input back fed as it was.
TEST_F(FilterEditorEditingTest, AControlDeletedInsideAGroupCutsTheOutsideConnectionOfItsInput)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        const std::wstring outside = selected_one(editor);
        ASSERT_FALSE(outside.empty());
        editor.set_current_group(L"g2");
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        const std::wstring inside = selected_one(editor);
        ASSERT_FALSE(inside.empty());
        editor.set_current_group(L"");
        // The input of g2 that the inside slider stands for.
        const auto input_of = [&]() -> PVNLib::ConnectionPoint* {
            for (PVNLib::ConnectionPoint* point :
                 dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(L"g2")).get_interface())
                if (const PVNLib::ControlComponent* control = point->get_proxy_control_component();
                    control != nullptr && control->get_name() == inside)
                    return point;
            return nullptr;
        };
        ASSERT_NE(input_of(), nullptr);
        PVN::ComponentConnectDisconnectAction feed(&editor, PVN::FilterEditorOperations::GroupSet{std::wstring()},
                                                   *input_of(), master.get_component(outside), nullptr, nullptr);
        ASSERT_TRUE(feed.redo());
        editor.get_undo_list().add(feed);
        ASSERT_TRUE(input_of()->has_connected_component());
        ASSERT_EQ(input_of()->get_connected_component()->get_name(), outside);

        editor.set_current_group(L"g2");
        select_only(editor, {inside});
        editor.editing().delete_selection();
        EXPECT_FALSE(master.has_component(inside));
        EXPECT_EQ(input_of(), nullptr);
        EXPECT_TRUE(master.has_component(outside));
        editor.get_undo_list().undo();
        ASSERT_TRUE(master.has_component(inside));
        ASSERT_NE(input_of(), nullptr);
        ASSERT_TRUE(input_of()->has_connected_component());
        EXPECT_EQ(input_of()->get_connected_component()->get_name(), outside);
        editor.get_undo_list().redo();
        EXPECT_FALSE(master.has_component(inside));
        EXPECT_EQ(input_of(), nullptr);
    });
}

// A selected connection (an input fed by a control that remaps its value) alone is cut and no component goes;
// the undo connects it again and selects it, which the side area's help then names.
TEST_F(FilterEditorEditingTest, DeletingASelectedConnectionAloneDisconnectsIt)
{
    std::string text = example_filter("filters/engine/classes/SliderControl.pvxml");
    const std::string fixed = "<UseRemapping value=\"false\"/>";
    const std::size_t at = text.find(fixed);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, fixed.size(), "<UseRemapping value=\"true\"/>");
    run_session(save_user_filter(text, L"Remapped slider"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(),
                false, [](FilterEditorForm& editor) {
                    Workspace& workspace = editor.get_workspace();
                    PVNLib::ComponentManager& master = *workspace.get_component_manager();
                    const std::size_t components = master.get_components().size();
                    const auto brightness = [&master] { return master.get_connection_point(L"top", L"Brightness"); };
                    ASSERT_NE(brightness(), nullptr);
                    ASSERT_TRUE(brightness()->has_connected_component());
                    const std::uint64_t count = editor.get_undo_list().get_count();
                    workspace.deselect_all();
                    workspace.select(*brightness());
                    editor.editing().delete_selection();
                    EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
                    EXPECT_FALSE(brightness()->has_connected_component());
                    EXPECT_EQ(master.get_components().size(), components);
                    EXPECT_TRUE(master.has_component(L"slider"));
                    editor.get_undo_list().undo();
                    ASSERT_TRUE(brightness()->has_connected_component());
                    EXPECT_EQ(brightness()->get_connected_component()->get_name(), L"slider");
                });
}

// A preview locked on a component inside a deleted group is unlocked by the deletion, which the lock must not
// outlive; the undo brings the group back and the lock on its component.
TEST_F(FilterEditorEditingTest, DeletingAGroupUnlocksAPreviewLockedInsideItAndUndoLocksItAgain)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        // The preview renders its own copy of the filter.
        const auto previewed = [&editor] {
            return editor.get_preview_manager()->get_component_manager().get_component(L"cool 1");
        };
        EXPECT_FALSE(editor.get_preview().is_locked_indicator_visible());
        editor.lock_preview(L"cool 1");
        ASSERT_TRUE(preview_storage(editor).is_locked());
        ASSERT_EQ(preview_storage(editor).get_active_root(), previewed());
        EXPECT_TRUE(editor.get_preview().is_locked_indicator_visible());
        select_only(editor, {L"g1"});
        editor.editing().delete_selection();
        EXPECT_FALSE(master.has_component(L"cool 1"));
        EXPECT_FALSE(preview_storage(editor).is_locked());
        EXPECT_FALSE(editor.get_preview().is_locked_indicator_visible());
        editor.get_undo_list().undo();
        ASSERT_TRUE(master.has_component(L"cool 1"));
        EXPECT_TRUE(preview_storage(editor).is_locked());
        EXPECT_TRUE(editor.get_preview().is_locked_indicator_visible());
        EXPECT_EQ(preview_storage(editor).get_active_root(), previewed());
    });
}

// Without the preview's root nothing is deleted: the deletion fails with its message, records nothing, and leaves
// rendering allowed and the updates unlocked.
TEST_F(FilterEditorEditingTest, ADeletionWithoutThePreviewsRootFailsAndChangesNothing)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        PVN::EditorPreviewRenderingStorage& storage = preview_storage(editor);
        editor.get_preview_manager()->stop_rendering();
        PVNLib::RenderableComponent* root = storage.get_root_component();
        storage.set_root_component(nullptr);
        const std::uint64_t count = editor.get_undo_list().get_count();
        select_only(editor, {L"g1"});
        EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { editor.editing().delete_selection(); }),
                  L"Missing root component for preview rendering storage.");
        EXPECT_TRUE(master.has_component(L"g1"));
        EXPECT_TRUE(master.has_component(L"cool 1"));
        EXPECT_EQ(selected_one(editor), L"g1");
        EXPECT_EQ(editor.get_undo_list().get_count(), count);
        EXPECT_FALSE(rendering_suspended(editor));
        EXPECT_FALSE(editor.is_update_locked());
        storage.set_root_component(root);
    });
}

// Undoing a change of the preview's lock shows the component locked before, redoing it the one locked after.
TEST_F(FilterEditorEditingTest, UndoingAPreviewLockChangeShowsTheComponentLockedBefore)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        // The two boxes far apart, so that a view on both shows neither in its middle.
        PVNLib::FilterComponent& warm = *master.get_component(L"warm");
        PVNLib::FilterComponent& other = *master.get_component(L"g1");
        const Workspace::Rect box = workspace.get_item_rectangle(warm);
        workspace.set_item_rectangle(other, {box.left, double(box.top) + 20000, box.right, double(box.bottom) + 20000});
        // Unlocking an unlocked preview, or locking it on the component it is locked on, records nothing.
        // Counted in entries: an empty list's position is -1, so its first entry moves the position by two.
        const std::uint64_t unlocked = editor.get_undo_list().get_count();
        editor.lock_preview(L"");
        EXPECT_EQ(editor.get_undo_list().get_count(), unlocked);
        editor.lock_preview(L"warm");
        editor.lock_preview(L"g1");
        const std::uint64_t locked = editor.get_undo_list().get_count();
        EXPECT_EQ(locked, unlocked + 2);
        editor.lock_preview(L"g1");
        EXPECT_EQ(editor.get_undo_list().get_count(), locked);
        const double scale = double(1u << workspace.get_zoom_level());
        const auto middle_of_view = [&] {
            return double(workspace.get_origin().y) + double(workspace.get_client_height()) * scale / 2;
        };
        const auto middle_of = [&](PVNLib::FilterComponent& component) {
            const Workspace::Rect rect = workspace.get_item_rectangle(component);
            return (double(rect.top) + double(rect.bottom)) / 2;
        };
        workspace.set_origin({-40000.0, -40000.0});
        editor.get_undo_list().undo();
        EXPECT_NEAR(middle_of_view(), middle_of(warm), 200.0) << "after the undo";
        workspace.set_origin({-40000.0, -40000.0});
        editor.get_undo_list().redo();
        EXPECT_NEAR(middle_of_view(), middle_of(other), 200.0) << "after the redo";
    });
}

// Entering a group selects the group's root, which the side area then shows; undo goes back to the top level.
TEST_F(FilterEditorEditingTest, EnteringAGroupSelectsItsRoot)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        select_only(editor, {L"warm"});
        Workspace::GroupNavigateEventArgs enter(&workspace, L"", L"g2", 1);
        workspace.m_on_group_navigate.raise(enter);
        ASSERT_EQ(workspace.get_current_group(), L"g2");
        EXPECT_EQ(selected_one(editor), L"group result 2");
        editor.get_undo_list().undo();
        EXPECT_EQ(workspace.get_current_group(), L"");
    });
}

// A paste that ends seamless tiling says so, with the general notice also for a pasted script.
TEST_F(FilterEditorEditingTest, APasteThatEndsSeamlessTilingShowsTheNotice)
{
    std::wstring script;
    for (const auto& [name, functions] : PVNLib::get_custom_component_class_registry().get_entries())
        if (functions.get_class_domain != nullptr && functions.get_class_domain() == PVNLib::CLASS_DOMAIN_SCRIPT)
            script = name;
    ASSERT_FALSE(script.empty());
    in_grouped_session([&](FilterEditorForm& editor) {
        ASSERT_TRUE(editor.get_preview_manager()->can_be_seamless());
        editor.editing().create_component(script, {2000, 2000});
        ASSERT_FALSE(editor.get_preview_manager()->can_be_seamless());
        ASSERT_FALSE(selected_one(editor).empty());
        editor.editing().copy();
        editor.get_undo_list().undo();
        ASSERT_TRUE(editor.get_preview_manager()->can_be_seamless());
        for (const wchar_t* id : {L"NonSeamlessWarningMessageID", L"NonSeamlessCustomComponentWarningMessageID"})
            editor.images().state().remove_notice(id);

        editor.editing().paste();
        ASSERT_FALSE(editor.get_preview_manager()->can_be_seamless());
        EXPECT_TRUE(editor.images().has_image_notice(L"NonSeamlessWarningMessageID"));
        EXPECT_FALSE(editor.images().has_image_notice(L"NonSeamlessCustomComponentWarningMessageID"));
        // A paste into a filter that no longer tiles tells nothing again.
        editor.images().state().remove_notice(L"NonSeamlessWarningMessageID");
        editor.editing().paste();
        EXPECT_FALSE(editor.images().has_image_notice(L"NonSeamlessWarningMessageID"));
    });
}

} // namespace
