// The editor's component settings requests: a custom class edited in the input editor as one undo step that
// remakes every instance in every copy of the filter, script settings, and the failure of any step of a class
// change leaving the filter and the undo list as they were.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/InputHelpPage.h"
// Before the fixtures, which bring in Qt's keywords.
#include "PVNLib/Graph/Map.h"

#include "../Browser/BrowserWindowFixture.h"
#include "EditorSessionFixture.h"
#include "../DialogTestSupport.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuSession.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/CustomClassChangeEventArgs.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/ScriptSettingsChangeEventArgs.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/WidgetTestSupport.h"
#include "Controls/Workspace/FilterEditor.h"
#include "support/ControlEvents.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::EditorMirrorSet;
using PVN::FilterEditorForm;

// The script example: the script class has the inputs "Source" (fed by "gradient") and "Invert".
std::string script_filter()
{
    // A file that cannot be opened gives an empty string and no exception here, so a wrong data
    // path shows up later, when a test works on the empty text.
    std::ifstream file(std::filesystem::path(PARVANE_TEST_DATA_DIR) /
                       "FrozenExamples/filters/scripts/NoisyBlend.pvxml");
    // Stream buffer iterators hand over every character, white space included; reading with the
    // extraction operator would drop it.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Counts the editor's graph changes and fails the one asked for.
class FailingEditor : public FilterEditorForm
{
public:
    using FilterEditorForm::FilterEditorForm;
    // Calls to the overrides since a test last set this to 0. It goes on rising after an injected
    // failure.
    int calls = 0;
    // The call that throws, counted from 1 after the last reset of calls; 0 lets every call
    // through.
    int fail_at = 0;

    // Like the other overrides, it counts before it calls the base class: when the injected
    // failure strikes, the base class has done nothing of that call yet, while the calls before it
    // have run in full.
    void create_mirrored_component(const std::wstring& class_name, const std::wstring& name, const std::wstring& group,
                                   const std::wstring& master, const std::wstring& group_id,
                                   const PVN::WorkspaceRect& rectangle) override
    {
        step();
        FilterEditorForm::create_mirrored_component(class_name, name, group, master, group_id, rectangle);
    }
    void delete_mirrored_component(const std::wstring& name) override
    {
        step();
        FilterEditorForm::delete_mirrored_component(name);
    }
    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet* groups) override
    {
        step();
        return FilterEditorForm::connect_in_instances(component, point, source, groups);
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
    void set_selection(const PVN::FilterEditorSelection& selection, const std::wstring& preview) override
    {
        step();
        FilterEditorForm::set_selection(selection, preview);
    }

private:
    // With calls at 0 and fail_at at 3, the first two calls pass, the third throws, and the fourth
    // and later ones pass again.
    void step()
    {
        ++calls;
        if (fail_at != 0 && calls == fail_at)
        {
            // Disarmed before the throw, so one failure is injected for each arming. Calls that
            // come back through these overrides while the change is taken back are counted but
            // pass, and a later reset of calls cannot set the same failure off again.
            fail_at = 0;
            // The tests expect exactly this exception type to reach the caller, so a change of
            // type here has to be made in their EXPECT_THROW as well.
            throw Zelk::RuntimeError(L"injected failure");
        }
    }
};

// Runs each test body inside an editor session on a user filter saved from the script example. The
// helpers read the master graph through the workspace and the other copies through the mirror set,
// so a test can tell a change of the master from one that reached every copy.
class FilterEditorEventsTest : public EditorSessionTest
{
protected:
    // The editor type is named by the caller or left at the plain form. The type identity keeps
    // the body out of template deduction; without it a lambda would not match std::function and
    // the call would not compile.
    template <class Editor = FilterEditorForm>
    void in_session(const std::string& text, const std::type_identity_t<std::function<void(Editor&)>>& body)
    {
        // Set before the session starts, so that it is in place while the session opens, runs and
        // closes. A test that puts in a presenter of its own gives this one back before its body
        // ends.
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
        // The text is saved first and the session opens the result of the save, so the editor
        // works on a stored user filter and not on the example file.
        run_session<Editor>(save_user_filter(text, L"Edited class"), FilterEditorForm::MODE_EDIT_USER_FILTER,
                            my_filters(), false, body);
    }
    // The graph that the workspace shows and the tests edit. A class change remakes the instances
    // in it, so the tests look a component up again by name afterwards and do not keep the earlier
    // pointer.
    static PVNLib::ComponentManager& master(FilterEditorForm& editor)
    {
        return *editor.get_workspace().get_component_manager();
    }
    static void select_only(FilterEditorForm& editor, const std::vector<std::wstring>& names)
    {
        // Goes straight to the workspace: no undo step is added, the settings panel has to be
        // brought up to date separately, and the set_selection override of FailingEditor does not
        // count it. Clearing first leaves the given names as the whole selection.
        editor.get_workspace().deselect_all();
        editor.get_workspace().select_components(names);
    }
    // The class definition without its "Invert" input.
    static PVNLib::CustomClassDefinition without_invert(const PVNLib::CustomClassDefinition& definition)
    {
        // The inputs are built anew by copying every descriptor except "Invert", in their old
        // order. A definition that has no such input comes back with the same inputs.
        PVNLib::ComponentInterfaceDescription inputs;
        for (const PVNLib::ConnectionPointDescriptor& descriptor : definition.get_interface_description())
            if (descriptor.get_name() != L"Invert")
                inputs.add_descriptor(descriptor);
        // Works on a copy, so the argument can still serve as the old definition of the change.
        // The class name stays the same, which a class change requires: one to a different name is
        // refused.
        PVNLib::CustomClassDefinition changed = definition;
        changed.set_interface_description(inputs);
        return changed;
    }
    // In how many copies of the filter the script has the input and its class lists it.
    static int copies_with_input(FilterEditorForm& editor, const std::wstring& input)
    {
        // A result equal to copy_count means that every existing copy agrees, so a change that
        // reached the master but missed one copy shows as a count in between.
        int count = 0;
        // A slot may hold no copy; it is passed over here just as copy_count passes over it, which
        // keeps the two results comparable.
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
            if (PVNLib::RenderingManager* manager =
                    editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy)))
            {
                PVNLib::ComponentManager& components = manager->get_component_manager();
                bool listed = false;
                for (const auto& descriptor :
                     components.get_component_dispatcher().get_custom_class(L"NoisyBlend").get_interface_description())
                    listed = listed || descriptor.get_name() == input;
                // Both sides must have the input: the class definition that the copy's dispatcher
                // knows and the instance in its graph. A copy whose class lists it while the
                // script has no such point adds 0.
                count += listed && components.get_connection_point(L"script", input) != nullptr;
            }
        return count;
    }
    // The tests compare against this number and not against a fixed one, so their expectations
    // follow the copies that really exist.
    static int copy_count(FilterEditorForm& editor)
    {
        int count = 0;
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
            count += editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy)) != nullptr;
        return count;
    }
};

// Takes one class change through the panel's event, then undo and redo, comparing the saved text
// each time. The second half turns to the borderline calls: an identical definition, a held undo
// list, a definition of another class and a component that the definition does not fit.
TEST_F(FilterEditorEventsTest, AClassEditedInTheInputEditorRemakesEveryInstanceInEveryCopyAsOneStep)
{
    // fail_at stays 0 in this test, so the counting editor injects nothing and behaves as the
    // plain form.
    in_session<FailingEditor>(script_filter(), [](FailingEditor& editor) {
        // The lock is written to the saved text as a LockedComponent element, so comparing the
        // text also shows whether the class change disturbed it.
        editor.lock_preview(L"gradient");
        select_only(editor, {L"script"});
        const std::string original = saved(editor);
        ASSERT_NE(original.find("<LockedComponent name=\"gradient\""), std::string::npos);
        const int copies = copy_count(editor);
        // With a copy missing, the counts below would still agree with each other but would say
        // nothing about that copy, so the test insists on the full set.
        ASSERT_EQ(copies, int(EditorMirrorSet::COPY_COUNT));
        ASSERT_EQ(copies_with_input(editor, L"Invert"), copies);
        PVNLib::FilterItem* script = master(editor).get_component(L"script");
        // Held by value: the dispatcher's definition is replaced by the change, while the old one
        // is still needed to describe it.
        const PVNLib::CustomClassDefinition before =
            master(editor).get_component_dispatcher().get_custom_class(L"NoisyBlend");
        const std::uint64_t count = editor.get_undo_list().get_count();

        // As the panel raises it when the input editor closes with a change.
        PVN::CustomClassChangeEventArgs change(script, before, without_invert(before));
        // The step count and the copies are checked right after this, so the handler has to finish
        // the whole change before raise returns.
        editor.get_component_settings().m_custom_class_change.raise(change);
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        EXPECT_EQ(copies_with_input(editor, L"Invert"), 0);
        // "Source" must survive in every copy. This tells a class that lost one input from
        // instances that were dropped or remade without their inputs.
        EXPECT_EQ(copies_with_input(editor, L"Source"), copies);
        // The instances keep their connection and their place in the selection; the preview stays locked.
        const PVNLib::ConnectionPoint* source = master(editor).get_connection_point(L"script", L"Source");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->has_connected_component());
        EXPECT_EQ(source->get_connected_component()->get_name(), L"gradient");
        std::vector<std::wstring> selected;
        // Entries whose item is not a FilterComponent are left out, and so are entries that are
        // not selected.
        for (const auto& entry : editor.get_workspace().get_selection_state())
            if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component && entry.selected)
                selected.push_back(component->get_name());
        EXPECT_EQ(selected, std::vector<std::wstring>{L"script"});
        const std::string changed = saved(editor);
        EXPECT_EQ(changed.find("<Invert"), std::string::npos);
        EXPECT_NE(changed.find("<LockedComponent name=\"gradient\""), std::string::npos);

        editor.get_undo_list().undo();
        // The whole text is compared, so a changed order, name or position of any saved element
        // would fail as well as a missing input.
        EXPECT_EQ(saved(editor), original);
        EXPECT_EQ(copies_with_input(editor, L"Invert"), copies);
        editor.get_undo_list().redo();
        EXPECT_EQ(saved(editor), changed);
        // Redo has to reach the other copies too; the saved text alone would not show a copy that
        // had kept the old class.
        EXPECT_EQ(copies_with_input(editor, L"Invert"), 0);

        // The same definition again is a step of its own that leaves the filter as it was; one of another class
        // changes nothing.
        const PVNLib::CustomClassDefinition current =
            master(editor).get_component_dispatcher().get_custom_class(L"NoisyBlend");
        // The script is fetched again here, since the instance found at the start has been
        // replaced by the change, the undo and the redo. The old and new definitions are equal,
        // yet the call still adds its step: count + 1 after the first change becomes count + 2.
        editor.editing().change_custom_class(*master(editor).get_component(L"script"), current, current, true);
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 2);
        EXPECT_EQ(saved(editor), changed);
        // Takes back the step of the identical definition, so the text stays that of the first
        // change.
        editor.get_undo_list().undo();
        EXPECT_EQ(saved(editor), changed);
        // While a control holds the undo list, a class change is not made: it could not be undone.
        editor.get_undo_list().begin_editing_session(&editor.get_workspace());
        editor.editing().change_custom_class(*master(editor).get_component(L"script"), current, before, true);
        // The hold ends before the two refusals below. A class change is passed over quietly while
        // the list is held, so those calls would not be certain to reach the checks that throw.
        editor.get_undo_list().end_editing_session(&editor.get_workspace());
        EXPECT_EQ(saved(editor), changed);
        EXPECT_EQ(copies_with_input(editor, L"Invert"), 0);
        // Everything but the class name is taken from the current definition, so the name is the
        // sole reason for the refusal.
        const PVNLib::CustomClassDefinition other(L"OtherClass", current.get_base_class_name(),
                                                  current.get_class_info(), current.get_interface_description(),
                                                  current.get_display_name());
        EXPECT_THROW(
            editor.editing().change_custom_class(*master(editor).get_component(L"script"), current, other, true),
            Zelk::ArgumentError);
        // The two definitions agree with each other here, so what is refused is the component they
        // are applied to. The exception type differs from that of a mismatched class name.
        EXPECT_THROW(
            editor.editing().change_custom_class(*master(editor).get_component(L"gradient"), current, current, true),
            Zelk::RuntimeError);
        EXPECT_EQ(saved(editor), changed);
    });
}

// Flips one setting through the panel's event and counts in how many copies the script carries the
// new value, then the old one again after undo.
TEST_F(FilterEditorEventsTest, EditedScriptSettingsAreOneStepInEveryCopyBackToTheSavedBytes)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        select_only(editor, {L"script"});
        // select_only does not refresh the panel, so it is asked to show the selection before the
        // test relies on its item.
        editor.preview_area().update_properties_panel();
        const std::string original = saved(editor);
        PVNLib::FilterItem* script = master(editor).get_component(L"script");
        // The panel must show the very item of the master graph, not one of the same name from
        // another copy, since the event below names this item as the one that changed.
        ASSERT_EQ(editor.get_component_settings().get_filter_item(), script);
        // Two separate copies, one left as it was and one altered. The event carries both, and
        // undo is checked against the first.
        const PVNLib::ScriptSettings before = script->get_script_settings();
        PVNLib::ScriptSettings after = before;
        // Inverted instead of set to a fixed value, so the edit is a real change whichever way the
        // example is saved.
        after.set_sizable(!before.is_sizable());
        const std::uint64_t count = editor.get_undo_list().get_count();
        PVN::ScriptSettingsChangeEventArgs change(script, before, after);
        editor.get_component_settings().m_script_settings_change.raise(change);
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        // Counts the copies whose script has the given value. If the example starts as not
        // sizable, asking for true gives the full copy count after the edit, and asking for false
        // gives it after the undo.
        const auto copies_sizable = [&editor](bool sizable) {
            int count = 0;
            for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
                if (PVNLib::RenderingManager* manager =
                        editor.get_mirror().get_copy(static_cast<EditorMirrorSet::Copy>(copy)))
                    count +=
                        manager->get_component_manager().get_component(L"script")->get_script_settings().is_sizable() ==
                        sizable;
            return count;
        };
        EXPECT_EQ(copies_sizable(after.is_sizable()), copy_count(editor));
        editor.get_undo_list().undo();
        EXPECT_EQ(copies_sizable(before.is_sizable()), copy_count(editor));
        EXPECT_EQ(saved(editor), original);
    });
}

// A first run without a failure finds the number of graph calls that a class change makes. Then
// the change is repeated once for each call, with that call made to fail, and every round must end
// in the original state.
TEST_F(FilterEditorEventsTest, AFailureAtAnyStepOfAClassChangeLeavesTheFilterAndTheUndoListAsTheyWere)
{
    in_session<FailingEditor>(script_filter(), [](FailingEditor& editor) {
        const std::string original = saved(editor);
        const int copies = copy_count(editor);
        const PVNLib::CustomClassDefinition before =
            master(editor).get_component_dispatcher().get_custom_class(L"NoisyBlend");
        const PVNLib::CustomClassDefinition after = without_invert(before);
        // The run without failure counts the steps.
        select_only(editor, {L"script"});
        // Reset right before the change, so that the number read after it covers this change
        // alone.
        editor.calls = 0;
        editor.editing().change_custom_class(*master(editor).get_component(L"script"), before, after, true);
        const int steps = editor.calls;
        // Guards the loop below: if the change stopped going through the counted calls, few or no
        // failures would be injected and the test would pass without testing much.
        ASSERT_GT(steps, 8);
        editor.get_undo_list().undo();
        // The loop needs the original filter as its start, and a faulty undo would otherwise be
        // mistaken for a faulty recovery.
        ASSERT_EQ(saved(editor), original);
        // Read after the undo, so it is the value that each failed attempt has to leave unchanged.
        const std::uint64_t count = editor.get_undo_list().get_count();
        // Round 1 fails before any counted call has done its work; the last round fails when all
        // the others have, which leaves the most to take back.
        for (int step = 1; step <= steps; ++step)
        {
            // Adds the number of the failing call to the message of any expectation that fails in
            // this round.
            SCOPED_TRACE(step);
            // Every round starts from the same selection, whatever the previous failure left, so
            // that the calls come in the same order as in the counting run.
            select_only(editor, {L"script"});
            // calls has to go back to 0 before each attempt, because fail_at is compared with the
            // count since the reset.
            editor.calls = 0;
            editor.fail_at = step;
            // The failure must reach the caller and not be swallowed by the recovery. The script
            // is looked up inside each round, as an earlier round may have remade it.
            EXPECT_THROW(
                editor.editing().change_custom_class(*master(editor).get_component(L"script"), before, after, true),
                Zelk::RuntimeError);
            EXPECT_EQ(editor.get_undo_list().get_count(), count);
            EXPECT_EQ(saved(editor), original);
            // The saved text speaks for one graph; this checks that the recovery reached the other
            // copies too.
            EXPECT_EQ(copies_with_input(editor, L"Invert"), copies);
        }
    });
}

// Checks the quiet refusal on a filter that has had no class change yet, together with the step
// count and the update lock that it leaves.
TEST_F(FilterEditorEventsTest, AClassChangeWhileAControlHoldsTheUndoListChangesNothing)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        const std::string original = saved(editor);
        const int copies = copy_count(editor);
        const PVNLib::CustomClassDefinition before =
            master(editor).get_component_dispatcher().get_custom_class(L"NoisyBlend");
        select_only(editor, {L"script"});
        // A control's edit holds the list: the change could not be stored as a step, so it is not made.
        PVN::UndoRedoList& undo = editor.get_undo_list();
        undo.begin_editing_session(&editor.get_workspace());
        // Read while the list is held and compared after its release, so neither the refused
        // change nor the end of the session may add a step.
        const std::uint64_t count = undo.get_count();
        // The refusal is silent: unlike a definition of another class, a held list is not answered
        // with an exception.
        EXPECT_NO_THROW(editor.editing().change_custom_class(*master(editor).get_component(L"script"), before,
                                                             without_invert(before), true));
        undo.end_editing_session(&editor.get_workspace());
        EXPECT_EQ(undo.get_count(), count);
        EXPECT_EQ(saved(editor), original);
        EXPECT_EQ(copies_with_input(editor, L"Invert"), copies);
        // An update lock left behind by the early return would hold back later refreshes of the
        // settings panel.
        EXPECT_FALSE(editor.is_update_locked());
    });
}

// With the preview unlocked, one of a class change's undo steps shows the remade item just before the next one
// deletes it: undo and redo still leave the preview on a component of the filter (the instance the old or the new
// class made), never on a deleted one, and the filter as it was.
TEST_F(FilterEditorEventsTest, AClassChangeUndoneAndRedoneLeavesThePreviewOnAComponentOfTheFilter)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        PVN::EditorPreviewRenderingStorage& preview =
            *static_cast<const PVN::EditorMenuSession&>(editor).get_preview_storage();
        // The case under test needs an unlocked preview, since a locked one stays on its component
        // and would not follow the remade item.
        ASSERT_FALSE(preview.is_locked());
        select_only(editor, {L"script"});
        // Gives a name that can be printed in a failure message; the placeholder stands for a
        // preview without a root.
        const auto shown = [&]() -> std::wstring {
            const auto* root = preview.get_active_root();
            return root == nullptr ? std::wstring(L"<none>") : root->get_name();
        };
        const std::string original = saved(editor);
        const PVNLib::CustomClassDefinition before =
            master(editor).get_component_dispatcher().get_custom_class(L"NoisyBlend");
        editor.editing().change_custom_class(*master(editor).get_component(L"script"), before, without_invert(before),
                                             true);
        // A matching name is not enough, since a deleted instance and its replacement can share
        // one. The root must also be the same object that the preview's own graph holds under that
        // name.
        const auto on_a_component = [&] {
            const std::wstring name = shown();
            return name != L"<none>" && master(editor).get_component(name) != nullptr &&
                   editor.get_preview_manager()->get_component_manager().get_component(name) ==
                       preview.get_active_root();
        };
        EXPECT_TRUE(on_a_component());
        const std::string changed = saved(editor);
        // The second round undoes what a redo made and not what the original edit made, so
        // instances remade by the undo list itself are covered as well.
        for (int round = 0; round < 2; ++round)
        {
            editor.get_undo_list().undo();
            EXPECT_TRUE(on_a_component()) << shown();
            EXPECT_EQ(saved(editor), original);
            // The undo must not lock the preview as a side effect of putting it back on a
            // component.
            EXPECT_FALSE(preview.is_locked());
            editor.get_undo_list().redo();
            EXPECT_TRUE(on_a_component()) << shown();
            EXPECT_EQ(saved(editor), changed);
        }
    });
}

// Follows two ways from the settings panel to a component: the link in a row that refers to
// another component, and the button that locates the item shown. Each has to make one undo step
// when it changes the selection.
TEST_F(FilterEditorEventsTest, TheSettingsReferenceLinkAndShowButtonSelectTheirComponentAsOneUndoStep)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        Controls::FilterEditor& workspace = editor.get_workspace();
        const auto selected = [&workspace] {
            std::vector<std::wstring> names;
            // Entries outside area 0 are left out, so the result can be compared with plain
            // component names.
            for (const auto& entry : workspace.get_selection_state())
                if (entry.selected && entry.area == 0)
                    names.push_back(entry.item->get_name());
            return names;
        };
        select_only(editor, {L"script"});
        editor.preview_area().update_properties_panel();
        PVN::ComponentSettings& settings = editor.get_component_settings();
        // Points into the rows that the panel owns, so it holds until the panel builds new ones.
        // Should several rows match, the last one is taken.
        const PVN::PropertyEditorRow* link = nullptr;
        for (const auto& row : settings.get_rows())
            if (row->m_property.get_type() == PVNLib::PROPERTY_ITEM_REFERENCE)
                link = row.get();
        ASSERT_NE(link, nullptr);
        // Maps each box in area 0 to its place in the stacking order, so that two moments can be
        // compared whatever the order of the entries.
        const auto places = [&workspace] {
            std::map<std::wstring, std::uint64_t> z;
            for (const auto& entry : workspace.get_selection_state())
                if (entry.area == 0)
                    z[entry.item->get_name()] = entry.z_index;
            return z;
        };
        const std::map<std::wstring, std::uint64_t> stacked = places();
        const std::uint64_t count = editor.get_undo_list().get_count();
        // A press on the link as the window layer sends it; true when the press comes back handled.
        const auto press_link = [&link](std::uint32_t button) {
            auto platform = std::make_shared<Zelk::PlatformEvent>();
            // The platform type is the same for both buttons; the parameters set further down say
            // which button the press is for.
            platform->type = Zelk::PET_LEFT_MOUSE_DOWN;
            platform->click_count = 1;
            platform->window_number = 1;
            // The point lies 5 units in from the link's origin on both axes, so the press falls
            // inside the control.
            platform->location_in_window = link->m_editor->client_to_screen({5, 5});
            Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN, platform);
            // The button that went down and the buttons now held are given separately, and for a
            // single press they must name the same one.
            record.set_unsigned(Zelk::EC_PARAM_BUTTON, WidgetTests::native_buttons(button));
            record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS, WidgetTests::native_buttons(button));
            record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, 0);
            return WidgetTests::native_view(*link->m_editor).send_event(record);
        };
        // The right button leaves the link alone.
        constexpr std::uint32_t RIGHT = 4;
        EXPECT_FALSE(press_link(RIGHT));
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"script"});
        // Checked before the left press, so that a step made by the right button could not be
        // counted as the one expected below.
        EXPECT_EQ(editor.get_undo_list().get_count(), count);
        // The left one follows it and the press is answered handled. The new selection's rows replace the link's:
        // the link goes once its press has returned, not under it.
        const QPointer<QWidget> link_view(WidgetTests::native_view(*link->m_editor).get_native_view());
        EXPECT_TRUE(press_link(1));
        EXPECT_TRUE(link_view.isNull());
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"gradient"});
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        // Every box keeps its place in the stacking order.
        EXPECT_EQ(places(), stacked);
        editor.get_undo_list().undo();
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"script"});

        // The show button of an input selects the input's component.
        PVNLib::ConnectionPoint* input = master(editor).get_connection_point(L"script", L"Source");
        ASSERT_NE(input, nullptr);
        // The selection is moved away from the script first; otherwise the jump to it could not be
        // seen.
        select_only(editor, {L"gradient"});
        // Puts the input itself into the panel, which is possible whatever the workspace has
        // selected.
        settings.show_filter_item(input, false, 0);
        Controls::ControlNotificationEventArgs show(nullptr);
        settings.m_locate_click.raise(show);
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"script"});
        // Shown again while it is the only selection: nothing changes, no step.
        const std::uint64_t shown = editor.get_undo_list().get_count();
        settings.show_filter_item(input, false, 0);
        settings.m_locate_click.raise(show);
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"script"});
        EXPECT_EQ(editor.get_undo_list().get_count(), shown);
    });
}

// The workspace's content-changed notice shows the values of the selected component again in the settings panel;
// while the form's updates are locked the refresh waits for their release.
TEST_F(FilterEditorEventsTest, AContentChangeOfTheWorkspaceShowsTheValuesAgain)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        select_only(editor, {L"gradient"});
        editor.preview_area().update_properties_panel();
        PVN::ComponentSettings& settings = editor.get_component_settings();
        Controls::ValueControl* field = nullptr;
        // Filled together with field, so the check of the pointer below also vouches for this
        // value.
        std::optional<PVNLib::Property> found;
        for (const auto& row : settings.get_rows())
            if (auto* control = dynamic_cast<Controls::ValueControl*>(row->m_editor);
                control != nullptr && field == nullptr && control->get_type() == Controls::VALUE_REAL)
            {
                field = control;
                found = row->m_property;
            }
        ASSERT_NE(field, nullptr);
        ASSERT_NE(settings.get_filter_item(), nullptr);
        const double before = field->get_real_value();
        double minimum = 0;
        double maximum = 0;
        found->get_real_range(minimum, maximum);
        // Picks a bound that differs from the present value, so it is within the range and visibly
        // new. With a range of 0 to 100, a value of 40 gives 100, and a value of 100 gives 0.
        const double value = maximum != before ? maximum : minimum;
        PVNLib::Property changed = *found;
        changed.set_real(value);
        // Written straight to the item and not through the field or the editor, so the field still
        // shows the old value until a refresh reads the property again.
        settings.get_filter_item()->set_property(changed);

        Controls::ControlNotificationEventArgs notice(&editor.get_workspace());
        // Locked before the notice is raised, so that the notice arrives while no refresh may run.
        editor.set_update_lock(true);
        editor.get_workspace().m_on_item_click.raise(notice);
        // The old value shows that the refresh was held back; without this check an early refresh
        // would pass unnoticed.
        EXPECT_EQ(field->get_real_value(), before);
        // No second notice is sent: the release alone has to bring the postponed refresh.
        editor.set_update_lock(false);
        EXPECT_EQ(field->get_real_value(), value);
    });
}

// A click on the workspace where no item is takes the selection away: a step of its own that undo takes back,
// and a change of the view only, which leaves the filter unmodified (no "*" in the title, no question on closing).
TEST_F(FilterEditorEventsTest, AClickOnAnEmptyPartOfTheWorkspaceDeselectsWithoutModifyingTheFilter)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        Controls::FilterEditor& workspace = editor.get_workspace();
        const auto selected = [&workspace] {
            std::vector<std::wstring> names;
            for (const auto& entry : workspace.get_selection_state())
                if (entry.selected && entry.area == 0)
                    names.push_back(entry.item->get_name());
            return names;
        };
        select_only(editor, {L"gradient"});
        // The selection made above must not count as a modification, or the check after the click
        // would prove nothing.
        ASSERT_FALSE(editor.is_modified());
        const std::uint64_t steps = editor.get_undo_list().get_count();
        const Controls::ControlRect client = workspace.get_client_rect();
        // A negative value means that no spot has been found yet; both loops stop as soon as one
        // is stored.
        double empty_x = -1;
        double empty_y = -1;
        // Tries points 10 units apart, row by row from the top left, keeping 30 units from each
        // edge. For a client area of 400 by 400 starting at 0, each axis runs from 30 to 360.
        for (int y = static_cast<int>(client.top) + 30; y < client.bottom - 30 && empty_x < 0; y += 10)
            for (int x = static_cast<int>(client.left) + 30; x < client.right - 30 && empty_x < 0; x += 10)
                if (workspace.hit_test(Controls::FilterEditor::Point(x, y), 0).kind ==
                    Controls::FilterEditor::HITTEST_NONE)
                {
                    empty_x = x;
                    empty_y = y;
                }
        ASSERT_GE(empty_x, 0);
        ParvaneTest::send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, empty_x, empty_y, ParvaneTest::LEFT);
        ParvaneTest::send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, empty_x, empty_y, ParvaneTest::LEFT);
        EXPECT_TRUE(selected().empty());
        // Press and release together make one step, not one each.
        EXPECT_EQ(editor.get_undo_list().get_count(), steps + 1);
        EXPECT_FALSE(editor.is_modified());
        EXPECT_EQ(editor.get_form().get_text().find(L"*"), std::wstring::npos);
        editor.get_undo_list().undo();
        EXPECT_EQ(selected(), std::vector<std::wstring>{L"gradient"});
    });
}

// Leaves an edit open in a settings field, then changes the selection under it. The typed value
// has to reach the graph before the rows that hold the field are replaced, and undo has to take
// both back.
TEST_F(FilterEditorEventsTest, ASelectionChangeWhileASettingIsTypedTakesTheTypedValueFirst)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        // Ownership passes to the message box module in the next statement; the plain pointer is
        // kept to read the requests and is valid until the previous presenter is put back.
        auto* presenter = new PVNCommon::ScriptedMessageBoxPresenter();
        std::unique_ptr<PVNCommon::MessageBoxPresenter> previous =
            PVNCommon::set_message_box_presenter(std::unique_ptr<PVNCommon::MessageBoxPresenter>(presenter));
        select_only(editor, {L"gradient"});
        editor.preview_area().update_properties_panel();
        Controls::ValueControl* field = nullptr;
        std::optional<PVNLib::Property> found;
        for (const auto& row : editor.get_component_settings().get_rows())
            if (auto* control = dynamic_cast<Controls::ValueControl*>(row->m_editor);
                control != nullptr && field == nullptr && control->get_type() == Controls::VALUE_REAL)
            {
                field = control;
                found = row->m_property;
            }
        ASSERT_NE(field, nullptr);
        // Copied out of the row, because the name and the old value are still needed once the
        // selection change has replaced the rows.
        const PVNLib::Property typed = *found;
        const double before = typed.get_real();
        double minimum = 0;
        double maximum = 0;
        typed.get_real_range(minimum, maximum);
        const double value = maximum != before ? maximum : minimum;

        // A value pasted into the field holds the undo list; no focus change has ended it.
        field->begin_change();
        field->set_real_value(value);
        field->raise_change_event();
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        // Read while the edit is still open, so both the step of the typed value and that of the
        // selection come after it.
        const std::uint64_t count = editor.get_undo_list().get_count();

        // A click in the workspace selects another component: the settings rows are built anew for it, so the
        // field's value is taken first, as its own step.
        Controls::FilterEditor& workspace = editor.get_workspace();
        // Taken before the selection moves. The event needs the old and the new state, and undo
        // returns to the old one.
        const auto before_selection = workspace.get_selection_state();
        select_only(editor, {L"script"});
        Controls::FilterEditor::SelectionChangeEventArgs change(&workspace, before_selection,
                                                                workspace.get_selection_state());
        // select_only changes the workspace without telling the editor here, so the notice is
        // raised by hand with both states.
        workspace.m_on_selection_change.raise(change);
        // No message is expected. Any that came is reported with its text, which says more than a
        // failed count would.
        for (const PVNCommon::MessageBoxRequest& request : presenter->get_requests())
            ADD_FAILURE() << "reported: " << Zelk::Strings::to_utf8(request.message);
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        // Read from the master graph by name and not from the field, whose row may have been
        // replaced by now.
        EXPECT_DOUBLE_EQ(master(editor)
                             .get_component(L"gradient")
                             ->get_property(typed.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY)
                             .get_real(),
                         value);
        // At least two steps are required, the value and the selection; the test leaves room for
        // more.
        EXPECT_GE(editor.get_undo_list().get_count(), count + 2);

        // Undo takes back the selection and the typed value.
        while (editor.get_undo_list().can_undo())
            editor.get_undo_list().undo();
        std::vector<std::wstring> selected;
        for (const auto& entry : workspace.get_selection_state())
            if (entry.selected && entry.area == 0)
                selected.push_back(entry.item->get_name());
        // The first selection was made without a step, so the oldest state that undo can reach
        // still has it.
        EXPECT_EQ(selected, std::vector<std::wstring>{L"gradient"});
        EXPECT_DOUBLE_EQ(master(editor)
                             .get_component(L"gradient")
                             ->get_property(typed.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY)
                             .get_real(),
                         before);
        // From here on the scripted presenter must not be used: its ownership comes back as the
        // return value, which is dropped.
        PVNCommon::set_message_box_presenter(std::move(previous));
    });
}

// Presses the button in two ways, by the native action and by a programmatic click, and recognises
// the result by the one new ImageWidth component in the graph.
TEST_F(FilterEditorEventsTest, TheSettingsAddButtonMakesItsComponentBesideTheRootAsOneUndoStep)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        PVNLib::ComponentManager& graph = master(editor);
        // The cast to a reference throws if the root map is of another type, which ends the test
        // instead of going on with a null pointer.
        PVNLib::FilterComponent& root = dynamic_cast<PVNLib::FilterComponent&>(graph.get_root_map());
        // The root offers its add buttons in advanced mode.
        PVNLib::Property advanced = root.get_property(L"Advanced", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        advanced.set_bool(true);
        // Through the editor, which stops the copies' renderers: they read the root while they prepare.
        editor.change_item_property(root, advanced, false);
        PVN::ComponentSettings& settings = editor.get_component_settings();
        // Shown after the advanced setting is changed, because the rows are built from what the
        // root offers at that moment.
        settings.show_filter_item(&root, false, 0);
        const PVN::PropertyEditorRow* add = nullptr;
        for (const auto& row : settings.get_rows())
            if (row->m_property.get_name() == L"AddWidth")
                add = row.get();
        ASSERT_NE(add, nullptr);
        // The button is the second control of the row; the same member is cast to a push button
        // further down.
        ASSERT_NE(add->m_extra, nullptr);
        const auto widths = [&graph] {
            std::vector<std::wstring> names;
            for (const auto& [name, component] : graph.get_components())
                if (component->get_class_info().get_class_name() == L"ImageWidth")
                    names.push_back(name);
            return names;
        };
        // With none there at the start, the single name found later is surely that of the
        // component the button made.
        ASSERT_TRUE(widths().empty());
        // Read after the advanced setting was changed, so that edit is not counted with the
        // button's step.
        const std::uint64_t count = editor.get_undo_list().get_count();
        // The button's own action, as a click or a key gives it, comes back handled. The new component's rows
        // replace the button's: it goes once its click has returned.
        const QPointer<QWidget> button_view(WidgetTests::native_view(*add->m_extra).get_native_view());
        Zelk::NativeEvent action(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
        // The action names the button's own view as its source, as a real hit on the control
        // would.
        action.set_pointer(Zelk::EC_PARAM_SOURCE, &WidgetTests::native_view(*add->m_extra));
        EXPECT_TRUE(WidgetTests::native_view(*add->m_extra).send_event(action));
        EXPECT_TRUE(button_view.isNull());
        ASSERT_EQ(widths().size(), 1u);
        EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
        const Controls::FilterEditor::Rect root_box = editor.get_workspace().get_item_rectangle(root);
        const Controls::FilterEditor::Rect box =
            editor.get_workspace().get_item_rectangle(*graph.get_component(widths().front()));
        // Compares the left edges alone: the new box has to start to the right of where the root
        // starts.
        EXPECT_GT(double(box.left), double(root_box.left));
        editor.get_undo_list().undo();
        EXPECT_TRUE(widths().empty());
        // A programmatic click (as Return gives the default button) is a click as well.
        settings.show_filter_item(&root, false, 0);
        add = nullptr;
        for (const auto& row : settings.get_rows())
            if (row->m_property.get_name() == L"AddWidth")
                add = row.get();
        ASSERT_NE(add, nullptr);
        dynamic_cast<Controls::PushButton&>(*add->m_extra).perform_click();
        EXPECT_EQ(widths().size(), 1u);
    });
}

// The "..." button of an input's cache settings acts on its press: the dialog opens, a cancelled one changes
// nothing, a confirmed change is one undo step, and the press comes back handled either way.
TEST_F(FilterEditorEventsTest, TheInputCacheSettingsButtonOpensItsDialogOnThePress)
{
    // The fixture is captured for its application object, which the dialog step needs to find the
    // running form.
    in_session(script_filter(), [this](FilterEditorForm& editor) {
        PVNLib::ComponentManager& graph = master(editor);
        // The names already present are noted first, so that the new blur can be told from one the
        // example might contain.
        std::set<std::wstring> before;
        for (const auto& [name, component] : graph.get_components())
            before.insert(name);
        editor.editing().create_component(L"Blur2", {2000, 2000});
        PVNLib::FilterComponent* blur = nullptr;
        for (const auto& [name, component] : graph.get_components())
            if (before.count(name) == 0 && component->get_class_info().get_class_name() == L"Blur2")
                blur = dynamic_cast<PVNLib::FilterComponent*>(component);
        ASSERT_NE(blur, nullptr);
        PVN::ComponentSettings& settings = editor.get_component_settings();
        // Searched for again before each press, because a confirmed change may rebuild the rows
        // and their buttons.
        const auto cache_button = [&settings]() -> Controls::PushButton* {
            // The row is known by its link: a property called "Source" is linked to
            // "SourceInputCacheSettings", the property that cache_settings reads.
            for (const auto& row : settings.get_rows())
                if (row->m_property.get_linked_name() == row->m_property.get_name() + L"InputCacheSettings")
                    for (Controls::ChildControl* control : {row->m_editor, row->m_extra})
                        if (control != nullptr && control->has_parent())
                            if (auto* found = ParvaneApplicationTest::find_control<Controls::PushButton>(
                                    *control->get_parent(), L"..."))
                                return found;
            return nullptr;
        };
        // The lambda's return type is deduced without a reference, so the settings are copied out
        // before the local property that holds them goes away.
        const auto cache_settings = [blur] {
            const PVNLib::Property value =
                blur->get_property(L"SourceInputCacheSettings", PVNLib::PROPERTY_INTERFACE_ORDINARY);
            return dynamic_cast<const PVNLib::InputCacheSettingsProrperty&>(value.get_object());
        };
        settings.show_filter_item(blur, false, 0);
        ASSERT_NE(cache_button(), nullptr);
        const PVNLib::InputCacheSettingsProrperty original = cache_settings();
        // Read once for both cases. The cancelled one adds nothing, so the confirmed one can still
        // be measured against it.
        const std::uint64_t count = editor.get_undo_list().get_count();
        const struct
        {
            const char* what;
            bool confirm;
            std::uint64_t steps;
        } cases[] = {{"cancelled", false, 0}, {"confirmed", true, 1}};
        for (const auto& c : cases)
        {
            Controls::PushButton* button = cache_button();
            ASSERT_NE(button, nullptr) << c.what;
            // Set by the dialog step. It stays false when no dialog is running or the title is
            // another, which the check after the press then reports.
            bool opened = false;
            // Queued before the press: the press does not return until the dialog is closed, so
            // the steps inside the dialog have to be waiting already. For the same reason the
            // locals captured by reference are still alive when they run.
            later({[&] {
                Controls::Form* dialog = Controls::Form::get_running_form(application->get_environment());
                // A failed assertion in here leaves the lambda alone, not the test.
                ASSERT_NE(dialog, nullptr);
                opened = dialog->get_text() == L"Input Cache Settings";
                if (!c.confirm)
                {
                    ParvaneApplicationTest::press_key(*dialog, Qt::Key_Escape);
                    return;
                }
                auto* resolution = ParvaneApplicationTest::find_control<Controls::ComboBox>(*dialog);
                ASSERT_NE(resolution, nullptr);
                // Chooses an entry other than the present one, whatever that is: 0 becomes 1,
                // anything else becomes 0. Confirming an unchanged dialog would not test a change.
                resolution->set_selected_index(resolution->get_selected_index() == 0 ? 1 : 0);
                auto* ok = ParvaneApplicationTest::find_control<Controls::PushButton>(*dialog, L"Ok");
                ASSERT_NE(ok, nullptr);
                ParvaneApplicationTest::click_native(*ok);
            }});
            auto platform = std::make_shared<Zelk::PlatformEvent>();
            platform->type = Zelk::PET_LEFT_MOUSE_DOWN;
            platform->click_count = 1;
            platform->window_number = 1;
            platform->location_in_window = button->client_to_screen({5, 5});
            Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN, platform);
            record.set_unsigned(Zelk::EC_PARAM_BUTTON, WidgetTests::native_buttons(1));
            record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS, WidgetTests::native_buttons(1));
            record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, 0);
            // Only a press is sent and no release, so a button that waited for the release would
            // not open the dialog.
            EXPECT_TRUE(WidgetTests::native_view(*button).send_event(record)) << c.what;
            EXPECT_TRUE(opened) << c.what;
            EXPECT_EQ(editor.get_undo_list().get_count(), count + c.steps) << c.what;
            // The settings equal the original exactly when the dialog was cancelled, so one line
            // covers both cases.
            EXPECT_EQ(cache_settings().equals(original), !c.confirm) << c.what;
        }
    });
}

// Selects two items, follows the help link and expects the message that says why no page is shown.
TEST_F(FilterEditorEventsTest, TheSettingsHelpLinkWantsOneSelectedItem)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        auto* presenter = new PVNCommon::ScriptedMessageBoxPresenter();
        std::unique_ptr<PVNCommon::MessageBoxPresenter> previous =
            PVNCommon::set_message_box_presenter(std::unique_ptr<PVNCommon::MessageBoxPresenter>(presenter));
        select_only(editor, {L"script", L"gradient"});
        Controls::ControlNotificationEventArgs click(nullptr);
        editor.get_component_settings().m_help_click.raise(click);
        bool told = false;
        // Any request with this sentence in it will do; other messages do not matter here.
        for (const PVNCommon::MessageBoxRequest& request : presenter->get_requests())
            told = told ||
                   request.message.find(L"No help available when multiple objects are selected.") != std::wstring::npos;
        // Done after the requests have been read, as the scripted presenter does not outlive this
        // call.
        PVNCommon::set_message_box_presenter(std::move(previous));
        EXPECT_TRUE(told);
    });
}

// Walks every input of every renderable component in the example. The page name of an optional
// input is compared with its remapper target, that of a required one with a fixed set of kinds.
TEST_F(FilterEditorEventsTest, EveryInputHasAHelpPageOfItsKindRequiredOnesToo)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        // Counts the required inputs, so that the test can make sure it met at least one.
        int required = 0;
        for (const auto& [name, component] : master(editor).get_components())
        {
            // Components that are not renderable have no inputs to ask for here and are passed
            // over.
            const auto* renderable = dynamic_cast<const PVNLib::RenderableComponent*>(&*component);
            if (renderable == nullptr)
                continue;
            for (const PVNLib::ConnectionPoint* point : renderable->get_interface())
            {
                // A required input names no remapper target; its help page is still that of its kind.
                std::wstring page;
                ASSERT_NO_THROW(page = PVN::input_help_page(*point)) << Zelk::Strings::to_utf8(point->get_name());
                EXPECT_FALSE(page.empty());
                // Page names have no spaces, which is why the caption below is stripped before the
                // two are compared.
                EXPECT_EQ(page.find(L' '), std::wstring::npos);
                if (!point->is_required())
                {
                    std::wstring caption = point->get_remapper_target_name();
                    // A target named "HDR Color", for example, has to lead to the page "HDRColor".
                    std::erase(caption, L' ');
                    EXPECT_EQ(page, caption);
                    continue;
                }
                ++required;
                const std::vector<std::wstring> kinds = {L"Color", L"HDRColor", L"Slider", L"Value", L"List"};
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), page), kinds.end()) << Zelk::Strings::to_utf8(page);
            }
        }
        // Without a required input in the example, the check of the kinds would never have run and
        // the test would pass for nothing.
        EXPECT_GT(required, 0);
    });
}

// Raises the panel's refresh events one by one on a fresh label and reads the colour back, then
// has one status row painted into a bitmap and compares single pixels.
TEST_F(FilterEditorEventsTest, TheSettingsStatusLabelsTakeTheirTextColoursAndOtherControlsAreRefused)
{
    in_session(script_filter(), [](FilterEditorForm& editor) {
        using Controls::Utils::blend_system_colors;
        PVN::ComponentSettings& settings = editor.get_component_settings();
        const Controls::RGBColor warning =
            Controls::Utils::blend_colors(Controls::Utils::get_system_color(1000), {255, 0, 0}, 75);
        // An empty colour means that the event has to leave the label's text colour as it is.
        struct Case
        {
            Controls::ControlEvent* event;
            std::optional<Controls::RGBColor> text;
        };
        const Case cases[] = {
            {&settings.m_link_label_refresh, std::nullopt},
            {&settings.m_warning_label_refresh, warning},
            {&settings.m_note_label_refresh, blend_system_colors(1, 1000, 40)},
            {&settings.m_text_label_refresh, blend_system_colors(1, 1000, 35)},
            {&settings.m_note_caption_refresh, blend_system_colors(1, 1000, 40)},
        };
        // A colour set beforehand that no expected result should equal, so that a handler which
        // does nothing can be told from one which sets a colour.
        const Controls::RGBColor untouched{1, 2, 3};
        for (const Case& c : cases)
        {
            auto* label = new Controls::Label(&editor.get_left_column());
            label->set_text_color(untouched);
            Controls::ControlNotificationEventArgs refresh(label);
            c.event->raise(refresh);
            // For the event without an expected colour this compares with the colour set
            // beforehand, so being left alone is checked as strictly as being changed.
            EXPECT_EQ(label->get_text_color(), c.text.value_or(untouched));
            // The left column is not a label, so the handler has to refuse it as the sender
            // instead of treating it as one.
            Controls::ControlNotificationEventArgs other(&editor.get_left_column());
            EXPECT_THROW(c.event->raise(other), Zelk::TypeCastError);
        }
        // The status rows are drawn by the window's painter: a frame tinted towards the text colour round a fill
        // of the status background.
        ASSERT_NE(settings.m_marker_paint.get_handler(), nullptr);
        auto* row = new Controls::Label(&editor.get_left_column());
        // The label has the same size as the canvas, 20 by 10, so its frame lies on the outermost
        // pixels.
        row->set_bounds({0, 0, 20, 10});
        Controls::BitmapWrapper canvas({20, 10}, 1);
        Controls::PaintEventArgs paint(row, &canvas.get_context(), nullptr);
        settings.m_marker_paint.raise(paint);
        // Each pixel takes four bytes, of which the first three are compared. The pixel at 19, 9
        // starts at byte 76 of row 9.
        const auto pixel = [&](int x, int y) {
            const std::uint8_t* bytes = canvas.get_bitmap().get_row_data(y) + x * 4;
            return Controls::RGBColor{bytes[0], bytes[1], bytes[2]};
        };
        const Controls::RGBColor frame = blend_system_colors(1, 1000, 15);
        const Controls::RGBColor fill = blend_system_colors(1, 0, 40);
        // If the two blends came out equal, the pixel checks below could not tell the frame from
        // the fill.
        ASSERT_NE(frame.pack(), fill.pack());
        EXPECT_EQ(pixel(0, 0).pack(), frame.pack());
        // The last column of the last row: together with the first pixel it shows that the frame
        // reaches opposite corners.
        EXPECT_EQ(pixel(19, 9).pack(), frame.pack());
        EXPECT_EQ(pixel(10, 5).pack(), fill.pack());
        // Released once the last pixel has been read, since the pixel lambda reads the canvas's
        // memory directly.
        canvas.release();
    });
}

} // namespace
