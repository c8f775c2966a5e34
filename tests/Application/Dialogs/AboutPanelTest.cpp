// The About panel over the application's filter storage: a library filter without its family record, or filter
// information that calls itself a library filter without being one, fails and leaves the text shown; nothing
// clears it; an update that needs a newer program shows its own text.
#include "Application/Dialogs/AboutPanel.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"

#include "Zelk_Core/Exception.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace ParvaneApplicationTest;

// Filter information of the plain class that answers it is not the user's own.
class NotUserFilterInfo : public PVNLib::FilterInfo
{
public:
    bool is_user_filter() const override { return false; }
};

class AboutPanelTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        owner = std::make_unique<Controls::Form>(&application->get_environment(), Controls::FORM_CLOSABLE);
        panel = new PVN::AboutPanel(owner.get());
        panel->set_bounds({0, 0, 300, 200}, true, 0);
    }
    void TearDown() override
    {
        owner->release();
        owner.reset();
        ApplicationFixture::TearDown();
    }

    std::unique_ptr<Controls::Form> owner;
    PVN::AboutPanel* panel = nullptr;
};

} // namespace

TEST_F(AboutPanelTest, ALibraryFilterWithoutItsRecordFailsAndTheTextStays)
{
    PVNLib::FilterInfo user;
    user.set_localized_name(Zelk::LocalizedString(L"Kept"));
    user.set_author(L"Ann");
    panel->set_filter_info(&user);
    const std::wstring kept = panel->get_script();
    ASSERT_NE(kept.find(L"Kept"), std::wstring::npos);
    EXPECT_EQ(shown_text(panel->get_text_control()).rfind(L"Kept\nBy Ann", 0), 0u);

    // Family 0 is in no library structure.
    PVNLib::LibraryFilterInfo library;
    library.set_localized_name(Zelk::LocalizedString(L"Gone"));
    EXPECT_EQ(ParvaneTest::message_of<Zelk::RuntimeError>([&] { panel->set_filter_info(&library); }),
              L"Filter family (0) could not be found.");
    EXPECT_EQ(panel->get_script(), kept);

    NotUserFilterInfo pretender;
    pretender.set_localized_name(Zelk::LocalizedString(L"Pretender"));
    EXPECT_EQ(ParvaneTest::message_of<Zelk::TypeCastError>([&] {
                  panel->set_filter_info(&pretender);
              }).rfind(L"Cannot cast from <", 0),
              0u);
    EXPECT_EQ(panel->get_script(), kept);

    const PVN::AboutPanel::UpdateEntry update{L"Glow 2", L"Bo"};
    panel->set_filter_info(nullptr, true, false, false, &update);
    EXPECT_EQ(shown_text(panel->get_text_control())
                  .rfind(L"Glow 2\nBy Bo\n\nThis update requires a newer version of "
                         L"Parvane. Download the latest version.",
                         0),
              0u);

    panel->set_filter_info(nullptr);
    EXPECT_TRUE(panel->get_script().empty());
    EXPECT_TRUE(shown_text(panel->get_text_control()).empty());
}
