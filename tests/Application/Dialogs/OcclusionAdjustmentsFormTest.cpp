// The occlusion adjustments dialog: the midtones mapping, the states of its controls, and the change events
// it raises while it runs (none before, one per change, one for a reset).
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

// The control runs from -1 to 1 and the midtones from 0 to 1, so midtones = (control + 1) / 2:
// -0.5 gives 0.25, and back 2 * 0.25 - 1 = -0.5. The values are exact in binary, which allows the
// comparison for equality in both directions.
TEST(OcclusionMidtones, MapToTheControlAndBack)
{
    const struct
    {
        double control;
        double midtones;
    } cases[] = {{-1.0, 0.0}, {0.0, 0.5}, {1.0, 1.0}, {0.5, 0.75}, {-0.5, 0.25}};
    for (const auto& test : cases)
    {
        EXPECT_EQ(PVN::midtones_from_control(test.control), test.midtones);
        EXPECT_EQ(PVN::midtones_to_control(test.midtones), test.control);
    }
}

class OcclusionAdjustmentsFormTest : public ApplicationFixture
{
protected:
    // Keeps a copy of the adjustments of each event, so a test can check both how many were raised
    // and what each one carried at that moment.
    struct Recorder
    {
        void on_change(const PVN::OcclusionAdjustmentsForm::OcclusionAdjustmentsChangeArgs& arguments)
        {
            events.push_back(arguments.adjustments);
        }
        std::vector<PVN::OcclusionAdjustments> events;
    };
};

TEST_F(OcclusionAdjustmentsFormTest, DefaultsLeaveResetAndCustomHeightOff)
{
    PVN::OcclusionAdjustmentsForm form(nullptr, PVN::ServicesHost::get(), PVN::OcclusionAdjustments());
    Zelk::ReleaseGuard guard(form);
    // Reset is off while the adjustments equal the defaults, and the custom height is off until
    // the elevation source is switched to 1.
    EXPECT_FALSE(form.get_reset_button().is_enabled());
    EXPECT_FALSE(form.get_custom_height().is_enabled());
    EXPECT_EQ(form.get_adjustments(), PVN::OcclusionAdjustments());
    guard.release();
}

TEST_F(OcclusionAdjustmentsFormTest, ChangesReachTheOwnerWhileItRunsAndResetIsOneEvent)
{
    PVN::OcclusionAdjustments start;
    start.black_point = 0.7;
    start.white_point = 0.3; // a black point above the white point is taken as it is
    start.midtones = 0.25;
    PVN::OcclusionAdjustmentsForm form(nullptr, PVN::ServicesHost::get(), start);
    Zelk::ReleaseGuard guard(form);
    Recorder recorder;
    form.m_on_change.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_change));
    // Nothing is raised before the run, nor by the constructor.
    form.get_black_point().set_real_value(0.6);
    // The change is silent but not lost: the first event of the run carries the black point of 0.6
    // set here instead of the 0.7 it started with.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(form.get_reset_button().is_enabled());
    later({[&] {
        // Each event carries the whole set of adjustments, not just the changed one, so the fields
        // that were not touched are checked as well.
        form.get_elevation().set_selected_index(1);
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].elevation_source, 1);
        EXPECT_EQ(recorder.events[0].black_point, 0.6);
        EXPECT_EQ(recorder.events[0].white_point, 0.3);
        EXPECT_EQ(recorder.events[0].midtones, 0.25);
        EXPECT_TRUE(form.get_custom_height().is_enabled());
        // This is on the control's scale: 1.0 maps to midtones of 1.0, whereas the starting
        // midtones of 0.25 stand at -0.5 on the control.
        form.get_midtones().set_real_value(1.0);
        ASSERT_EQ(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[1].midtones, 1.0);
        // The reset changes several values at once, yet the owner gets a single event that already
        // holds all the defaults, never a half reset state.
        form.reset_to_defaults();
        ASSERT_EQ(recorder.events.size(), 3u);
        EXPECT_EQ(recorder.events[2], PVN::OcclusionAdjustments());
        EXPECT_FALSE(form.get_reset_button().is_enabled());
        EXPECT_FALSE(form.get_custom_height().is_enabled());
        press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    // Escape ends the run with false and raises no event of its own, so the count stays at three.
    // Changes sent during the run are not taken back by an event either.
    EXPECT_FALSE(form.run());
    EXPECT_EQ(recorder.events.size(), 3u);
    // Not live after the run.
    form.get_black_point().set_real_value(0.1);
    EXPECT_EQ(recorder.events.size(), 3u);
    guard.release();
}

TEST_F(OcclusionAdjustmentsFormTest, ReturnCompletes)
{
    PVN::OcclusionAdjustmentsForm form(nullptr, PVN::ServicesHost::get(), PVN::OcclusionAdjustments());
    Zelk::ReleaseGuard guard(form);
    // Return is the counterpart of Escape: run gives true, even when nothing was changed.
    later({[&] { press_key(form.get_form(), Qt::Key_Return); }});
    EXPECT_TRUE(form.run());
    guard.release();
}

} // namespace
