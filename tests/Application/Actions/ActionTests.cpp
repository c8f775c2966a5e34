// The editor's actions on a recording form: what each redo and undo asks of the form, emptiness, merging,
// batches in both undo orders, and failures that leave the state and the class counters as they were.
#include "RecordingForm.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Lighting/LightingBatchAction.h"
#include "Application/Actions/Lighting/LightingSelectionChangeAction.h"
#include "Application/Actions/Lighting/LightingSettingsChangeAction.h"
#include "Application/Actions/Presets/AddPresetAction.h"
#include "Application/Actions/Presets/ApplyPresetAction.h"
#include "Application/Actions/Presets/DeletePresetAction.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/ExportChannelsSettingsChangeAction.h"
#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Settings/JitterChangeAction.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/Settings/RandomVariationChangeAction.h"
#include "Application/Actions/Settings/RenderExportChannelsChangeAction.h"
#include "Application/Actions/Settings/SeamlessChangeAction.h"
#include "Application/Actions/Settings/SettingsOverrideChangeAction.h"
#include "Application/Actions/Settings/SupersamplingChangeAction.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/ChangeCustomClassAction.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/CreateDeleteCustomClassAction.h"
#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Actions/Workspace/GroupClassChangeAction.h"
#include "Application/Actions/Workspace/MakeGroupUniqueAction.h"
#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

using Lines = std::vector<std::wstring>;
using ParvaneTest::message_of;
using ParvaneTest::RecordingForm;

// Runs editor actions against a form that writes down the calls it gets, then compares the
// recorded lines. A test builds actions from old and new values, redoes and undoes them directly
// or through apply() and the list, and reads the lines with form.take(), which also empties the
// record; a take() whose result is dropped only clears earlier lines. Setting form.failing makes a
// matching call throw, and an entry in form.refused makes a connection return false, which is how
// the tests check that states, counters and locks stay balanced.
class ActionTest : public ::testing::Test
{
protected:
    ~ActionTest() override { list.release(); }

    // Applies and adds, as the form's handlers do.
    void apply(PVN::BaseAction& action)
    {
        // The action goes into the list already applied, so the list's first step with a new entry
        // is an undo. If redo() throws, nothing is added.
        action.redo();
        list.add(action);
    }

    // Declared before the list and so destroyed after it, because the actions were given this
    // form's address.
    RecordingForm form;
    PVN::UndoRedoList list;
};

TEST_F(ActionTest, BatchRunsItsSubActionsAsOneStep)
{
    // The order argument changes undo alone: redo runs the sub-actions as they were added in both
    // passes.
    for (auto order : {PVN::BatchAction::Reverse, PVN::BatchAction::Forward})
    {
        // The third argument asks for rendering to be held back around the whole batch, which
        // yields the allow_rendering lines.
        PVN::BatchAction batch(&form, PVN::BaseAction::NotApplied, true, order);
        PVN::RandomVariationChangeAction first(&form, 1, 2);
        PVN::JitterChangeAction second(&form, 0.0, 0.5);
        batch.add(first);
        batch.add(PVN::GlobalSizeChangeAction(&form, {1.0}, {1.0})); // empty: not stored
        batch.add(second);
        EXPECT_EQ(batch.get_count(), 2u);
        batch.redo();
        EXPECT_EQ(form.take(), (Lines{L"allow_rendering 0", L"variation 2", L"jitter 0.5", L"allow_rendering 1",
                                      L"resume_rendering"}));
        batch.undo();
        const Lines undone = order == PVN::BatchAction::Reverse ? Lines{L"jitter 0", L"variation 1"}
                                                                : Lines{L"variation 1", L"jitter 0"};
        Lines log = form.take();
        // Only the two setter lines are compared; the first line and those after the third are
        // left out.
        EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 3), undone);
        // A batch that has run once stays closed, even now that it is undone again.
        EXPECT_EQ(message_of([&] { batch.add(first); }), L"Cannot modify action because it was executed already.");
        EXPECT_EQ(form.rendering_allowed, 0);
    }
}

TEST_F(ActionTest, EmptyBatchAndGuardAreDropped)
{
    PVN::BatchAction batch(&form, PVN::BaseAction::Applied, false, PVN::BatchAction::Reverse);
    batch.add(PVN::PasteOffsetChangeAction(&form, 3, 3));
    EXPECT_TRUE(batch.is_empty());
    PVN::SingleUIUpdateGuard guard(&form, PVN::BaseAction::Applied);
    // A guard has no answer before it holds an action, so asking throws instead of returning true.
    // It takes one action only: the second set_action() throws as well.
    EXPECT_NE(message_of([&] { guard.is_empty(); }).find(L"Missing action in the single ui update guard"),
              std::wstring::npos);
    guard.set_action(batch);
    EXPECT_NE(message_of([&] { guard.set_action(batch); }).find(L"Action is already assigned"), std::wstring::npos);
    // The guard counts as empty because the batch inside it is, and the list drops both without a
    // call to the form.
    list.add(guard);
    list.add(batch);
    EXPECT_EQ(list.get_count(), 0u);
    EXPECT_TRUE(form.take().empty());
}

TEST_F(ActionTest, BatchShowsRecordedErrorsAfterAllRan)
{
    // A sub-action that records a partial failure on each run.
    class HalfDone : public PVN::PasteOffsetChangeAction
    {
    public:
        HalfDone(RecordingForm* form, const wchar_t* text) : PasteOffsetChangeAction(form, 0, 1), m_text(text) {}
        bool redo() override
        {
            // The base step runs first, so the form gets the new offset although the action ends
            // with an error; the base's result is passed on unchanged.
            const bool done = PasteOffsetChangeAction::redo();
            set_error(m_text);
            return done;
        }
        // The batch is given temporaries and must keep copies. Without this override a copy would
        // come from the inherited clone(), and neither this redo() nor the text would survive.
        HalfDone* clone() const override { return new HalfDone(*this); }

    private:
        // Not owned: the test passes string literals, which outlive the copies.
        const wchar_t* m_text;
    };
    PVN::BatchAction batch(&form, PVN::BaseAction::NotApplied, false, PVN::BatchAction::Reverse);
    batch.add(HalfDone(&form, L"first"));
    batch.add(HalfDone(&form, L"second"));
    batch.redo();
    // The messages wait until both sub-actions have run and then appear in the order of adding;
    // shown at once, the first would stand between the two offset lines.
    EXPECT_EQ(form.take(), (Lines{L"paste offset 1", L"paste offset 1", L"message first", L"message second"}));
}

TEST_F(ActionTest, GuardKeepsTheUpdateLockBalancedWhenTheActionThrows)
{
    // Rendering is held back here too, so the exception has two things to unwind: the batch's
    // rendering block and the guard's update lock.
    PVN::BatchAction batch(&form, PVN::BaseAction::NotApplied, true, PVN::BatchAction::Reverse);
    batch.add(PVN::RandomVariationChangeAction(&form, 1, 2));
    PVN::SingleUIUpdateGuard guard(&form, PVN::BaseAction::NotApplied);
    guard.set_action(batch);
    form.failing = L"variation";
    EXPECT_EQ(message_of([&] { guard.redo(); }), L"Refused: variation 2");
    EXPECT_EQ(form.update_lock, 0);
    EXPECT_EQ(form.rendering_allowed, 0);
    form.failing.clear();
}

TEST_F(ActionTest, SettingActionsCallTheirSetterAndKnowWhenTheyAreEmpty)
{
    PVNLib::RenderingSettings::ChannelsSettings channels;
    PVNLib::RenderingSettings::ChannelsSettings other_channels = channels;
    other_channels.variant += 1;
    PVNLib::SettingsOverrides overrides;
    PVNLib::SettingsOverrides other_overrides;
    other_overrides.m_size = 1;
    struct Case
    {
        std::unique_ptr<PVN::BaseAction> action;
        bool empty;
        // The lines of the redo followed by those of the undo; nothing at all for an empty action.
        Lines redo_undo;
    };
    std::vector<Case> cases;
    auto add = [&](PVN::BaseAction* action, bool empty, Lines lines) {
        cases.push_back({std::unique_ptr<PVN::BaseAction>(action), empty, std::move(lines)});
    };
    add(new PVN::GlobalSizeChangeAction(&form, {1.0}, {1.0}), true, {});
    add(new PVN::GlobalSizeChangeAction(&form, {1.0}, {2.0}), false, {L"size 2", L"size 1"});
    // Old and new values come in pairs. Only the last pair differs, false to true, which shows as
    // the last digit: 1 after redo, 0 after undo.
    add(new PVN::SupersamplingChangeAction(&form, 2, 2, true, true, false, true), false,
        {L"supersampling 2 1 1", L"supersampling 2 1 0"});
    // The flag decides: with seamless on before and after, the differing 1.0 and 2.0 do not count
    // as a change.
    add(new PVN::SeamlessChangeAction(&form, true, true, {1.0}, {2.0}), true, {});
    add(new PVN::SeamlessChangeAction(&form, false, true, {1.0}, {2.0}), false, {L"seamless 1 2", L"seamless 0 1"});
    // An empty name stands for no lock, so locking and unlocking are the same action with the
    // names swapped.
    add(new PVN::LockPreviewAction(&form, L"", L"blend 01"), false, {L"lock preview blend 01", L"unlock preview"});
    add(new PVN::LockPreviewAction(&form, L"blend 01", L""), false, {L"unlock preview", L"lock preview blend 01"});
    add(new PVN::RenderExportChannelsChangeAction(&form, 1, 2, 3, 3), false, {L"channels 2 3", L"channels 1 3"});
    add(new PVN::ExportChannelsSettingsChangeAction(&form, channels, channels), true, {});
    add(new PVN::ExportChannelsSettingsChangeAction(&form, channels, other_channels), false,
        {Zelk::Strings::format(L"channel settings %d %d %d", other_channels.type, other_channels.set,
                               other_channels.variant),
         Zelk::Strings::format(L"channel settings %d %d %d", channels.type, channels.set, channels.variant)});
    add(new PVN::SettingsOverrideChangeAction(&form, overrides, overrides), true, {});
    add(new PVN::SettingsOverrideChangeAction(&form, overrides, other_overrides), false,
        {L"override 1", L"override 0"});
    add(new PVN::ControlsOrderChangeAction(&form, {L"a", L"b"}, {L"a", L"b"}, true, true), true, {});
    add(new PVN::ControlsOrderChangeAction(&form, {L"a", L"b"}, {L"b", L"a"}, true, true), false,
        {L"order 1 2", L"order 1 2"});
    add(new PVN::MakeGroupUniqueAction(&form, {L""}, L"group 01", L"Group01", L"Group01"), true, {});
    add(new PVN::EditorThumbnailsSizeChangeAction(&form, 0, 2), false, {L"thumbnails 2", L"thumbnails 0"});
    for (auto& entry : cases)
    {
        SCOPED_TRACE(Zelk::describe_object(entry.action.get()));
        EXPECT_EQ(entry.action->is_empty(), entry.empty);
        // Empty actions are run too: their redo() and undo() must not call the form.
        entry.action->redo();
        entry.action->undo();
        EXPECT_EQ(form.take(), entry.redo_undo);
    }
}

TEST_F(ActionTest, ChannelChangeIsNotUndoneWithALaterSelectionChange)
{
    PVN::FilterEditorSelection before;
    PVN::FilterEditorSelection after;
    after.items.push_back({0, L"blend 01", L"", false, 0, 0});
    PVN::RenderExportChannelsChangeAction channels(&form, 1, 2, 3, 3);
    apply(channels);
    PVN::SelectionChangeAction selection(&form, before, L"", after);
    EXPECT_TRUE(selection.is_chained());
    apply(selection);
    form.take();
    list.undo();
    // The selection reports itself as chained, yet the first undo stops after it and leaves the
    // channels for the second.
    EXPECT_EQ(form.take(), (Lines{L"select [] preview -"}));
    list.undo();
    EXPECT_EQ(form.take(), (Lines{L"channels 1 3"}));
}

TEST_F(ActionTest, SelectionChangesInOneGroupMerge)
{
    using Item = PVN::FilterEditorSelectionItem;
    PVN::FilterEditorSelection none;
    PVN::FilterEditorSelection ab{{Item{0, L"a", L"", false, 0, 0}, Item{0, L"b", L"", false, 0, 0}}, L""};
    // The same items in another order, one with another flag and value: still the start of the next.
    PVN::FilterEditorSelection ba{{Item{0, L"b", L"", true, 7, 0}, Item{0, L"a", L"", false, 0, 0}}, L""};
    PVN::FilterEditorSelection c{{Item{1, L"c", L"Source", false, 0, 2}}, L""};
    PVN::FilterEditorSelection inside{{}, L"group 01"};

    EXPECT_TRUE(PVN::SelectionChangeAction(&form, ab, L"", ab).is_empty());
    // Emptiness is stricter than merging: the order, flag and value that separate ab from ba here
    // are ignored below, where second starts at ba and still joins first, which ended at ab.
    EXPECT_FALSE(PVN::SelectionChangeAction(&form, ab, L"", ba).is_empty());

    PVN::SelectionChangeAction first(&form, none, L"preview", ab);
    PVN::SelectionChangeAction second(&form, ba, L"", c);
    PVN::SelectionChangeAction third(&form, c, L"", inside);
    // Entering a group starts a new step: this action stays apart from the merged entry, although
    // it begins at c, where that one ends.
    EXPECT_FALSE(third.is_chained());
    apply(first);
    apply(second);
    EXPECT_EQ(list.get_count(), 1u);
    apply(third);
    EXPECT_EQ(list.get_count(), 2u);
    form.take();
    list.undo();
    list.undo();
    // The second undo goes from c straight back to the start of first, with the preview that first
    // was given; ab is not shown in between.
    EXPECT_EQ(form.take(), (Lines{L"select [] c preview -", L"select [] preview preview"}));
    EXPECT_NE(message_of([&] { first.merge(third); }).find(L"Cannot merge selection change action with action of type"),
              std::wstring::npos);
}

TEST_F(ActionTest, PasteOffsetChainsWithItsNeighbours)
{
    PVN::RandomVariationChangeAction a(&form, 0, 1);
    PVN::PasteOffsetChangeAction p(&form, 3, 0);
    PVN::RandomVariationChangeAction b(&form, 1, 2);
    apply(a);
    apply(p);
    apply(b);
    form.take();
    // The offset is not a step of its own here: undo takes it together with the change before it,
    // redo together with the change after it. Undoing b gives variation 1 alone, and the next undo
    // restores offset 3 and variation 0 in one step.
    list.undo();
    EXPECT_EQ(form.take(), Lines{L"variation 1"});
    list.undo();
    EXPECT_EQ(form.take(), (Lines{L"paste offset 3", L"variation 0"}));
    list.redo();
    EXPECT_EQ(form.take(), Lines{L"variation 1"});
    list.redo();
    EXPECT_EQ(form.take(), (Lines{L"paste offset 0", L"variation 2"}));
}

TEST_F(ActionTest, LightingSelectionsMergeAndTheBatchHoldsThePanelRefresh)
{
    PVN::LightingSelectionChangeAction ab(&form, {0, 0}, {0, 1});
    PVN::LightingSelectionChangeAction bc(&form, {0, 1}, {0, 2});
    // Each selection starts where the one before it ended, at 0 1 and then at 0 2, so all three
    // become one entry.
    PVN::LightingSelectionChangeAction cd(&form, {0, 2}, {1, -1});
    apply(ab);
    apply(bc);
    apply(cd);
    EXPECT_EQ(list.get_count(), 1u);
    // Starts at 0 0 while the entry ends at 1 -1, so it cannot continue that entry and becomes a
    // second one.
    PVN::LightingSelectionChangeAction unrelated(&form, {0, 0}, {0, 3});
    apply(unrelated);
    EXPECT_EQ(list.get_count(), 2u);
    list.undo();
    form.take();
    list.undo();
    EXPECT_EQ(form.take(), Lines{L"light selection 0 0"});

    PVNLib::LightingSettings before;
    PVNLib::LightingSettings after;
    after.m_height_scale = 0.5;
    EXPECT_TRUE(PVN::LightingSettingsChangeAction(&form, before, before).is_empty());
    // The lighting batch brackets its work with a begin and an end call, and undo takes the
    // sub-actions in reverse. The 0.2 expected on undo is the height scale of default settings.
    PVN::LightingBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::LightingSettingsChangeAction(&form, before, after));
    batch.add(PVN::LightingSelectionChangeAction(&form, {0, 0}, {0, 1}));
    batch.redo();
    batch.undo();
    EXPECT_EQ(form.take(), (Lines{L"begin lighting", L"lighting 0.5", L"light selection 0 1", L"end lighting",
                                  L"begin lighting", L"light selection 0 0", L"lighting 0.2", L"end lighting"}));
    PVN::LightingBatchAction failing(&form, PVN::BaseAction::NotApplied);
    failing.add(PVN::LightingSettingsChangeAction(&form, before, after));
    form.failing = L"lighting";
    EXPECT_EQ(message_of([&] { failing.redo(); }), L"Refused: lighting 0.5");
    // The end call must also happen when an exception passes through, or the count of open updates
    // would not return to 0.
    EXPECT_EQ(form.lighting_updates, 0);
    form.failing.clear();
}

TEST_F(ActionTest, PresetActions)
{
    PVNLib::Preset one;
    PVNLib::Preset two;
    two.get_settings().m_size_factor = 2.0;
    PVNLib::Preset noted = one;
    noted.set_notes(L"only the notes differ");

    PVN::DeletePresetAction remove(&form);
    EXPECT_EQ(message_of([&] { remove.is_empty(); }), L"No presets to delete in DeletePresetAction.");
    remove.add_preset(3, two);
    remove.add_preset(1, one);
    remove.add_preset(3, one); // the first preset of an index is kept
    remove.redo();
    remove.undo();
    // Indices come out sorted whatever the order of adding. Undo must insert the lower one first:
    // with presets 1 and 3 of four gone, two remain, and position 3 can be filled only after 1 is
    // back.
    EXPECT_EQ(form.take(), (Lines{L"delete presets 1 3", L"insert preset 1", L"insert preset 3"}));

    EXPECT_TRUE(PVN::UpdatePresetAction(&form, 2, one, noted, false).is_empty());
    EXPECT_FALSE(PVN::UpdatePresetAction(&form, 2, one, noted, true).is_empty());
    // A size factor that is not a number equals nothing but its own preset.
    PVNLib::Preset unsized;
    unsized.get_settings().m_size_factor = std::numeric_limits<double>::quiet_NaN();
    const PVNLib::Preset unsized_copy = unsized;
    EXPECT_TRUE(PVN::presets_equal(unsized, unsized));
    EXPECT_FALSE(PVN::UpdatePresetAction(&form, 2, unsized, unsized_copy, false).is_empty());
    PVN::AddPresetAction added(&form, 2, two);
    added.redo();
    added.undo();
    EXPECT_EQ(form.take(), (Lines{L"insert preset 2", L"delete presets 2"}));

    PVN::RandomizePreset randomize;
    // Randomize is given for the state before and not for the one after, so this is a change
    // although the preset is the same.
    EXPECT_FALSE(PVN::ApplyPresetAction(&form, one, randomize, one).is_empty());
    EXPECT_TRUE(PVN::ApplyPresetAction(&form, one, randomize, one, randomize).is_empty());
    PVN::ApplyPresetAction applied(&form, one, randomize, two);
    // Runs the copy in place of the original to show that clone() carries both presets and the
    // randomize part.
    std::unique_ptr<PVN::BaseAction> copy(applied.clone());
    copy->redo();
    copy->undo();
    EXPECT_EQ(form.take(), (Lines{L"apply preset 2 alone", L"apply preset 1 with randomize"}));
}

TEST_F(ActionTest, CustomClassActions)
{
    PVNLib::ClassInfo info(L"Group01", L"Group", L"Groups", 0, true, 0);
    PVNLib::CustomClassDefinition definition(L"Group01", L"Group", info, PVNLib::ComponentInterfaceDescription(),
                                             Zelk::LocalizedString(L"Group"));
    PVNLib::ClassInfo other_info(L"Group02", L"Group", L"Groups", 0, true, 0);
    PVNLib::CustomClassDefinition other(L"Group02", L"Group", other_info, PVNLib::ComponentInterfaceDescription(),
                                        Zelk::LocalizedString(L"Group"));
    // The last argument picks the direction: with 0 redo loads the class, with 1 it unloads it,
    // and 7 is neither and leaves the form alone.
    PVN::CreateDeleteCustomClassAction create(&form, definition, 0);
    create.redo();
    create.undo();
    PVN::CreateDeleteCustomClassAction remove(&form, definition, 1);
    remove.redo();
    PVN::CreateDeleteCustomClassAction odd(&form, definition, 7);
    odd.redo();
    EXPECT_EQ(form.take(), (Lines{L"load Group01", L"unload Group01", L"unload Group01"}));

    PVN::ChangeCustomClassAction mismatch(&form, definition, other, true);
    EXPECT_EQ(message_of([&] { mismatch.redo(); }), L"Class name - descriptor class name mismatch");
    // The failure passes out after the base step: the action is applied and can be undone.
    EXPECT_EQ(mismatch.get_state(), PVN::BaseAction::Applied);
}

TEST_F(ActionTest, GroupClassCounterFollowsEveryStepAlsoARefusedOne)
{
    // A change inside a group that the form may refuse.
    class GroupChange : public PVN::GroupClassChangeAction
    {
    public:
        GroupChange(RecordingForm* form, const std::wstring& group) : GroupClassChangeAction(form, group, false) {}
        bool redo() override
        {
            // The flag tells the direction, true for redo and false for undo; the call to the form
            // is the same both ways, so the tests see the difference in the state and the counter.
            return run_group_step(true, [&] { return connect(); });
        }
        bool undo() override
        {
            return run_group_step(false, [&] { return connect(); });
        }
        GroupChange* clone() const override { return new GroupChange(*this); }

    private:
        // The form's answer is passed back: false for a refused connection, an exception for a
        // failing one.
        bool connect() { return get_form()->connect_in_instances(L"blend 01", L"Source", L"noise 01", nullptr); }
    };
    // Steps in this group are counted under its class name, which is why the checks below read the
    // counter of Group01.
    form.group_classes[L"group 01"] = L"Group01";
    GroupChange top(&form, L"");
    // An empty group name means the top level, where no class is counted.
    top.redo();
    EXPECT_TRUE(form.counters.empty());
    GroupChange inside(&form, L"group 01");
    inside.redo();
    EXPECT_EQ(form.counters[L"Group01"], 1);
    inside.undo();
    EXPECT_EQ(form.counters[L"Group01"], 0);

    // A refused or failing change: the state and the counter have moved with the base step, as the list's
    // position has, so that the entry can be redone from there.
    inside.redo();
    form.refused.insert(L"blend 01.Source");
    EXPECT_FALSE(inside.undo());
    EXPECT_EQ(inside.get_state(), PVN::BaseAction::NotApplied);
    EXPECT_EQ(form.counters[L"Group01"], 0);
    form.refused.clear();
    EXPECT_TRUE(inside.redo());
    EXPECT_EQ(form.counters[L"Group01"], 1);
    form.failing = L"connect";
    EXPECT_EQ(message_of([&] { inside.undo(); }), L"Refused: connect blend 01.Source <- noise 01");
    EXPECT_EQ(inside.get_state(), PVN::BaseAction::NotApplied);
    EXPECT_EQ(form.counters[L"Group01"], 0);
    form.failing.clear();

    // Through the list: an undo the window refuses still lowers the position, and the next redo applies the
    // entry again instead of refusing it for its state.
    PVN::UndoRedoList list;
    EXPECT_TRUE(inside.redo());
    list.add(inside);
    form.refused.insert(L"blend 01.Source");
    list.undo();
    EXPECT_EQ(list.get_position(), 0);
    form.refused.clear();
    list.redo();
    EXPECT_EQ(list.get_position(), 1);
    EXPECT_EQ(list.get_action(0).get_state(), PVN::BaseAction::Applied);
    // One redo, one refused undo and another redo come to 1; had the refusal left the counter
    // alone, it would now be 2.
    EXPECT_EQ(form.counters[L"Group01"], 1);
    // This local list hides the fixture's, whose destructor does not reach it.
    list.release();
    form.take();

    PVN::CreateComponentAction create(&form, L"Blend", {{L"", L"blend 01"}, {L"group 01", L"blend 02"}}, {}, L"",
                                      PVN::WorkspaceRect{0, 0, 10, 10});
    create.redo();
    create.undo();
    EXPECT_EQ(form.take(), (Lines{L"create Blend 2", L"delete 2"}));
}

} // namespace
