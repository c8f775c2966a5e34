// The actions that set one value: each keeps its place in an undo chain, its emptiness rule and its values
// through a clone, and a refused setter leaves it where it was.
#include "RecordingForm.h"

#include "Application/Actions/Lighting/LightingSettingsChangeAction.h"
#include "Application/Actions/Presets/ChangePresetsOrderAction.h"
#include "Application/Actions/Settings/ChangeScriptSettingsAction.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/ExportChannelsSettingsChangeAction.h"
#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Settings/JitterChangeAction.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/Settings/LocksInfoChangeAction.h"
#include "Application/Actions/Settings/RandomVariationChangeAction.h"
#include "Application/Actions/Settings/RenderExportChannelsChangeAction.h"
#include "Application/Actions/Settings/SeamlessChangeAction.h"
#include "Application/Actions/Settings/SettingsOverrideChangeAction.h"
#include "Application/Actions/Settings/SupersamplingChangeAction.h"
#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"

#include "PVNLib/Graph/ScriptSettings.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Lines = std::vector<std::wstring>;
using ParvaneTest::message_of;
using ParvaneTest::RecordingForm;

enum Chain
{
    ALONE,
    CHAINED,
    BARRIER
};

TEST(ValueChangeActionTest, EachActionKeepsItsChainRuleEmptinessAndValuesThroughAClone)
{
    RecordingForm form;
    const PVNLib::ScriptSettings script(PVNLib::ScriptSettings::KIND_MAP);
    PVNLib::LocksInfo locks;
    PVNLib::LightingSettings lighting;
    PVNLib::RenderingSettings::ChannelsSettings channels;
    struct Case
    {
        std::unique_ptr<PVN::BaseAction> action;
        Chain chain;
        bool empty;
        Lines redo_undo;
    };
    std::vector<Case> cases;
    auto add = [&](PVN::BaseAction* action, Chain chain, bool empty, Lines lines) {
        cases.push_back({std::unique_ptr<PVN::BaseAction>(action), chain, empty, std::move(lines)});
    };
    add(new PVN::JitterChangeAction(&form, 0.0, 0.25), ALONE, false, {L"jitter 0.25", L"jitter 0"});
    add(new PVN::GlobalSizeChangeAction(&form, {1.0}, {1.5}), ALONE, false, {L"size 1.5", L"size 1"});
    add(new PVN::RandomVariationChangeAction(&form, 4, 4), ALONE, true, {});
    add(new PVN::EditorThumbnailsSizeChangeAction(&form, 2, 1), ALONE, false, {L"thumbnails 1", L"thumbnails 2"});
    add(new PVN::PasteOffsetChangeAction(&form, 1, 2), CHAINED, false, {L"paste offset 2", L"paste offset 1"});
    add(new PVN::SupersamplingChangeAction(&form, 1, 4, false, false, true, true), ALONE, false,
        {L"supersampling 4 0 1", L"supersampling 1 0 1"});
    // The size factor only travels with a change of the flag.
    add(new PVN::SeamlessChangeAction(&form, true, false, {2.0}, {2.0}), ALONE, false,
        {L"seamless 0 2", L"seamless 1 2"});
    add(new PVN::SeamlessChangeAction(&form, false, false, {1.0}, {3.0}), ALONE, true, {});
    add(new PVN::RenderExportChannelsChangeAction(&form, 1, 1, 1, 3), BARRIER, false,
        {L"channels 1 3", L"channels 1 1"});
    add(new PVN::ExportChannelsSettingsChangeAction(&form, channels, channels), BARRIER, true, {});
    add(new PVN::LockPreviewAction(&form, L"noise 01", L"noise 01"), ALONE, true, {});
    add(new PVN::LocksInfoChangeAction(&form, locks, locks), ALONE, true, {});
    add(new PVN::SettingsOverrideChangeAction(&form, {}, {}), ALONE, true, {});
    add(new PVN::LightingSettingsChangeAction(&form, lighting, lighting), ALONE, true, {});
    add(new PVN::ControlsOrderChangeAction(&form, {L"a"}, {L"a", L"b"}, true, false), ALONE, false,
        {L"order 0 2", L"order 1 1"});
    // A change of script settings or of the presets' order counts even when nothing differs.
    add(new PVN::ChangeScriptSettingsAction(&form, script, script), ALONE, false,
        {L"script settings", L"script settings"});
    add(new PVN::ChangePresetsOrderAction(&form, {0, 1}, {0, 1}), ALONE, false,
        {L"presets order 2", L"presets order 2"});
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(Zelk::describe_object(entry.action.get()));
        EXPECT_EQ(entry.action->is_chained(), entry.chain == CHAINED);
        EXPECT_EQ(entry.action->is_chain_barrier(), entry.chain == BARRIER);
        EXPECT_FALSE(entry.action->is_revertible());
        const std::unique_ptr<PVN::BaseAction> copy(entry.action->clone());
        EXPECT_EQ(copy->is_empty(), entry.empty);
        EXPECT_EQ(copy->redo(), !entry.empty);
        EXPECT_EQ(copy->undo(), !entry.empty);
        EXPECT_EQ(form.take(), entry.redo_undo);
    }
}

// The size steps keep the size as a factor of the picture: on the picture they were made on they set the size
// itself, on a picture shown since the size of the same proportion.
TEST(ValueChangeActionTest, SizeStepsGiveTheirProportionOnAnotherPicture)
{
    RecordingForm form;
    form.full_size = 512;
    PVN::GlobalSizeChangeAction size(&form, {512, 512}, {436.5, 512});
    PVN::SeamlessChangeAction seamless(&form, false, true, {512, 512}, {256, 512});
    ASSERT_TRUE(size.redo());
    ASSERT_TRUE(seamless.redo());
    EXPECT_EQ(form.take(), (Lines{L"size 436.5", L"seamless 1 256"}));
    form.full_size = 600;
    ASSERT_TRUE(seamless.undo());
    ASSERT_TRUE(size.undo());
    EXPECT_EQ(form.take(), (Lines{L"seamless 0 600", L"size 600"}));
    form.full_size = 300;
    ASSERT_TRUE(size.redo());
    EXPECT_EQ(form.take(), (Lines{L"size 255.762"}));
}

TEST(ValueChangeActionTest, ARefusedSetterPassesOutAfterTheStateChanged)
{
    RecordingForm form;
    PVN::JitterChangeAction action(&form, 0.0, 0.5);
    form.failing = L"jitter";
    EXPECT_EQ(message_of([&] { action.redo(); }), L"Refused: jitter 0.5");
    EXPECT_EQ(action.get_state(), PVN::BaseAction::Applied);
    form.failing.clear();
    EXPECT_TRUE(action.undo());
    EXPECT_EQ(action.get_state(), PVN::BaseAction::NotApplied);
    EXPECT_TRUE(action.redo());
    EXPECT_EQ(action.get_state(), PVN::BaseAction::Applied);
}

} // namespace
