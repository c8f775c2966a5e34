// The editor's Filter menu commands and side panels in a running session: each change is one undo step, the
// item already chosen records nothing, and the filter's dialogs record only what they changed.
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Panels/LightingSettingsPanel.h"
// Before the fixtures, which bring in Qt's keywords.
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

#include "EditorSessionFixture.h"
#include "support/ExceptionMessage.h"

#include "Application/Actions/Settings/ChangeScriptSettingsAction.h"
#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Workspace/ChangeCustomClassAction.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/LightingClipboard.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Lists/ListView.h"
#include "Controls/Lists/ListViewModel.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedPropertyEdit.h"
#include "Controls/Widgets/LockedControl.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Strings.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::FilterEditorForm;
namespace Ids = PVN::FilterEditorMenuIds;

// Once the dialog of the title shows, changes it and sends it the key (Return: OK, Escape: Cancel).
void answer_dialog(const QString& title, int key, std::function<void(QWidget& dialog)> change = {})
{
    // The pending timer holds the poll; the poll reaches itself through a weak pointer, so no poll holds itself.
    auto poll = std::make_shared<std::function<void()>>();
    // The lambda copies title, key and change, because answer_dialog returns long before the first
    // timer fires and references to its arguments would dangle by then.
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=] {
        // The title is matched by its beginning, so a dialog whose title goes on after the given
        // words is found too. Only a visible window counts; when none matches, the poll falls
        // through to the next timer 10 ms later.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle().startsWith(title))
            {
                // The change runs before the key, so a confirming Return finds the fields already
                // edited. A failed ASSERT inside the change leaves only that lambda: the key is
                // still sent, and the test does not hang on an open dialog.
                if (change)
                    change(*window);
                // sendEvent delivers at once and does not take the event over, so both events can
                // live on the stack. The press and the release are sent as a pair, as a real key
                // stroke gives them.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &release);
                return;
            }
        // While the poll runs, the timer's lambda that called it still holds the function, so the
        // lock succeeds here. The next timer takes that ownership on; after the return above no
        // timer is left, and the function is freed.
        if (auto next = self.lock())
            QTimer::singleShot(10, [next] { (*next)(); });
    };
    // This timer becomes the only owner once answer_dialog returns. The call comes before the
    // command that opens the dialog: the poll then runs from the event loop while the dialog is
    // up, and the command returns to the test after the dialog has closed.
    QTimer::singleShot(10, [poll] { (*poll)(); });
}

// Each test passes its body to in_session as a list of lambdas and uses the static helpers to run
// commands, read the undo list and find the panel's controls. A session begins with an empty undo
// list, which is why many tests compare steps with plain numbers such as 1 or 4. Work that the
// editor puts off to a later pass of the event loop is checked in a further lambda, not after the
// call that started it.
class FilterEditorPanelsTest : public EditorSessionTest
{
protected:
    // One of the examples as a user filter.
    PVNLib::FilterInfo* example_filter(const std::string& path)
    {
        // Binary mode keeps the bytes of the example as they are on every platform. The path is
        // relative to the examples' directory, with forward slashes.
        std::ifstream file(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/" + path, std::ios::binary);
        // The extra parentheses around the first iterator keep the expression from being read as a
        // function declaration. The filter is saved under the fixed name "Example"; a test that
        // needs another name, or changes the text first, reads the file and calls save_user_filter
        // itself.
        return save_user_filter(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()),
                                L"Example");
    }
    // Runs the steps, each in a turn of its own, in a session on the filter (the first library filter without
    // one); the changes are dropped at the end.
    void in_session(std::vector<std::function<void(FilterEditorForm&)>> steps, PVNLib::FilterInfo* filter = nullptr)
    {
        // The editor lives on the stack of this call and the bound steps refer to it, so
        // run_in_editor has to be done with all of them before this function goes on. Two
        // in_session calls in one test therefore work on two separate editors and undo lists.
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::vector<std::function<void()>> bound;
        // The step is copied into its closure while the editor is captured by reference: the
        // loop's variable is gone after each round, the editor stays until the end of the
        // function.
        for (auto& step : steps)
            bound.push_back([&editor, step] { step(editor); });
        // The session ends in a turn after the last step's.
        bound.push_back([] {});
        // The filter, the mode and the category go together: a given filter is edited as a user
        // filter within my_filters(), and without one the library filter is edited in the library
        // mode with a null category. Changing one of the three conditions alone would pair a
        // filter with the wrong mode.
        run_in_editor(editor, filter != nullptr ? filter : library_filter(),
                      filter != nullptr ? FilterEditorForm::MODE_EDIT_USER_FILTER
                                        : FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
                      filter != nullptr ? my_filters() : nullptr, true, bound);
        // The editor is released before its destructor runs at the end of the scope, the same
        // order that the ListedItem deleter further down keeps with release and delete.
        editor.release();
    }
    // Runs a menu command through the command table directly. This is not the way of the menu bar,
    // which goes through the item's click(); the tests about a value still being typed use click()
    // for that reason.
    static void choose(FilterEditorForm& editor, std::uint32_t id)
    {
        Controls::MenuItem* item = editor.get_form().get_main_menu().get_item(id);
        // A disabled item fails here with its id. The ASSERT leaves only this helper, so the
        // calling test goes on with the command not run, and its later checks may fail as a
        // consequence.
        ASSERT_TRUE(item->is_enabled()) << id;
        FilterEditorForm::commands().dispatch(editor, *item);
    }
    // Counts the steps the list holds, undone ones included: an undo leaves the count as it was,
    // since the step can still be redone. A loop that expects exactly 0 or 1 step per round
    // therefore clears the list after its undo. A new change after an undo takes the place of the
    // undone steps.
    static std::uint64_t steps(FilterEditorForm& editor) { return editor.get_undo_list().get_count(); }
    static PVNLib::RenderingSettings settings(FilterEditorForm& editor)
    {
        return editor.get_preview_manager()->get_settings(false);
    }
    // Without the top level's view origin (the view follows the panels' layout).
    static std::string saved(FilterEditorForm& editor) { return EditorSessionTest::saved(editor, true); }
    // Shows the item in the component settings and answers the editor of its first row of the property type
    // (or of the name), or null.
    template <class Editor>
    static Editor* settings_editor(FilterEditorForm& editor, PVNLib::FilterItem& item, std::uint32_t type,
                                   const std::wstring& name = std::wstring())
    {
        // Showing the item builds the panel's rows for it, so the pointer returned belongs to one
        // of these rows. It is good as long as the rows stand; showing another item or a rebuild
        // of the rows ends it.
        PVN::ComponentSettings& panel = editor.get_component_settings();
        panel.show_filter_item(&item, false, 0);
        // A name, when given, decides alone and the type is not looked at, so callers with a name
        // pass 0 as the type. A matching row whose editor is of another class does not end the
        // search: the loop goes on to the next match.
        for (const auto& row : panel.get_rows())
            if (name.empty() ? row->m_property.get_type() == type : row->m_property.get_name() == name)
                if (auto* control = dynamic_cast<Editor*>(row->m_editor))
                    return control;
        return nullptr;
    }
    // The first component of the workspace's copy with a property of the type.
    static PVNLib::FilterComponent* component_with(FilterEditorForm& editor, std::uint32_t type,
                                                   std::optional<PVNLib::Property>& found)
    {
        // The components come from the workspace's own manager, so the result can be handed to
        // calls that change the workspace's copy. The other copies of the filter hold different
        // objects under the same names.
        for (const auto& [name, candidate] : editor.get_workspace().get_component_manager()->get_components())
        {
            PVNLib::PropertiesList list;
            candidate->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
            // Disabled properties are passed over, since the callers go on to change the value or
            // need an editor that can be used.
            for (const PVNLib::Property& entry : list)
                if (entry.get_type() == type && entry.is_enabled())
                {
                    // The property is copied out, because the list it comes from is local to this
                    // round of the loop. It is a snapshot: later values have to be read from the
                    // component again by name.
                    found = entry;
                    return candidate;
                }
        }
        return nullptr;
    }
};

// Four settings are changed, and the choices in between that change nothing must not add to the
// count. The expected 4 steps are the supersampling item, the antialiasing item, item 69 and Clip
// HDR.
TEST_F(FilterEditorPanelsTest, RenderingSettingsItemsAreOneUndoStepEachAndTheChosenItemRecordsNothing)
{
    in_session({[](FilterEditorForm& editor) {
        // A copy, not a reference: it has to keep the values from the start for the comparison
        // after the last undo.
        const PVNLib::RenderingSettings before = settings(editor);
        // Picks whichever of the two items differs from the present kernel. Item 57 gives kernel
        // 2: starting at 2, item 58 is chosen, the kernel is then no longer 2, and the repeat
        // below picks 58 again; starting elsewhere, both choices are 57.
        choose(editor, before.supersampling_kernel == 2 ? 58 : 57);
        const std::uint32_t level = settings(editor).supersampling_kernel;
        EXPECT_NE(level, before.supersampling_kernel);
        EXPECT_EQ(steps(editor), 1u);
        // The same item again changes and records nothing.
        choose(editor, level == 2 ? 57 : 58);
        EXPECT_EQ(steps(editor), 1u);
        choose(editor, before.full_antialiasing ? Ids::EDGES_ONLY : Ids::ALL_PIXELS);
        EXPECT_NE(settings(editor).full_antialiasing, before.full_antialiasing);
        // Item 69 sets the jitter to 0.4, and the second choice of it below records nothing. The
        // count of 4 also relies on a filter that does not start at 0.4, as the first choice would
        // then be no change either.
        choose(editor, 69);
        EXPECT_DOUBLE_EQ(settings(editor).jitter_amount, 0.4);
        choose(editor, 69);
        choose(editor, Ids::CLIP_HDR);
        EXPECT_NE(settings(editor).clip_hdr_for_result, before.clip_hdr_for_result);
        EXPECT_EQ(editor.get_form().get_main_menu().get_item(Ids::CLIP_HDR)->is_checked(), !before.clip_hdr_for_result);
        EXPECT_EQ(steps(editor), 4u);
        // The diagnostics are a view: no step.
        choose(editor, Ids::DIAGNOSTICS_ZONES);
        EXPECT_EQ(editor.get_preview_manager()->get_output_type(), 1u);
        choose(editor, Ids::DIAGNOSTICS_OFF);
        EXPECT_EQ(steps(editor), 4u);
        // Undoing until nothing is left takes all four steps back in reverse order, so every value
        // compared below has to be the one in the copy from the start.
        while (editor.get_undo_list().can_undo())
            editor.get_undo_list().undo();
        const PVNLib::RenderingSettings after = settings(editor);
        EXPECT_EQ(after.supersampling_kernel, before.supersampling_kernel);
        EXPECT_EQ(after.full_antialiasing, before.full_antialiasing);
        EXPECT_DOUBLE_EQ(after.jitter_amount, before.jitter_amount);
        EXPECT_EQ(after.clip_hdr_for_result, before.clip_hdr_for_result);
        // The Filter menu's checks follow the settings the undo brought back.
        editor.menu_commands().update_filter_menu();
        EXPECT_TRUE(editor.get_form()
                        .get_main_menu()
                        .get_item(after.full_antialiasing ? Ids::ALL_PIXELS : Ids::EDGES_ONLY)
                        ->is_checked());
    }});
}

// The filter's info is changed outside the undo list: after a confirmed edit the filter counts as
// modified and the window's title ends in a star, yet there is still no step. The cancelled dialog
// comes first because its checks need a filter that nothing has touched.
TEST_F(FilterEditorPanelsTest, FilterInfoMarksTheFilterChangedOnlyWhenConfirmedWithAChange)
{
    in_session({[](FilterEditorForm& editor) {
                    // The answer is armed before the command. Choosing the item returns only after
                    // the dialog has closed, so an answer set up after it would come too late.
                    answer_dialog("Filter Info", Qt::Key_Escape);
                    choose(editor, Ids::EDIT_FILTER_INFO);
                    EXPECT_FALSE(editor.is_info_changed());
                    EXPECT_FALSE(editor.is_modified());
                },
                [](FilterEditorForm& editor) {
                    answer_dialog("Filter Info", Qt::Key_Return, [](QWidget& dialog) {
                        // findChild gives the first line edit of the dialog. Adding to its text,
                        // instead of setting a fixed one, makes the result differ from the old
                        // text whatever that was.
                        QLineEdit* name = dialog.findChild<QLineEdit*>();
                        ASSERT_NE(name, nullptr);
                        name->setText(name->text() + " Two");
                    });
                    choose(editor, Ids::EDIT_FILTER_INFO);
                    EXPECT_TRUE(editor.is_info_changed());
                    EXPECT_TRUE(editor.is_modified());
                    EXPECT_EQ(editor.get_form().get_text().back(), L'*');
                    EXPECT_EQ(steps(editor), 0u);
                }});
}

// The first turn cancels both dialogs and must leave the list empty, so that the single step
// counted in the second turn can come only from the confirmed Overrides dialog.
TEST_F(FilterEditorPanelsTest, OverridesAndControlsOrderRecordOnlyWhatTheyChange)
{
    in_session({[](FilterEditorForm& editor) {
                    answer_dialog("Overrides", Qt::Key_Escape);
                    choose(editor, Ids::OVERRIDES);
                    EXPECT_EQ(steps(editor), 0u);
                    // The filter's order is up to date: a cancelled dialog records nothing.
                    answer_dialog("Order of Controls", Qt::Key_Escape);
                    choose(editor, Ids::CONTROLS_ORDER);
                    EXPECT_EQ(steps(editor), 0u);
                },
                [](FilterEditorForm& editor) {
                    // Taken by value, since the filter's own overrides change under the dialog and
                    // the comparison after the undo needs the old ones.
                    const PVNLib::SettingsOverrides before = editor.get_filter_info()->get_settings_overrides();
                    answer_dialog("Overrides", Qt::Key_Return, [](QWidget& dialog) {
                        QComboBox* size = dialog.findChild<QComboBox*>();
                        ASSERT_NE(size, nullptr);
                        // The next entry, wrapping at the end: with 3 entries, index 2 goes to 0
                        // and index 0 to 1. For a list of two or more entries the choice thus
                        // differs from the present one.
                        size->setCurrentIndex((size->currentIndex() + 1) % size->count());
                    });
                    choose(editor, Ids::OVERRIDES);
                    EXPECT_EQ(steps(editor), 1u);
                    EXPECT_FALSE(editor.get_filter_info()->get_settings_overrides() == before);
                    editor.get_undo_list().undo();
                    EXPECT_TRUE(editor.get_filter_info()->get_settings_overrides() == before);
                }});
}

// A change of the controls order that adds or drops a control builds the Settings page's rows anew, and the size,
// variation and seamless controls with them: they show the preview's settings at once, and a size typed into the
// new field is taken (it was refused as "Value range not initialized in value control").
TEST_F(FilterEditorPanelsTest, ControlsBuiltAnewForAnOrderChangeShowTheSettingsAndTakeATypedSize)
{
    in_session({[this](FilterEditorForm& editor) {
                   PVNLib::FilterInfo& info = *editor.get_filter_info();
                   std::vector<std::wstring> order = info.get_controls_order();
                   // At least two controls are needed, so that after one is dropped the page still
                   // has a row to build.
                   ASSERT_GE(order.size(), 2u);
                   order.pop_back();
                   // The automatic flag is handed back as it is, so only the list changes. The
                   // check after it makes sure the shorter list was taken, as otherwise the rows
                   // would not have been built anew and the rest would prove nothing.
                   editor.set_controls_order(info.is_controls_order_automatic(), order);
                   ASSERT_EQ(info.get_controls_order().size(), order.size());

                   PVNLib::RenderingManager& preview = *editor.get_preview_manager();
                   const PVNLib::RenderingSettings shown = preview.get_settings(true);
                   Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
                   // The checks below read the real range of the size's model and type a free
                   // number. A size offered as a list of values takes neither, so such a filter
                   // would not fit this test.
                   ASSERT_NE(size.get_type(), Controls::VALUE_LIST);
                   const PVNLib::RenderingContext::SizeRange range = preview.get_size_range();
                   // The control is compared with the range the preview reports now. A maximum
                   // below the minimum is lifted to it: a range of 10 to 5 would have to show as
                   // 10 to 10.
                   EXPECT_DOUBLE_EQ(size.get_model().get_real_minimum(), range.minimum);
                   EXPECT_DOUBLE_EQ(size.get_model().get_real_maximum(),
                                    std::max<double>(range.maximum, range.minimum));
                   EXPECT_DOUBLE_EQ(size.get_real_value(), shown.size);
                   EXPECT_EQ(editor.get_filter_controls().get_variation_control().get_value(),
                             static_cast<std::uint32_t>(shown.variation));
                   EXPECT_EQ(editor.get_filter_controls().get_seamless_control().is_checked(), shown.seamless);

                   // Typed as a user types it: each digit is a change of the field, Return ends the edit.
                   const double typed =
                       std::round((size.get_model().get_real_minimum() + size.get_model().get_real_maximum()) / 2);
                   // The middle of the range is rounded to a whole number, so that the text typed
                   // without decimals stands for exactly the same value: a range of 1 to 2000
                   // gives 1000.5, hence 1001. It must differ from the size shown, or the typing
                   // would change nothing and the final check would pass on the old value.
                   ASSERT_NE(typed, shown.size);
                   auto* field = qobject_cast<QLineEdit*>(size.get_edit()->get_handle().get_view()->get_native_view());
                   ASSERT_NE(field, nullptr);
                   field->setFocus();
                   // With the old text selected the first digit replaces it. Without the selection
                   // the digits would be added to the old number and give another size.
                   field->selectAll();
                   // The format 'f' with no decimals writes plain digits; a general format could
                   // write a large size with an exponent.
                   QTest::keyClicks(field, QString::number(typed, 'f', 0));
                   QTest::keyClick(field, Qt::Key_Return);
                   // A refused value reaches the test as a message, not as an exception at the key
                   // click, so the messages are looked at before the size.
                   EXPECT_EQ(take_messages(), std::vector<std::wstring>());
                   EXPECT_DOUBLE_EQ(preview.get_settings(true).size, typed);
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
               }},
               example_filter("filters/groups/GroupedBlend.pvxml"));
}

TEST_F(FilterEditorPanelsTest, ThePresetsPanelFillsItsPageAndAnAddedPresetIsOneUndoStep)
{
    in_session({[](FilterEditorForm& editor) {
        PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
        EXPECT_EQ(presets.get_parent(), editor.get_window_parts().presets_page);
        // The panel has to refer to the editor's own filter info, the same object and not an equal
        // one, since the count below is read from the editor's side after the panel has added to
        // it.
        ASSERT_EQ(presets.get_filter_info(), editor.get_filter_info());
        const std::uint32_t count = editor.get_filter_info()->get_presets_count();
        presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
        EXPECT_EQ(editor.get_filter_info()->get_presets_count(), count + 1);
        EXPECT_EQ(steps(editor), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_filter_info()->get_presets_count(), count);
    }});
}

// A user filter with controls: its Presets tab renders the presets' thumbnails into the library's cache under the
// filter's own id, and the page opens without a failure.
TEST_F(FilterEditorPanelsTest, AUserFiltersPresetsTabRendersItsThumbnailsWithoutAFailure)
{
    std::ifstream file(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/engine/classes/SliderControl.pvxml",
                       std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    in_session({[this](FilterEditorForm& editor) {
                   // The tab is chosen first, so the presets' page is the one on show when the
                   // preset is added and its thumbnails are rendered.
                   editor.get_window_parts().side_tabs->select_tab(editor.get_window_parts().presets_page);
                   PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
                   presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
                   // The thumbnails have a rendering manager of their own, apart from the
                   // preview's, so this is the one to wait for. The messages are read only once it
                   // is done, when a failure of the rendering has had its chance to be reported.
                   EXPECT_TRUE(run_until([&] { return presets.get_rendering_manager().is_rendering_complete(); }, 60));
                   EXPECT_TRUE(take_messages().empty());
               }},
               save_user_filter(text, L"With presets"));
    // A second look after the session, for a failure that is reported only while the editor
    // closes. The first one has emptied the list of messages, so anything found here is new.
    EXPECT_TRUE(take_messages().empty());
}

// The preferences belong to the application and not to the session, so presets added earlier may
// already count. The loop therefore adds up to three presets and stops as soon as the tip is due,
// rather than expecting it at a fixed round.
TEST_F(FilterEditorPanelsTest, TheThirdPresetEverAddedBringsTheNotesTipOnce)
{
    in_session({[](FilterEditorForm& editor) {
        PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
        PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
        bool due = false;
        for (int added = 0; added < 3 && !due; ++added)
        {
            // The notice must still be missing before each addition. The loop ends once the tip is
            // due, so this line is not reached again after the notice has come up.
            EXPECT_FALSE(editor.images().has_image_notice(L"PresetNameBalloonShownID"));
            presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
            due = preferences.is_preset_notes_tip_due();
        }
        ASSERT_TRUE(due);
        EXPECT_TRUE(editor.images().has_image_notice(L"PresetNameBalloonShownID"));
        // The fourth is past the tip.
        presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
        // The tip is due at one count only, not from that count on: one more preset and the same
        // question is answered with no.
        EXPECT_FALSE(preferences.is_preset_notes_tip_due());
    }});
}

TEST_F(FilterEditorPanelsTest, AnAppliedPresetIsRecordedOnceItsImagesAreLoadedAndItsUndoGoesBack)
{
    // Kept outside the turns, because the first one reads the size and the second one compares
    // with it.
    double size = 0;
    in_session({[&](FilterEditorForm& editor) {
                    size = editor.get_preview_manager()->get_settings(true).size;
                    PVN::FilterPresetsPanel& presets = editor.get_presets_panel();
                    // The preset is added while the size is still the original one, so this is the
                    // size it stores. Halving the size afterwards makes the later return to the
                    // original visible.
                    presets.run_menu_item(PVN::FilterPresetsPanel::MENU_ADD);
                    const double full = editor.get_full_size();
                    // The action takes the sizes before and after, each paired with the full size,
                    // which stays the same here. It is carried out by hand and then added, so the
                    // list has a change that is already in force, and its undo leads back to the
                    // first pair.
                    PVN::GlobalSizeChangeAction half(&editor, {size, full}, {size / 2, full});
                    ASSERT_TRUE(half.redo());
                    editor.get_undo_list().add(half);
                    ASSERT_EQ(steps(editor), 2u);
                    // The preset just added is the last one: with 3 presets the index is 2. The
                    // count is unsigned, hence the cast before the subtraction.
                    presets.get_list().model().set_selected_index(
                        static_cast<int>(editor.get_filter_info()->get_presets_count()) - 1);
                    presets.run_menu_item(PVN::FilterPresetsPanel::MENU_APPLY);
                },
                [&](FilterEditorForm& editor) {
                    EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size);
                    // The three steps are the added preset, the halved size and the applied
                    // preset. The last of them is there only in this later turn, which is why the
                    // count is not checked right after the command.
                    EXPECT_EQ(steps(editor), 3u);
                    EXPECT_TRUE(editor.get_form().is_enabled());
                    // Only the applied preset is undone, so the size goes back to the half set
                    // before it and not to the original.
                    editor.get_undo_list().undo();
                    EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size / 2);
                }});
}

// The editor refuses what it cannot apply: script settings while no component's settings are shown, and a class
// replaced under another class's name; the failure passes out of the action, and no dispatcher takes the class.
TEST_F(FilterEditorPanelsTest, ScriptSettingsWithoutAShownComponentAndAMismatchedClassAreRefused)
{
    // A null item leaves the panel with nothing shown, which is the state in which the setter has
    // no component to give the script to. Both directions are tried, because undo and redo each
    // have to find the shown component.
    in_session({[&](FilterEditorForm& editor) {
        editor.get_component_settings().show_filter_item(nullptr, false, 0);
        const PVNLib::ScriptSettings script(PVNLib::ScriptSettings::KIND_MAP);
        PVN::ChangeScriptSettingsAction change(&editor, script, script);
        // message_of runs the call and gives the text of the exception it ends with, or "<no
        // exception>" when it returns normally. The whole text is compared here, not just its
        // beginning.
        EXPECT_EQ(ParvaneTest::message_of([&] { change.redo(); }), L"Undefined filter item in script settings setter.");
        EXPECT_EQ(ParvaneTest::message_of([&] { change.undo(); }), L"Undefined filter item in script settings setter.");

        // Each definition uses one name for itself and for its class info, so it is consistent in
        // itself. The mismatch arises only when the two definitions are put into one action.
        const auto definition = [](const wchar_t* name) {
            return PVNLib::CustomClassDefinition(
                name, L"Group", PVNLib::ClassInfo(name, L"Group", L"Groups", 0, true, 0),
                PVNLib::ComponentInterfaceDescription(), Zelk::LocalizedString(L"Group"));
        };
        PVN::ChangeCustomClassAction mismatch(&editor, definition(L"Unused01"), definition(L"Unused02"), true);
        EXPECT_EQ(ParvaneTest::message_of([&] { mismatch.redo(); }), L"Class name - descriptor class name mismatch");
        // Both names are asked for, as a replacement that got halfway could have left either of
        // the classes behind.
        const PVNLib::TheComponentDispatcher& dispatcher =
            editor.get_workspace().get_component_manager()->get_component_dispatcher();
        EXPECT_FALSE(dispatcher.has_custom_class(L"Unused01"));
        EXPECT_FALSE(dispatcher.has_custom_class(L"Unused02"));
    }});
}

// A size of 0 or no finite number is refused and changes nothing; a negative size is not refused here.
TEST_F(FilterEditorPanelsTest, TheGlobalSizeRefusesZeroButNotANegativeSize)
{
    in_session({[&](FilterEditorForm& editor) {
        const double size = editor.get_preview_manager()->get_settings(true).size;
        // Not-a-number is a case of its own: it compares unequal to everything, zero included, so
        // a plain comparison with zero would let it through.
        for (const double refused : {0.0, std::numeric_limits<double>::quiet_NaN()})
        {
            // rfind from position 0 looks at the very beginning only, so a result of 0 means that
            // the message starts with these words. What follows them is left out of the
            // comparison.
            EXPECT_EQ(
                ParvaneTest::message_of([&] { editor.set_global_size(refused); }).rfind(L"Invalid size value ", 0), 0u);
            EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size);
        }
        // A negative size passes this check: what it means is the rendering context's to say.
        EXPECT_EQ(ParvaneTest::message_of([&] { editor.set_global_size(-size); }), L"<no exception>");

        // Seamless tiling takes its size by the same rule.
        const bool seamless = editor.get_preview_manager()->get_settings(true).seamless;
        for (const double refused : {0.0, std::numeric_limits<double>::quiet_NaN()})
        {
            EXPECT_EQ(ParvaneTest::message_of([&] {
                          editor.set_seamless(!seamless, refused);
                      }).rfind(L"Invalid size value ", 0),
                      0u);
            EXPECT_EQ(editor.get_preview_manager()->get_settings(false).seamless, seamless);
        }
        EXPECT_EQ(ParvaneTest::message_of([&] { editor.set_seamless(!seamless, -size); }), L"<no exception>");
        EXPECT_EQ(editor.get_preview_manager()->get_settings(false).seamless, !seamless);
    }});
}

// The change is made through the editor on the component of the thumbnails' copy, and then looked
// up in each of the copies the editor keeps in step. The last argument of change_item_property
// marks the change as live, and it leaves the undo list empty.
TEST_F(FilterEditorPanelsTest, ALiveValueChangeReachesEveryCopyWithoutAnUndoStep)
{
    in_session({[](FilterEditorForm& editor) {
        // The first yes-or-no property of the filter's components.
        PVNLib::ComponentManager& master = editor.get_thumbnails_manager()->get_component_manager();
        PVNLib::FilterComponent* component = nullptr;
        std::optional<PVNLib::Property> found;
        for (const auto& [name, candidate] : master.get_components())
        {
            PVNLib::PropertiesList list;
            candidate->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
            // The component that is still null acts as the stop: both loops run to their end, but
            // nothing after the first match is taken.
            for (const PVNLib::Property& entry : list)
                if (component == nullptr && entry.get_type() == PVNLib::PROPERTY_BOOL)
                {
                    component = candidate;
                    found = entry;
                }
        }
        ASSERT_NE(component, nullptr);
        PVNLib::Property property = *found;
        // The opposite of the present value, so a copy that the change did not reach still holds
        // the old one and fails the comparison.
        const bool value = !property.get_bool();
        property.set_bool(value);
        editor.change_item_property(*component, property, true);
        EXPECT_EQ(steps(editor), 0u);
        for (std::size_t copy = 0; copy < PVN::EditorMirrorSet::COPY_COUNT; ++copy)
        {
            // The copies are numbered from 0 up to COPY_COUNT, so a copy added to the set is
            // checked here without a change to the test.
            PVNLib::RenderingManager* manager =
                editor.get_mirror().get_copy(static_cast<PVN::EditorMirrorSet::Copy>(copy));
            ASSERT_NE(manager, nullptr);
            // The component is looked up by name in each copy, since every manager has its own
            // objects. The pointer found above belongs to one copy only and would say nothing
            // about the others.
            EXPECT_EQ(manager->get_component_manager()
                          .get_component(component->get_name())
                          ->get_property(property.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY)
                          .get_bool(),
                      value)
                << copy;
        }
    }});
}

// A drag is begin_change, any number of changes each reported with raise_change_event, then
// end_change and a last report. The reports in between reach the preview live, and the one after
// the end turns the whole drag into a single step.
TEST_F(FilterEditorPanelsTest, DraggingTheSizeThroughFiveValuesIsOneStepBackToTheSizeBeforeTheDrag)
{
    in_session({[](FilterEditorForm& editor) {
        Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
        const double before = editor.get_preview_manager()->get_settings(true).size;
        // Sets the control to the position of the step and returns the value read back, since the
        // control may hold it differently from what was asked. For a range of 0 to 800 the five
        // steps give 100, 200, 300, 400 and 500, clear of both ends. A list is walked by index and
        // wraps: with 3 values the indices are 0, 1, 2, 0, 1.
        const auto value_at = [&](int step) {
            const Controls::ValueModel& model = size.get_model();
            if (size.get_type() == Controls::VALUE_LIST)
            {
                size.set_list_value(
                    model.get_values_list().at(static_cast<std::size_t>(step) % model.get_values_list().size()));
                return size.get_list_value();
            }
            size.set_real_value(model.get_real_minimum() +
                                (model.get_real_maximum() - model.get_real_minimum()) * (step + 1) / 8);
            return size.get_real_value();
        };
        size.begin_change();
        double last = 0;
        for (int step = 0; step < 5; ++step)
        {
            last = value_at(step);
            size.raise_change_event();
            // Compared after every report, so a size that arrived only at the end of the drag
            // would not pass.
            EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, last);
        }
        size.end_change();
        // This report comes after end_change, and it is the one that records the step and frees
        // the undo list. Leaving it out would leave the list locked by the control.
        size.raise_change_event();
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(steps(editor), 1u);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, before);
    }});
}

// A drag of the variation remembers the variation from before at its first change. A drag that starts while an
// old value is still remembered (the list's session ended without the drag's end) is refused with the message.
TEST_F(FilterEditorPanelsTest, AVariationDragThatStartsWhileAnOldValueIsRememberedIsRefused)
{
    in_session({[this](FilterEditorForm& editor) {
        Controls::ValueControl& variation = editor.get_filter_controls().get_variation_control();
        // The variation is an unsigned number, so the change below goes down by one only from the
        // maximum and up by one from any other value. It stays in the range and differs from the
        // start in either case.
        const std::uint32_t before = variation.get_value();
        variation.begin_change();
        variation.set_value(before == variation.get_model().get_integer_maximum() ? before - 1 : before + 1);
        variation.raise_change_event();
        // The first report of the drag has made the control the holder of the undo list. The next
        // line depends on it, as it ends the session in the name of this same control.
        ASSERT_EQ(editor.get_undo_list().get_locking_control(), &variation);
        // Ends the list's session without the drag's own end. The list is free again, but the
        // value from before the drag is still remembered, and that is the state the next report
        // runs into.
        editor.get_undo_list().end_editing_session(&variation);
        take_messages();
        // The refusal is a fault of the program's state on purpose: a debug build must not stop at it.
        const bool stops = Zelk::OS::set_handler_fault_stops(false);
        // The list is no longer locked, so this report is taken for the first change of a new
        // drag. It tries to remember the old value a second time and is refused with the message.
        variation.raise_change_event();
        // The setting goes back to what the first call returned, right after the one report that
        // needs it changed, so that the tests that follow run with it as it was.
        Zelk::OS::set_handler_fault_stops(stops);
        EXPECT_EQ(take_messages(),
                  std::vector<std::wstring>{L"Cannot get value because of value storage is already valid."});
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        // Closes the begin_change from the start of the test, so the control is not left in the
        // middle of a drag when the session ends.
        variation.end_change();
    }});
}

// A value being typed into a control holds the undo list; a command from the menu bar or its key then takes the
// typed value as its own undo step first, and so does the window's close (which ends the edit before its question).
TEST_F(FilterEditorPanelsTest, ACommandOrTheCloseWhileAValueIsTypedTakesTheValueFirst)
{
    in_session({[](FilterEditorForm& editor) {
        Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
        const double before = editor.get_preview_manager()->get_settings(true).size;
        // Begins an edit and reports one value, but does not end it, which leaves the control
        // holding the undo list as a half-typed number does. The argument is the position in
        // eighths of the range: 3 in a range of 0 to 800 gives 300. In a list it is an index that
        // wraps at the list's size.
        const auto type_a_value = [&](int eighths) {
            size.begin_change();
            const Controls::ValueModel& model = size.get_model();
            if (size.get_type() == Controls::VALUE_LIST)
                size.set_list_value(
                    model.get_values_list().at(static_cast<std::size_t>(eighths) % model.get_values_list().size()));
            else
                size.set_real_value(model.get_real_minimum() +
                                    (model.get_real_maximum() - model.get_real_minimum()) * eighths / 8);
            size.raise_change_event();
        };
        type_a_value(3);
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        const double typed = editor.get_preview_manager()->get_settings(true).size;
        // If the typed size were equal to the old one, the two undos below could not be told apart
        // by the size.
        ASSERT_NE(typed, before);
        Controls::MenuItem* jitter = editor.get_form().get_main_menu().get_item(72);
        ASSERT_NE(jitter, nullptr);
        // As the menu bar runs it.
        jitter->click();
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        // One step for the typed size and one for the command, in this order. The first undo takes
        // back the command and leaves the typed size, and the second one brings the old size.
        ASSERT_EQ(steps(editor), 2u);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, typed);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, before);

        // The render channels' entries are built with the submenu and run apart from the command table.
        type_a_value(4);
        // The update builds the entries of the channels' submenu, so it has to come before the
        // search through them.
        editor.menu_commands().update_filter_menu();
        Controls::MenuItem* channels = editor.get_form().get_main_menu().get_item(Ids::RENDER_CHANNELS);
        ASSERT_NE(channels, nullptr);
        Controls::MenuItem* channel = nullptr;
        // Takes the last enabled entry whose identifier lies in the range of the channels. The
        // lower bound is included and the upper one is not, and entries outside the range or
        // disabled ones are passed over.
        for (std::int32_t index = 0; index < channels->get_item_count(); ++index)
        {
            Controls::MenuItem* entry = channels->get_item_at(index);
            if (entry->get_identifier() >= PVN::RENDER_CHANNEL_FIRST &&
                entry->get_identifier() < PVN::RENDER_CHANNEL_SEPARATOR_LAST && entry->is_enabled())
                channel = entry;
        }
        ASSERT_NE(channel, nullptr);
        channel->click();
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        // At least the typed size must be a step. The check leaves open whether the channel's
        // entry adds one of its own.
        EXPECT_GE(steps(editor), 1u);
        // Takes everything back, so that the last part begins at the start again. Its new step
        // replaces the undone ones, which is why the count after it is 1.
        while (editor.get_undo_list().can_undo())
            editor.get_undo_list().undo();

        type_a_value(5);
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        // Finishing the session takes the value being typed as its step. This differs from
        // end_editing_session, used in the variation test, which frees the list and leaves the old
        // value remembered.
        editor.get_undo_list().finish_editing_session();
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(steps(editor), 1u);
    }});
}

// A grey level being typed into a filter's grey map control holds the undo list as its control's session; a command
// takes it as its own step first, as it does a value control's.
TEST_F(FilterEditorPanelsTest, ACommandWhileAGreyLevelIsTypedTakesTheLevelFirst)
{
    in_session({[](FilterEditorForm& editor) {
                   Controls::GrayscaleMapControl* map = nullptr;
                   // The match is not left at once, so with several grey maps the last one in the
                   // rows is used.
                   for (const auto& row : editor.get_filter_controls().get_rows())
                       if (auto* found = dynamic_cast<Controls::GrayscaleMapControl*>(row->m_control))
                           map = found;
                   ASSERT_NE(map, nullptr);
                   // The map's level is edited in a value control inside it, and the edit is
                   // driven through that inner control. The map itself is asked for its grey value
                   // at the end.
                   Controls::ValueControl& level = map->get_value_control();
                   const std::uint64_t count = steps(editor);
                   level.begin_change();
                   level.set_real_value(0.25);
                   level.raise_change_event();
                   ASSERT_TRUE(editor.get_undo_list().is_locked());
                   // As a command asks it before it changes the filter.
                   editor.get_undo_list().finish_editing_session();
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
                   // The count is compared with the one from before the edit, so the step must
                   // come from finishing the session. The map keeps the typed level: taking the
                   // value as a step does not put the old one back.
                   EXPECT_EQ(steps(editor), count + 1);
                   EXPECT_DOUBLE_EQ(map->get_gray_value(), 0.25);
               }},
               example_filter("filters/groups/GroupedBlend.pvxml"));
}

TEST_F(FilterEditorPanelsTest, TheSizeAndVariationLocksAreUndoSteps)
{
    in_session({[](FilterEditorForm& editor) {
        // A reference into the filter, so what it shows changes with the toggles. The two states
        // from before are copied into plain bools for that reason.
        const PVNLib::LocksInfo& locks = editor.get_filter_info()->get_locks();
        const bool size_before = locks.is_size_locked();
        const bool variation_before = locks.is_variation_locked();
        // Setting the toggle is enough: it reports the change itself, and the filter's locks and
        // the undo list follow without a further event.
        editor.get_filter_controls().get_size_lock_control().set_locked(!size_before);
        editor.get_filter_controls().get_variation_lock_control().set_locked(!variation_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_size_locked(), !size_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), !variation_before);
        EXPECT_EQ(steps(editor), 2u);
        editor.get_undo_list().undo();
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_size_locked(), size_before);
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), variation_before);

        // A lock toggled while a size is being typed: the typed size is its own step first, then the lock's.
        Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
        const double size_value = editor.get_preview_manager()->get_settings(true).size;
        // There is a begin_change and a report but no end_change, so the size is still being
        // edited when the lock is toggled below.
        size.begin_change();
        if (size.get_type() == Controls::VALUE_LIST)
        {
            const std::vector<double>& values = size.get_model().get_values_list();
            // The last value of the list, or the first one when the last is the present size. With
            // the sizes 64, 128 and 256 and a present size of 256 this gives 64, a real change in
            // either case.
            size.set_list_value(values.back() != size_value ? values.back() : values.front());
        }
        else
        {
            const Controls::ValueModel& model = size.get_model();
            size.set_real_value(model.get_real_maximum() != size_value ? model.get_real_maximum()
                                                                       : model.get_real_minimum());
        }
        size.raise_change_event();
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        const bool lock_before = editor.get_filter_info()->get_locks().is_variation_locked();
        auto& variation_lock = editor.get_filter_controls().get_variation_lock_control();
        const bool toggled = !variation_lock.is_locked();
        variation_lock.set_locked(toggled);
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), toggled);
        EXPECT_NE(editor.get_preview_manager()->get_settings(true).size, size_value);
        // The lock has a step of its own only if the filter's lock did change. Then that step lies
        // above the size's and is undone first; otherwise the undo below meets the size's step
        // directly.
        if (toggled != lock_before)
        {
            editor.get_undo_list().undo();
            EXPECT_EQ(editor.get_filter_info()->get_locks().is_variation_locked(), lock_before);
        }
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size_value);
    }});
}

// A lighting lock toggled while a size is being typed: the typed size is its own step first, then the lock's
// (the list, still held by the size field, would refuse the lock's step after the lock had been applied).
TEST_F(FilterEditorPanelsTest, ALightingLockToggledWhileASizeIsTypedTakesTheSizeFirst)
{
    in_session({[this](FilterEditorForm& editor) {
        PVN::LightingSettingsPanel* lighting = editor.get_lighting_panel();
        ASSERT_NE(lighting, nullptr);
        Controls::ValueControl& size = editor.get_filter_controls().get_size_control();
        const double size_value = editor.get_preview_manager()->get_settings(true).size;
        size.begin_change();
        // The new size must differ from the present one for the later checks to mean anything, so
        // the end of the range or list that is not the present size is taken, as in the test
        // before.
        if (size.get_type() == Controls::VALUE_LIST)
        {
            const std::vector<double>& values = size.get_model().get_values_list();
            size.set_list_value(values.back() != size_value ? values.back() : values.front());
        }
        else
        {
            const Controls::ValueModel& model = size.get_model();
            size.set_real_value(model.get_real_maximum() != size_value ? model.get_real_maximum()
                                                                       : model.get_real_minimum());
        }
        size.raise_change_event();
        ASSERT_TRUE(editor.get_undo_list().is_locked());
        const bool before = editor.get_filter_info()->get_locks().get_lighting_locks().m_brightness;
        // The "Brightness" lock caption.
        lighting->get_lock(2).set_locked(!before);
        // A list still held by the size field would refuse the lock's step, and the refusal would
        // show up as a message here. The filter's lock alone would not tell, since it might have
        // been set before the refusal.
        EXPECT_EQ(take_messages(), std::vector<std::wstring>());
        EXPECT_FALSE(editor.get_undo_list().is_locked());
        EXPECT_EQ(editor.get_filter_info()->get_locks().get_lighting_locks().m_brightness, !before);
        EXPECT_NE(editor.get_preview_manager()->get_settings(true).size, size_value);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_filter_info()->get_locks().get_lighting_locks().m_brightness, before);
        // After the first undo the lock is back while the typed size still stands, which shows the
        // order of the two steps. Only the second undo brings the old size.
        EXPECT_NE(editor.get_preview_manager()->get_settings(true).size, size_value);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(editor.get_preview_manager()->get_settings(true).size, size_value);
    }});
}

// Undo and redo of a lock change show the filter's locks on the Settings page's toggles again, on a filter
// without controls and on one with them.
TEST_F(FilterEditorPanelsTest, TheLockTogglesShowTheFiltersLocksAfterEveryUndoAndRedo)
{
    // The whole check is one lambda run in two sessions: with no controls it toggles the size and
    // variation locks, and with controls the first row's lock as well.
    const auto check = [](FilterEditorForm& editor) {
        PVN::FilterControls& controls = editor.get_filter_controls();
        const auto toggles_show_the_filter = [&](const std::string& when) {
            const PVNLib::LocksInfo& locks = editor.get_filter_info()->get_locks();
            EXPECT_EQ(controls.get_size_lock_control().is_locked(), locks.is_size_locked()) << when;
            EXPECT_EQ(controls.get_variation_lock_control().is_locked(), locks.is_variation_locked()) << when;
            for (const auto& row : controls.get_rows())
            {
                // A control without an entry counts as unlocked, just as one whose entry is false.
                // The filter need not list every control, so a plain lookup with a failure on a
                // missing name would be wrong.
                const auto found = locks.get_control_locks().find(row->m_component->get_name());
                const bool locked = found != locks.get_control_locks().end() && found->second;
                EXPECT_EQ(row->m_lock->is_locked(), locked)
                    << when << ", " << Zelk::Strings::to_utf8(row->m_component->get_name());
            }
        };
        std::vector<Controls::LockedControl*> toggles{&controls.get_size_lock_control(),
                                                      &controls.get_variation_lock_control()};
        // A control's toggle makes the list of locked controls anew from the filter's controls: an entry of a
        // control the filter no longer has goes.
        if (controls.get_row_count() != 0)
        {
            toggles.push_back(controls.get_rows().front()->m_lock);
            // Planted straight into the filter and not through a toggle, so it is no undo step and
            // does not disturb the count below.
            editor.get_filter_info()->get_locks().get_control_locks()[L"gone"] = true;
        }
        for (Controls::LockedControl* toggle : toggles)
            toggle->set_locked(!toggle->is_locked());
        // One step per toggle: 2 on the filter without controls, 3 on the other.
        ASSERT_EQ(steps(editor), toggles.size());
        toggles_show_the_filter("after the toggles");
        // On the filter without controls nothing was planted, so the count is 0 from the start; on
        // the other one the toggle of the row must have dropped the entry.
        EXPECT_EQ(editor.get_filter_info()->get_locks().get_control_locks().count(L"gone"), 0u);
        // The toggles are compared after every single undo, not just at the end, so a lock that is
        // shown one step late is caught. The redo loop below does the same on the way forward.
        for (std::size_t step = 1; step <= toggles.size(); ++step)
        {
            editor.get_undo_list().undo();
            toggles_show_the_filter("after undo " + std::to_string(step));
        }
        for (std::size_t step = 1; step <= toggles.size(); ++step)
        {
            editor.get_undo_list().redo();
            toggles_show_the_filter("after redo " + std::to_string(step));
        }
    };
    in_session({[&](FilterEditorForm& editor) {
        // Makes sure the library filter has no controls, and the session after it that the example
        // has some. Without these two checks both runs could take the same path through the
        // lambda.
        ASSERT_EQ(editor.get_filter_controls().get_row_count(), 0u);
        check(editor);
    }});
    in_session({[&](FilterEditorForm& editor) {
                   ASSERT_NE(editor.get_filter_controls().get_row_count(), 0u);
                   check(editor);
               }},
               example_filter("filters/groups/GroupedBlend.pvxml"));
}

// The line of the "FilterType" list that shows the index.
std::int32_t filter_type_line(std::uint32_t index)
{
    return index == 1 ? 2 : index == 2 ? 1 : 0;
}

// A name typed into the component settings reaches the component at each keystroke and is one undo step, back to
// the name before the typing, once the edit ends; the panel shown again before each change keeps what is typed.
TEST_F(FilterEditorPanelsTest, ANameTypedIntoTheComponentSettingsIsLiveThenOneStepAndKeepsWhatIsTyped)
{
    in_session({[this](FilterEditorForm& editor) {
                   std::optional<PVNLib::Property> found;
                   PVNLib::FilterComponent* component =
                       component_with(editor, PVNLib::PROPERTY_LOCALIZED_STRING, found);
                   ASSERT_NE(component, nullptr);
                   auto* edit = settings_editor<Controls::LocalizedPropertyEdit>(editor, *component,
                                                                                 PVNLib::PROPERTY_LOCALIZED_STRING);
                   ASSERT_NE(edit, nullptr);
                   auto* field = qobject_cast<QLineEdit*>(edit->get_handle().get_view()->get_native_view());
                   ASSERT_NE(field, nullptr);
                   edit->set_focus();
                   const std::wstring name = found->get_name();
                   // Reads the name from the component itself each time, not from the panel, so
                   // the checks below tell whether a key press went through to the filter.
                   const auto stored = [&] {
                       return component->get_property(name, PVNLib::PROPERTY_INTERFACE_ORDINARY).get_localized_string();
                   };
                   const Zelk::LocalizedString before = stored();
                   const std::uint64_t before_steps = steps(editor);
                   const QString start = field->text();
                   // As typed: each key is an edit of the field.
                   field->end(false);
                   // The text goes in at the cursor, which was moved to the end. Each insert is
                   // one change of the field, so the panel has its chance to show itself again
                   // between the X and the Y. Text or cursor put back in between would not leave
                   // the old text followed by XY.
                   field->insert("X");
                   field->insert("Y");
                   EXPECT_EQ(field->text(), start + "XY");
                   // In the middle of the typing three things hold together: the list is locked by
                   // the edit, no step is there yet, and the component has the new name already.
                   EXPECT_TRUE(editor.get_undo_list().is_locked());
                   EXPECT_EQ(steps(editor), before_steps);
                   EXPECT_NE(stored().get_value(), before.get_value());
                   // Ends the edit as a whole: both keys become one step and the list is free
                   // again. The text in the field has to stay as typed.
                   edit->commit_input();
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
                   ASSERT_EQ(steps(editor), before_steps + 1);
                   EXPECT_EQ(field->text(), start + "XY");
                   const Zelk::LocalizedString typed = stored();
                   editor.get_undo_list().undo();
                   EXPECT_EQ(stored().get_value(), before.get_value());
                   editor.get_undo_list().redo();
                   EXPECT_EQ(stored().get_value(), typed.get_value());
               }},
               example_filter("filters/engine/classes/SliderControl.pvxml"));
}

TEST_F(FilterEditorPanelsTest, TheFilterTypeListStoresItsLinesFirstThirdSecondAsOneStepBackToTheSavedBytes)
{
    in_session({[this](FilterEditorForm& editor) {
        PVNLib::FilterItem& root = editor.get_workspace().get_component_manager()->get_root_map();
        // The row is found by the property's name; the 0 given as the type plays no part.
        auto* list = settings_editor<Controls::ComboBox>(editor, root, 0, L"FilterType");
        ASSERT_NE(list, nullptr);
        const std::string before = saved(editor);
        const auto stored = [&] {
            return root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index();
        };
        const std::uint32_t original = stored();
        // The shown line and the index it stores; each choice is one step whose undo gives the saved bytes back.
        const std::vector<std::pair<std::int32_t, std::uint32_t>> cases{{1, 2}, {2, 1}, {0, 0}};
        for (const auto& [shown, index] : cases)
        {
            list->set_selected_index(shown);
            EXPECT_EQ(stored(), index) << shown;
            EXPECT_EQ(steps(editor), index != original ? 1u : 0u) << shown;
            // Undone only if there is a step. The clear after it is needed because the undone step
            // still counts, and the next round expects the count to begin at 0.
            if (steps(editor) == 1)
                editor.get_undo_list().undo();
            editor.get_undo_list().clear();
            EXPECT_EQ(stored(), original) << shown;
            EXPECT_EQ(saved(editor), before) << shown;
            // The list goes back to the line of the stored type before the next case. The type is
            // in force already, so this records nothing, and the next round's count depends on
            // that.
            list->set_selected_index(filter_type_line(original));
        }
    }});
}

// The Lighting page is filled: the lighting panel's frame and scroll box take the page above its help band.
TEST_F(FilterEditorPanelsTest, TheLightingPageIsFilledByItsPanel)
{
    in_session({[](FilterEditorForm& editor) {
        PVN::LightingSettingsPanel* panel = editor.get_lighting_panel();
        ASSERT_NE(panel, nullptr);
        const Controls::ControlRect page = editor.get_window_parts().lighting_page->get_client_rect();
        // Guards against a page that was never laid out: with a width and height of nothing, the
        // comparisons below would hold for an empty panel too.
        ASSERT_GT(page.height(), 100);
        EXPECT_EQ(panel->get_bounds().width(), page.width());
        ASSERT_FALSE(panel->get_children().empty());
        // The outer frame holds everything the panel shows.
        const Controls::ControlRect frame = panel->get_children().front()->get_bounds();
        EXPECT_EQ(frame.width(), panel->get_bounds().width());
        EXPECT_EQ(frame.height(), panel->get_bounds().height());
    }});
}

// Paste All of the lighting is one step; undone, it shows the settings from before in the panel and gives them back
// to the filter without recording the half-shown settings (the environment taken, the adjustments not yet) as a
// step of its own, so that the paste can be redone: from another stored environment, and from the example's own
// record, whose environment the storage does not hold (the panel shows the default one in its place).
TEST_F(FilterEditorPanelsTest, UndoingAPasteOfAllTheLightingRecordsNothingOnTheWay)
{
    // Each round has a session of its own on a freshly saved example, so the second round does not
    // see the lighting pasted in the first.
    for (const bool stored : {true, false})
        in_session({[stored](FilterEditorForm& editor) {
                       SCOPED_TRACE(stored ? "from a stored environment" : "from an environment the storage lacks");
                       PVN::LightingSettingsPanel* panel = editor.get_lighting_panel();
                       ASSERT_NE(panel, nullptr);
                       const std::vector<std::wstring>& environments = panel->get_environment_identifiers();
                       ASSERT_GE(environments.size(), 2u);
                       // The cast to a reference throws if the root is of another class, so no
                       // null check follows. The lighting is read from the preview's copy of the
                       // filter.
                       auto& root = dynamic_cast<PVNLib::RootComponent&>(
                           editor.get_preview_manager()->get_component_manager().get_root_map());
                       PVNLib::LightingSettings first = root.get_lighting_settings();
                       ASSERT_TRUE(first.m_environment.m_name.empty());
                       // The settings travel over the clipboard, as they do for a user, so each
                       // call replaces what the clipboard held before.
                       const auto paste_all = [&](const PVNLib::LightingSettings& settings) {
                           PVN::copy_lighting_to_clipboard(settings);
                           panel->run_lighting_menu_item(PVN::LightingSettingsPanel::MENU_PASTE_ALL, false, {0, 0});
                       };
                       if (stored)
                       {
                           // In the first round a stored environment is pasted first, so that the
                           // undo tested below leads back to an environment the panel has in its
                           // list. This paste may add a step of its own, hence the count is read
                           // only after it.
                           first.m_environment.m_name = environments[0];
                           paste_all(first);
                           ASSERT_TRUE(root.get_lighting_settings() == first);
                       }
                       // Another stored environment and other adjustments.
                       PVNLib::LightingSettings second = first;
                       // The environment and the adjustments both change. It takes both for an
                       // undo to pass through a state in which one is back and the other is not
                       // yet.
                       second.m_environment.m_name = environments[1];
                       second.m_adjustments.m_black_point = 0.2;
                       second.m_adjustments.m_midtones = 0.3;
                       second.m_adjustments.m_white_point = 0.7;
                       ASSERT_NE(second.m_adjustments.m_white_point, first.m_adjustments.m_white_point);
                       // What the panel shows, with the environment it shows for the record's.
                       const auto shown_as = [&](const PVNLib::LightingSettings& record) {
                           PVNLib::LightingSettings settings = record;
                           panel->get_lighting_settings(settings);
                           if (!record.m_environment.m_name.empty())
                               return settings;
                           EXPECT_FALSE(settings.m_environment.m_name.empty());
                           settings.m_environment.m_name.clear();
                           return settings;
                       };
                       const std::uint64_t count = editor.get_undo_list().get_count();
                       paste_all(second);
                       ASSERT_EQ(editor.get_undo_list().get_count(), count + 1);
                       EXPECT_TRUE(root.get_lighting_settings() == second);

                       editor.get_undo_list().undo();
                       // An undo leaves the count as it is, so a stray step may not show in it:
                       // with 2 steps, one undone and one wrongly recorded in its place, the count
                       // is 2 again. The redo still being possible is what rules that out, since a
                       // new step drops the undone ones.
                       EXPECT_EQ(editor.get_undo_list().get_count(), count + 1);
                       EXPECT_TRUE(editor.get_undo_list().can_redo());
                       EXPECT_TRUE(root.get_lighting_settings() == first);
                       EXPECT_TRUE(shown_as(first) == first);
                       editor.get_undo_list().redo();
                       EXPECT_TRUE(root.get_lighting_settings() == second);
                       EXPECT_TRUE(shown_as(second) == second);
                   }},
                   example_filter("filters/LitSurface.pvxml"));
}

// Refreshing the lighting panel puts its light selection back to the default, or to the selection it is given.
TEST_F(FilterEditorPanelsTest, ARefreshedLightingPanelTakesTheDefaultOrTheGivenLightSelection)
{
    in_session({[](FilterEditorForm& editor) {
        PVN::LightingSettingsPanel* panel = editor.get_lighting_panel();
        ASSERT_NE(panel, nullptr);
        const Controls::LightingSelectionInfo background{Controls::LIGHTING_HIT_BACKGROUND, -1};
        // The selection is first moved off its default, and the check after it confirms this. A
        // refresh that did nothing would otherwise pass for one that goes back to the default.
        panel->set_selection(background);
        ASSERT_EQ(panel->get_selection(), background);
        editor.refresh_lighting_panel(std::nullopt);
        EXPECT_EQ(panel->get_selection(), Controls::LightingSelectionInfo());
        editor.refresh_lighting_panel(background);
        EXPECT_EQ(panel->get_selection(), background);
    }});
}

// The Lighting tab follows the filter type at once: shown for the two lit types, hidden for a simple filter,
// also when the change is undone.
TEST_F(FilterEditorPanelsTest, TheLightingTabFollowsAFilterTypeChangeAndItsUndo)
{
    in_session({[this](FilterEditorForm& editor) {
        PVNLib::FilterItem& root = editor.get_workspace().get_component_manager()->get_root_map();
        auto* list = settings_editor<Controls::ComboBox>(editor, root, 0, L"FilterType");
        ASSERT_NE(list, nullptr);
        const auto index = [&] {
            return root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index();
        };
        // The tab is found by the page it belongs to, not by its caption or place. If there is no
        // such tab, the test fails at this point and does not take the missing tab for a hidden
        // one.
        const auto lighting_shown = [&editor] {
            for (const Controls::TabHeader::Tab& tab : editor.get_window_parts().side_tabs->get_tabs())
                if (tab.panel == editor.get_window_parts().lighting_page)
                    return tab.state != Controls::TAB_HIDDEN;
            ADD_FAILURE() << "no Lighting tab";
            return false;
        };
        const std::uint32_t original = index();
        // Index 0 is the simple type and the only one without lighting, so the state of the tab
        // can be worked out from the stored index alone.
        EXPECT_EQ(lighting_shown(), original != 0);
        for (const std::int32_t line : {0, 1, 2})
        {
            // Choosing the present type records nothing, and the undo below would then have no
            // step of this round to take back.
            if (line == filter_type_line(original))
                continue;
            list->set_selected_index(line);
            EXPECT_EQ(lighting_shown(), index() != 0) << line;
            editor.get_undo_list().undo();
            EXPECT_EQ(lighting_shown(), original != 0) << line;
            list->set_selected_index(filter_type_line(original));
        }
    }});
}

TEST_F(FilterEditorPanelsTest, TwoFilterTypeChangesUndoneInTurnGiveBackTheSavedBytes)
{
    in_session({[this](FilterEditorForm& editor) {
        PVNLib::FilterItem& root = editor.get_workspace().get_component_manager()->get_root_map();
        auto* list = settings_editor<Controls::ComboBox>(editor, root, 0, L"FilterType");
        ASSERT_NE(list, nullptr);
        const std::string before = saved(editor);
        const std::uint32_t original =
            root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index();
        // Two other types in a row, then both steps undone, last first.
        std::vector<std::int32_t> lines;
        // Leaves the two lines that are not the present type: for a stored index of 0 these are 1
        // and 2. Each choice then differs from the one before it, which makes exactly two steps.
        for (const std::int32_t line : {0, 1, 2})
            if (line != filter_type_line(original))
                lines.push_back(line);
        for (const std::int32_t line : lines)
            list->set_selected_index(line);
        ASSERT_EQ(steps(editor), 2u);
        editor.get_undo_list().undo();
        editor.get_undo_list().undo();
        EXPECT_EQ(root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index(), original);
        // The bytes are compared besides the index, as a change of type can touch more of the
        // filter than the one property.
        EXPECT_EQ(saved(editor), before);
    }});
}

TEST_F(FilterEditorPanelsTest, AColourPasteIsOneStepAndACancelledPickerPutsTheColourBackWithoutAStep)
{
    in_session({[this](FilterEditorForm& editor) {
        // The first colour row, or colour map row's swatch, of the filter's components.
        PVNLib::FilterComponent* component = nullptr;
        Controls::ColorControl* swatch = nullptr;
        Controls::Control* sender = nullptr;
        std::optional<PVNLib::Property> found;
        for (const auto& [name, candidate] : editor.get_workspace().get_component_manager()->get_components())
        {
            // Leaves the outer loop before the next component is shown. The panel thus stays on
            // the component whose swatch was found; showing another one would build new rows and
            // end the pointers kept here.
            if (swatch != nullptr)
                break;
            editor.get_component_settings().show_filter_item(candidate, false, 0);
            for (const auto& row : editor.get_component_settings().get_rows())
            {
                auto* map = dynamic_cast<Controls::ColorMapControl*>(row->m_editor);
                // A colour map row has its swatch inside the map control, a plain colour row is
                // the swatch itself. The sender kept below is the row's editor in both cases,
                // since the events have to come from the control that the panel knows.
                auto* colour =
                    map != nullptr ? &map->get_color_control() : dynamic_cast<Controls::ColorControl*>(row->m_editor);
                if (colour != nullptr && row->m_property.is_enabled())
                {
                    component = candidate;
                    swatch = colour;
                    sender = row->m_editor;
                    found = row->m_property;
                    break;
                }
            }
        }
        ASSERT_NE(swatch, nullptr);
        // Reads the red part only, from either kind of property. The colour used in the test is
        // chosen so that red alone tells it from the old one.
        const auto stored = [&] {
            const PVNLib::Property value = component->get_property(found->get_name(), found->get_interface());
            return value.get_type() == PVNLib::PROPERTY_COLOR_MAP ? value.get_color_map_value().get_color().r
                                                                  : value.get_color().r;
        };
        const std::string before = saved(editor);
        const double original = stored();
        const Controls::RealColor previous = swatch->get_color();
        // Red jumps to the other half of the range: 0.6 becomes 0.25 and 0.5 becomes 0.75, so it
        // differs from the original by at least a quarter. The numbers are exact in binary, which
        // keeps the comparisons free of rounding.
        const Controls::RealColor pasted{original > 0.5 ? 0.25 : 0.75, 0.5, 0.125, 1.0};
        // Raises the event of the kind of row that was found. For a plain colour row the callers
        // pass the swatch's event in both places, because there is no map to take the second one
        // from; the sender being the swatch then selects the first.
        const auto raise = [&](Controls::ControlEvent& colour_row, Controls::ControlEvent& map_row, auto& arguments) {
            (sender == swatch ? colour_row : map_row).raise(arguments);
        };
        auto* map = dynamic_cast<Controls::ColorMapControl*>(sender);

        // Cancelled: the picker coloured the swatch live; the colour before it comes back and nothing is kept.
        answer_dialog("Color Picker", Qt::Key_Escape, [&](QWidget&) {
            swatch->set_color(pasted);
            // Checked while the picker is still open, to show that the component does take the
            // colour live. Without it the return to the old colour after the cancel would prove
            // nothing.
            EXPECT_DOUBLE_EQ(stored(), pasted.red);
        });
        // The click opens the picker, and raise returns only once the answer set up above has
        // closed it. The four checks after it see the state after the cancel.
        Controls::ControlNotificationEventArgs click(sender);
        raise(swatch->click_event, map != nullptr ? map->swatch_click : swatch->click_event, click);
        EXPECT_EQ(steps(editor), 0u);
        EXPECT_DOUBLE_EQ(stored(), original);
        EXPECT_DOUBLE_EQ(swatch->get_color().red, previous.red);
        EXPECT_FALSE(editor.get_undo_list().is_locked());

        // A paste: the control shows the pasted colour and reports both.
        swatch->set_color(pasted);
        // The event carries the colour from before and the new one as read back from the control.
        // The swatch shows the new colour already when the event comes, so the old one cannot be
        // taken from it any more.
        Controls::ColorControl::ColorPasteEventArgs paste(sender, previous, swatch->get_color());
        raise(swatch->paste_event, map != nullptr ? map->color_paste : swatch->paste_event, paste);
        EXPECT_EQ(steps(editor), 1u);
        EXPECT_DOUBLE_EQ(stored(), pasted.red);
        editor.get_undo_list().undo();
        EXPECT_DOUBLE_EQ(stored(), original);
        EXPECT_EQ(saved(editor), before);
    }});
}

TEST_F(FilterEditorPanelsTest, AFilterControlsSliderDragIsLiveAndOneStepBackToTheSavedBytes)
{
    in_session(
        {[this](FilterEditorForm& editor) {
            Controls::ValueControl* slider = nullptr;
            std::wstring name;
            for (const auto& row : editor.get_filter_controls().get_rows())
                if (auto* control = dynamic_cast<Controls::ValueControl*>(row->m_control);
                    control != nullptr && slider == nullptr &&
                    (control->get_type() == Controls::VALUE_INTEGER || control->get_type() == Controls::VALUE_REAL))
                {
                    slider = control;
                    name = row->m_component->get_name();
                }
            ASSERT_NE(slider, nullptr);
            // The component is fetched by name from the workspace's manager, because saved() and
            // the undo are checked against that copy of the filter.
            PVNLib::FilterComponent& component = *editor.get_workspace().get_component_manager()->get_component(name);
            const auto stored = [&] {
                return component.get_property(L"ControlValue", PVNLib::PROPERTY_INTERFACE_ORDINARY);
            };
            const std::string before = saved(editor);
            const PVNLib::Property original = stored();
            const Controls::ValueModel& model = slider->get_model();
            slider->begin_change();
            // Three places in the range, apart from each other and from the ends. For an integer
            // range of 0 to 10 the cast cuts 1.3, 4.1 and 7.7 down to 1, 4 and 7. The slider must
            // not start on any of them, as each one is expected to differ from the original.
            for (const double step : {0.13, 0.41, 0.77})
            {
                if (slider->get_type() == Controls::VALUE_INTEGER)
                    slider->set_value(
                        static_cast<std::uint32_t>(model.get_integer_minimum() +
                                                   (model.get_integer_maximum() - model.get_integer_minimum()) * step));
                else
                    slider->set_real_value(model.get_real_minimum() +
                                           (model.get_real_maximum() - model.get_real_minimum()) * step);
                slider->raise_change_event();
                EXPECT_FALSE(stored().equals(original)) << step;
                EXPECT_EQ(steps(editor), 0u) << step;
            }
            slider->end_change();
            // As with the size, the report after end_change is the one that records. The three
            // live changes have recorded nothing, so a single undo has to cover all of them.
            slider->raise_change_event();
            EXPECT_EQ(steps(editor), 1u);
            EXPECT_FALSE(editor.get_undo_list().is_locked());
            editor.get_undo_list().undo();
            EXPECT_TRUE(stored().equals(original));
            EXPECT_EQ(saved(editor), before);
        }},
        example_filter("filters/engine/classes/SliderControl.pvxml"));
}

// The Settings page lays its rows out one under the other in the filter's controls order, and a value change on
// any row, not only the first, is one step back to the saved bytes.
TEST_F(FilterEditorPanelsTest, EveryFilterControlsRowHasAPlaceOfItsOwnAndTakesAValueChange)
{
    std::ifstream file(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/engine/classes/SliderControl.pvxml",
                       std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Replaces the first place where the text occurs and fails if there is none, so an example
    // that was reworded shows up here and not as a puzzling count of rows later.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // A second slider, after the first in name order, drives the contrast.
    replace("<Brightness source=\"slider\" value=\"0.5\"/>",
            "<Brightness source=\"slider\" value=\"0.5\"/><Contrast source=\"strength\" value=\"0.5\"/>");
    // The first closing tag is followed by the new control, so it becomes the next element after
    // the existing slider. Its id "strength" sorts after "slider", and the Contrast source added
    // above refers to it.
    replace("</SliderControl>", "</SliderControl><SliderControl id=\"strength\"><UseRemapping value=\"false\"/>"
                                "<Value value=\"0.3\"/></SliderControl>");
    in_session(
        {[](FilterEditorForm& editor) {
            const auto& rows = editor.get_filter_controls().get_rows();
            ASSERT_EQ(rows.size(), 2u);
            // Two rows at the same height would fall together into one entry of the set, so equal
            // sizes of the set and the rows mean that every row has its own place.
            std::set<double> tops;
            for (const auto& row : rows)
            {
                tops.insert(row->m_row_panel->get_bounds().top);
                // Each row is labelled with its control's name, "Untitled" for a control without one.
                ASSERT_NE(row->m_lock, nullptr);
                const std::wstring name =
                    PVNLib::ControlComponent::get_name_property(*row->m_component).get_localized_string().get_value();
                EXPECT_EQ(row->m_lock->get_text(), name.empty() ? std::wstring(L"Untitled") : name);
            }
            EXPECT_EQ(tops.size(), rows.size());
            const std::string before = saved(editor);
            for (const auto& row : rows)
            {
                auto* slider = dynamic_cast<Controls::ValueControl*>(row->m_control);
                ASSERT_NE(slider, nullptr);
                const std::string name = Zelk::Strings::to_utf8(row->m_component->get_name());
                // There is no begin_change here: a single report outside a drag is a complete
                // change and becomes its step at once. Both sliders must start above their
                // minimum, as the new one does with 0.3, or there would be no change to record.
                slider->set_real_value(slider->get_model().get_real_minimum());
                slider->raise_change_event();
                EXPECT_EQ(steps(editor), 1u) << name;
                editor.get_undo_list().undo();
                // The undone step still counts, so the list is emptied before the next row expects
                // exactly one.
                editor.get_undo_list().clear();
                EXPECT_EQ(saved(editor), before) << name;
            }
        }},
        save_user_filter(text, L"Two sliders"));
}

// A Curve Control shown in the preview renders at the curve's own size: its picture is the curve picture, and the
// render ends without a failure.
TEST_F(FilterEditorPanelsTest, ACurveControlInThePreviewRendersAsTheCurvePicture)
{
    in_session({[this](FilterEditorForm& editor) {
                   editor.preview_area().set_preview_component(L"curve");
                   // The picture is there only when the render is done, so the rectangle is looked
                   // at after the wait. A left and right edge that coincide would mean that no
                   // curve picture is shown.
                   EXPECT_TRUE(run_until([&] { return editor.get_preview_manager()->is_rendering_complete(); }, 30));
                   EXPECT_TRUE(editor.get_preview().get_curve_rect().right >
                               editor.get_preview().get_curve_rect().left);
               }},
               example_filter("filters/engine/classes/CurveControl.pvxml"));
}

// A map control's image placement: a live change applies it with no undo step, the commit is one step from the
// value the edit began with, and a property that is no map value is refused.
TEST_F(FilterEditorPanelsTest, AMapControlsPlacementIsLiveThenOneStepFromTheValueTheEditBeganWith)
{
    in_session({[this](FilterEditorForm& editor) {
                   std::optional<PVNLib::Property> found;
                   PVNLib::FilterComponent* component = component_with(editor, PVNLib::PROPERTY_COLOR_MAP, found);
                   ASSERT_NE(component, nullptr);
                   auto* map =
                       settings_editor<Controls::MappableControl>(editor, *component, PVNLib::PROPERTY_COLOR_MAP);
                   ASSERT_NE(map, nullptr);
                   const auto stored = [&] {
                       return component->get_property(found->get_name(), found->get_interface())
                           .get_color_map_value()
                           .get_settings()
                           .get_placement();
                   };
                   const std::string before = saved(editor);
                   // A copy of the value from before the edit. It is passed to every call below as
                   // the value to go back to, whatever the live changes have stored meanwhile.
                   const PVNLib::Property start = component->get_property(found->get_name(), found->get_interface());
                   // A commit that changes nothing is no step: the filter stays unmodified.
                   editor.apply_map_control_value(*component, start, *map, true);
                   EXPECT_EQ(steps(editor), 0u);
                   Controls::MapImagePlacement placement = map->get_placement();
                   // Both fields are switched to a value that is not the present one: an anchor of
                   // 2 becomes 0 and any other becomes 2, and the tiling switches between 1 and 0
                   // in the same way.
                   placement.horizontal_anchor = placement.horizontal_anchor == 2 ? 0 : 2;
                   placement.tiling_mode = placement.tiling_mode == 1 ? 0 : 1;
                   {
                       // The control's own report would record the change itself.
                       Controls::SuppressedEvent quiet(map->placement_change);
                       // The event is quiet only up to the end of this inner block. The calls
                       // after it are then the only ones that carry the new placement into the
                       // filter.
                       map->set_placement(placement);
                   }
                   // With false the value goes into the component and nothing is recorded, with
                   // true it becomes a step. The commit below compares with the value from the
                   // start: compared with what is stored by then, it would find no difference and
                   // record nothing.
                   editor.apply_map_control_value(*component, start, *map, false);
                   EXPECT_EQ(stored().get_horizontal_anchor(), placement.horizontal_anchor);
                   EXPECT_EQ(steps(editor), 0u);
                   editor.apply_map_control_value(*component, start, *map, true);
                   EXPECT_EQ(steps(editor), 1u);
                   EXPECT_EQ(stored().get_tiling_mode(), placement.tiling_mode);
                   editor.get_undo_list().undo();
                   EXPECT_EQ(saved(editor), before);

                   // A text property, chosen because it exists on the same component but holds no
                   // map value.
                   const PVNLib::Property name = component->get_property(L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                   const std::uint64_t count = steps(editor);
                   // Written out as try and catch, so that the class of the exception is checked
                   // along with the beginning of its message. Reaching the line after the call is
                   // a failure of its own.
                   try
                   {
                       editor.apply_map_control_value(*component, name, *map, true);
                       ADD_FAILURE() << "a name was taken as a map value";
                   }
                   catch (const Zelk::RuntimeError& error)
                   {
                       EXPECT_EQ(error.get_message().rfind(L"Invalid final_property type = ", 0), 0u);
                   }
                   EXPECT_EQ(steps(editor), count);
               }},
               example_filter("filters/engine/classes/ColorMapControl.pvxml"));
}

// The thumbnail sizes are undo steps; the View menu's preview items follow the zoom and the border its item.
TEST_F(FilterEditorPanelsTest, ThumbnailSizesAreStepsAndThePreviewItemsFollowTheZoom)
{
    in_session({[](FilterEditorForm& editor) {
        const std::uint32_t size = editor.get_workspace().get_thumbnail_size();
        // Goes to 0 from size 2 and to 2 from any other, so the command has something to change.
        // Given the same size a second time, it must add no step.
        const std::int32_t other = size == 2 ? 0 : 2;
        editor.editing().set_thumbnail_size_command(other);
        EXPECT_EQ(editor.get_workspace().get_thumbnail_size(), static_cast<std::uint32_t>(other));
        EXPECT_EQ(steps(editor), 1u);
        editor.editing().set_thumbnail_size_command(other);
        EXPECT_EQ(steps(editor), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.get_workspace().get_thumbnail_size(), size);

        Controls::FilterPreview& preview = editor.get_preview();
        Controls::MainMenu& menu = editor.get_form().get_main_menu();
        const auto enabled = [&](std::uint32_t id) { return menu.get_item(id)->is_enabled(); };
        // At the largest zoom there is nothing left to zoom in to, while the other three items
        // have something to do. The menu is updated by hand in this part; the part further down
        // leaves the update to the preview's own zoom.
        preview.set_zoom(preview.get_max_zoom_factor());
        editor.editing().update_preview_menu(true);
        EXPECT_FALSE(enabled(Ids::ZOOM_IN));
        EXPECT_TRUE(enabled(Ids::ZOOM_OUT));
        EXPECT_TRUE(enabled(Ids::ACTUAL_PIXELS));
        EXPECT_TRUE(enabled(Ids::ZOOM_TO_FIT));
        preview.reset_zoom();
        editor.editing().update_preview_menu(true);
        EXPECT_TRUE(enabled(Ids::ZOOM_IN));
        EXPECT_FALSE(enabled(Ids::ACTUAL_PIXELS));
        const bool seamless = editor.get_preview_manager()->get_settings(true).seamless;
        EXPECT_EQ(enabled(Ids::SHOW_BORDER), seamless);
        // The border needs both the tiling and the check mark. The expected value is put together
        // from the two, so the check holds for a filter that starts with tiling on as well as off.
        EXPECT_EQ(preview.is_border_visible(), seamless && menu.get_item(Ids::SHOW_BORDER)->is_checked());
        // A zoom of the preview itself brings the items and the Actual Pixels button along.
        preview.set_zoom(preview.get_max_zoom_factor());
        EXPECT_FALSE(enabled(Ids::ZOOM_IN));
        EXPECT_TRUE(enabled(Ids::ACTUAL_PIXELS));
        EXPECT_TRUE(editor.get_window_parts().actual_pixels->is_enabled());
        preview.reset_zoom();
        EXPECT_TRUE(enabled(Ids::ZOOM_IN));
        EXPECT_FALSE(editor.get_window_parts().actual_pixels->is_enabled());
        // With false all five items are disabled whatever the zoom and the tiling are, and the
        // border is hidden along with them.
        editor.editing().update_preview_menu(false);
        for (const std::uint32_t id :
             {Ids::ZOOM_IN, Ids::ZOOM_OUT, Ids::ACTUAL_PIXELS, Ids::ZOOM_TO_FIT, Ids::SHOW_BORDER})
            EXPECT_FALSE(enabled(id)) << id;
        EXPECT_FALSE(preview.is_border_visible());
    }});
}

// Show Border follows seamless tiling and its own check mark: a border the user hid stays hidden when seamless
// tiling comes back, and with seamless tiling off no check shows it.
TEST_F(FilterEditorPanelsTest, TheBorderShowsWhileSeamlessTilingIsOnAndItsItemIsChecked)
{
    in_session({[](FilterEditorForm& editor) {
                   Controls::FilterPreview& preview = editor.get_preview();
                   Controls::MenuItem& border = *editor.get_form().get_main_menu().get_item(Ids::SHOW_BORDER);
                   // The present size is passed back with each switch of the tiling, so only the
                   // tiling changes and no new size comes into play.
                   const double size = settings(editor).size;
                   editor.set_seamless(true, size);
                   ASSERT_TRUE(border.is_enabled());
                   EXPECT_TRUE(border.is_checked());
                   EXPECT_TRUE(preview.is_border_visible());
                   // This takes the check away as a user would. What follows shows that the choice
                   // is kept: tiling goes off and on again, and the border stays hidden until the
                   // item is chosen once more.
                   choose(editor, Ids::SHOW_BORDER);
                   EXPECT_FALSE(border.is_checked());
                   EXPECT_FALSE(preview.is_border_visible());
                   editor.set_seamless(false, size);
                   EXPECT_FALSE(border.is_enabled());
                   editor.set_seamless(true, size);
                   EXPECT_FALSE(preview.is_border_visible());
                   choose(editor, Ids::SHOW_BORDER);
                   EXPECT_TRUE(preview.is_border_visible());
                   editor.set_seamless(false, size);
                   EXPECT_FALSE(preview.is_border_visible());
                   // Called directly, because the item is disabled while tiling is off and the
                   // choose helper would stop at it. The check mark may change, but the border
                   // stays hidden as long as there is no tiling.
                   editor.menu_commands().toggle_border();
                   EXPECT_FALSE(preview.is_border_visible());
               }},
               example_filter("filters/noises/Cells.pvxml"));
}

// A connected control, selected, tells what it adds to the filter's controls; its name is a text per language.
TEST_F(FilterEditorPanelsTest, ASelectedConnectedControlIsShownWithoutAFailure)
{
    in_session({[](FilterEditorForm& editor) {
                   ASSERT_TRUE(editor.get_workspace().get_component_manager()->has_component(L"slider"));
                   editor.get_workspace().deselect_all();
                   // The selection alone is set here and the panel is brought up to date by an
                   // explicit call, so the check after it is about that update. The component is
                   // compared by address, as the panel must show the workspace's own object.
                   editor.get_workspace().select_components({L"slider"});
                   // A failure here reaches the session's check.
                   editor.preview_area().update_properties_panel();
                   EXPECT_EQ(editor.get_component_settings().get_filter_item(),
                             editor.get_workspace().get_component_manager()->get_component(L"slider"));
               }},
               example_filter("filters/engine/classes/SliderControl.pvxml"));
}

// The help link names a component's class whatever it is and whichever of its areas is chosen: a slider control
// as a picture component.
TEST_F(FilterEditorPanelsTest, TheHelpLinkNamesTheClassOfAControlAsOfAPictureComponent)
{
    in_session({[](FilterEditorForm& editor) {
                   PVNLib::ComponentManager& manager = *editor.get_workspace().get_component_manager();
                   // Two components with two areas each. The expected text is built from the
                   // class's display name alone, so the area and the type given must make no
                   // difference to it.
                   const struct
                   {
                       const wchar_t* name;
                       std::int32_t area;
                       std::uint32_t type;
                   } cases[] = {{L"slider", 0, 0}, {L"slider", 1, 5}, {L"top", 0, 0}, {L"top", 1, 5}};
                   for (const auto& c : cases)
                   {
                       PVNLib::FilterComponent& component = *manager.get_component(c.name);
                       EXPECT_EQ(PVN::EditorPreviewArea::properties_help_text(component, c.area, c.type),
                                 L"Help: " + component.get_class_info().get_display_name() + L" Component")
                           << c.name << " " << c.area;
                   }
               }},
               example_filter("filters/engine/classes/SliderControl.pvxml"));
}

// The component settings panel shows the values and the sources that undo, redo and a new wire leave, without
// the component being chosen again.
TEST_F(FilterEditorPanelsTest, TheComponentSettingsFollowUndoRedoAndRewiring)
{
    in_grouped_session([](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        PVN::ComponentSettings& panel = editor.get_component_settings();
        // Returns a copy of the row's property, so a value kept from before a change is not
        // altered by it. A missing row fails right here with its name, and the empty result then
        // counts as unequal in the helper below.
        const auto shown = [&panel](const std::wstring& name) -> std::optional<PVNLib::Property> {
            for (const auto& row : panel.get_rows())
                if (row->m_property.get_name() == name)
                    return row->m_property;
            ADD_FAILURE() << "no row " << Zelk::Strings::to_utf8(name);
            return std::nullopt;
        };
        const auto equal = [](const std::optional<PVNLib::Property>& row, const PVNLib::Property& value) {
            return row && row->equals(value);
        };
        PVNLib::FilterComponent& blend = *master.get_component(L"blend");
        panel.show_filter_item(&blend, false, 0);
        const PVNLib::Property before = blend.get_property(L"Opacity", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        PVNLib::Property after(before);
        after.set_real(0.5);
        // The last argument is false, and the change is recorded as a step, which the undo and
        // redo below rely on. The panel is not told to show the component again between these
        // calls.
        editor.set_filter_item_property(blend, before, after, false);
        EXPECT_TRUE(equal(shown(L"Opacity"), after));
        editor.get_undo_list().undo();
        EXPECT_TRUE(equal(shown(L"Opacity"), before));
        editor.get_undo_list().redo();
        EXPECT_TRUE(equal(shown(L"Opacity"), after));
        editor.get_undo_list().undo();

        // The result's source row names the component a new wire brings.
        PVNLib::FilterComponent& result = *master.get_component(L"result");
        panel.show_filter_item(&result, false, 0);
        const std::optional<PVNLib::Property> wired_before = shown(L"Source");
        ASSERT_TRUE(wired_before);
        Controls::FilterEditor& workspace = editor.get_workspace();
        // Stands for a wire drawn from "warm" to the Source input of "result". Raising the
        // workspace's event sends it the same way as a wire let go with the mouse.
        Controls::FilterEditor::ComponentConnectDisconnectEventArgs connect(
            &workspace, master.get_renderable_component(L"warm"), nullptr,
            master.get_connection_point(L"result", L"Source"));
        workspace.m_on_component_connect_disconnect.raise(connect);
        EXPECT_TRUE(equal(shown(L"Source"), result.get_property(L"Source", PVNLib::PROPERTY_INTERFACE_ORDINARY)));
        // The row must differ from the old source as well as agree with the component. Agreement
        // alone would also hold if the wire had been ignored.
        EXPECT_FALSE(equal(shown(L"Source"), *wired_before));
        editor.get_undo_list().undo();
        EXPECT_TRUE(equal(shown(L"Source"), *wired_before));
    });
}

namespace
{

// An item whose properties the test sets, as a component whose interface a change alters.
class ListedItem : public PVNLib::FilterItem
{
public:
    ListedItem(PVNLib::ComponentManager* manager, const PVNLib::ClassInfo& info)
        : PVNLib::FilterItem(manager), m_info(info)
    {
        // Two properties that differ only in name, both false. The panel makes one row for each,
        // so taking one away leaves a row without a property behind it.
        for (const wchar_t* name : {L"First", L"Second"})
            properties.emplace_back(name, name, PVNLib::PROPERTY_BOOL, 1, PVNLib::PROPERTY_INTERFACE_ORDINARY, false);
    }
    std::wstring get_display_name() const override { return L"Listed"; }
    const PVNLib::ClassInfo& get_class_info() const override { return m_info; }
    std::wstring get_description() const override { return L""; }
    // Hands out the list as it stands, whatever interface is asked for, and replaces what the
    // caller's list held. A change to the member is therefore seen at the next question.
    void get_properties(PVNLib::PropertiesList& list, std::uint32_t) const override { list = properties; }

    // Open to the test, which removes an entry while the panel still shows a row for it.
    PVNLib::PropertiesList properties;

private:
    // Only referred to, not copied, so the class info passed to the constructor has to be alive
    // whenever the item is asked for it.
    const PVNLib::ClassInfo& m_info;
};

} // namespace

// A full refresh after a change that took a row's property away builds the rows anew on the next pass, without a
// failure; short of a full refresh, that row is the item's error.
TEST_F(FilterEditorPanelsTest, AFullRefreshAfterARowsPropertyWentBuildsTheRowsAnew)
{
    // Declared outside the session because both turns use the item. The deleter calls release()
    // before delete, so a plain unique_ptr with its default deleter would skip a step.
    std::unique_ptr<ListedItem, void (*)(ListedItem*)> item(nullptr, [](ListedItem* shown) {
        shown->release();
        delete shown;
    });
    in_session({[&](FilterEditorForm& editor) {
                    PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
                    ASSERT_FALSE(master.get_components().empty());
                    // The item needs some class info to refer to, and the one of the manager's
                    // first component serves. The check before it makes sure there is a first
                    // component.
                    item.reset(new ListedItem(&master, master.get_components().begin()->second->get_class_info()));
                    PVN::ComponentSettings& panel = editor.get_component_settings();
                    panel.show_filter_item(item.get(), false, 0);
                    ASSERT_EQ(panel.get_rows().size(), 2u);
                    // Takes the property "Second" away while its row is still in the panel. The
                    // item does not report the change, so the panel knows of it only when it is
                    // refreshed.
                    item->properties.pop_back();
                    PVN::EditorPanelSession& session = editor;
                    // A partial refresh reads each row's property again by name, and the second
                    // row's is gone. The name in the message is empty because the item was given
                    // none.
                    EXPECT_EQ(ParvaneTest::message_of([&] { session.refresh_component_settings(false); }),
                              L"Filter item '' does not have property 'Second' (interface 1).");
                    // The full refresh returns without an error, but the new rows come only on the
                    // next pass. The number of rows is therefore checked in the second turn.
                    EXPECT_EQ(ParvaneTest::message_of([&] { session.refresh_component_settings(true); }),
                              L"<no exception>");
                },
                [&](FilterEditorForm& editor) {
                    PVN::ComponentSettings& panel = editor.get_component_settings();
                    ASSERT_EQ(panel.get_rows().size(), 1u);
                    EXPECT_EQ(panel.get_rows().front()->m_property.get_name(), L"First");
                    // The panel is taken off the item before the session ends. The item belongs to
                    // the test and not to the filter, so the panel should not go on referring to
                    // it.
                    panel.show_filter_item(nullptr, false, 0);
                }});
}

// A preset that reaches the filter's copies shows its control values in the component settings panel at once: the
// shown slider's row takes the preset's value without the slider being chosen again.
TEST_F(FilterEditorPanelsTest, AnAppliedPresetShowsItsValuesInTheComponentSettings)
{
    in_session({[](FilterEditorForm& editor) {
                   PVNLib::FilterComponent& slider =
                       *editor.get_workspace().get_component_manager()->get_component(L"slider");
                   PVN::ComponentSettings& panel = editor.get_component_settings();
                   panel.show_filter_item(&slider, false, 0);
                   const auto shown = [&panel]() -> std::optional<PVNLib::Property> {
                       for (const auto& row : panel.get_rows())
                           if (row->m_property.get_name() == L"Value")
                               return row->m_property;
                       return std::nullopt;
                   };
                   PVNLib::Preset before_preset;
                   // The preset is taken before the slider is moved, so it holds the old value.
                   // Applying it later is thus a change the panel can be seen to follow.
                   editor.get_preview_manager()->store_to_preset(before_preset);
                   const PVNLib::Property before = slider.get_property(L"Value", PVNLib::PROPERTY_INTERFACE_ORDINARY);
                   double minimum = 0;
                   double maximum = 0;
                   before.get_real_range(minimum, maximum);
                   PVNLib::Property after(before);
                   // Moves to the maximum, or to the minimum if the slider is there already: in a
                   // range of 0 to 1 a value of 0.5 goes to 1 and a value of 1 goes to 0.
                   after.set_real(before.get_real() != maximum ? maximum : minimum);
                   editor.set_filter_item_property(slider, before, after, false);
                   ASSERT_TRUE(shown().has_value());
                   // Confirms that the row shows the moved value first. Without this, a row that
                   // had kept the old value throughout would pass the last check.
                   ASSERT_TRUE(shown()->equals(after));

                   editor.apply_preset(before_preset, nullptr);
                   EXPECT_TRUE(slider.get_property(L"Value", PVNLib::PROPERTY_INTERFACE_ORDINARY).equals(before));
                   ASSERT_TRUE(shown().has_value());
                   EXPECT_TRUE(shown()->equals(before)) << shown()->get_real();
               }},
               example_filter("filters/engine/classes/SliderControl.pvxml"));
}

// An applied preset has every box of the workspace drawn anew: a control's box shows the preset's value. The boxes,
// which show their first thumbnails, are drawn again and again while the thumbnails the preset asks for render
// (which ThreadSanitizer watches): once they are done, every box shows the thumbnail that was rendered for it.
TEST_F(FilterEditorPanelsTest, AnAppliedPresetHasTheWorkspacesBoxesDrawnAnew)
{
    in_session({[this](FilterEditorForm& editor) {
                   Controls::FilterEditor& workspace = editor.get_workspace();
                   PVNLib::RenderingManager& thumbnails = *editor.get_thumbnails_manager();
                   // With no boxes at all, the loops below would pass without checking anything.
                   ASSERT_FALSE(workspace.get_item_infos().empty());
                   // The boxes show the session's first thumbnails.
                   ASSERT_TRUE(run_until([&] { return thumbnails.is_rendering_complete(); }, 120, false));
                   for (const auto& [name, info] : workspace.get_item_infos())
                   {
                       // Rendering a box clears its mark, and the check after it makes sure of
                       // that. Every mark found after the preset is applied must then come from
                       // the preset.
                       info->render();
                       ASSERT_FALSE(info->is_dirty()) << Zelk::Strings::to_utf8(name);
                   }
                   PVNLib::Preset preset;
                   // The preset is made from the present state, so applying it changes no value.
                   // The boxes have to be drawn anew all the same, since nothing here compares the
                   // old values with the new.
                   editor.get_preview_manager()->store_to_preset(preset);
                   editor.apply_preset(preset, nullptr);
                   for (const auto& [name, info] : workspace.get_item_infos())
                       EXPECT_TRUE(info->is_dirty()) << Zelk::Strings::to_utf8(name);

                   // Drawn anew between short turns of the event loop, so that most redraws fall while a
                   // thumbnail renders; the deadline only guards against a hang.
                   const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                   while (!thumbnails.is_rendering_complete() && std::chrono::steady_clock::now() < deadline)
                   {
                       // Marks every box for drawing, and the loop after it draws them, while the
                       // rendering of the thumbnails goes on. The short turn of the event loop
                       // below lets finished thumbnails come in between two redraws.
                       workspace.update_all_item_drawings();
                       for (const auto& [name, info] : workspace.get_item_infos())
                           info->render();
                       ParvaneTest::run_environment(application->get_environment(), 0.001);
                   }
                   // The loop ends either with the thumbnails done or at the deadline. This tells
                   // the two apart before the pictures are compared.
                   ASSERT_TRUE(thumbnails.is_rendering_complete());
                   std::size_t shown = 0;
                   for (const auto& [name, info] : workspace.get_item_infos())
                   {
                       // Boxes that cannot have a thumbnail, or have none, offer no picture to
                       // compare. They are passed over and not counted.
                       if (!info->can_have_thumbnail() || !info->has_thumbnail())
                           continue;
                       const PVNLib::RenderingBlock& box = info->get_rendering_block();
                       const PVNLib::RenderingBlock& rendered = info->get_target_rendering_block();
                       // The comparison reads the low precision bitmaps, so both blocks have to be
                       // of that kind.
                       ASSERT_FALSE(box.is_high_precision());
                       ASSERT_FALSE(rendered.is_high_precision());
                       bool same = true;
                       // Every pixel is compared in all four channels, over the size of the box's
                       // own picture. After the first difference the && no longer reads the
                       // pictures, and the result stays false.
                       for (std::int32_t y = 0; y < box.get_height(); ++y)
                           for (std::int32_t x = 0; x < box.get_width(); ++x)
                               for (int c = 0; c < 4; ++c)
                                   same = same && box.get_low_precision_bitmap().get_row(y)[x].channels[c] ==
                                                      rendered.get_low_precision_bitmap().get_row(y)[x].channels[c];
                       EXPECT_TRUE(same) << Zelk::Strings::to_utf8(name);
                       EXPECT_TRUE(dynamic_cast<const Controls::ComponentInfo&>(*info).is_thumbnail_valid())
                           << Zelk::Strings::to_utf8(name);
                       ++shown;
                   }
                   // Since boxes can be passed over above, the number compared is checked as well.
                   // A loop that skipped all of them would otherwise look like a success.
                   EXPECT_GE(shown, 2u);
               }},
               example_filter("filters/engine/classes/SliderControl.pvxml"));
}

// A wire let go on the shown component's required input changes its row's kind: the rows are built anew once the
// connect event has ended (not under it), the row names the source, and the undo brings the warning back; a
// rebuild still waiting when another item is shown leaves that item's rows alone.
TEST_F(FilterEditorPanelsTest, AWiredRequiredInputsRowNamesItsSourceAfterTheEventAndItsUndoWarnsAgain)
{
    std::string text = ParvaneApplicationTest::three_instance_filter();
    const std::string wired = "<Source source=\"blend\"/>";
    ASSERT_NE(text.find(wired), std::string::npos);
    // Cuts the wire to the result's source in the text before the filter is loaded, so that the
    // session opens with a required input that is not connected. The check before it fails if the
    // text no longer has that wire.
    text.replace(text.find(wired), wired.size(), "<Source/>");
    // The address is used in two ways: to read the row, and to tell whether the row is still the
    // same one. It is looked up anew in each turn, because a rebuild ends the old row.
    const auto row = [](FilterEditorForm& editor) -> PVN::PropertyEditorRow* {
        for (const auto& entry : editor.get_component_settings().get_rows())
            if (entry->m_property.get_name() == L"Source")
                return entry.get();
        return nullptr;
    };
    const auto row_text = [&row](FilterEditorForm& editor) {
        PVN::PropertyEditorRow* source = row(editor);
        return source != nullptr && source->m_editor != nullptr ? Zelk::Strings::to_utf8(source->m_editor->get_text())
                                                                : std::string("<no row>");
    };
    const auto connect = [](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        Controls::FilterEditor& workspace = editor.get_workspace();
        PVNLib::ConnectionPoint* input = master.get_connection_point(L"result", L"Source");
        // A new wire from "warm" to the result's Source, raised as the workspace's own event. It
        // is a lambda of its own so that the turn can check the rows as soon as the event has
        // returned.
        Controls::FilterEditor::ComponentConnectDisconnectEventArgs wire(
            &workspace, master.get_renderable_component(L"warm"), nullptr, input);
        workspace.m_on_component_connect_disconnect.raise(wire);
    };
    const auto expect_named = [&](FilterEditorForm& editor) {
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        PVN::PropertyEditorRow* source = row(editor);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->m_property.get_type(), PVNLib::PROPERTY_ITEM_REFERENCE);
        EXPECT_EQ(source->m_property.get_item_reference(), master.get_renderable_component(L"warm"));
        const std::string caption =
            Zelk::Strings::to_utf8(master.get_renderable_component(L"warm")->get_class_info().get_display_name());
        ASSERT_FALSE(caption.empty());
        EXPECT_NE(row_text(editor).find(caption), std::string::npos) << row_text(editor);
    };
    // Shared between the turns and the checks: the row from before the wire is kept only to be
    // compared by address.
    PVN::PropertyEditorRow* unwired = nullptr;
    std::uint64_t before = 0;
    in_session({[&](FilterEditorForm& editor) {
                    editor.get_workspace().deselect_all();
                    editor.get_workspace().select_components({L"result"});
                    editor.preview_area().update_properties_panel();
                    ASSERT_EQ(editor.get_component_settings().get_filter_item(),
                              editor.get_workspace().get_component_manager()->get_component(L"result"));
                    // The row shows the warning in place of an editor for a source. This is the
                    // state that the undo has to bring back two turns later.
                    ASSERT_EQ(row_text(editor), "Must Be Connected!");
                    unwired = row(editor);
                    before = steps(editor);
                    connect(editor);
                    // The wire is recorded as a step at once, although the rows are still the old
                    // ones. Only the rebuild of the rows is put off, not the change of the filter.
                    EXPECT_EQ(steps(editor), before + 1);
                    // Under the connect event the rows stand as they were.
                    EXPECT_EQ(row(editor), unwired);
                },
                [&](FilterEditorForm& editor) {
                    expect_named(editor);
                    // Undone at the end of this turn and checked in the next one, because the undo
                    // changes the kind of the row again and the rebuild needs a pass of the event
                    // loop.
                    editor.get_undo_list().undo();
                },
                [&](FilterEditorForm& editor) {
                    EXPECT_EQ(row_text(editor), "Must Be Connected!");
                    EXPECT_EQ(row(editor)->m_property.get_type(), PVNLib::PROPERTY_MARKER_15);
                    // Rewired, then another item shown before the rebuild's turn.
                    editor.get_undo_list().redo();
                    editor.get_component_settings().show_filter_item(
                        editor.get_workspace().get_component_manager()->get_component(L"blend"), false, 0);
                },
                [&](FilterEditorForm& editor) {
                    // The waiting rebuild has had its turn by now. The panel must still be on
                    // "blend", and "blend" has no row called Source, so the lookup gives null.
                    EXPECT_EQ(editor.get_component_settings().get_filter_item(),
                              editor.get_workspace().get_component_manager()->get_component(L"blend"));
                    EXPECT_EQ(row(editor), nullptr);
                    // Shown again, the rewired result names its source.
                    editor.get_component_settings().show_filter_item(
                        editor.get_workspace().get_component_manager()->get_component(L"result"), false, 0);
                    expect_named(editor);
                }},
               save_user_filter(text, L"Unwired"));
}

// A change of a property that alters its component's interface (Smudge's Orthogonal) rebuilds the settings rows,
// whichever item they show, once the change's event has ended (a change made with one of the rows' own controls
// finds them standing under its event); any other change reloads the values into the rows that stand.
TEST_F(FilterEditorPanelsTest, AnInterfaceChangingPropertyRebuildsTheSettingsRowsAfterItsEventOthersReloadThem)
{
    const std::wstring mark = L"(marked)";
    struct Case
    {
        const wchar_t* shown;
        const wchar_t* property;
        bool by_row;
        bool rebuilt;
    };
    // Each property is one of the smudge's, toggled.
    const Case cases[] = {
        {L"noise", L"Orthogonal", false, true},
        {L"noise", L"Reverse", false, false},
        {L"smudge", L"Orthogonal", true, true},
        {L"smudge", L"Reverse", true, false},
    };
    // Counts the labels that still have the marked text. A row built anew gets its own caption and
    // loses the mark, while a row that only reloads its value keeps it, so the count tells the two
    // apart without keeping pointers to rows.
    const auto marked = [mark](FilterEditorForm& editor) {
        std::size_t count = 0;
        for (const auto& row : editor.get_component_settings().get_rows())
            count += row->m_label != nullptr && row->m_label->get_text() == mark ? 1 : 0;
        return count;
    };
    const auto value = [](FilterEditorForm& editor, const wchar_t* property) {
        return editor.get_workspace().get_component_manager()->get_component(L"smudge")->get_property(
            property, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    };
    std::vector<std::function<void(FilterEditorForm&)>> turns;
    // Set in the first turn of a case and read in its second, so it has to live outside both
    // lambdas.
    std::size_t labels = 0;
    // Each case adds two turns: one that makes the change and one that looks at the rows after the
    // event has ended. The cases follow each other in one session and nothing is undone, so each
    // property is toggled twice overall.
    for (const Case& c : cases)
    {
        turns.push_back([&, c](FilterEditorForm& editor) {
            PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
            PVN::ComponentSettings& panel = editor.get_component_settings();
            panel.show_filter_item(master.get_component(c.shown), false, 0);
            labels = 0;
            for (const auto& row : panel.get_rows())
                if (row->m_label != nullptr)
                {
                    row->m_label->set_text(mark);
                    ++labels;
                }
            // Rows without a label are not marked and not counted. With no label at all, the later
            // comparison of the counts would hold for both outcomes.
            ASSERT_GT(labels, 0u);
            const std::uint64_t before = steps(editor);
            const PVNLib::Property old_value = value(editor, c.property);
            if (c.by_row)
            {
                Controls::CheckBox* box = nullptr;
                for (const auto& row : panel.get_rows())
                    if (row->m_property.get_name() == c.property)
                        box = dynamic_cast<Controls::CheckBox*>(row->m_editor);
                ASSERT_NE(box, nullptr);
                // The box is switched first and its click raised after, as the handler reads the
                // new state from the box. Setting the state alone is not relied on to report the
                // change.
                box->set_checked(!box->is_checked());
                Controls::ControlNotificationEventArgs click(box);
                box->click_event.raise(click);
            }
            else
            {
                // The change comes from outside the panel: the old value is copied, switched and
                // handed to the editor together with the old one, and no control of the panel is
                // involved.
                PVNLib::Property new_value = old_value;
                new_value.set_bool(!old_value.get_bool());
                editor.set_filter_item_property(*master.get_component(L"smudge"), old_value, new_value, false);
            }
            ASSERT_EQ(steps(editor), before + 1) << Zelk::Strings::to_utf8(c.property);
            EXPECT_NE(value(editor, c.property).get_bool(), old_value.get_bool());
            // Under the change's event every row stands.
            EXPECT_EQ(marked(editor), labels);
        });
        turns.push_back([&, c](FilterEditorForm& editor) {
            // After the pass either all marks are gone or all are kept. A mixture would mean that
            // some rows were replaced and others not, and it fails in both kinds of case.
            EXPECT_EQ(marked(editor), c.rebuilt ? 0u : labels)
                << Zelk::Strings::to_utf8(c.shown) << " " << Zelk::Strings::to_utf8(c.property);
            for (const auto& row : editor.get_component_settings().get_rows())
                if (row->m_property.get_name() == c.property)
                {
                    // Whether the row was rebuilt or reloaded, it has to show the value the smudge
                    // has now.
                    EXPECT_TRUE(row->m_property.equals(value(editor, c.property)));
                }
        });
    }
    in_session(turns, example_filter("filters/smudge/SmudgeDefaults.pvxml"));
}

TEST_F(FilterEditorPanelsTest, ARowsCheckBoxThatChangesTheInterfaceOutlivesItsOwnClick)
{
    // The smudge's "Orthogonal" changes its component's interface, so the panel's rows are all built anew; the
    // check box that made the change must not be freed while its own click is still being handled.
    bool clicking = false;
    bool freed = false;
    bool freed_while_clicking = false;
    in_session({[&](FilterEditorForm& editor) {
                    PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
                    PVN::ComponentSettings& panel = editor.get_component_settings();
                    panel.show_filter_item(master.get_component(L"smudge"), false, 0);
                    Controls::CheckBox* box = nullptr;
                    for (const auto& row : panel.get_rows())
                        if (row->m_property.get_name() == L"Orthogonal")
                            box = dynamic_cast<Controls::CheckBox*>(row->m_editor);
                    ASSERT_NE(box, nullptr);
                    QWidget* native = box->get_handle().get_view()->get_native_view();
                    ASSERT_NE(native, nullptr);
                    // destroyed is sent while the widget is being deleted, and the lambda runs
                    // there and then. It can therefore note whether the click was still being
                    // handled at that moment.
                    QObject::connect(native, &QObject::destroyed, [&] {
                        freed = true;
                        freed_while_clicking = clicking;
                    });
                    box->set_checked(!box->is_checked());
                    Controls::ControlNotificationEventArgs click(box);
                    // True only while the click's event is raised, so a check box freed inside it
                    // is told apart from one freed in a later pass.
                    clicking = true;
                    box->click_event.raise(click);
                    clicking = false;
                    EXPECT_FALSE(freed_while_clicking);
                },
                [&](FilterEditorForm&) {
                    // Built anew on a later pass.
                    EXPECT_TRUE(freed);
                }},
               example_filter("filters/smudge/SmudgeDefaults.pvxml"));
}

} // namespace
