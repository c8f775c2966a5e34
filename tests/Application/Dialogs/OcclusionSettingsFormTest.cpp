// The "Occlusion Settings" dialog run modally on the offscreen platform.
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OcclusionSettingsForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::OcclusionPresets;
using PVNLib::OcclusionSettings;

// Opens the dialog through one helper that queues the user's steps, runs the form and returns the
// record as the form left it. Each test supplies a current record, a custom record and a filter
// type, works the controls while the modal loop runs, and then compares the returned copy with
// what it passed in. The steps have to be queued before execute, because that call returns only
// once the dialog has closed. For the same reason each list of steps must end with something that
// closes the dialog.
class OcclusionSettingsFormTest : public ApplicationFixture
{
protected:
    // Runs the dialog once on copies; the steps run while it is open.
    OcclusionSettings run(const OcclusionSettings& current, const OcclusionSettings& custom, std::int32_t filter_type,
                          std::function<void(PVN::OcclusionSettingsForm&)> steps)
    {
        PVN::OcclusionSettingsForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        OcclusionSettings edited = current;
        // Capturing by reference is enough here: the form and the steps stay alive until execute
        // returns, and the steps run before that.
        later({[&] { steps(form); }});
        form.execute(edited, custom, filter_type);
        guard.release();
        return edited;
    }
};

// Changes two fields of preset 1, so that 33 directions in the control can be told from the 90 of
// preset 4 and the 20 of preset 2.
OcclusionSettings custom_record()
{
    OcclusionSettings custom = OcclusionPresets::get_preset(1);
    custom.m_ray_directions = 33;
    custom.m_ro_quality = 2;
    return custom;
}

TEST_F(OcclusionSettingsFormTest, OpensOnTheMatchingPresetAndLeavesTheRecordUnlessAccepted)
{
    const OcclusionSettings high = OcclusionPresets::get_preset(3);
    // Differs from preset 3 in the mip level alone, which is enough for the dialog to open on
    // entry 5, "Custom".
    OcclusionSettings other_mip = high;
    other_mip.m_heightmap_miplevel = 5;
    struct Case
    {
        OcclusionSettings record;
        // The index the preset combo box must show on opening, read before close runs.
        std::int32_t entry;
        std::function<void(PVN::OcclusionSettingsForm&)> close;
    };
    const Case cases[] = {
        {high, 3, [](PVN::OcclusionSettingsForm& form) { press_key(form.get_form(), Qt::Key_Escape); }},
        {other_mip, 5, [](PVN::OcclusionSettingsForm& form) { close_box(form.get_form()); }},
        {high, 3,
         [](PVN::OcclusionSettingsForm& form) {
             // This edit must be lost: the dialog is left by Escape, so the result still has to
             // equal the record passed in.
             form.get_ray_directions().set_value(50);
             // Escape with a modifier does not close; the plain one does.
             press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
             EXPECT_TRUE(form.get_form().is_visible());
             press_key(form.get_form(), Qt::Key_Escape);
         }},
    };
    for (const Case& test : cases)
    {
        // Matches no expected entry, so the comparison below fails if the steps never ran.
        std::int32_t shown = -1;
        const OcclusionSettings result = run(test.record, custom_record(), 0, [&](PVN::OcclusionSettingsForm& form) {
            shown = form.get_preset_combo().get_selected_index();
            test.close(form);
        });
        EXPECT_EQ(shown, test.entry);
        EXPECT_EQ(result, test.record);
    }
}

TEST_F(OcclusionSettingsFormTest, CustomFollowsTheEditsAndOkWritesThemKeepingTheMipLevel)
{
    OcclusionSettings current = OcclusionPresets::get_preset(0);
    // Preset 0 with another mip level equals no preset, so the dialog opens on entry 5.
    current.m_heightmap_miplevel = 6;
    const OcclusionSettings result = run(current, custom_record(), 0, [](PVN::OcclusionSettingsForm& form) {
        EXPECT_EQ(form.get_preset_combo().get_selected_index(), 5);
        // "Custom" right away shows the caller's custom record, not the current one.
        form.get_preset_combo().set_selected_index(5);
        EXPECT_EQ(form.get_ray_directions().get_value(), 33u);
        EXPECT_EQ(form.get_ro_quality().get_value(), 2u);
        // Choosing a preset loads its values over the custom ones: 33 directions become 90.
        form.get_preset_combo().set_selected_index(4);
        EXPECT_EQ(form.get_ray_directions().get_value(), 90u);
        // An edit after a preset switches to "Custom", also when the values equal a preset.
        form.get_direct_samples().set_value(4);
        EXPECT_EQ(form.get_preset_combo().get_selected_index(), 5);
        click_native(form.get_avoid_streaks());
        // Going to preset 2 and back to "Custom" must bring back the edited values, 4 samples and
        // the cleared box, and not the caller's custom record.
        form.get_preset_combo().set_selected_index(2);
        EXPECT_EQ(form.get_ray_directions().get_value(), 20u);
        form.get_preset_combo().set_selected_index(5);
        EXPECT_EQ(form.get_direct_samples().get_value(), 4u);
        EXPECT_FALSE(form.get_avoid_streaks().is_checked());
        press_key(form.get_form(), Qt::Key_Return);
    });
    // The edits were made on top of preset 4, so that is the base of the expected record. The mip
    // level 6 comes from the current record, since neither the presets chosen on the way nor the
    // edits may replace it.
    OcclusionSettings expected = OcclusionPresets::get_preset(4);
    expected.m_direct_samples = 4;
    expected.m_avoid_streaks = false;
    expected.m_heightmap_miplevel = 6;
    EXPECT_EQ(result, expected);
}

TEST_F(OcclusionSettingsFormTest, HiddenReflectiveRowAndOutOfRangeRecordsStayInRange)
{
    // Every number below what the controls offer: shown and written back inside their ranges.
    OcclusionSettings low;
    // One below the lowest quality the dialog writes back, which is 1.
    low.m_ro_quality = 0;
    // Starts as true so that the check after the run also fails if the steps were skipped.
    bool row_shown = true;
    // Filter type 1 hides the reflective row, while the run with type 0 below shows it. The hidden
    // quality is still brought into range, from 0 to 1.
    const OcclusionSettings result = run(low, low, 1, [&](PVN::OcclusionSettingsForm& form) {
        row_shown = form.get_ro_quality().is_visible() || form.get_ro_quality_label().is_visible();
        press_key(form.get_form(), Qt::Key_Return);
    });
    EXPECT_FALSE(row_shown);
    EXPECT_EQ(result.m_ray_directions, 4u);
    EXPECT_DOUBLE_EQ(result.m_trace_distance, 0.2);
    EXPECT_EQ(result.m_direct_samples, 0u);
    EXPECT_EQ(result.m_ro_quality, 1u);
    EXPECT_NO_THROW(result.validate());

    OcclusionSettings high = OcclusionPresets::get_preset(3);
    // Above the upper ends: 200 directions come back as 90, and a distance of 7.5 as 1.5.
    high.m_ray_directions = 200;
    high.m_trace_distance = 7.5;
    const OcclusionSettings clamped = run(high, high, 0, [](PVN::OcclusionSettingsForm& form) {
        EXPECT_TRUE(form.get_ro_quality().is_visible());
        press_key(form.get_form(), Qt::Key_Return);
    });
    EXPECT_EQ(clamped.m_ray_directions, 90u);
    EXPECT_DOUBLE_EQ(clamped.m_trace_distance, 1.5);
    EXPECT_EQ(clamped.m_ro_quality, 9u);
}

} // namespace
