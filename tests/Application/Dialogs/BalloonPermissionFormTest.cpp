// The update check question: the option is written by OK only, and the list's choice comes back either way.
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ComboBox.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

class BalloonPermissionFormTest : public ApplicationFixture
{
};

TEST_F(BalloonPermissionFormTest, TheOptionIsWrittenOnOkOnly)
{
    PVNCommon::Options& options = application->get_options();
    const std::uint32_t before = options.get_library_check_type();
    const std::function<void(PVN::BalloonPermissionForm&)> cancels[] = {
        [](PVN::BalloonPermissionForm& form) { press_key(form.get_form(), Qt::Key_Escape); },
        [](PVN::BalloonPermissionForm& form) { close_box(form.get_form()); },
    };
    for (const auto& cancel : cancels)
    {
        PVN::BalloonPermissionForm form(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(form);
        std::int32_t choice = 1;
        later({[&] {
                   form.get_choice_combo().set_selected_index(2);
                   press_key(form.get_form(), Qt::Key_Escape, Qt::ControlModifier);
               },
               [&] {
                   EXPECT_TRUE(form.get_form().is_visible());
                   cancel(form);
               }});
        EXPECT_FALSE(form.execute(choice));
        EXPECT_EQ(choice, 2);
        EXPECT_EQ(options.get_library_check_type(), before);
        guard.release();
    }
    PVN::BalloonPermissionForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    std::int32_t choice = 1;
    later({[&] {
        EXPECT_EQ(form.get_choice_combo().get_item_text(2), L"Don't check anymore");
        form.get_choice_combo().set_selected_index(2);
        press_key(form.get_form(), Qt::Key_Return);
    }});
    EXPECT_TRUE(form.execute(choice));
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(options.get_library_check_type(), 2u);
    EXPECT_THROW(
        {
            std::int32_t invalid = 3;
            form.execute(invalid);
        },
        Zelk::ArgumentError);
    guard.release();
}

} // namespace
