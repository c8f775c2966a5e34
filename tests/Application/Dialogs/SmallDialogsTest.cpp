// The notice, the usage stats question and the program update offer, run modally on the offscreen platform.
#include "Application/Dialogs/HelpForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Dialogs/ProgramUpdateForm.h"
#include "Application/Dialogs/UsageStatsPermissionForm.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

class SmallDialogsTest : public ApplicationFixture
{
};

TEST_F(SmallDialogsTest, NoticeAnswersFromItsBoxWhicheverWayItCloses)
{
    struct Case
    {
        bool tick;
        std::function<void(PVN::NotifyForm&)> close;
        bool again;
    };
    const Case cases[] = {
        {false, [](PVN::NotifyForm& form) { press_key(form.get_form(), Qt::Key_Escape); }, true},
        {true, [](PVN::NotifyForm& form) { press_key(form.get_form(), Qt::Key_Escape); }, false},
        {true, [](PVN::NotifyForm& form) { press_key(form.get_form(), Qt::Key_Return); }, false},
        {false, [](PVN::NotifyForm& form) { close_box(form.get_form()); }, true},
    };
    for (const Case& test : cases)
    {
        PVN::NotifyForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
        Zelk::ReleaseGuard guard(form);
        // Built ticked, cleared by every run.
        EXPECT_TRUE(form.get_check_box().is_checked());
        later({[&] {
            EXPECT_FALSE(form.get_check_box().is_checked());
            if (test.tick)
                click_native(form.get_check_box());
            test.close(form);
        }});
        EXPECT_EQ(form.run(L"This filter produces seamless output only for some proportions."), test.again);
        guard.release();
    }
}

TEST_F(SmallDialogsTest, UsageStatsModeIsWrittenOnOkOnly)
{
    PVNCommon::Options& options = application->get_options();
    const std::uint32_t before = options.get_usage_stats_sending_type();
    {
        PVN::UsageStatsPermissionForm form(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(form);
        std::uint32_t mode = 1;
        later({[&] {
            form.get_mode_combo().set_selected_index(2);
            press_key(form.get_form(), Qt::Key_Escape, Qt::AltModifier);
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.run(mode));
        EXPECT_EQ(mode, 2u);
        EXPECT_EQ(options.get_usage_stats_sending_type(), before);
        guard.release();
    }
    PVN::UsageStatsPermissionForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    std::uint32_t mode = 1;
    later({[&] {
        form.get_mode_combo().set_selected_index(2);
        press_key(form.get_form(), Qt::Key_Return);
    }});
    EXPECT_TRUE(form.run(mode));
    EXPECT_EQ(options.get_usage_stats_sending_type(), 2u);
    guard.release();
}

TEST_F(SmallDialogsTest, ProgramUpdateNamesTheVersionAndItsNotes)
{
    const std::wstring text =
        PVN::ProgramUpdateForm::make_text(PVN::ServicesHost::get().get_url_manager(), PVNLib::Version(10, 8));
    EXPECT_NE(text.find(L"Parvane update 10.008 is available"), std::wstring::npos);
    // The visible text is the bare page; the link goes through the redirect script.
    EXPECT_NE(text.find(L"]\rwww.parvane.app/update-10-008.html[\r/link]\r"), std::wstring::npos) << text.size();
    EXPECT_NE(text.find(L"[\rlink=https://www.parvane.app/bitrix/redirect.php?"), std::wstring::npos);
    PVN::ProgramUpdateForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // The text and the buttons stand on the form itself, with no panel between.
    EXPECT_EQ(form.get_text().get_parent(), &form.get_form());
    ASSERT_NE(form.get_form().get_default_button(), nullptr);
    EXPECT_EQ(form.get_form().get_default_button()->get_parent(), &form.get_form());
    later({[&] { press_key(form.get_form(), Qt::Key_Escape); }});
    EXPECT_FALSE(form.run(PVNLib::Version(10, 8)));
    guard.release();
}

// The help prompt tells its message in a rich-text control at (16, 16), 367 × 64 points.
TEST_F(SmallDialogsTest, HelpPromptTellsItsMessageInRichText)
{
    PVN::HelpForm form(nullptr, L"https://example.com/help/14");
    Zelk::ReleaseGuard guard(form);
    std::vector<const Controls::ScriptBasedControl*> texts;
    std::function<void(const Controls::Control&)> collect = [&](const Controls::Control& control) {
        for (const Controls::ChildControl* child : control.get_children())
        {
            if (const auto* text = dynamic_cast<const Controls::ScriptBasedControl*>(child))
                texts.push_back(text);
            collect(*child);
        }
    };
    collect(form.get_form());
    ASSERT_EQ(texts.size(), 1u);
    const Controls::ControlRect bounds = texts.front()->get_bounds();
    EXPECT_EQ(bounds.left, 16);
    EXPECT_EQ(bounds.top, 16);
    EXPECT_EQ(bounds.width(), 367);
    EXPECT_EQ(bounds.height(), 64);
    std::wstring shown;
    for (const Controls::ScriptItem& item : texts.front()->get_items())
        shown += item.m_text + L" ";
    EXPECT_NE(shown.find(L"website"), std::wstring::npos) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"\u2013"), std::wstring::npos);
    EXPECT_NE(shown.find(L"button."), std::wstring::npos);
    guard.release();
}

} // namespace
