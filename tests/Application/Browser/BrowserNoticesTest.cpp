// The main window's notice links and web pages: only web addresses reach the desktop's browser, the Help menu's
// pages and the links of the notices open theirs, and the links that lead to the online library reach its windows;
// HDRI Import's new environment is listed on the Lighting page.
#include "BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/UrlManager.h"

#include "Application/DialogTestSupport.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Controls/CommandTable.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListViewModel.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::BrowserWindowTest;
using ParvaneApplicationTest::close_box;
using ParvaneApplicationTest::find_control;
using ParvaneApplicationTest::later;
using ParvaneApplicationTest::press_key;
using ParvaneApplicationTest::ScriptedAlerts;
namespace Ids = PVN::BrowserMenuIds;

class RecordingOnlineLibrary : public PVN::BrowserOnlineLibrary
{
public:
    void check_program_updates(Controls::Control*) override
    {
        calls.push_back(L"program updates");
        if (meanwhile)
            meanwhile();
    }
    std::uint32_t run_library_window(Controls::Control*, bool) override
    {
        calls.push_back(L"library window");
        return 0;
    }
    // The connection succeeds at once.
    std::int32_t connect(Controls::Control*) override { return CONNECTED; }
    bool run_structure_update(Controls::Control*, const std::wstring& text) override
    {
        calls.push_back(text);
        if (meanwhile)
            meanwhile();
        return true;
    }
    void offer_program_update(Controls::Control*, const std::wstring& question) override { calls.push_back(question); }
    void check_library_updates(Controls::Control*) override { calls.push_back(L"library updates"); }
    bool send_usage_statistics(Controls::Control*) override
    {
        calls.push_back(L"usage statistics");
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
    // What arrives while a connection window runs.
    std::function<void()> meanwhile;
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

// Help > "Parvane Help" opens the help's index page (the desktop's opener is a script of the test that notes the
// address it is given).
TEST_F(BrowserWindowTest, TheHelpMenusHelpItemOpensTheHelpsIndexPage)
{
    const std::filesystem::path bin = home.root() / "bin";
    const std::filesystem::path noted = home.root() / "opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << noted.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ScriptedAlerts alerts;
    const char* search_path = std::getenv("PATH");
    const std::string kept = search_path != nullptr ? search_path : "";
    ::setenv("PATH", (bin.string() + ":" + kept).c_str(), 1);
    window->get_form().get_main_menu().get_item(Ids::HELP_CONTENTS)->click();
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_TRUE(alerts.requests().empty());
    std::ifstream opened(noted);
    std::string address;
    std::getline(opened, address);
    const std::string index = "/index.html";
    ASSERT_GE(address.size(), index.size()) << address;
    EXPECT_EQ(address.substr(address.size() - index.size()), index) << address;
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
    EXPECT_EQ(library.calls,
              (std::vector<std::wstring>{L"program updates", L"program updates", L"Updating the category structure",
                                         L"Synchronizing the filter list"}));
    window->set_online_library(nullptr);
}

// A request from outside that arrives while the window a notice's link runs (a connection window, the Options
// dialog) waits for it, and is opened as soon as that window has closed.
TEST_F(BrowserWindowTest, RequestsThatArriveWhileALinksWindowRunsAreOpenedWhenItCloses)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    window->get_form().show(Controls::SHOW_NORMAL);
    ParvaneTest::run_environment(application->get_environment(), 0.1, true);
    ScriptedAlerts alerts;
    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    const auto* wanted = dynamic_cast<const PVNLib::LibraryFilterInfo*>(storage().get_library_filters().front().get());
    ASSERT_NE(wanted, nullptr);
    const auto request = [&] { requests.add_family_ids({wanted->get_library_id()}); };
    const auto waiting = [&] { return requests.family_ids_begin() != requests.family_ids_end(); };

    library.meanwhile = request;
    for (const wchar_t* link :
         {L"ToolsUpdates", L"UpdateProgramLink", L"UpdateCategoryStructureLink", L"SynchronizingFiltersListLink"})
    {
        window->on_link_clicked(link);
        EXPECT_FALSE(waiting()) << Zelk::Strings::to_utf8(link);
    }
    EXPECT_EQ(library.calls.size(), 4u);

    for (const wchar_t* link : {L"OptionsScriptsLink", L"OptionsGammaLink"})
    {
        // The dialog runs modally: the request comes during its run, then the dialog is closed.
        later({request, [&] {
                   if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                       if (running != &window->get_form())
                           close_box(*running);
               }});
        window->on_link_clicked(link);
        EXPECT_FALSE(waiting()) << Zelk::Strings::to_utf8(link);
    }
    window->set_online_library(nullptr);
    window->get_form().show(Controls::SHOW_HIDE);
}

// The structure update of a notice's link holds the list's thumbnails while the library is read again, and then
// shows the filter that was current again, with the thumbnails rendering again; a folder row as the current item refuses
// the update before anything changes.
TEST_F(BrowserWindowTest, TheStructureUpdateLinksShowTheFilterAgainAfterTheUpdate)
{
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    ASSERT_TRUE(window->select_category(storage().find_filter_category(filter)));
    window->fill_filter_list(filter);
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_EQ(window->get_current_item(), filter);
    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    // The update reads the library again, as the connection window's update does.
    const Zelk::Events::BaseEventArgs arguments;
    bool held_during_update = false;
    library.meanwhile = [&] {
        held_during_update =
            window->get_thumbnails_renderer() != nullptr && !window->get_thumbnails_renderer()->is_enabled();
        window->get_visual().on_library_changing().raise(arguments);
        window->get_visual().on_library_updated().raise(arguments);
    };
    for (const wchar_t* link : {L"UpdateCategoryStructureLink", L"SynchronizingFiltersListLink"})
    {
        held_during_update = false;
        window->on_link_clicked(link);
        EXPECT_TRUE(held_during_update) << Zelk::Strings::to_utf8(link);
        EXPECT_EQ(window->get_current_item(), filter) << Zelk::Strings::to_utf8(link);
        ASSERT_NE(window->get_thumbnails_renderer(), nullptr);
        EXPECT_TRUE(window->get_thumbnails_renderer()->is_enabled()) << Zelk::Strings::to_utf8(link);
    }
    EXPECT_EQ(library.calls,
              (std::vector<std::wstring>{L"Updating the category structure", L"Synchronizing the filter list"}));

    // A folder row: the cast fails, and the library is not asked.
    ASSERT_TRUE(window->select_category(storage().get_library_root()));
    window->get_filter_list().set_selected_index(0);
    ASSERT_NE(dynamic_cast<PVNLib::FilterCategory*>(window->get_current_item()), nullptr);
    library.calls.clear();
    EXPECT_THROW(window->update_library_structure(L"Updating the category structure"), Zelk::TypeCastError);
    EXPECT_TRUE(library.calls.empty());
    window->set_online_library(nullptr);
}

TEST_F(BrowserWindowTest, TheOnlineLibraryCommandsAreOfferedOnceItIsGiven)
{
    const auto enabled = [&](std::uint32_t id) {
        return PVN::FilterBrowserForm::commands().find(id)->enabled(*window);
    };
    EXPECT_FALSE(enabled(Ids::UPDATES));
    EXPECT_FALSE(enabled(Ids::SUBMIT_TO_LIBRARY));
    const auto item_enabled = [&](std::uint32_t id) {
        return window->get_form().get_main_menu().get_item(id)->is_enabled();
    };
    EXPECT_FALSE(item_enabled(Ids::UPDATES));
    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    EXPECT_TRUE(enabled(Ids::UPDATES));
    // The menu shows it at once, before anything else changes in the window.
    EXPECT_TRUE(item_enabled(Ids::UPDATES));
    // Only a user filter is submitted; the window starts on a library filter.
    EXPECT_FALSE(enabled(Ids::SUBMIT_TO_LIBRARY));
    PVN::FilterBrowserForm::commands().dispatch(*window, *window->get_form().get_main_menu().get_item(Ids::UPDATES));
    EXPECT_EQ(library.calls, (std::vector<std::wstring>{L"program updates"}));

    // Around an update of the library the column lets go of the filters and then lists the library again.
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    window->select_category(storage().find_filter_category(filter));
    window->fill_filter_list(filter);
    window->select_filter(filter);
    const Zelk::Events::BaseEventArgs arguments;
    window->get_visual().on_library_changing().raise(arguments);
    EXPECT_EQ(window->find_current_item(), nullptr);
    window->get_visual().on_library_updated().raise(arguments);
    EXPECT_EQ(window->get_current_item(), filter);
    window->set_online_library(nullptr);
}

TEST_F(BrowserWindowTest, TheLibraryLinksFollowTheWebLibraryOptionAndDownloadMoreFiltersOpensTheWebPage)
{
    std::vector<std::wstring> opened;
    window->set_url_opener([&](const std::wstring& address) {
        opened.push_back(address);
        return true;
    });
    RecordingOnlineLibrary library;
    window->set_online_library(&library);
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    ASSERT_NE(notices, nullptr);
    auto* link = find_control<Controls::LinkLabel>(window->get_form(), L"Filter Library");
    ASSERT_NE(link, nullptr);
    PVNCommon::Options& options = application->get_options();
    const bool web = options.get_use_web_library();

    // With the web library the link opens the library's page and its notices go; the window stays closed.
    options.set_use_web_library(true);
    notices->get_strip().add_message(L"Filter updates are available.", L"ToolsFilterUpdates", -1);
    link->on_link_click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], application->get_url_manager().get_tracked_url(PVN::UrlManager::ONLINE_LIBRARY));
    EXPECT_FALSE(notices->get_strip().has_message(L"ToolsFilterUpdates"));
    EXPECT_TRUE(library.calls.empty());

    // "Download More Filters..." opens the page whatever the option: over a library category or the library root,
    // not over a user folder or a filter.
    options.set_use_web_library(false);
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    ASSERT_TRUE(window->select_category(storage().find_filter_category(filter)));
    window->run_context_item(L"Download More Filters...", false, false);
    ASSERT_TRUE(window->select_category(storage().get_library_root()));
    window->run_context_item(L"Download More Filters...", false, false);
    EXPECT_EQ(opened.size(), 3u);
    ASSERT_TRUE(window->select_category(storage().find_filter_category(filter)));
    window->fill_filter_list(filter);
    window->select_filter(filter);
    window->run_context_item(L"Download More Filters...", true, true);
    ASSERT_TRUE(window->select_category(storage().get_user_root()));
    window->run_context_item(L"Download More Filters...", false, false);
    EXPECT_EQ(opened.size(), 3u);
    // Over two marked rows of a library category, or none, the list has no current row: the page of the category.
    PVNLib::FilterCategory* holder = storage().find_filter_category(filter);
    ASSERT_TRUE(window->select_category(holder));
    ASSERT_GE(holder->get_items_count(false), 2u);
    window->get_filter_list().model().set_marked_indices({0, 1});
    window->run_context_item(L"Download More Filters...", true, true);
    window->get_filter_list().model().set_marked_indices({});
    window->run_context_item(L"Download More Filters...", true, false);
    EXPECT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[3], opened[4]);
    EXPECT_TRUE(library.calls.empty());

    // Without it the link runs the download window.
    link->on_link_click();
    EXPECT_EQ(opened.size(), 5u);
    EXPECT_EQ(library.calls, (std::vector<std::wstring>{L"library window"}));
    options.set_use_web_library(web);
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

TEST_F(BrowserMessagesTest, HdriImportAddsTheEnvironmentToTheLightingPagesList)
{
    Zelk::Graphics::BitmapRGB_F32 picture(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (float& channel : picture.get_row(y)[x].channels)
                channel = static_cast<float>((x + y) % 3);
    const std::wstring path = Zelk::Strings::widen((home.root() / "sky.pfm").string());
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_create);
        Zelk::Graphics::write_pfm(picture, file, true);
        file.release();
    }
    Controls::ComboBox& environments = window->get_lighting_panel().get_environment_list();
    ASSERT_EQ(environments.find_item(L"Small Sky"), -1);

    // The dialog is filled once it runs; the import's progress and its end reach the progress form's own run,
    // so the test waits for nothing itself. A window still running after the time is closed and fails the test.
    Zelk::OS::Environment& environment = application->get_environment();
    bool filled = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Controls::Form* running = Controls::Form::get_running_form(environment);
        if (filled || running == nullptr || running->get_text() != L"HDRI Import" || !running->is_visible())
            return;
        auto* name = find_control<Controls::LocalizedEdit>(*running);
        auto* file = find_control<Controls::Edit>(*running);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(file, nullptr);
        file->set_text(path);
        name->set_localized_text(Zelk::LocalizedString(L"Small Sky"));
        filled = true;
        press_key(*running, Qt::Key_Return);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "a window waited too long";
        if (Controls::Form* running = Controls::Form::get_running_form(environment))
            close_box(*running);
    });
    poll.start();
    watchdog.start(30000);
    // No filter is shown yet: the refilled list has no filter to report to, and the import ends without an error.
    ASSERT_NE(window->get_active_document(), nullptr);
    ASSERT_FALSE(window->get_active_document()->is_render_ready());
    window->on_hdri_import_menu();
    poll.stop();
    watchdog.stop();

    EXPECT_TRUE(filled);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Import successful \u2013 see the Lighting tab."});
    EXPECT_NE(environments.find_item(L"Small Sky"), -1);
}
