// The main window's notice links and web pages: only web addresses reach the desktop's browser, the Help menu's
// pages and the links of the notices open theirs, and the links that lead to the online library reach its windows.
#include "BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Browser/FilterStorageVisual.h"

#include "Application/Documents/Model/Document.h"

#include "Controls/CommandTable.h"
#include "Controls/Menu.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace
{

using ParvaneApplicationTest::BrowserWindowTest;
namespace Ids = PVN::BrowserMenuIds;

class RecordingOnlineLibrary : public PVN::BrowserOnlineLibrary
{
public:
    void check_program_updates(Controls::Control*) override { calls.push_back(L"program updates"); }
    std::uint32_t run_library_window(Controls::Control*, bool) override
    {
        calls.push_back(L"library window");
        return 0;
    }
    bool update_library_structure(Controls::Control*, const std::wstring& text) override
    {
        calls.push_back(text);
        return true;
    }
    void submit_filter(Controls::Control*, PVNLib::FilterInfo&, std::int32_t, const std::vector<std::int32_t>&) override
    {
        calls.push_back(L"submit");
    }
    void check_for_update(Controls::Control*, const PVNLib::Version&, const std::wstring&) override
    {
        calls.push_back(L"update");
    }
    FamilyDownload download_families(Controls::Control*, const std::vector<std::int32_t>&) override
    {
        calls.push_back(L"download");
        return {};
    }
    std::vector<std::wstring> calls;
};

TEST_F(BrowserWindowTest, OnlyWebAddressesLeaveTheWindowAndTheHelpPagesAreWebPages)
{
    std::vector<std::wstring> opened;
    window->set_url_opener([&](const std::wstring& address) {
        opened.push_back(address);
        return true;
    });
    EXPECT_FALSE(window->open_web_address(L"file:///etc/passwd"));
    EXPECT_FALSE(window->open_web_address(L"--help"));
    EXPECT_FALSE(window->open_web_address(L"mailto:someone@example.com"));
    EXPECT_TRUE(opened.empty());

    Controls::MainMenu& menu = window->get_form().get_main_menu();
    for (std::uint32_t id : {Ids::WEBSITE, Ids::FORUMS, Ids::CONTACT})
    {
        ASSERT_TRUE(menu.get_item(id)->is_enabled()) << id;
        menu.get_item(id)->click();
    }
    window->on_link_clicked(L"UpgradeProgramLink");
    ASSERT_EQ(opened.size(), 4u);
    for (const std::wstring& address : opened)
        EXPECT_EQ(address.rfind(L"https://", 0), 0u) << Zelk::Strings::to_utf8(address);
    EXPECT_NE(opened[0], opened[1]);
}

TEST_F(BrowserWindowTest, NoticeLinksReachTheOnlineLibraryOnlyOnceItIsGiven)
{
    // Without it the links do nothing visible (and nothing fails).
    window->on_link_clicked(L"ToolsUpdates");
    window->on_link_clicked(L"SynchronizingFiltersListLink");
    window->on_link_clicked(L"NoSuchLink");

    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    window->on_link_clicked(L"ToolsUpdates");
    window->on_link_clicked(L"UpdateProgramLink");
    window->on_link_clicked(L"UpdateCategoryStructureLink");
    window->on_link_clicked(L"SynchronizingFiltersListLink");
    window->on_link_clicked(L"toolsupdates");
    EXPECT_EQ(library.calls, (std::vector<std::wstring>{L"program updates", L"program updates",
                                                        L"Updating the category structure",
                                                        L"Synchronizing the filter list"}));
    window->set_online_library(nullptr);
}

TEST_F(BrowserWindowTest, TheOnlineLibraryCommandsAreOfferedOnceItIsGiven)
{
    const auto enabled = [&](std::uint32_t id) { return PVN::FilterBrowserForm::commands().find(id)->enabled(*window); };
    EXPECT_FALSE(enabled(Ids::UPDATES));
    EXPECT_FALSE(enabled(Ids::SUBMIT_TO_LIBRARY));
    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    EXPECT_TRUE(enabled(Ids::UPDATES));
    // Only a user filter is submitted; the window starts on a library filter.
    EXPECT_FALSE(enabled(Ids::SUBMIT_TO_LIBRARY));
    PVN::FilterBrowserForm::commands().dispatch(*window, *window->get_form().get_main_menu().get_item(Ids::UPDATES));
    window->run_context_item(L"Download More Filters...", true, false);
    EXPECT_EQ(library.calls, (std::vector<std::wstring>{L"program updates", L"library window"}));

    // Around an update of the library the column lets go of the filters and then lists the library again.
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    window->select_category(storage().find_filter_category(filter));
    window->fill_filter_list(filter);
    window->select_filter(filter);
    Zelk::Events::BaseEventArgs arguments;
    window->get_visual().on_library_changing().raise(arguments);
    EXPECT_EQ(window->get_current_item(), nullptr);
    window->get_visual().on_library_updated().raise(arguments);
    EXPECT_EQ(window->get_current_item(), filter);
    window->set_online_library(nullptr);
}

TEST_F(BrowserWindowTest, AnAddedFilterNoticeLinkOpensTheFilterInANewTab)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    const std::size_t tabs = application->get_documents().size();
    window->on_link_clicked(L"OpenFilterLink" + filter->get_offline_id() + L"x");
    EXPECT_EQ(application->get_documents().size(), tabs);
    window->on_link_clicked(L"OpenFilterLink" + filter->get_offline_id());
    EXPECT_EQ(application->get_documents().size(), tabs + 1);
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter()->get_offline_id(), filter->get_offline_id());
}

} // namespace
