// The tab renaming dialog: its checks as a table, and a run over two image tabs with the duplicate warning
// answered both ways, and the window's place kept in the preferences.
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Dialogs/RenameTabsForm.h"

#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::TabNamesCheck;

TEST(TabNames, AreCheckedArtboardsFirst)
{
    const struct
    {
        std::vector<PVN::TabName> names;
        std::vector<std::wstring> reserved;
        TabNamesCheck check;
    } cases[] = {
        {{}, {}, TabNamesCheck::Accepted},
        {{{L"A", false}, {L"B", true}}, {}, TabNamesCheck::Accepted},
        {{{L"A", false}, {L"A", false}}, {}, TabNamesCheck::Duplicate},
        // An artboard and an image tab of one name: only the warning.
        {{{L"A", true}, {L"A", false}}, {}, TabNamesCheck::Duplicate},
        {{{L"A", true}, {L"A", true}}, {}, TabNamesCheck::ArtboardDuplicate},
        // The name of an artboard no tab shows.
        {{{L"Hidden", true}}, {L"Hidden"}, TabNamesCheck::ArtboardDuplicate},
        {{{L"Hidden", false}}, {L"Hidden"}, TabNamesCheck::Accepted},
        // An empty artboard name wins over an empty image tab name.
        {{{L"", false}, {L"", true}}, {}, TabNamesCheck::ArtboardEmpty},
        {{{L"", false}, {L"B", true}}, {}, TabNamesCheck::Empty},
        {{{L"Sky", false}, {L"sky", false}}, {}, TabNamesCheck::Accepted},
        {{{L"Sky", true}, {L"sky", true}}, {L"SKY"}, TabNamesCheck::Accepted},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::check_tab_names(test.names, test.reserved), test.check)
            << test.names.size() << " names, " << test.reserved.size() << " reserved";
    EXPECT_EQ(PVN::tab_names_message(TabNamesCheck::Empty), L"Empty tab names found.");
    EXPECT_EQ(PVN::tab_names_message(TabNamesCheck::Accepted), L"");
}

class RenameTabsFormTest : public ApplicationFixture
{
};

TEST_F(RenameTabsFormTest, DuplicatesAskFirstAndThePlaceIsKept)
{
    PVN::Document* first =
        application->add_document(std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Photo"));
    PVN::Document* second =
        application->add_document(std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Scan"));
    PVN::DocumentsViewDialogFactory dialogs(PVN::ServicesHost::get(), nullptr);
    Controls::Form owner(&application->get_environment());
    auto* view = new PVN::DocumentsViewControl(&owner, PVN::DocumentServices::get(), 31, dialogs);
    (void)view;
    ScriptedAlerts alerts({L"Cancel", L"Ok"});
    PVN::RenameTabsForm form(nullptr, PVN::ServicesHost::get(), PVN::DocumentServices::get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               // The first document of the program, then the two of the test.
               ASSERT_EQ(form.get_fields().size(), application->get_documents().size());
               EXPECT_EQ(form.get_fields().back()->get_text(), L"Scan");
               // The fields' list stands in a dark frame.
               const auto* frame = dynamic_cast<const Controls::Panel*>(
                   form.get_fields().back()->get_parent()->get_parent()->get_parent());
               ASSERT_NE(frame, nullptr);
               EXPECT_EQ(frame->get_panel_style(), Controls::PANEL_DARK_FRAME);
               form.get_fields().back()->set_text(L"Photo");
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               // Cancel in the warning: nothing renamed, the dialog open.
               EXPECT_TRUE(form.get_form().is_visible());
               EXPECT_EQ(second->get_name(), L"Scan");
               press_key(form.get_form(), Qt::Key_Return);
           }});
    EXPECT_TRUE(form.run(*view));
    EXPECT_EQ(alerts.requests().size(), 2u);
    EXPECT_EQ(first->get_name(), L"Photo");
    EXPECT_EQ(second->get_name(), L"Photo");
    EXPECT_TRUE(application->get_preferences().has_rename_tabs_window_rectangle());
    const auto stored = application->get_preferences().get_rename_tabs_window_rectangle();
    EXPECT_EQ(stored.right - stored.left, 405);
    EXPECT_EQ(stored.bottom - stored.top, 277);
    guard.release();
    owner.release();
}

} // namespace
