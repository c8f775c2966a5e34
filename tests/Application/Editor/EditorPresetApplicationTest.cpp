/*
 * Runs an EditorPresetApplication against a fake host and checks what reaches the preview, the
 * copies, the undo record and the window. Beginning sends the new preset to the preview and locks
 * the window; completion passes the preset to the copies, records the action and unlocks the
 * window. A roll-back sends the former preset to both places, while a discard ends the loading and
 * leaves the host as it stands. Each preset is told apart by its variation number alone.
 */
#include "Application/Editor/EditorPresetApplication.h"

#include "Application/Actions/Workspace/PasteOffsetChangeAction.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using PVN::EditorPresetApplication;

PVNLib::Preset preset_of(std::uint32_t variation)
{
    PVNLib::Preset preset;
    PVNLib::PresetSettings settings = preset.get_settings();
    settings.m_variation = variation;
    preset.set_settings(settings);
    return preset;
}

// Records what the application did, by the variation of each preset; the preview's images load at once when
// told so, and the preview can be made to fail.
class FakeHost : public EditorPresetApplication::Host
{
public:
    // The application locks the window through this while images load, so the flag shows whether
    // the user could act.
    void set_window_enabled(bool on) override { enabled = on; }
    void apply_to_preview(const PVNLib::Preset& preset) override
    {
        // Noted before the injected failure, so the field also holds the variation of a preset
        // that then failed.
        preview = preset.get_settings().m_variation;
        if (fail_preview)
            throw Zelk::RuntimeError(L"injected");
        // Completion arrives while begin is still running, so the application must count as
        // loading before it calls the preview; otherwise this call would be ignored as a late one.
        if (loads_at_once && application != nullptr)
            application->complete(preset);
    }
    void apply_to_copies(const PVNLib::Preset& preset) override { copies = preset.get_settings().m_variation; }
    void record(const PVN::BaseAction&) override { ++recorded; }

    EditorPresetApplication* application = nullptr;
    bool enabled = true;
    bool loads_at_once = false;
    bool fail_preview = false;
    // The tests number their presets from 1, so 0 here and in copies means that nothing has
    // arrived.
    std::uint32_t preview = 0;
    std::uint32_t copies = 0;
    int recorded = 0;
};

std::unique_ptr<PVN::BaseAction> an_action()
{
    return std::make_unique<PVN::PasteOffsetChangeAction>(nullptr, 0, 1);
}

TEST(EditorPresetApplication, TheCopiesFollowAndTheStepIsRecordedOnlyOnceTheImagesAreLoaded)
{
    for (const bool at_once : {false, true})
    {
        FakeHost host;
        EditorPresetApplication application(host);
        host.application = &application;
        host.loads_at_once = at_once;
        application.begin(preset_of(1), preset_of(2), an_action());
        EXPECT_EQ(host.preview, 2u);
        if (!at_once)
        {
            EXPECT_FALSE(host.enabled);
            EXPECT_EQ(host.recorded, 0);
            EXPECT_TRUE(application.is_loading());
            application.complete(preset_of(2));
        }
        EXPECT_TRUE(host.enabled) << at_once;
        EXPECT_EQ(host.copies, 2u) << at_once;
        EXPECT_EQ(host.recorded, 1) << at_once;
        EXPECT_FALSE(application.is_loading());
        // A late completion changes nothing.
        application.complete(preset_of(9));
        EXPECT_EQ(host.copies, 2u);
        EXPECT_EQ(host.recorded, 1);
    }
}

TEST(EditorPresetApplication, ACancelAFailureOrANewPresetGoesBackToThePresetInEffect)
{
    FakeHost host;
    EditorPresetApplication application(host);
    host.application = &application;

    application.begin(preset_of(1), preset_of(2), an_action());
    application.roll_back();
    EXPECT_EQ(host.preview, 1u);
    // The copies held 0 until now: the roll-back really applies preset 1 to them.
    EXPECT_EQ(host.copies, 1u);
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(host.recorded, 0);
    EXPECT_FALSE(application.is_loading());

    host.fail_preview = true;
    // The preview fails for the whole call, so going back to preset 1 through it would fail too;
    // the error must still come out and the window be usable.
    EXPECT_THROW(application.begin(preset_of(1), preset_of(3), an_action()), Zelk::RuntimeError);
    host.fail_preview = false;
    EXPECT_EQ(host.copies, 1u);
    EXPECT_TRUE(host.enabled);
    EXPECT_FALSE(application.is_loading());
    EXPECT_EQ(host.recorded, 0);

    // A second preset while the first still loads: the first is given up, the second waits for its images.
    application.begin(preset_of(1), preset_of(4), an_action());
    application.begin(preset_of(1), preset_of(5), an_action());
    EXPECT_EQ(host.preview, 5u);
    application.complete(preset_of(5));
    EXPECT_EQ(host.copies, 5u);
    // One step, not two: the action handed over with preset 4 is dropped with it.
    EXPECT_EQ(host.recorded, 1);
    EXPECT_TRUE(host.enabled);
}

// Discarded while its images load (the window goes): neither a later completion nor a roll-back reaches the
// copies, the undo list or the window.
TEST(EditorPresetApplication, ADiscardedApplicationLeavesTheCopiesAndRecordsNothing)
{
    FakeHost host;
    EditorPresetApplication application(host);
    host.application = &application;
    application.begin(preset_of(1), preset_of(2), an_action());
    ASSERT_TRUE(application.is_loading());
    application.discard();
    EXPECT_FALSE(application.is_loading());
    application.complete(preset_of(2));
    application.roll_back();
    EXPECT_EQ(host.copies, 0u);
    EXPECT_EQ(host.recorded, 0);
    EXPECT_EQ(host.preview, 2u);
    // Discarding does not unlock the window, and the preview keeps preset 2.
    EXPECT_FALSE(host.enabled);
}

} // namespace
