// The editor's graph commands: creating, deleting, copying and pasting components as single undo steps whose
// undo gives back the same saved filter, the edit commands' target rules, and the undo of a failed command's steps.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/EditorGrouping.h"
#include "Application/Panels/ComponentSettings.h"
// Before the fixtures, which bring in Qt's keywords.
#include "PVNLib/Graph/Map.h"

#include "../Actions/RecordingForm.h"
#include "../Browser/BrowserWindowFixture.h"
#include "EditorSessionFixture.h"
#include "../DialogTestSupport.h"
#include "GroupedFilterText.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"
#include "Application/Services/ComponentClipboard.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Application/Editor/FilterEditorMenuIds.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/WidgetTestSupport.h"
#include "Controls/Workspace/FilterItemInfo.h"

#include "Zelk_Core/Object.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/PlatformPasteboard.h"
#include "Zelk_UI/NativeEvent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <fstream>
#include <filesystem>
#include <set>
#include <cmath>
#include <functional>
#include <memory>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::EditorEditing;
using PVN::EditorGrouping;
using PVN::EditorMirrorSet;
using PVN::FilterEditorForm;
using Workspace = Controls::FilterEditor;

// ---- A failing step undoes the steps before it ----

TEST(CommandSteps, AFailureAtAnyStepUndoesTheEarlierStepsInReverseAndPassesOn)
{
    // Three steps; each run fails at a different one.
    const std::vector<std::wstring> failing{L"create Blend6", L"create PerlinNoise2", L"paste offset 3"};
    const std::vector<std::vector<std::wstring>> expected{
        {},
        {L"create Blend6 1", L"delete 1"},
        {L"create Blend6 1", L"create PerlinNoise2 1", L"delete 1", L"delete 1"},
    };
    for (std::size_t step = 0; step < failing.size(); ++step)
    {
        ParvaneTest::RecordingForm form;
        form.failing = failing[step];
        PVN::UndoRedoList undo;
        try
        {
            PVN::CommandSteps steps(&form, false);
            PVN::CreateComponentAction blend(&form, L"Blend6", {{L"", L"blend 01"}}, {}, L"", {});
            steps.execute(blend);
            PVN::CreateComponentAction noise(&form, L"PerlinNoise2", {{L"", L"noise 01"}}, {}, L"", {});
            steps.execute(noise);
            PVN::PasteOffsetChangeAction counter(&form, 2, 3);
            steps.execute(counter);
            undo.add(steps.commit());
            ADD_FAILURE() << "step " << step << " did not fail";
        }
        catch (const Zelk::RuntimeError&)
        {
        }
        EXPECT_EQ(form.take(), expected[step]) << "step " << step;
        EXPECT_EQ(undo.get_count(), 0u);
        undo.release();
    }

    // Without a failure the batch holds every step, applied, and nothing is undone.
    ParvaneTest::RecordingForm form;
    PVN::UndoRedoList undo;
    {
        PVN::CommandSteps steps(&form, false);
        PVN::PasteOffsetChangeAction counter(&form, 0, 1);
        EXPECT_TRUE(steps.execute(counter));
        undo.add(steps.commit());
    }
    EXPECT_EQ(form.take(), std::vector<std::wstring>{L"paste offset 1"});
    undo.undo();
    EXPECT_EQ(form.take(), std::vector<std::wstring>{L"paste offset 0"});
    undo.release();
}

// ---- The form over the filter whose group class has three instances ----

class FilterEditorGraphTest : public EditorSessionTest
{
protected:
    // Whether every copy of the filter holds the component.
    static int copies_holding(FilterEditorForm& editor, const std::wstring& name)
    {
        int count = 0;
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
            if (PVNLib::RenderingManager* manager =
                    editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy)))
                count += manager->get_component_manager().has_component(name);
        return count;
    }
    static int copy_count(FilterEditorForm& editor)
    {
        int count = 0;
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
            count += editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy)) != nullptr;
        return count;
    }
    static void select_only(FilterEditorForm& editor, const std::vector<std::wstring>& names)
    {
        Workspace& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.select_components(names);
    }
    // The names of the selected components and the group the workspace shows.
    static std::pair<std::vector<std::wstring>, std::wstring> selected(FilterEditorForm& editor)
    {
        const PVN::FilterEditorSelection record =
            PVN::make_editor_selection(editor.get_workspace().get_selection_state(), editor.get_current_group_name());
        std::set<std::wstring> names;
        for (const PVN::FilterEditorSelectionItem& item : record.items)
            if (item.kind == 0 && item.flag)
                names.insert(item.component_name);
        return {std::vector<std::wstring>(names.begin(), names.end()), record.group};
    }
    // Builds the item menu (true) or the workspace menu as a right click does and clicks its item of that
    // identifier, as choosing it does; the menu is released afterwards.
    static void click_context_item(FilterEditorForm& editor, bool item_menu, std::uint32_t id)
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        editor.editing().fill_workspace_context_menu(menu, item_menu);
        Controls::MenuItem* item = menu.get_item(id);
        ASSERT_NE(item, nullptr);
        item->click();
        guard.release();
    }
};

TEST_F(FilterEditorGraphTest, NewNamesTakeTheLowestFreeNumbersPairedWithTheInstancesInTextOrder)
{
    in_grouped_session([](FilterEditorForm& editor) {
        std::wstring name;
        std::unique_ptr<PVN::CreateComponentAction> top =
            editor.editing().make_create_component_action(L"Blend6", L"", L"", {}, name);
        ASSERT_TRUE(top);
        EXPECT_EQ(name, L"blend6 01");

        PVN::FilterEditorOperations::NameMap names;
        editor.editing().generate_instance_component_names(L"Blend6", L"g2", names);
        EXPECT_EQ(names, (PVN::FilterEditorOperations::NameMap{
                             {L"g1", L"blend6 01"}, {L"g2", L"blend6 02"}, {L"g3", L"blend6 03"}}));
        std::unique_ptr<PVN::CreateComponentAction> inner =
            editor.editing().make_create_component_action(L"Blend6", L"g2", L"", {}, name);
        EXPECT_EQ(name, L"blend6 02");

        // Run, the component is in every instance and every copy; undo takes all of them out again.
        inner->redo();
        for (const wchar_t* created : {L"blend6 01", L"blend6 02", L"blend6 03"})
            EXPECT_EQ(copies_holding(editor, created), copy_count(editor)) << Zelk::Strings::to_utf8(created);
        EXPECT_EQ(editor.get_workspace().get_component_manager()->get_component(L"blend6 02")->get_group_name(), L"g2");
        inner->undo();
        for (const wchar_t* created : {L"blend6 01", L"blend6 02", L"blend6 03"})
            EXPECT_EQ(copies_holding(editor, created), 0);
        EXPECT_THROW(editor.editing().make_create_component_action(L"Blend6", L"no such group", L"", {}, name),
                     Zelk::Exception);
    });
}

TEST_F(FilterEditorGraphTest, CreatingAtAPointIsOneStepWhoseUndoGivesBackTheSavedFilter)
{
    in_grouped_session([](FilterEditorForm& editor) {
        // The view scrolls to the new component and stays there after the undo.
        const std::string original = saved(editor, true);
        const std::int64_t steps = editor.get_undo_list().get_count();
        Workspace& workspace = editor.get_workspace();
        const Workspace::Point origin = workspace.get_origin();
        // Far from every box: nothing to connect to.
        editor.editing().create_component(L"Blend6", {2000, 2000});
        ASSERT_EQ(copies_holding(editor, L"blend6 01"), copy_count(editor));
        EXPECT_EQ(editor.get_undo_list().get_count(), std::uint64_t(steps + 1));
        PVNLib::FilterComponent& created = *workspace.get_component_manager()->get_component(L"blend6 01");
        const Workspace::Rect box = workspace.get_item_rectangle(created);
        const double scale = double(1u << workspace.get_zoom_level());
        // Mirrored views count x from the right edge.
        const double x = workspace.is_left_to_right()
                             ? double(origin.x) + std::trunc(workspace.get_client_width()) * scale - 2000 * scale -
                                   double(box.right - box.left)
                             : double(origin.x) + 2000 * scale;
        EXPECT_DOUBLE_EQ(double(box.left), x);
        EXPECT_DOUBLE_EQ(double(box.top), double(origin.y) + 2000 * scale);

        editor.get_undo_list().undo();
        EXPECT_EQ(copies_holding(editor, L"blend6 01"), 0);
        EXPECT_EQ(saved(editor, true), original);
        editor.get_undo_list().redo();
        EXPECT_EQ(copies_holding(editor, L"blend6 01"), copy_count(editor));

        // An unknown class fails before anything changes.
        const std::uint64_t count = editor.get_undo_list().get_count();
        EXPECT_THROW(editor.editing().create_component(L"NoSuchClass", {10, 10}), Zelk::Exception);
        EXPECT_EQ(editor.get_undo_list().get_count(), count);
    });
}

// A control made inside one instance of a group is a new input of the group's class: every instance takes it,
// and the one undo step takes it out of all of them.
TEST_F(FilterEditorGraphTest, AControlMadeInsideAGroupBecomesAnInputOfEveryInstance)
{
    // The views of the top level and of the group follow the new control and stay there.
    const auto without_views = [](std::string bytes) {
        for (std::size_t canvas = bytes.find("<Canvas"); canvas != std::string::npos;
             canvas = bytes.find("<Canvas", canvas))
            bytes.erase(canvas, bytes.find("/>", canvas) + 2 - canvas);
        return bytes;
    };
    in_grouped_session([&](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        const std::uint64_t steps = editor.get_undo_list().get_count();
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const auto inputs = [&](const wchar_t* group) {
            return dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(group))
                .get_interface()
                .get_connection_points_count();
        };
        // The class as the filter stores it and as new instances take it.
        const auto class_inputs = [&] {
            return master.get_component_dispatcher().get_custom_class(L"MapGroup01").get_interface_description().size();
        };
        const std::uint64_t before = inputs(L"g1");
        const std::size_t class_before = class_inputs();
        ASSERT_EQ(inputs(L"g3"), before);
        editor.set_current_group(L"g2");
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        EXPECT_EQ(editor.get_undo_list().get_count(), steps + 1);
        for (const wchar_t* group : {L"g1", L"g2", L"g3"})
            EXPECT_EQ(inputs(group), before + 1) << Zelk::Strings::to_utf8(group);
        EXPECT_EQ(class_inputs(), class_before + 1);

        editor.get_undo_list().undo();
        for (const wchar_t* group : {L"g1", L"g2", L"g3"})
            EXPECT_EQ(inputs(group), before) << Zelk::Strings::to_utf8(group);
        EXPECT_EQ(class_inputs(), class_before);
        editor.set_current_group(L"");
        EXPECT_EQ(without_views(saved(editor)), without_views(original));
    });
}

TEST_F(FilterEditorGraphTest, DeletingAComponentOrAGroupIsUndoneToTheSameSavedBytes)
{
    // The undo brings the view to what comes back: the top level's view origin is left out of the comparison.
    in_grouped_session([](FilterEditorForm& editor) {
        const std::string original = saved(editor, true);
        struct Case
        {
            std::vector<std::wstring> selected;
            std::vector<std::wstring> gone;
        };
        for (const Case& c : {Case{{L"warm"}, {L"warm"}}, Case{{L"g2"}, {L"g2", L"cool 2", L"group result 2"}},
                              Case{{L"warm", L"g1"}, {L"warm", L"g1", L"cool 1"}}})
        {
            select_only(editor, c.selected);
            SCOPED_TRACE(Zelk::Strings::to_utf8(c.selected.back()));
            editor.editing().delete_selection();
            for (const std::wstring& name : c.gone)
                EXPECT_EQ(copies_holding(editor, name), 0) << Zelk::Strings::to_utf8(name);
            editor.get_undo_list().undo();
            for (const std::wstring& name : c.gone)
                EXPECT_EQ(copies_holding(editor, name), copy_count(editor)) << Zelk::Strings::to_utf8(name);
            EXPECT_EQ(saved(editor, true), original) << Zelk::Strings::to_utf8(c.selected.front());
        }
        // The last instance of a group class takes the class with it; undo registers it again.
        const auto registered = [&editor]() {
            return editor.get_workspace().get_component_manager()->get_component_dispatcher().has_custom_class(
                L"MapGroup01");
        };
        select_only(editor, {L"g1", L"g2", L"g3"});
        editor.editing().delete_selection();
        EXPECT_FALSE(registered());
        editor.get_undo_list().undo();
        EXPECT_TRUE(registered());
        EXPECT_EQ(saved(editor, true), original);

        // Only the root selected: nothing to delete, no step.
        select_only(editor, {L"result"});
        const std::uint64_t count = editor.get_undo_list().get_count();
        editor.editing().delete_selection();
        EXPECT_EQ(editor.get_undo_list().get_count(), count);
    });
}

// A factory filter's control deleted, the filter saved without it, and the deletion undone: the filter saves its
// bytes again, the presets with the control's values in them.
TEST_F(FilterEditorGraphTest, DeletingAControlIsUndoneToTheSameSavedBytes)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/blends/BlendColorBurn.pvxml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    run_session(save_user_filter(text, L"Burn"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [](FilterEditorForm& editor) {
                    const std::string original = saved(editor, true);
                    for (const wchar_t* control : {L"opacity", L"mode", L"topcolour", L"bottomscale"})
                    {
                        SCOPED_TRACE(Zelk::Strings::to_utf8(control));
                        select_only(editor, {control});
                        editor.editing().delete_selection();
                        EXPECT_FALSE(editor.get_workspace().get_component_manager()->has_component(control));
                        EXPECT_EQ(saved(editor).find(std::string("id=\"") + Zelk::Strings::to_utf8(control) + "\""),
                                  std::string::npos);
                        editor.get_undo_list().undo();
                        EXPECT_EQ(saved(editor, true), original);
                    }
                });
}

TEST_F(FilterEditorGraphTest, RepeatedPastesStepThirtyTwoUnitsAndUndoGivesTheCounterBack)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        select_only(editor, {L"warm"});
        editor.editing().copy();
        EXPECT_EQ(editor.get_paste_offset(), 0);
        EXPECT_NE(editor.editing().get_edit_commands() & Controls::EDIT_PASTE, 0u);

        std::vector<Workspace::Rect> boxes;
        for (int paste = 1; paste <= 3; ++paste)
        {
            editor.editing().paste();
            EXPECT_EQ(editor.get_paste_offset(), paste);
            // The copy is the one selected component.
            std::vector<std::wstring> selected;
            for (const auto& entry : workspace.get_selection_state())
                if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component && entry.selected)
                    selected.push_back(component->get_name());
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_NE(selected.front(), L"warm");
            boxes.push_back(workspace.get_item_rectangle(*master.get_component(selected.front())));
        }
        const double step_x = workspace.is_left_to_right() ? -32.0 : 32.0;
        for (std::size_t step : {1u, 2u})
        {
            EXPECT_DOUBLE_EQ(double(boxes[step].left) - double(boxes[step - 1].left), step_x);
            EXPECT_DOUBLE_EQ(double(boxes[step].top) - double(boxes[step - 1].top), 32.0);
        }
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_paste_offset(), 2);
        // Pasting again lands where the undone paste was.
        editor.editing().paste();
        std::vector<std::wstring> selected;
        for (const auto& entry : workspace.get_selection_state())
            if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component && entry.selected)
                selected.push_back(component->get_name());
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_DOUBLE_EQ(double(workspace.get_item_rectangle(*master.get_component(selected.front())).left),
                         double(boxes[2].left));
        // A second Copy starts the cascade again.
        editor.editing().copy();
        EXPECT_EQ(editor.get_paste_offset(), 0);
    });
}

// The component clipboard is the application's: what one opening of the editor copied is offered and pasted in the
// next opening.
TEST_F(FilterEditorGraphTest, ACopyIsPastedInTheNextOpeningOfTheEditor)
{
    PVN::ComponentClipboard& clipboard = PVN::LocalApplication::get_instance().get_component_clipboard();
    EXPECT_TRUE(clipboard.is_empty());
    in_grouped_session([](FilterEditorForm& editor) {
        select_only(editor, {L"warm"});
        editor.editing().copy();
    });
    EXPECT_FALSE(clipboard.is_empty());
    in_grouped_session([](FilterEditorForm& editor) {
        EXPECT_NE(editor.editing().get_edit_commands() & Controls::EDIT_PASTE, 0u);
        const std::size_t before = editor.get_workspace().get_component_manager()->get_components().size();
        editor.editing().paste();
        EXPECT_GT(editor.get_workspace().get_component_manager()->get_components().size(), before);
    });
}

TEST_F(FilterEditorGraphTest, WorkspaceEditCommandsFollowTheSelectionAndTheUndoList)
{
    in_grouped_session([](FilterEditorForm& editor) {
        struct Case
        {
            void (EditorEditing::*command)();
            const char* message;
        };
        editor.get_workspace().deselect_all();
        for (const Case& c : {Case{&EditorEditing::cut, "Unable to perform Cut operation"},
                              Case{&EditorEditing::copy, "Unable to perform Copy operation"},
                              Case{&EditorEditing::clear, "Unable to perform Clear operation"}})
        {
            try
            {
                (editor.editing().*c.command)();
                ADD_FAILURE() << c.message << " was not raised";
            }
            catch (const Zelk::StateError& error)
            {
                EXPECT_EQ(Zelk::Strings::to_utf8(error.get_message()), c.message);
            }
        }
        while (editor.get_undo_list().can_undo())
            editor.get_undo_list().undo();
        EXPECT_THROW(editor.editing().undo(), Zelk::StateError);
        // Redo with nothing to redo does nothing.
        while (editor.get_undo_list().can_redo())
            editor.get_undo_list().redo();
        EXPECT_NO_THROW(editor.editing().redo());

        // Cut takes the component out and fills the clipboard; its undo brings it back.
        select_only(editor, {L"warm"});
        editor.editing().cut();
        EXPECT_EQ(copies_holding(editor, L"warm"), 0);
        EXPECT_FALSE(editor.editing().component_clipboard().is_empty());
        editor.editing().undo();
        EXPECT_EQ(copies_holding(editor, L"warm"), copy_count(editor));
    });
}

// "Order of Inputs..." wants one selected group whose class has an input and opens the inputs order dialog over
// the group's class; a cancelled dialog changes nothing.
TEST_F(FilterEditorGraphTest, OrderOfInputsOpensTheDialogForOneGroupWithInputs)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const auto order_enabled = [&editor] {
            for (const EditorEditing::ContextEntry& entry : editor.editing().workspace_menu_entries(true))
                if (std::wstring(entry.caption) == L"Order of Inputs...")
                    return entry.enabled;
            ADD_FAILURE() << "no Order of Inputs item";
            return false;
        };
        // The group's class gets an input: a control inside the group.
        editor.set_current_group(L"g2");
        editor.editing().create_component(L"SliderControl", {2000, 2000});
        editor.set_current_group(L"");
        select_only(editor, {L"blend"});
        EXPECT_FALSE(order_enabled());
        select_only(editor, {L"g1", L"blend"});
        EXPECT_FALSE(order_enabled());
        select_only(editor, {L"g1"});
        ASSERT_TRUE(order_enabled());

        // The item opens the dialog (the modal window of the run); Escape cancels it and nothing changes.
        const std::int64_t position = editor.get_undo_list().get_position();
        struct Poll
        {
            QString title;
            bool over = false;
        };
        auto state = std::make_shared<Poll>();
        auto poll = std::make_shared<std::function<void()>>();
        const std::weak_ptr<std::function<void()>> self = poll;
        *poll = [state, self] {
            if (state->over)
                return;
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
            {
                state->title = modal->windowTitle();
                WidgetTests::send_escape(*modal);
                return;
            }
            if (auto next = self.lock())
                QTimer::singleShot(10, [next] { (*next)(); });
        };
        QTimer::singleShot(10, [poll] { (*poll)(); });
        click_context_item(editor, true, 103);
        state->over = true;
        EXPECT_TRUE(state->title.startsWith(QStringLiteral("Order of Inputs"))) << state->title.toStdString();
        EXPECT_EQ(editor.get_undo_list().get_position(), position);
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
    });
}

TEST_F(FilterEditorGraphTest, TheContextMenusOfferTheirItemsByWhereTheyOpen)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const auto captions = [&editor](bool item_menu) {
            std::vector<std::wstring> shown;
            for (const EditorEditing::ContextEntry& entry : editor.editing().workspace_menu_entries(item_menu))
                shown.push_back(std::wstring(entry.caption) + (entry.enabled ? L"" : L" (off)") +
                                (entry.checked ? L" (checked)" : L""));
            return shown;
        };
        select_only(editor, {L"blend"});
        const std::vector<std::wstring> item{L"Cut",
                                             L"Copy",
                                             L"Paste (off)",
                                             L"Delete",
                                             L"Select Subtree",
                                             L"Lock Preview",
                                             L"Save Default Values (off)",
                                             L"Reset Default Values (off)",
                                             L"Group",
                                             L"Ungroup (off)",
                                             L"Detach from Instancing (off)",
                                             L"Order of Inputs... (off)"};
        const std::vector<std::wstring> shown = captions(true);
        ASSERT_EQ(shown.size(), item.size());
        // Paste follows the clipboard, which earlier tests of the process may have filled.
        for (std::size_t index = 0; index < item.size(); ++index)
        {
            if (index != 2 && index != 6 && index != 7)
            {
                EXPECT_EQ(shown[index], item[index]);
            }
        }
        // The edit rows show the main menu's shortcuts; of the item rows only Group and Ungroup show theirs.
        const std::vector<EditorEditing::ContextEntry> rows = editor.editing().workspace_menu_entries(true);
        EXPECT_STREQ(rows[1].shortcut, L"Ctrl+C");
        EXPECT_STREQ(rows[4].shortcut, L"");
        EXPECT_STREQ(rows[8].shortcut, L"Ctrl+G");
        EXPECT_STREQ(rows[9].shortcut, L"Shift+Ctrl+G");
        const std::vector<std::wstring> space = captions(false);
        EXPECT_EQ(space.back(), L"Create Note");
        EXPECT_EQ(std::count(space.begin(), space.end(), L"Small (checked)"), 1);

        // Create Note puts a note where the menu opened, as one undo step.
        click_context_item(editor, false, 33);
        EXPECT_EQ(copies_holding(editor, L"note 02"), copy_count(editor));
        editor.get_undo_list().undo();
        EXPECT_EQ(copies_holding(editor, L"note 02"), 0);

        // The preview lock wants one samplable component.
        Controls::CheckBox& lock = *editor.get_window_parts().lock_preview;
        lock.set_checked(true);
        select_only(editor, {L"warm", L"blend"});
        EXPECT_THROW(editor.editing().apply_lock_preview(), Zelk::StateError);
        select_only(editor, {L"note 01"});
        EXPECT_THROW(editor.editing().apply_lock_preview(), Zelk::StateError);
        select_only(editor, {L"warm"});
        const std::int64_t before = editor.get_undo_list().get_position();
        editor.editing().apply_lock_preview();
        EXPECT_NE(editor.get_undo_list().get_position(), before);
        lock.set_checked(false);
        editor.editing().apply_lock_preview();

        // The preview's menu enables Paste Image only while the clipboard holds a picture, as the main menu does.
        Zelk::get_general_pasteboard()->clear_contents();
        const auto preview_entry = [&editor](std::uint32_t id) {
            for (const EditorEditing::ContextEntry& entry : editor.editing().preview_menu_entries())
                if (entry.id == id)
                    return entry;
            ADD_FAILURE() << "no preview menu entry " << id;
            return EditorEditing::ContextEntry{};
        };
        EXPECT_FALSE(preview_entry(PVN::FilterEditorMenuIds::PASTE_IMAGE).enabled);
        EXPECT_TRUE(preview_entry(PVN::FilterEditorMenuIds::ZOOM_TO_FIT).enabled);
    });
}

// The preview area's set-up enables Copy Image for a map alone and Lock Preview as its check box, whatever the menu
// showed last; the Group and Ungroup buttons follow the selection.
TEST_F(FilterEditorGraphTest, ThePreviewAreaSetsCopyImageLockPreviewAndTheGroupButtons)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Controls::MenuItem& copy = *editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::COPY_IMAGE);
        Controls::MenuItem& lock = *editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::LOCK_PREVIEW);
        PVNLib::FilterComponent* warm = editor.get_workspace().get_component_manager()->get_component(L"warm");
        ASSERT_NE(warm, nullptr);
        copy.set_enabled(false);
        lock.set_enabled(false);
        editor.preview_area().update_preview_panel(false, warm, 0);
        EXPECT_TRUE(copy.is_enabled());
        EXPECT_EQ(lock.is_enabled(), editor.get_window_parts().lock_preview->is_enabled());
        EXPECT_TRUE(lock.is_enabled());
        editor.preview_area().update_preview_panel(false, nullptr, 0);
        EXPECT_FALSE(copy.is_enabled());
        EXPECT_FALSE(lock.is_enabled());
        editor.preview_area().update_preview_panel(true, nullptr, 0);
        EXPECT_FALSE(copy.is_enabled());

        select_only(editor, {L"warm"});
        editor.preview_area().update_group_commands();
        EXPECT_TRUE(editor.get_window_parts().group->is_enabled());
        EXPECT_FALSE(editor.get_window_parts().ungroup->is_enabled());
        select_only(editor, {L"g2"});
        editor.preview_area().update_group_commands();
        EXPECT_TRUE(editor.get_window_parts().ungroup->is_enabled());
        editor.get_workspace().deselect_all();
        editor.preview_area().update_group_commands();
        EXPECT_FALSE(editor.get_window_parts().group->is_enabled());
        EXPECT_FALSE(editor.get_window_parts().ungroup->is_enabled());
    });
}

// The preview lock, however it comes (the check box clicked, the menu, an undo or redo), shows on the box, on the
// menu item and as the workspace's mark, and a lock set with the box is saved with the filter.
TEST_F(FilterEditorGraphTest, ThePreviewLockShowsOnTheBoxTheMenuAndTheWorkspaceHoweverItCame)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Controls::CheckBox& box = *editor.get_window_parts().lock_preview;
        Controls::MenuItem& item = *editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::LOCK_PREVIEW);
        const auto shows = [&](const std::wstring& name, const char* when) {
            EXPECT_EQ(box.is_checked(), !name.empty()) << when;
            EXPECT_EQ(item.is_checked(), !name.empty()) << when;
            EXPECT_EQ(editor.get_workspace().get_locked_component(), name) << when;
        };
        const auto locked_in_file = [&editor] {
            const std::string bytes = saved(editor);
            const std::size_t lock = bytes.find("<LockPreview");
            return lock != std::string::npos && bytes.find("\"warm\"", lock) < bytes.find("</LockPreview>", lock);
        };
        select_only(editor, {L"warm"});
        ASSERT_TRUE(box.is_enabled());
        auto* button =
            qobject_cast<QAbstractButton*>(static_cast<QWidget*>(box.get_handle().get_view()->get_native_view()));
        ASSERT_NE(button, nullptr);
        button->click();
        shows(L"warm", "after the click");
        EXPECT_TRUE(locked_in_file());
        editor.get_undo_list().undo();
        shows(L"", "after the undo");
        EXPECT_FALSE(locked_in_file());
        editor.get_undo_list().redo();
        shows(L"warm", "after the redo");
        FilterEditorForm::commands().dispatch(editor, item);
        shows(L"", "after the menu item");
        // The item locks on the component selected unless the preview is locked on it already.
        FilterEditorForm::commands().dispatch(editor, item);
        shows(L"warm", "after the menu item again");
        select_only(editor, {L"blend"});
        FilterEditorForm::commands().dispatch(editor, item);
        shows(L"blend", "after the menu item with another component selected");
        FilterEditorForm::commands().dispatch(editor, item);
        shows(L"", "after the menu item on the component locked");
    });
}

// A lock the filter keeps comes back when the filter is opened again: the box ticked and still enabled to take it
// off, and the preview captioned with what it is locked to.
TEST_F(FilterEditorGraphTest, ALockKeptInTheFileComesBackCaptionedWithTheBoxEnabled)
{
    std::string locked;
    in_grouped_session([&locked](FilterEditorForm& editor) {
        select_only(editor, {L"warm"});
        editor.get_window_parts().lock_preview->set_checked(true);
        editor.editing().follow_preview_lock_box();
        locked = saved(editor);
    });
    ASSERT_NE(locked.find("<LockedComponent name=\"warm\""), std::string::npos);
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    run_session(save_user_filter(locked, L"Locked"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), false,
                [](FilterEditorForm& editor) {
                    Controls::CheckBox& box = *editor.get_window_parts().lock_preview;
                    EXPECT_TRUE(box.is_checked());
                    EXPECT_TRUE(box.is_enabled());
                    const Controls::FilterPreview& preview = editor.get_preview();
                    EXPECT_TRUE(preview.is_message_visible());
                    EXPECT_EQ(preview.get_message_text(), L"Locked to Perlin Noise");
                    // The box takes the lock off.
                    box.set_checked(false);
                    editor.editing().follow_preview_lock_box();
                    EXPECT_EQ(editor.get_workspace().get_locked_component(), L"");
                    EXPECT_FALSE(preview.is_message_visible());
                });
}

// A paste that can make none of its components (a slave whose master is gone) says so in a notice over the
// preview, not in a message box, and records nothing.
TEST_F(FilterEditorGraphTest, APasteThatMakesNothingTellsWhyInANotice)
{
    std::ifstream file(std::filesystem::path(PARVANE_TEST_DATA_DIR) /
                       "FrozenExamples/filters/patterns/TilesPlusCenterX.pvxml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    run_session(save_user_filter(text, L"Tiles"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [this](FilterEditorForm& editor) {
                    select_only(editor, {L"centre"});
                    editor.editing().copy();
                    select_only(editor, {L"centre", L"top"});
                    editor.editing().delete_selection();
                    const std::int64_t position = editor.get_undo_list().get_position();
                    take_messages();
                    editor.editing().paste();
                    EXPECT_TRUE(editor.images().has_image_notice(L"ComponentsCouldntBePastedMessageID"));
                    EXPECT_TRUE(take_messages().empty());
                    EXPECT_EQ(editor.get_undo_list().get_position(), position);
                });
}

// A group pasted into an instance of its own class is pasted as a plain copy, and a notice says why.
TEST_F(FilterEditorGraphTest, AGroupPastedIntoItselfSaysWhyItIsNotInstanced)
{
    in_grouped_session([this](FilterEditorForm& editor) {
        select_only(editor, {L"g1"});
        editor.editing().copy();
        editor.editing().paste();
        EXPECT_FALSE(editor.images().has_image_notice(L"GroupHierarchyLoopsMessageID"));
        EXPECT_FALSE(editor.images().has_image_notice(L"GroupClassesReplacementMessageID"));
        editor.get_undo_list().undo();
        editor.set_current_group(L"g2");
        editor.editing().paste();
        EXPECT_TRUE(editor.images().has_image_notice(L"GroupHierarchyLoopsMessageID") ||
                    editor.images().has_image_notice(L"GroupClassesReplacementMessageID"));
        editor.get_undo_list().undo();
        // Each notice stays until closed and replaces one of its own id.
        for (const wchar_t* id : {L"GroupHierarchyLoopsMessageID", L"GroupClassesReplacementMessageID"})
        {
            std::wstring text(id);
            if (text == L"GroupHierarchyLoopsMessageID")
                editor.show_group_hierarchy_loops_notice();
            else
                editor.show_group_classes_replacement_notice();
            EXPECT_TRUE(editor.images().has_image_notice(id)) << Zelk::Strings::to_utf8(text);
        }
        editor.set_current_group(L"");
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
    });
}

TEST_F(FilterEditorGraphTest, UngroupingMovesTheContentOutAndOneUndoGivesBackTheSavedBytes)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::string original = saved(editor);
        // Not a group, or nothing selected: nothing happens.
        const std::int64_t position = editor.get_undo_list().get_position();
        select_only(editor, {L"warm"});
        editor.editing().ungroup_selected_group();
        editor.get_workspace().deselect_all();
        editor.editing().ungroup_selected_group();
        EXPECT_EQ(editor.get_undo_list().get_position(), position);

        select_only(editor, {L"g1"});
        editor.editing().ungroup_selected_group();
        EXPECT_EQ(copies_holding(editor, L"g1"), 0);
        EXPECT_EQ(copies_holding(editor, L"group result 1"), 0);
        ASSERT_EQ(copies_holding(editor, L"cool 1"), copy_count(editor));
        EXPECT_EQ(master.get_component(L"cool 1")->get_group_name(), L"");
        // The blend that the group fed is fed by the noise that fed the group's result.
        const PVNLib::ConnectionPoint* foreground = master.get_connection_point(L"blend", L"Foreground");
        ASSERT_TRUE(foreground->has_connected_component());
        EXPECT_EQ(foreground->get_connected_component()->get_name(), L"cool 1");
        // The other instances keep their content.
        EXPECT_EQ(master.get_component(L"cool 2")->get_group_name(), L"g2");
        const std::string ungrouped = saved(editor);

        editor.get_undo_list().undo();
        EXPECT_EQ(master.get_component(L"cool 1")->get_group_name(), L"g1");
        EXPECT_EQ(saved(editor), original);
        editor.get_undo_list().redo();
        EXPECT_EQ(copies_holding(editor, L"g1"), 0);
        EXPECT_EQ(saved(editor), ungrouped);
    });
}

// Requests that the instances of a class cannot all carry out are refused with their messages, and a creation that
// fails for a later instance takes back the ones already made, so that the instances stay alike.
TEST_F(FilterEditorGraphTest, InconsistentStructuralRequestsAreRefusedAndLeaveTheInstancesAlike)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::string original = saved(editor);
        const std::wstring noise = master.get_component(L"cool 1")->get_class_info().get_class_name();
        const auto message_of = [](const std::function<void()>& request) {
            try
            {
                request();
            }
            catch (const Zelk::Exception& error)
            {
                return Zelk::Strings::to_utf8(error.get_message());
            }
            return std::string("no failure");
        };

        // The master map names g1 (no master there) but not g2: g1's component is made, then taken back.
        EXPECT_EQ(message_of([&] {
                      editor.create_components_in_instances(noise, {{L"g1", L"fresh 1"}, {L"g2", L"fresh 2"}},
                                                            {{L"g1", L""}}, L"groupped_perlinnoise2_09",
                                                            {0, 0, 80, 60});
                  }),
                  "Cannot find master component for component fresh 2 in group g2.");
        EXPECT_EQ(copies_holding(editor, L"fresh 1"), 0);
        EXPECT_EQ(copies_holding(editor, L"fresh 2"), 0);
        EXPECT_EQ(master.get_component(L"g1")->get_group_info().get_names().get_components_by_id().size(), 2u);

        // A deletion goes in the map's order and stops at a name that is not there: g1's component is gone by then,
        // g2's stays.
        editor.create_components_in_instances(noise, {{L"g1", L"fresh 1"}, {L"g2", L"fresh 2"}}, {},
                                              L"groupped_perlinnoise2_09", {0, 0, 80, 60});
        const std::string missing = message_of([&] {
            editor.delete_components({{L"g1", L"fresh 1"}, {L"g2", L"gone"}, {L"g3", L"fresh 2"}});
        });
        EXPECT_EQ(missing.rfind("Cannot find component 'gone' in component manager ", 0), 0u) << missing;
        EXPECT_EQ(copies_holding(editor, L"fresh 1"), 0);
        EXPECT_EQ(copies_holding(editor, L"fresh 2"), copy_count(editor));
        EXPECT_EQ(message_of([&] {
                      editor.delete_components({{L"g1", L"fresh 1"}});
                  }).rfind("Cannot find component 'fresh 1'", 0),
                  0u);
        // A component whose box has gone from the workspace is refused before any copy loses it.
        editor.get_workspace().remove_item_info(L"fresh 2");
        EXPECT_EQ(message_of([&] {
                      editor.delete_components({{L"g2", L"fresh 2"}});
                  }),
                  "Unable to find component info for component 'fresh 2'.");
        EXPECT_EQ(copies_holding(editor, L"fresh 2"), copy_count(editor));
        editor.get_workspace().add_item_info(*master.get_component(L"fresh 2"), true);
        editor.delete_components({{L"g2", L"fresh 2"}});
        EXPECT_EQ(copies_holding(editor, L"fresh 2"), 0);

        struct Move
        {
            PVN::FilterEditorOperations::NameTable current;
            PVN::FilterEditorOperations::NameTable next;
            PVN::FilterEditorOperations::GroupPairs pairs;
            const char* message;
        };
        const Move moves[] = {
            {{L"warm"}, {L"a", L"b"}, {{L"", L"g1"}}, "Current names - new names sizes mismatch"},
            {{}, {}, {{L"", L"g1"}}, "Component names cannot be empty"},
            {{L"warm"}, {L"a"}, {}, "Parent group names cannot be empty"},
            {{L"warm"},
             {L"a"},
             {{L"", L"g1"}, {L"", L"g2"}},
             "If the list of groups contains the empty group, it cannot contain anything else"},
        };
        for (const Move& move : moves)
            EXPECT_EQ(message_of([&] { editor.change_components_group(move.current, move.next, move.pairs, true); }),
                      move.message);
        EXPECT_EQ(master.get_component(L"warm")->get_group_name(), L"");

        EXPECT_EQ(message_of([&] { editor.make_snapshot({}, false); }),
                  "Cannot get snapshot for empty components list.");
        EXPECT_EQ(message_of([&] {
                      editor.make_snapshot({L"warm", L"cool 1"}, false);
                  }),
                  "All the components must be from the same group.");
        EXPECT_EQ(saved(editor), original);
    });
}

// ---- Group ----

// The editor with a failure injected into the n-th change of the filter that it is asked for.
class FailingEditor : public FilterEditorForm
{
public:
    using FilterEditorForm::FilterEditorForm;
    int calls = 0;
    int fail_at = 0;

    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet* groups) override
    {
        step();
        return FilterEditorForm::connect_in_instances(component, point, source, groups);
    }
    void create_components_in_instances(const std::wstring& class_name, const NameMap& components,
                                        const NameMap& masters, const std::wstring& group_id,
                                        const PVN::WorkspaceRect& rectangle) override
    {
        step();
        FilterEditorForm::create_components_in_instances(class_name, components, masters, group_id, rectangle);
    }
    void change_components_group(const NameTable& first, const NameTable& second, const GroupPairs& pairs,
                                 bool forward) override
    {
        step();
        FilterEditorForm::change_components_group(first, second, pairs, forward);
    }
    void load_custom_class(const PVNLib::CustomClassDefinition& definition) override
    {
        step();
        FilterEditorForm::load_custom_class(definition);
    }
    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool presets,
                                bool check, const GroupSet* groups) override
    {
        step();
        FilterEditorForm::set_component_property(component, property, presets, check, groups);
    }
    void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                       const PVNLib::Property& property, bool presets, bool check,
                                       const GroupSet* groups) override
    {
        step();
        FilterEditorForm::set_connection_point_property(component, point, property, presets, check, groups);
    }
    void set_selection(const PVN::FilterEditorSelection& selection, const std::wstring& preview) override
    {
        step();
        FilterEditorForm::set_selection(selection, preview);
    }
    void delete_components(const NameMap& components) override
    {
        step();
        FilterEditorForm::delete_components(components);
    }
    void unload_custom_class(const std::wstring& class_name) override
    {
        step();
        FilterEditorForm::unload_custom_class(class_name);
    }

private:
    void step()
    {
        ++calls;
        if (fail_at != 0 && calls == fail_at)
        {
            fail_at = 0;
            throw Zelk::RuntimeError(L"injected failure");
        }
    }
};

// The components of a class, by name.
std::vector<std::wstring> components_of_class(FilterEditorForm& editor, const std::wstring& class_name)
{
    std::vector<std::wstring> names;
    for (const auto& [name, component] : editor.get_workspace().get_component_manager()->get_components())
        if (component->get_class_info().get_class_name() == class_name)
            names.push_back(name);
    return names;
}

// Components fed by controls from outside (an integer slider, a grey map, a slider, colour maps): grouped alone, the
// group gets a copy of each control behind a group input, with the slider's range and the map's value, and the
// controls outside stay as they were.
TEST_F(FilterEditorGraphTest, GroupingComponentsFedFromOutsideCopiesTheControlsWithTheirSettings)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/groups/GroupedBlend.pvxml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"});
    PVNCommon::ScriptedMessageBoxPresenter& told = *presenter;
    PVNCommon::set_message_box_presenter(std::move(presenter));
    run_session(save_user_filter(text, L"Blended"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true,
                [&](FilterEditorForm& editor) {
                    PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
                    const std::string original = saved(editor);
                    const std::uint64_t count = editor.get_undo_list().get_count();
                    select_only(editor, {L"blend"});
                    editor.editing().group_selected_components();
                    EXPECT_TRUE(told.get_requests().empty())
                        << Zelk::Strings::to_utf8(told.get_requests().front().message);
                    EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
                    const std::wstring group = master.get_component(L"blend")->get_group_name();
                    ASSERT_FALSE(group.empty());
                    const PVNLib::ConnectionPoint* mode = master.get_connection_point(L"blend", L"Mode");
                    ASSERT_TRUE(mode != nullptr && mode->has_connected_component());
                    const PVNLib::FilterComponent& slider = *mode->get_connected_component();
                    EXPECT_EQ(slider.get_class_info().get_class_name(), L"IntSliderControl");
                    EXPECT_EQ(slider.get_group_name(), group);
                    EXPECT_EQ(slider.get_property(L"MaxValueRange", 0).get_unsigned(), 19u);
                    EXPECT_EQ(master.get_component(group)
                                  ->get_group_info()
                                  .get_control_connection_point(slider.get_name())
                                  .get_connected_component()
                                  ->get_name(),
                              L"mode");
                    EXPECT_EQ(master.get_component(L"mode")->get_property(L"MaxValue", 1).get_unsigned(), 19u);
                    editor.get_undo_list().undo();
                    EXPECT_EQ(saved(editor), original);

                    // The noise fed by a slider and two colour maps from outside.
                    select_only(editor, {L"warm"});
                    editor.editing().group_selected_components();
                    EXPECT_TRUE(told.get_requests().empty())
                        << Zelk::Strings::to_utf8(told.get_requests().front().message);
                    EXPECT_FALSE(master.get_component(L"warm")->get_group_name().empty());
                    editor.get_undo_list().undo();
                    EXPECT_EQ(saved(editor), original);
                });
}

TEST_F(FilterEditorGraphTest, GroupingIsOneStepWhoseUndoGivesBackTheSavedBytes)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::string original = saved(editor);
        const auto source_of = [&master](const std::wstring& component, const std::wstring& point) {
            const PVNLib::ConnectionPoint* input = master.get_connection_point(component, point);
            return input != nullptr && input->has_connected_component() ? input->get_connected_component()->get_name()
                                                                        : std::wstring();
        };

        // Two unconnected groups: a map group without asking, the first of the two feeding its result.
        select_only(editor, {L"g2", L"g3"});
        EXPECT_TRUE(editor.preview_area().has_groupable_selection());
        const std::uint64_t count = editor.get_undo_list().get_count();
        editor.editing().group_selected_components();
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        std::vector<std::wstring> groups = components_of_class(editor, L"MapGroup02");
        ASSERT_EQ(groups.size(), 1u);
        const std::wstring group = groups.front();
        EXPECT_EQ(copies_holding(editor, group), copy_count(editor));
        EXPECT_EQ(master.get_component(L"g2")->get_group_name(), group);
        EXPECT_EQ(master.get_component(L"g3")->get_group_name(), group);
        const std::wstring result = master.get_component(group)->get_group_info().get_root_component()->get_name();
        EXPECT_EQ(source_of(result, L"Source"), L"g2");
        editor.get_undo_list().undo();
        // The components grouped are selected again.
        EXPECT_EQ(selected(editor), std::make_pair(std::vector<std::wstring>{L"g2", L"g3"}, std::wstring()));
        EXPECT_TRUE(components_of_class(editor, L"MapGroup02").empty());
        EXPECT_FALSE(master.get_component_dispatcher().has_custom_class(L"MapGroup02"));
        EXPECT_EQ(saved(editor), original);
        editor.get_undo_list().redo();
        EXPECT_EQ(master.get_component(L"g3")->get_group_name(), group);
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);

        // The blend with its background: its outside source becomes a map control inside, fed through the
        // group's input; the root reads the group.
        select_only(editor, {L"blend", L"warm"});
        editor.editing().group_selected_components();
        groups = components_of_class(editor, L"MapGroup02");
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(source_of(L"result", L"Source"), groups.front());
        const std::wstring control = source_of(L"blend", L"Foreground");
        ASSERT_FALSE(control.empty());
        EXPECT_EQ(master.get_component(control)->get_class_info().get_class_name(), L"ColorMapControl");
        EXPECT_EQ(master.get_component(control)->get_group_name(), groups.front());
        EXPECT_EQ(source_of(L"blend", L"Background"), L"warm");
        PVNLib::FilterComponent& new_group = *master.get_component(groups.front());
        EXPECT_EQ(
            new_group.get_group_info().get_control_connection_point(control).get_connected_component()->get_name(),
            L"g1");
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);

        // Inside a group class with three instances: one new group in each instance, one class.
        editor.set_current_group(L"g2");
        select_only(editor, {L"cool 2"});
        editor.editing().group_selected_components();
        groups = components_of_class(editor, L"MapGroup02");
        ASSERT_EQ(groups.size(), 3u);
        for (const wchar_t* noise : {L"cool 1", L"cool 2", L"cool 3"})
        {
            const std::wstring holder = master.get_component(noise)->get_group_name();
            EXPECT_EQ(master.get_component(holder)->get_class_info().get_class_name(), L"MapGroup02")
                << Zelk::Strings::to_utf8(noise);
        }
        editor.get_undo_list().undo();
        EXPECT_EQ(selected(editor), std::make_pair(std::vector<std::wstring>{L"cool 2"}, std::wstring(L"g2")));
        editor.set_current_group(L"");
        EXPECT_EQ(saved(editor), original);
    });
}

// One component whose inputs come from outside: each outside source becomes an input of the group, shown as a
// row of the group's box and stored with its class, fed by that source; one undo gives back the saved bytes.
TEST_F(FilterEditorGraphTest, GroupingAComponentWithOutsideInputsGivesTheGroupARowPerInput)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::string original = saved(editor);
        select_only(editor, {L"blend"});
        const std::uint64_t count = editor.get_undo_list().get_count();
        editor.editing().group_selected_components();
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        const std::vector<std::wstring> groups = components_of_class(editor, L"MapGroup02");
        ASSERT_EQ(groups.size(), 1u);
        auto& group = dynamic_cast<PVNLib::RenderableComponent&>(*master.get_component(groups.front()));
        std::set<std::wstring> sources;
        std::size_t inputs = 0;
        for (const PVNLib::ConnectionPoint* point : group.get_interface())
        {
            if (!point->is_visible())
                continue;
            ++inputs;
            EXPECT_NO_THROW(editor.get_workspace().find_connection_point_info(group.get_name(), point->get_name()))
                << Zelk::Strings::to_utf8(point->get_name());
            if (!point->is_connected())
                continue;
            const PVNLib::RenderableComponent* source = point->get_connected_component();
            sources.insert(source->get_name());
            // The input takes whether its outside map gives HDR output.
            const auto* map = dynamic_cast<const PVNLib::Map*>(source);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(point->get_property(L"HDRInput", 2).get_bool(), map->clamps_output())
                << Zelk::Strings::to_utf8(source->get_name());
        }
        EXPECT_EQ(inputs, 2u);
        EXPECT_EQ(sources, (std::set<std::wstring>{L"g1", L"warm"}));
        EXPECT_EQ(master.get_component_dispatcher().get_custom_class(L"MapGroup02").get_interface_description().size(),
                  group.get_interface().create_interface_description().size());
        // The box paints with its rows.
        EXPECT_NO_THROW(editor.get_workspace().paint_offscreen());
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);
        editor.get_undo_list().redo();
        EXPECT_EQ(components_of_class(editor, L"MapGroup02").size(), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), original);

        // Saved with the group made in the session: the file holds its class and reads back.
        editor.get_undo_list().redo();
        ASSERT_NO_THROW(editor.save_filter(false));
        PVNLib::FilterInfo reread;
        PVNLib::Version version;
        ASSERT_EQ(reread.load(editor.get_filter_info()->get_path(), version), PVNLib::FILTER_READ_OK);
        ASSERT_TRUE(reread.get_data_item().has_item(L"CustomClasses"));
        EXPECT_NE(saved(editor).find("MapGroup02"), std::string::npos);
    });
}

// Everything selected, grouped and ungrouped again: the result stays and is fed as before, and two undos give back
// the saved bytes.
TEST_F(FilterEditorGraphTest, GroupingAllThenUngroupingKeepsTheResultAndTwoUndosGiveBackTheSavedBytes)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        // The undone deletion of the group brings the view to it: the top level's view origin is left out.
        const std::string original = saved(editor, true);
        editor.editing().select_all();
        editor.editing().group_selected_components();
        const std::wstring group = editor.get_workspace().get_selected_group_name();
        ASSERT_FALSE(group.empty());
        ASSERT_TRUE(master.has_component(L"result"));
        editor.editing().ungroup_selected_group();
        ASSERT_TRUE(master.has_component(L"result"));
        const PVNLib::ConnectionPoint* source = master.get_connection_point(L"result", L"Source");
        ASSERT_TRUE(source->has_connected_component());
        EXPECT_EQ(source->get_connected_component()->get_name(), L"blend");
        EXPECT_FALSE(master.has_component(group));
        editor.get_undo_list().undo();
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor, true), original);
    });
}

// Everything of a filter whose controls stand outside its group grouped, the controls with it (each becomes an input
// of the new group), then ungrouped: the controls leave the group and take its inputs with them, so that the box of
// the group, deleted last, no longer shows rows of those inputs; every control feeds its input again, and two undos
// give back the saved bytes.
TEST_F(FilterEditorGraphTest, GroupingControlsThenUngroupingLeavesEveryControlFeedingItsInput)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/groups/GroupedBlend.pvxml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("<GrayscaleMapControl"), std::string::npos);
    run_session(save_user_filter(text, L"Grouped Controls"), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(),
                true, [](FilterEditorForm& editor) {
                    PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
                    const auto fed_inputs = [&master] {
                        std::set<std::wstring> fed;
                        for (const auto& [name, component] : master.get_components())
                            if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(component);
                                control != nullptr && control->get_group_name().empty())
                                for (const PVNLib::ConnectionPoint* point : control->get_outgoing_connections())
                                    fed.insert(name + L" > " + point->get_component()->get_name() + L"." +
                                               point->get_name());
                        return fed;
                    };
                    const std::set<std::wstring> before = fed_inputs();
                    ASSERT_GE(before.size(), 5U);
                    const std::string original = saved(editor, true);
                    editor.editing().select_all();
                    editor.editing().group_selected_components();
                    const std::wstring group = editor.get_workspace().get_selected_group_name();
                    ASSERT_FALSE(group.empty());
                    editor.editing().ungroup_selected_group();
                    EXPECT_FALSE(master.has_component(group));
                    EXPECT_EQ(fed_inputs(), before);
                    editor.get_undo_list().undo();
                    editor.get_undo_list().undo();
                    EXPECT_EQ(saved(editor, true), original);
                });
}

TEST_F(FilterEditorGraphTest, GroupingThatCannotBeDoneChangesNothingAndTellsWhy)
{
    in_grouped_session([](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        const std::uint64_t count = editor.get_undo_list().get_count();
        // Only the root: nothing groupable, nothing happens.
        select_only(editor, {L"result"});
        EXPECT_FALSE(editor.preview_area().has_groupable_selection());
        editor.editing().group_selected_components();
        // Two components that each feed an outside input.
        select_only(editor, {L"warm", L"g1"});
        editor.editing().group_selected_components();
        EXPECT_TRUE(editor.images().has_image_notice(L"GroupMultiplyConnectionsID"));
        EXPECT_EQ(editor.get_undo_list().get_count(), count);
        EXPECT_EQ(saved(editor), original);
    });
}

// A chain of forty blends, each reading the one before on both of its inputs, and a short branch off its start: the
// group's result is found among paths that double at every link, and so is each link's depth below; each is worked
// out once (the test's time-out is only the guard against a hang). The chain's end wins over the branch.
class EditorGroupingChainTest : public ParvaneApplicationTest::ApplicationFixture
{
};

TEST_F(EditorGroupingChainTest, TheDeepestEndOfAChainOfSharedPathsIsTheGroupsResult)
{
    PVNLib::TheComponentDispatcher dispatcher;
    Zelk::ReleaseGuard dispatcher_guard(dispatcher);
    PVNLib::ComponentManager manager(dispatcher);
    Zelk::ReleaseGuard manager_guard(manager);
    EditorGrouping::Selection selection;
    const auto add_blend = [&](const std::wstring& name, PVNLib::RenderableComponent* source,
                               std::initializer_list<const wchar_t*> inputs) {
        auto* blend = dynamic_cast<PVNLib::RenderableComponent*>(manager.create_component(L"Blend6", name));
        EXPECT_NE(blend, nullptr);
        for (const wchar_t* input : inputs)
            manager.get_connection_point(name, input)->connect(source);
        selection[name] = blend;
        return blend;
    };
    constexpr std::uint64_t LINKS = 40;
    PVNLib::RenderableComponent* first = add_blend(L"link 1", nullptr, {});
    PVNLib::RenderableComponent* last = first;
    for (std::uint64_t link = 2; link <= LINKS; ++link)
        last = add_blend(L"link " + std::to_wstring(link), last, {L"Foreground", L"Background"});
    add_blend(L"branch", first, {L"Foreground"});

    EXPECT_EQ(EditorGrouping::deepest_terminal(selection, last->get_class_info().get_class_type()), last);
    EXPECT_EQ(first->get_downstream_depth(), LINKS);
}

TEST_F(FilterEditorGraphTest, AFailureAtAnyStepOfGroupingLeavesTheFilterAndTheUndoListAsTheyWere)
{
    in_grouped_session<FailingEditor>([](FailingEditor& editor) {
        const std::string original = saved(editor);
        // The run without failure counts the steps.
        select_only(editor, {L"blend", L"warm"});
        editor.calls = 0;
        editor.editing().group_selected_components();
        const int steps = editor.calls;
        ASSERT_GT(steps, 5);
        editor.get_undo_list().undo();
        ASSERT_EQ(saved(editor), original);
        const std::uint64_t count = editor.get_undo_list().get_count();
        for (int step = 1; step <= steps; ++step)
        {
            SCOPED_TRACE(step);
            select_only(editor, {L"blend", L"warm"});
            editor.calls = 0;
            editor.fail_at = step;
            EXPECT_THROW(editor.editing().group_selected_components(), Zelk::RuntimeError);
            EXPECT_EQ(editor.get_undo_list().get_count(), count);
            EXPECT_EQ(saved(editor), original);
            EXPECT_TRUE(components_of_class(editor, L"MapGroup02").empty());
        }
    });
}

// A deletion that fails part-way (after the components went, at the removal of their class, or before) gives back
// what its earlier steps changed: the filter is as it was and the undo list has no step of it, so that nothing is
// lost without a way back and the earlier steps of the list still find the filter they were made on.
TEST_F(FilterEditorGraphTest, AFailureAtAnyStepOfADeletionLeavesTheFilterAndTheUndoListAsTheyWere)
{
    in_grouped_session<FailingEditor>([](FailingEditor& editor) {
        const std::string original = saved(editor, true);
        // The run without failure counts the steps: the selection is cleared, the last instances of the group
        // class go, and the class goes after them (the last step counted).
        select_only(editor, {L"g1", L"g2", L"g3"});
        editor.calls = 0;
        editor.editing().delete_selection();
        const int steps = editor.calls;
        ASSERT_GE(steps, 2);
        editor.get_undo_list().undo();
        ASSERT_EQ(saved(editor, true), original);
        const std::uint64_t count = editor.get_undo_list().get_count();
        const std::int64_t position = editor.get_undo_list().get_position();
        for (int step = 1; step <= steps; ++step)
        {
            SCOPED_TRACE(step);
            select_only(editor, {L"g1", L"g2", L"g3"});
            editor.calls = 0;
            editor.fail_at = step;
            EXPECT_THROW(editor.editing().delete_selection(), Zelk::RuntimeError);
            EXPECT_EQ(editor.get_undo_list().get_count(), count);
            EXPECT_EQ(editor.get_undo_list().get_position(), position);
            EXPECT_EQ(copies_holding(editor, L"g1"), copy_count(editor));
            EXPECT_TRUE(editor.get_workspace().get_component_manager()->get_component_dispatcher().has_custom_class(
                L"MapGroup01"));
            EXPECT_EQ(saved(editor, true), original);
        }
    });
}

TEST_F(FilterEditorGraphTest, DetachingAnInstanceGivesItAClassOfItsOwnAsOneStep)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        const std::string original = saved(editor);
        const auto class_of = [&master](const wchar_t* name) {
            return master.get_component(name)->get_class_info().get_class_name();
        };
        select_only(editor, {L"g2"});
        ASSERT_TRUE(editor.editing().is_selected_group_shared());
        const std::uint64_t count = editor.get_undo_list().get_count();
        editor.editing().make_group_unique();
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        EXPECT_EQ(class_of(L"g2"), L"MapGroup02");
        EXPECT_EQ(class_of(L"g1"), L"MapGroup01");
        EXPECT_EQ(class_of(L"g3"), L"MapGroup01");
        // Its content and its connections stay.
        EXPECT_EQ(master.get_component(L"cool 2")->get_group_name(), L"g2");
        // Alone in its class now: the command refuses and changes nothing.
        EXPECT_FALSE(editor.editing().is_selected_group_shared());
        EXPECT_THROW(editor.editing().make_group_unique(), Zelk::StateError);
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        editor.get_undo_list().undo();
        EXPECT_EQ(class_of(L"g2"), L"MapGroup01");
        EXPECT_EQ(saved(editor), original);
        editor.get_undo_list().redo();
        EXPECT_EQ(class_of(L"g2"), L"MapGroup02");

        // The "Detach" button of the settings panel's information area acts on its press: one step, and the press
        // comes back taken. The panel shows the new state again under the press: the button goes once the press
        // has returned.
        select_only(editor, {L"g3"});
        PVN::ComponentSettings& settings = editor.get_component_settings();
        settings.show_filter_item(master.get_component(L"g3"), true, Controls::INFO_INSTANCED_GROUP);
        Controls::PushButton& detach = *settings.get_info_button();
        ASSERT_TRUE(detach.is_visible());
        ASSERT_TRUE(detach.is_enabled());
        Zelk::NativeEvent action(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
        action.set_pointer(Zelk::EC_PARAM_SOURCE, &WidgetTests::native_view(detach));
        EXPECT_TRUE(WidgetTests::native_view(detach).send_event(action));
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 2);
        EXPECT_NE(class_of(L"g3"), L"MapGroup01");
        EXPECT_EQ(class_of(L"g1"), L"MapGroup01");
    });
}

TEST_F(FilterEditorGraphTest, SelectFilterControlsSelectsTheRootAtTheTopLevelOnly)
{
    in_grouped_session([](FilterEditorForm& editor) {
        Workspace& workspace = editor.get_workspace();
        const auto selected_names = [&workspace]() {
            std::vector<std::wstring> names;
            for (const auto& entry : workspace.get_selection_state())
                if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component && entry.selected)
                    names.push_back(component->get_name());
            return names;
        };
        // The item (and so its shortcut) is on while the side tabs are hidden, at once after each selection.
        Controls::MenuItem* item =
            editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::SELECT_FILTER_CONTROLS);
        const Controls::Panel& tabs = *editor.get_window_parts().tab_area;
        workspace.deselect_all();
        workspace.set_selected(*workspace.get_component_manager()->get_component(L"result"), 1, true, true);
        editor.preview_area().update_properties_panel();
        ASSERT_TRUE(tabs.is_visible());
        EXPECT_FALSE(item->is_enabled()) << "the root's box with its side tabs";
        select_only(editor, {L"warm"});
        editor.preview_area().update_properties_panel();
        ASSERT_FALSE(tabs.is_visible());
        EXPECT_TRUE(item->is_enabled()) << "another component";
        const std::uint64_t count = editor.get_undo_list().get_count();
        editor.editing().select_filter_controls();
        EXPECT_EQ(selected_names(), std::vector<std::wstring>{L"result"});
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        editor.get_undo_list().undo();
        EXPECT_EQ(selected_names(), std::vector<std::wstring>{L"warm"});
        // Inside a group nothing happens.
        editor.set_current_group(L"g2");
        select_only(editor, {L"cool 2"});
        const std::uint64_t inside = editor.get_undo_list().get_count();
        editor.editing().select_filter_controls();
        EXPECT_EQ(selected_names(), std::vector<std::wstring>{L"cool 2"});
        EXPECT_EQ(editor.get_undo_list().get_count(), inside);
        editor.set_current_group(L"");
    });
}

} // namespace
