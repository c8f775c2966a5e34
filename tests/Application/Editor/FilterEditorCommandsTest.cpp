// The editor's randomize and channel commands in a running session: each is one undo step that reaches every
// rendering copy of the filter, keeps what the filter's locks hold, and whose undo brings the state before back.
#include "Application/Editor/FilterEditorForm.h"

#include "../Browser/BrowserWindowFixture.h"
#include "EditorSessionFixture.h"
#include "../DialogTestSupport.h"

#include "support/ExceptionMessage.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Edit.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <vector>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::EditorEditing;
using PVN::EditorMirrorSet;
using PVN::FilterEditorForm;

// Adds a one-slider filter to the session fixture, and a way to read that slider's value in any
// rendering copy.
class FilterEditorCommandsTest : public EditorSessionTest
{
protected:
    // The example filter of one slider, saved among the user's filters.
    PVNLib::FilterInfo* slider_filter()
    {
        auto filter = std::make_unique<PVNLib::FilterInfo>();
        PVNLib::Version version;
        // A null result from here makes the session's own assertion fail, so a missing example
        // file fails the test instead of running it on nothing.
        if (filter->load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/SliderControl.pvxml",
                         version) != PVNLib::FILTER_READ_OK)
            return nullptr;
        filter->set_localized_name(Zelk::LocalizedString(L"Slider"));
        // The storage takes the filter over; the returned pointer is the one the session edits.
        return storage().save_filter(std::move(filter), nullptr, my_filters());
    }
    void in_session(const std::function<void(FilterEditorForm&)>& body)
    {
        // The changes are discarded at the end, so the session closes without asking, whatever
        // steps the body left in the undo list.
        run_session(slider_filter(), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true, body);
    }
    // The value of the control of the name in one copy.
    static PVNLib::Property value_in(FilterEditorForm& editor, EditorMirrorSet::Copy copy, const std::wstring& name)
    {
        // The preview's manager comes from the editor, the other copies from the mirror set. The
        // chosen copy must be present, since the pointer is used unchecked.
        PVNLib::RenderingManager* manager =
            copy == EditorMirrorSet::PREVIEW ? editor.get_preview_manager() : editor.get_mirror().get_copy(copy);
        // Each copy has component objects of its own, so the control is looked up by name and
        // never by a pointer taken from another copy.
        return PVNLib::ControlComponent::get_control_value_property(
            *manager->get_component_manager().get_component(name));
    }
};

// A slider's value moved inside its range; any other kind keeps its value.
bool moved(PVNLib::Property& value)
{
    // False leaves the value as it was, so callers assert the result before they rely on a
    // difference.
    if (value.get_type() != PVNLib::PROPERTY_REAL)
        return false;
    double minimum = 0;
    double maximum = 0;
    value.get_real_range(minimum, maximum);
    // Goes to the minimum, or to the maximum when already there. In a range of 0 to 10, a value of
    // 4 becomes 0 and a value of 0 becomes 10, so the result differs whenever the range is not
    // empty.
    value.set_real(value.get_real() == minimum ? maximum : minimum);
    return true;
}

TEST_F(FilterEditorCommandsTest, ARandomizedStateIsOneStepThatKeepsWhatIsLockedInEveryCopy)
{
    in_session([&](FilterEditorForm& editor) {
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        // The state as the session opened it. It is both the value expected for whatever is locked
        // and the state that undo must restore.
        PVNLib::PresetState before;
        before.capture(preview);
        ASSERT_EQ(before.controls.size(), 1u);
        const std::wstring name = before.controls.front().component->get_name();
        PVNLib::PresetState drawn = before;
        drawn.size = before.size * 0.5;
        // Picks 7, or 8 if the filter already has 7, so that the drawn variation surely differs.
        drawn.variation = before.variation == 7 ? 8 : 7;
        drawn.lighting.m_environment.m_name = L"drawn";
        drawn.lighting.m_height_scale = before.lighting.m_height_scale + 0.25;
        ASSERT_TRUE(moved(drawn.controls.front().value));
        // A mix of held and free settings: size and lighting environment are locked, variation and
        // height scale are not. One application therefore has to separate them, even inside the
        // lighting.
        PVNLib::LocksInfo& locks = editor.get_filter_info()->get_locks();
        PVNLib::LightingLocks lighting;
        lighting.m_environment = true;
        locks.set_lighting_locks(lighting);
        locks.set_size_locked(true);
        locks.set_variation_locked(false);
        // The slider is compared in all of these, because a copy that was passed over would go on
        // rendering the old value.
        const std::vector<EditorMirrorSet::Copy> copies = {EditorMirrorSet::PREVIEW,
                                                           EditorMirrorSet::EDITOR,
                                                           EditorMirrorSet::PRESETS,
                                                           EditorMirrorSet::FILTER_CONTROLS,
                                                           EditorMirrorSet::COMPONENT_SETTINGS,
                                                           EditorMirrorSet::CONTROL_PREVIEW};
        // Both rounds share one session. The second can start from the same state because the
        // first ends by undoing its step and comparing the whole state with the one before.
        for (const bool control_locked : {true, false})
        {
            SCOPED_TRACE(control_locked ? "control locked" : "control free");
            locks.get_control_locks()[name] = control_locked;
            // Emptied for each round, so that the count of one below belongs to this application
            // alone.
            editor.get_undo_list().clear();

            editor.apply_randomize_preset(drawn);

            ASSERT_EQ(editor.get_undo_list().get_count(), 1u);
            // The drawn size was half of this; the lock holds the old one. The variation, being
            // free, takes the drawn number.
            EXPECT_DOUBLE_EQ(preview.get_settings(false).size, before.size);
            EXPECT_EQ(preview.get_settings(false).variation, static_cast<std::int32_t>(drawn.variation));
            PVNLib::PresetState shown;
            shown.capture(preview);
            EXPECT_EQ(shown.lighting.m_environment.m_name, before.lighting.m_environment.m_name);
            EXPECT_DOUBLE_EQ(shown.lighting.m_height_scale, drawn.lighting.m_height_scale);
            // The slider follows its own lock, independently of the locks on size and lighting.
            const PVNLib::Property& expected =
                control_locked ? before.controls.front().value : drawn.controls.front().value;
            for (const EditorMirrorSet::Copy copy : copies)
                EXPECT_TRUE(value_in(editor, copy, name).equals(expected)) << copy;

            // One undo has to bring back everything that was applied, since the application was a
            // single step.
            editor.get_undo_list().undo();
            PVNLib::PresetState undone;
            undone.capture(preview);
            // Compares the complete state, so a part that undo left behind shows up even if no
            // check above names it.
            EXPECT_TRUE(undone == before);
            // The presets panel's copy renders each preset with that preset's values: applying a preset leaves
            // it alone.
            for (const EditorMirrorSet::Copy copy : copies)
            {
                if (copy != EditorMirrorSet::PRESETS)
                {
                    EXPECT_TRUE(value_in(editor, copy, name).equals(before.controls.front().value)) << copy;
                }
            }
        }
    });
}

// A panel without a rendering copy is passed over: the randomized state reaches every copy there is, and its
// undo brings them back.
TEST_F(FilterEditorCommandsTest, ARandomizedStateSkipsACopyThatIsMissing)
{
    in_session([&](FilterEditorForm& editor) {
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        PVNLib::PresetState before;
        before.capture(preview);
        ASSERT_EQ(before.controls.size(), 1u);
        const std::wstring name = before.controls.front().component->get_name();
        // Nothing but the slider differs from the state before, so it alone tells which copies
        // were reached.
        PVNLib::PresetState drawn = before;
        ASSERT_TRUE(moved(drawn.controls.front().value));
        EditorMirrorSet& mirror = editor.get_mirror();
        for (const EditorMirrorSet::Copy missing :
             {EditorMirrorSet::CONTROL_PREVIEW, EditorMirrorSet::COMPONENT_SETTINGS})
        {
            SCOPED_TRACE(missing);
            // The manager is kept aside and put back below, so the copy is absent just while the
            // state is applied.
            PVNLib::RenderingManager* kept = mirror.get_copy(missing);
            ASSERT_NE(kept, nullptr);
            mirror.set_copy(missing, nullptr);
            editor.get_undo_list().clear();
            EXPECT_NO_THROW(editor.apply_randomize_preset(drawn));
            // Put back before the undo, which therefore runs with the full set of copies again.
            mirror.set_copy(missing, kept);
            EXPECT_EQ(editor.get_undo_list().get_count(), 1u);
            // Neither of the two copies taken away in turn is in this list, so the same checks
            // serve both rounds. The copy that was absent did not receive the drawn value.
            for (const EditorMirrorSet::Copy copy :
                 {EditorMirrorSet::PREVIEW, EditorMirrorSet::EDITOR, EditorMirrorSet::FILTER_CONTROLS})
                EXPECT_TRUE(value_in(editor, copy, name).equals(drawn.controls.front().value)) << copy;
            editor.get_undo_list().undo();
            // Also the starting point of the next round, which applies the same drawn state again
            // and expects one new step.
            EXPECT_TRUE(value_in(editor, EditorMirrorSet::PREVIEW, name).equals(before.controls.front().value));
        }
    });
}

// Outside an editing session the window has no copies of a filter: a randomized state is refused with the
// window's error (not a read through its missing preview) and leaves no undo step.
TEST_F(FilterEditorCommandsTest, ARandomizedStateOutsideASessionIsRefused)
{
    // The editor is built but no filter is opened in it, so there is no preview manager to apply
    // the state to.
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const std::wstring message =
        ParvaneTest::message_of<Zelk::StateError>([&] { editor.apply_randomize_preset(PVNLib::PresetState()); });
    // Finding the text at position 0 means that the message starts with it; what follows is left
    // open.
    EXPECT_EQ(message.rfind(L"Missing rendering manager in filter editor form ", 0), 0u)
        << Zelk::Strings::to_utf8(message);
    EXPECT_EQ(editor.get_undo_list().get_count(), 0u);
    // Released by hand, as the session fixture does with the editors it makes.
    editor.release();
}

TEST_F(FilterEditorCommandsTest, ARenderChannelItemIsOneStepAndAnIdOutsideTheMenuIsRefused)
{
    in_session([&](FilterEditorForm& editor) {
        const PVN::EditorChannelsState before = editor.current_channels();
        // Item 82 stands for the channel with mask 4, that is bit 2.
        editor.select_render_channels(82);
        EXPECT_EQ(editor.current_channels().shown, 4u);
        // Choosing a channel to look at must not alter which channels are rendered.
        EXPECT_EQ(editor.current_channels().rendered, before.rendered);
        ASSERT_EQ(editor.get_undo_list().get_count(), 1u);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.current_channels().shown, before.shown);
        // 79 is the separator's identifier, inside the menu but no channel; 98 and 0 name no
        // channel either. The message repeats the refused id.
        for (const std::uint32_t id : {79u, 98u, 0u})
        {
            EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([&] { editor.select_render_channels(id); }),
                      L"Unexpected item id " + std::to_wstring(id) + L" for render channels menu item.");
        }
        // Still one: the undone step stays in the list for redo, and the refused ids have added
        // none.
        EXPECT_EQ(editor.get_undo_list().get_count(), 1u);
    });
}

// Sets the filter's type to the second of its list (a type of several channels) as the Result's property panel
// does; the channels the preview then offers.
PVNLib::ExportRenderingInfo::ChannelList change_to_the_second_filter_type(FilterEditorForm& editor)
{
    // The Result component is taken from the thumbnails' manager, yet the change has to arrive in
    // the preview, whose channels are listed at the end.
    PVNLib::FilterComponent& root = *editor.get_thumbnails_manager()->get_component_manager().get_component(L"result");
    const PVNLib::Property type_before = root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // The property is copied and its list index changed in the copy, since the editor is given
    // both the old and the new value.
    PVNLib::Property type_after = type_before;
    type_after.set_list_index(1);
    editor.set_filter_item_property(root, type_before, type_after, true);
    PVNLib::ExportRenderingInfo::ChannelList list;
    // Read after the change, so the list belongs to the new type; callers check its length before
    // they index it.
    editor.get_preview_manager()->get_export_channels(list);
    return list;
}

// Each Render Channels row shows the channel it names: for a filter of several channels, the rows past a gap in
// the channel numbers (Normal after Bump) select their own channel, not the one at their place in the list.
TEST_F(FilterEditorCommandsTest, EveryRenderChannelRowShowsItsOwnChannel)
{
    in_session([&](FilterEditorForm& editor) {
        const PVNLib::ExportRenderingInfo::ChannelList list = change_to_the_second_filter_type(editor);
        // More than four channels are needed for the numbers to have a gap that the loop below can
        // meet.
        ASSERT_GT(list.size(), 4u);
        // Filled directly, as no menu is opened in this test.
        editor.menu_commands().fill_render_channels_menu();
        Controls::MenuItem& submenu =
            *editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::RENDER_CHANNELS);
        // The rows in order: the first channel, separator 79, the others, separator 99, "Configure Channels...".
        const std::int32_t count = submenu.get_item_count();
        // Three rows besides the channels: two separators and the configure row. With six channels
        // that makes nine rows, the separators at 1 and 7 and the configure row at 8.
        ASSERT_EQ(count, static_cast<std::int32_t>(list.size()) + 3);
        EXPECT_EQ(submenu.index_of(submenu.find_item(PVN::RENDER_CHANNEL_SEPARATOR_FIRST)), 1);
        EXPECT_EQ(submenu.index_of(submenu.find_item(PVN::RENDER_CHANNEL_SEPARATOR_LAST)), count - 2);
        EXPECT_EQ(submenu.get_item_at(1)->get_caption(), L"");
        EXPECT_EQ(submenu.get_item_at(count - 2)->get_caption(), L"");
        EXPECT_EQ(submenu.get_item_at(count - 1)->get_identifier(), PVN::CONFIGURE_CHANNELS);
        std::size_t gaps = 0;
        for (std::size_t index = 0; index < list.size(); ++index)
        {
            const auto& [mask, info] = list[index];
            // The channel's number comes from its mask; its place in the list is a different
            // number once a channel is left out before it.
            const std::uint32_t number = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask);
            // The row of the channel's own number (a StateError when there is none).
            Controls::MenuItem* item = submenu.find_item(PVN::RENDER_CHANNEL_FIRST + number);
            EXPECT_EQ(item->get_caption(), info.DisplayName);
            if (!item->is_enabled())
                continue;
            // Counts the clicked rows whose number differs from their place in the list.
            gaps += number != index ? 1 : 0;
            item->click();
            // A row that used its place in the list as channel number would show another mask
            // here.
            EXPECT_EQ(editor.current_channels().shown, mask) << number;
            // The chosen row is the checked one of its radio group.
            for (const auto& [other, other_info] : list)
            {
                // All the rows are checked after each click, so an old check mark that stays on is
                // found as well.
                const std::uint32_t other_number =
                    PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(other);
                EXPECT_EQ(submenu.find_item(PVN::RENDER_CHANNEL_FIRST + other_number)->is_checked(), other == mask)
                    << number << " " << other_number;
            }
        }
        // Without at least one such row, numbers and places would be the same and the test could
        // not tell a right row from a wrong one.
        EXPECT_GT(gaps, 0u);
    });
}

// "Configure Channels...": a cancelled dialog changes nothing; a confirmed one renders the channels ticked there,
// as one undo step that brings the channels before back.
TEST_F(FilterEditorCommandsTest, ConfiguredChannelsAreOneStepAndACancelledDialogChangesNothing)
{
    in_session([&](FilterEditorForm& editor) {
        const PVNLib::ExportRenderingInfo::ChannelList list = change_to_the_second_filter_type(editor);
        ASSERT_GT(list.size(), 2u);
        // The masks joined into one value, which stands for every channel the filter offers.
        std::uint64_t all = 0;
        for (const auto& [mask, info] : list)
            all |= mask;
        // Starts with the first channel shown and all of them rendered, so that every box in the
        // dialog should be ticked.
        editor.show_channels(list[0].first, all);
        const PVN::EditorChannelsState before = editor.current_channels();
        // Counted from here because the type change has already put a step in the list; what
        // matters below is the difference.
        const std::size_t steps = editor.get_undo_list().get_count();
        Zelk::OS::Environment& environment = PVN::ServicesHost::get().get_environment();
        // Collects the check boxes from the whole tree of controls, in the order of the walk. The
        // function is held in a std::function so that it can call itself for each child.
        const auto check_boxes = [](Controls::Control& control) {
            std::vector<Controls::CheckBox*> found;
            std::function<void(Controls::Control&)> walk = [&](Controls::Control& parent) {
                for (Controls::ChildControl* child : parent.get_children())
                {
                    if (auto* box = dynamic_cast<Controls::CheckBox*>(child))
                        found.push_back(box);
                    walk(*child);
                }
            };
            walk(control);
            return found;
        };

        bool asked = false;
        // Queued before the dialog is opened, because configure_channels does not return until the
        // dialog is closed and the step has to run inside the dialog's loop.
        later({[&] {
            Controls::Form* dialog = Controls::Form::get_running_form(environment);
            // A failed assertion leaves just this step and not the whole test, so the flag set
            // after it tells whether the dialog was really reached.
            ASSERT_NE(dialog, nullptr);
            asked = true;
            // Escape cancels the dialog.
            ParvaneApplicationTest::press_key(*dialog, Qt::Key_Escape);
        }});
        editor.configure_channels();
        EXPECT_TRUE(asked);
        // No step at all, not even one without effect that the user would have to undo.
        EXPECT_EQ(editor.get_undo_list().get_count(), steps);
        EXPECT_EQ(editor.current_channels().rendered, before.rendered);
        EXPECT_EQ(editor.current_channels().shown, before.shown);

        later({[&] {
            Controls::Form* dialog = Controls::Form::get_running_form(environment);
            ASSERT_NE(dialog, nullptr);
            const std::vector<Controls::CheckBox*> boxes = check_boxes(*dialog);
            // One box for each channel. The last box is then taken for the last channel of the
            // list.
            ASSERT_EQ(boxes.size(), list.size());
            // Must be ticked before the click, as a click on a clear box would add the channel
            // instead of removing it.
            ASSERT_TRUE(boxes.back()->is_checked());
            ParvaneApplicationTest::click_native(*boxes.back());
            // Return confirms the dialog with the last box now clear.
            ParvaneApplicationTest::press_key(*dialog, Qt::Key_Return);
        }});
        editor.configure_channels();
        const std::uint64_t unticked = list.back().first;
        // Just the bit of the unticked channel goes: 7 without 4 leaves 3.
        EXPECT_EQ(editor.current_channels().rendered, before.rendered & ~unticked);
        // The shown channel is the first of the list and is still rendered, so the picture on
        // display does not change.
        EXPECT_EQ(editor.current_channels().shown, before.shown);
        ASSERT_EQ(editor.get_undo_list().get_count(), steps + 1);
        editor.get_undo_list().undo();
        EXPECT_EQ(editor.current_channels().rendered, before.rendered);
        EXPECT_EQ(editor.current_channels().shown, before.shown);
    });
}

// A channel the filter offers but the preview does not render has no picture to show: its row is disabled, as
// the preview holds no caches for it; the rendered channels' rows stay enabled.
TEST_F(FilterEditorCommandsTest, ARenderChannelRowOutsideTheRenderedChannelsIsDisabled)
{
    in_session([&](FilterEditorForm& editor) {
        const PVNLib::ExportRenderingInfo::ChannelList list = change_to_the_second_filter_type(editor);
        ASSERT_GT(list.size(), 2u);
        // Two channels are rendered while at least three are offered, so there are rows of both
        // kinds to compare.
        const std::uint64_t rendered = list[0].first | list[1].first;
        editor.show_channels(list[0].first, rendered);
        // Filled after the channels are set, so that the rows reflect the two rendered ones.
        editor.menu_commands().fill_render_channels_menu();
        Controls::MenuItem& submenu =
            *editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::RENDER_CHANNELS);
        for (const auto& [mask, info] : list)
        {
            const std::uint32_t number = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask);
            // The row is enabled when every bit of its mask is among the rendered ones; a partial
            // match would not do.
            EXPECT_EQ(submenu.find_item(PVN::RENDER_CHANNEL_FIRST + number)->is_enabled(), (mask & rendered) == mask)
                << number;
        }
    });
}

TEST_F(FilterEditorCommandsTest, AFilterTypeChangeCarriesTheEditorsChannelsAndOneUndoBringsThemBack)
{
    in_session([&](FilterEditorForm& editor) {
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        PVNLib::FilterComponent& root =
            *editor.get_thumbnails_manager()->get_component_manager().get_component(L"result");
        const PVNLib::Property type_before = root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        // Copied before the change, so that undo can be compared with the complete channel
        // settings and not with the type alone.
        const PVNLib::RenderingSettings::ChannelsSettings settings_before = preview.get_settings(true).channels;
        const PVN::EditorChannelsState channels_before = editor.current_channels();
        // The same type again: no step.
        editor.set_filter_item_property(root, type_before, type_before, true);
        // Setting a value equal to the old one must not leave a step that undoes nothing.
        EXPECT_EQ(editor.get_undo_list().get_count(), 0u);

        PVNLib::Property type_after = type_before;
        // Takes index 1, or 0 when the filter already has 1, so that the type really changes.
        type_after.set_list_index(type_before.get_list_index() == 1 ? 0 : 1);
        editor.set_filter_item_property(root, type_before, type_after, true);
        ASSERT_EQ(editor.get_undo_list().get_count(), 1u);
        // The expected settings are built from the type's index alone, and the channel list is
        // worked out from them without asking the preview.
        const PVNLib::RenderingSettings::ChannelsSettings expected(
            static_cast<std::int32_t>(type_after.get_list_index()));
        EXPECT_EQ(preview.get_settings(true).channels.type, expected.type);
        PVNLib::ExportRenderingInfo::ChannelList list;
        PVNLib::ExportRenderingInfo::list_export_channels(expected, list);
        ASSERT_FALSE(list.empty());
        std::uint64_t all = 0;
        for (const auto& entry : list)
            all |= entry.first;
        const PVN::EditorChannelsState after = editor.current_channels();
        // After the change every channel of the new type is rendered, whatever was chosen for the
        // old type.
        EXPECT_EQ(after.rendered, all);
        // The shown channel is kept if the new type has it, else the first one is taken. With 4
        // shown, a new set of 7 leaves no bit outside and keeps it; a set of 3 leaves 4 outside
        // and shows the first.
        EXPECT_EQ(after.shown, (channels_before.shown & ~all) == 0 ? channels_before.shown : list.front().first);

        // A single undo has to restore the type, the preview's settings and the editor's channels
        // together.
        editor.get_undo_list().undo();
        EXPECT_EQ(root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_list_index(),
                  type_before.get_list_index());
        EXPECT_EQ(preview.get_settings(true).channels, settings_before);
        EXPECT_EQ(editor.current_channels().shown, channels_before.shown);
        EXPECT_EQ(editor.current_channels().rendered, channels_before.rendered);
    });
}

// Undo and Redo act on what has the keyboard focus: the focused text field's own text, else the filter's steps.
TEST_F(FilterEditorCommandsTest, UndoAndRedoRowsActOnTheFocusedFieldElseOnTheFiltersSteps)
{
    in_session([&](FilterEditorForm& editor) {
        namespace Ids = PVN::FilterEditorMenuIds;
        // Acts as a user choosing a row: the enabling is brought up to date first, and a disabled
        // row does nothing.
        const auto choose = [&](std::uint32_t id) {
            Controls::MenuItem* item = editor.get_form().get_main_menu().get_item(id);
            FilterEditorForm::commands().update_enabling(editor, editor.get_form().get_main_menu());
            if (item->is_enabled())
                FilterEditorForm::commands().dispatch(editor, *item);
        };
        const std::uint64_t shown = editor.current_channels().shown;
        // Leaves one filter step that the undo in the text field could wrongly take back.
        editor.select_render_channels(82);
        Controls::Edit& search = *editor.get_window_parts().palette_search;
        // Moves the keyboard focus to the palette's search field, which the next check makes sure
        // of.
        editor.find_components();
        ASSERT_EQ(editor.get_form().get_focused_control(false), &search);
        search.set_text(L"blend");
        choose(Ids::UNDO);
        // The filter's step is untouched: the undo went to the field's text.
        EXPECT_EQ(editor.current_channels().shown, 4u);
        // With the focus away from the text field, the same menu rows now act on the filter.
        editor.get_workspace().set_focus();
        ASSERT_NE(editor.get_form().get_focused_control(false), &search);
        choose(Ids::UNDO);
        EXPECT_EQ(editor.current_channels().shown, shown);
        choose(Ids::REDO);
        // Redo follows the focus too and shows channel mask 4 again.
        EXPECT_EQ(editor.current_channels().shown, 4u);
    });
}

// A key chooses a menu item whose enabling is as old as the menu's last opening: a command the window refuses
// by then does nothing, where it raised "Unable to perform Undo operation".
TEST_F(FilterEditorCommandsTest, AKeyOfACommandTheWindowNowRefusesDoesNothing)
{
    in_session([&](FilterEditorForm& editor) {
        namespace Ids = PVN::FilterEditorMenuIds;
        Controls::MenuItem* item = editor.get_form().get_main_menu().get_item(Ids::UNDO);
        const std::uint64_t shown = editor.current_channels().shown;
        editor.select_render_channels(82);
        editor.get_workspace().set_focus();
        // The enabling is taken once, here, and not again before the second dispatch below.
        FilterEditorForm::commands().update_enabling(editor, editor.get_form().get_main_menu());
        ASSERT_TRUE(item->is_enabled());
        // Undoes the one step there is, so from here on nothing is left to undo.
        FilterEditorForm::commands().dispatch(editor, *item);
        EXPECT_EQ(editor.current_channels().shown, shown);
        // Makes sure that the window now refuses Undo; otherwise the second dispatch would prove
        // nothing.
        ASSERT_EQ(editor.editing().get_edit_commands() & Controls::EDIT_UNDO, 0u);
        // The item has not been updated since, so the dispatch has to ask the window again instead
        // of relying on the item.
        EXPECT_NO_THROW(FilterEditorForm::commands().dispatch(editor, *item));
        EXPECT_EQ(editor.current_channels().shown, shown);
    });
}


// The recent pictures' submenus open only with a picture in the list; Clear Selection only with a selection. The
// Image and Selection menus take their enabling as they open, and a Recent Images submenu its entries from the list
// as it is then.
TEST_F(FilterEditorCommandsTest, RecentImagesNeedAnEntryAndClearSelectionASelection)
{
    in_session([&](FilterEditorForm& editor) {
        namespace Ids = PVN::FilterEditorMenuIds;
        auto& menu = editor.get_form().get_main_menu();
        // Raises the event that a menu sends as it opens, so its handlers run without a menu on
        // the screen.
        const auto open = [&](std::uint32_t id) {
            Controls::MenuPopupEventArgs arguments(menu.get_item(id));
            menu.get_item(id)->popup_event.raise(arguments);
        };
        PVNCommon::Preferences& preferences = editor.services().get_preferences();
        // A copy of the list, put back at the end so that the test leaves the preferences as it
        // found them.
        const std::list<std::wstring> kept = preferences.get_recent_images();
        const auto set_recent = [&](const std::list<std::wstring>& paths) {
            preferences.begin_update();
            // Walks over a copy, because each removal changes the list itself.
            for (const std::wstring& path : std::list<std::wstring>(preferences.get_recent_images()))
                preferences.remove_recent_image(path);
            // Added from the last to the first, so that the first path is the most recent one.
            for (auto path = paths.rbegin(); path != paths.rend(); ++path)
                preferences.add_recent_image(*path);
            preferences.end_update();
            // Both menus are opened after each change, since that is when they take their enabling
            // from the list.
            open(Ids::IMAGE_MENU);
            open(Ids::SELECTION_MENU);
        };
        set_recent({});
        EXPECT_FALSE(menu.get_item(Ids::RECENT_IMAGES)->is_enabled());
        EXPECT_FALSE(menu.get_item(Ids::RECENT_SELECTIONS)->is_enabled());
        // The menu itself stays enabled even though two of its rows are not.
        EXPECT_TRUE(menu.get_item(Ids::SELECTION_MENU)->is_enabled());
        ASSERT_FALSE(editor.resources().get_data_exchange().has_selection());
        EXPECT_FALSE(menu.get_item(Ids::CLEAR_SELECTION)->is_enabled());
        set_recent({L"/tmp/picture.png"});
        EXPECT_TRUE(menu.get_item(Ids::RECENT_IMAGES)->is_enabled());
        EXPECT_TRUE(menu.get_item(Ids::RECENT_SELECTIONS)->is_enabled());
        // The list changed from outside the editor: the submenus show it once they open.
        preferences.add_recent_image(L"/tmp/second.png");
        // Both submenus draw on the same list of pictures, each with a range of identifiers of its
        // own.
        for (const auto& [submenu, base] : {std::pair{Ids::RECENT_IMAGES, Ids::RECENT_IMAGES_BASE},
                                            std::pair{Ids::RECENT_SELECTIONS, Ids::RECENT_SELECTIONS_BASE}})
        {
            open(submenu);
            EXPECT_EQ(menu.get_item(submenu)->get_item_count(), 2) << submenu;
            // Two entries reach up to base + 2; find_item raises an error for an identifier that
            // is not there.
            EXPECT_NO_THROW(menu.get_item(submenu)->find_item(base + 2)) << submenu;
        }
        set_recent(kept);
    });
}

// Jittered Sampling checks, as it opens, the item of the jitter the preview renders with, whatever was checked.
TEST_F(FilterEditorCommandsTest, JitteredSamplingChecksThePreviewsJitterAsItOpens)
{
    in_session([&](FilterEditorForm& editor) {
        namespace Ids = PVN::FilterEditorMenuIds;
        auto& menu = editor.get_form().get_main_menu();
        // The fourth of the jitter items, counted from the one that turns jitter off.
        const std::uint32_t sixty = Ids::JITTER_OFF + 3;
        // The click sets the preview's jitter. The two lines after it then make the check marks
        // wrong on purpose, so that a correct menu below can only come from the opening.
        menu.get_item(sixty)->click();
        menu.get_item(sixty)->set_checked(false);
        menu.get_item(Ids::JITTER_OFF)->set_checked(true);
        Controls::MenuPopupEventArgs arguments(menu.get_item(Ids::JITTER_MENU));
        menu.get_item(Ids::JITTER_MENU)->popup_event.raise(arguments);
        EXPECT_TRUE(menu.get_item(sixty)->is_checked());
        EXPECT_FALSE(menu.get_item(Ids::JITTER_OFF)->is_checked());
    });
}

// The editor's own pictures (blank, opened, built-in, selections) are offered only while the document shows no
// project artboard, which renders over pictures of its own; the built-in list is then not even filled.
TEST_F(FilterEditorCommandsTest, OwnPicturesAreOfferedOnlyWhileNoArtboardIsShown)
{
    namespace Ids = PVN::FilterEditorMenuIds;
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    // The project lives in the test's own home folder and takes the artboard over; the pointer
    // kept here is for showing it in the document.
    PVN::XProject project(PVN::DocumentServices::get(), ParvaneApplicationTest::wide(home.root() / "Project"));
    PVN::Artboard* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    const std::uint32_t own_pictures[] = {Ids::BLANK_IMAGE, Ids::OPEN_IMAGE, Ids::BUILT_IN_PREVIEWS,
                                          Ids::SELECTION_MENU, Ids::OPEN_SELECTION};
    // The round without an artboard shows that the rows can be enabled at all, so the disabled
    // ones in the second round mean something.
    for (bool shown : {false, true})
    {
        // Set before the editor is built, so that each editor finds the document in the state
        // under test from the start.
        document->set_artboard(shown ? artboard : nullptr);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        auto& menu = editor.get_form().get_main_menu();
        // The enabling is worked out with no session running; these rows depend on the document's
        // artboard.
        FilterEditorForm::commands().update_enabling(editor, menu);
        for (std::uint32_t id : own_pictures)
            EXPECT_EQ(menu.get_item(id)->is_enabled(), !shown) << id << (shown ? " with" : " without") << " artboard";
        // Entries in the list are expected exactly when no artboard is shown.
        EXPECT_EQ(menu.get_item(Ids::BUILT_IN_PREVIEWS)->get_item_count() > 0, !shown);
        editor.release();
    }
    // The document outlives the project, so it has to let go of the artboard before the project is
    // released.
    document->set_artboard(nullptr);
    project.release();
}

} // namespace
