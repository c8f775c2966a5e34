// The progress window: the bar's thousandths, the cancelled flag after each way a run ends, Escape only without
// modifiers and while Cancel is enabled.
#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/PushButton.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

class FileProcessingFormTest : public ApplicationFixture
{
};

TEST_F(FileProcessingFormTest, ProgressInThousandthsWithHalvesToEven)
{
    PVN::FileProcessingForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    form.get_progress_bar().get_range(minimum, maximum);
    EXPECT_EQ(maximum, 100);
    const std::tuple<std::uint32_t, std::uint32_t, std::int32_t> cases[] = {{5, 0, 5},   {1, 3, 333},  {2, 3, 667},
                                                                            {1, 16, 62}, {3, 16, 188}, {3, 3, 1000}};
    for (const auto& [done, total, position] : cases)
    {
        form.set_progress(done, total);
        EXPECT_EQ(form.get_position(), position) << done << "/" << total;
    }
    form.get_progress_bar().get_range(minimum, maximum);
    EXPECT_EQ(maximum, 1000);
    form.set_loading_progress(1, 2, L"Tiles.png");
    EXPECT_EQ(form.get_position(), 500);
    EXPECT_EQ(form.get_status_text(), L"Loading image: Tiles.png");
    guard.release();
}

TEST_F(FileProcessingFormTest, HowARunEndsSetsTheCancelledFlag)
{
    PVN::FileProcessingForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    struct Case
    {
        std::function<void()> end;
        bool cancelled;
    };
    const Case cases[] = {
        {[&] { form.complete(); }, false},
        {[&] { form.cancel(); }, true},
        {[&] { click_native(form.get_cancel_button()); }, true},
        {[&] {
             // Escape with Shift held does not cancel; a plain one does.
             press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
             press_key(form.get_form(), Qt::Key_Escape);
         },
         true},
    };
    for (const Case& test : cases)
    {
        later({[&] {
            EXPECT_FALSE(form.is_cancelled());
            test.end();
        }});
        EXPECT_EQ(form.execute_backup(), test.cancelled ? 2 : 1);
        EXPECT_EQ(form.is_cancelled(), test.cancelled);
    }
    // Escape while Cancel is disabled leaves the run to the owner.
    form.get_cancel_button().set_enabled(false);
    later({[&] { press_key(form.get_form(), Qt::Key_Escape); }, [&] { form.complete(); }});
    EXPECT_TRUE(form.execute_hdri_import());
    later({[&] {
        form.set_status_text(L"x");
        form.cancel();
    }});
    EXPECT_FALSE(form.execute_hdri_import());
    later({[&] {
        EXPECT_EQ(form.get_position(), 400);
        form.complete();
    }});
    form.execute_rendering(40);
    guard.release();
}

} // namespace
