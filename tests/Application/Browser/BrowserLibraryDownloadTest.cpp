// Library filters that an outside request names and the local library lacks: the main window downloads them from
// the online library (the TLS test service on this machine), shows the last one, and its search finds them at
// once, as it finds what the library window downloaded; a tab in the background holds no filter of the old library; a
// family that needs a newer program asks once, and a failed connection opens nothing of the batch.
#include "Application/OnlineLibrary/DownloadWindowFixture.h"

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/OnlineLibrary/OnlineLibraryWindows.h"

#include "Controls/Lists/ListBox.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Online/DownloadEvents.h"

#include "support/ControlEvents.h"
#include "support/SilentServer.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>

namespace
{

using namespace ParvaneApplicationTest;

// The library window as a download of the families given, through the online library's own download.
class DownloadingLibraryWindow : public PVN::OnlineLibraryWindows
{
public:
    DownloadingLibraryWindow() : OnlineLibraryWindows(PVN::ServicesHost::get(), PVN::LocalApplication::get_instance())
    {
    }
    std::uint32_t run_library_window(Controls::Control* parent, bool) override
    {
        return static_cast<std::uint32_t>(download_families(parent, families).downloaded.size());
    }
    std::vector<std::int32_t> families;
};

class BrowserLibraryDownloadTest : public DownloadWindowFixture
{
protected:
    void SetUp() override
    {
        DownloadWindowFixture::SetUp();
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
        // The application's search follows its main window, as at the program's start.
        application->open_filter_search();
        windows.emplace();
        window->set_online_library(&*windows);
        window->get_form().show(Controls::SHOW_NORMAL);
        ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
        // The tests start in the library's first category that holds filters, with no row chosen.
        ASSERT_TRUE(window->select_category_showing(window->get_first_start_category(), nullptr));
    }
    void TearDown() override
    {
        if (window)
        {
            window->get_form().show(Controls::SHOW_HIDE);
            if (window->get_release_count() == 0)
                window->release();
        }
        window.reset();
        DownloadWindowFixture::TearDown();
    }

    bool run_until(const std::function<bool()>& condition, double seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ParvaneTest::run_environment(application->get_environment(), 0.05, true);
        }
        return true;
    }
    // The families asked for from outside, taken by the window.
    void request(const std::vector<std::int32_t>& families)
    {
        application->get_external_requests_manager().add_family_ids(families);
        close_running_window_after(600000);
        window->process_pending_requests();
        watchdog.reset();
        EXPECT_TRUE(application->get_external_requests_manager().family_ids_begin() ==
                    application->get_external_requests_manager().family_ids_end());
    }
    // The small test filter under a name of its own.
    static std::string renamed_filter(const std::string& name)
    {
        std::string file = read_text(PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml");
        const std::string plain = "name-en=\"Minimal\"";
        const std::size_t at = file.find(plain);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            file.replace(at, plain.size(), "name-en=\"" + name + "\"");
        return file;
    }
    // The names the search lists for the text, once its result category is shown.
    std::vector<std::wstring> search(const std::wstring& text)
    {
        window->search(text, 1);
        EXPECT_TRUE(run_until([&] {
            PVNLib::FilterCategory* category = window->get_current_category();
            return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT;
        }));
        std::vector<std::wstring> names;
        for (int row = 0; row < window->get_filter_list().get_item_count(); ++row)
            names.push_back(window->get_filter_list().model().get_item(row).text);
        return names;
    }
    PVNLib::FilterInfo* current_filter() { return dynamic_cast<PVNLib::FilterInfo*>(window->find_current_item()); }

    std::optional<DownloadingLibraryWindow> windows;
    std::unique_ptr<PVN::FilterBrowserForm> window;
};

TEST_F(BrowserLibraryDownloadTest, AMissingLibraryFilterIsDownloadedShownAndFoundBySearch)
{
    serve_real_filters({{9101, renamed_filter("Quasarglow")}});
    ScriptedAlerts alerts;
    ASSERT_EQ(installed(9101), nullptr);

    request({9101});
    EXPECT_TRUE(unexpected(alerts).empty()) << Zelk::Strings::to_utf8(unexpected(alerts).front());
    PVNLib::LibraryFilterInfo* downloaded = installed(9101);
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->get_name(), L"Quasarglow");
    EXPECT_EQ(installed(9100), nullptr) << "not asked for";
    EXPECT_EQ(current_filter(), downloaded);
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), downloaded);

    // The search index took the new filter without being built again.
    EXPECT_EQ(search(L"quasarglow"), std::vector<std::wstring>{L"Quasarglow"});
}

// A download reads the library again, asked for from outside or in the library window: a tab in the background
// then shows what the new library has under its filter's id (here nothing: the service's library lists only what
// it serves), never the old library's object.
TEST_F(BrowserLibraryDownloadTest, ATabInTheBackgroundHoldsNoFilterOfTheOldLibraryAfterADownload)
{
    serve_real_filters({{9101, renamed_filter("Quasarglow")}, {9205, renamed_filter("Brickquartz")}});
    ScriptedAlerts alerts;
    const std::vector<std::pair<const char*, std::function<void()>>> downloads = {
        {"asked for from outside", [&] { request({9101}); }},
        {"in the library window",
         [&] {
             windows->families = {9205};
             close_running_window_after(600000);
             window->run_library_window(false);
             watchdog.reset();
         }},
    };
    for (const auto& [how, download] : downloads)
    {
        window->get_filter_list().model().set_selected_index(0);
        PVNLib::FilterInfo* shown = current_filter();
        ASSERT_NE(shown, nullptr) << how;
        PVN::Document* first = window->get_active_document();
        window->duplicate_tab();
        PVN::Document* background = window->get_active_document();
        ASSERT_NE(background, first) << how;
        window->get_documents_view().select_document(first);
        ASSERT_EQ(background->get_filter(), shown) << how;
        const std::wstring id = shown->get_offline_id();

        download();
        EXPECT_EQ(background->get_filter(), visual->get_filter_storage().find_filter(id)) << how;
        window->get_documents_view().select_document(background);
        EXPECT_EQ(window->get_active_document(), background) << how;
    }
    EXPECT_NE(installed(9101), nullptr);
    EXPECT_NE(installed(9205), nullptr);
}

TEST_F(BrowserLibraryDownloadTest, WhatTheLibraryWindowDownloadedIsFoundBySearch)
{
    serve_real_filters({{9205, renamed_filter("Brickquartz")}});
    ScriptedAlerts alerts;
    windows->families = {9205};
    close_running_window_after(600000);
    window->run_library_window(false);
    watchdog.reset();
    ASSERT_NE(installed(9205), nullptr);
    EXPECT_EQ(search(L"brickquartz"), std::vector<std::wstring>{L"Brickquartz"});
}

// The library window reads the whole library again, favourites and all; afterwards the main window lists it again
// at what was current: the filter (by its family), in its category or in the favourites folder that was selected
// (found again by its path), and with every tab closed a new tab shows the library's first filter.
TEST_F(BrowserLibraryDownloadTest, AfterTheLibraryWindowTheLibraryIsListedAgainAtWhatWasCurrent)
{
    serve_real_filters({{9205, renamed_filter("Brickquartz")},
                        {9101, renamed_filter("Glasswort")},
                        {9100, renamed_filter("Moonfern")}});
    ScriptedAlerts alerts;
    PVNLib::FilterStorage& filters = visual->get_filter_storage();
    const auto download = [&](std::int32_t family) {
        windows->families = {family};
        close_running_window_after(600000);
        window->run_library_window(false);
        watchdog.reset();
        EXPECT_NE(installed(family), nullptr) << family;
        for (const std::wstring& text : unexpected(alerts))
            ADD_FAILURE() << Zelk::Strings::to_utf8(text);
    };
    // The service's library lists only what it serves: the filter shown is one downloaded before.
    download(9205);
    ASSERT_NE(installed(9205), nullptr);
    window->reselect_filter(installed(9205)->get_offline_id(), nullptr, false);
    ASSERT_NE(current_filter(), nullptr);
    const std::wstring family = current_filter()->get_shortcut_id();
    const std::wstring category = window->get_current_category()->get_path();
    download(9101);
    ASSERT_NE(current_filter(), nullptr);
    EXPECT_EQ(current_filter()->get_shortcut_id(), family);
    EXPECT_EQ(window->get_current_category()->get_path(), category);
    EXPECT_EQ(window->get_active_document()->get_filter(), current_filter());
    EXPECT_GT(window->get_filter_list().get_item_count(), 0);

    window->add_to_favorites();
    auto* favourites = dynamic_cast<PVNLib::FilterCategoryFavoritesRoot*>(filters.get_favorites_root());
    ASSERT_NE(favourites, nullptr);
    PVNLib::FilterCategory* folder = favourites->get_default_storage();
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(window->select_category(folder));
    window->get_filter_list().model().set_selected_index(0);
    const std::wstring folder_path = folder->get_path();
    download(9100);
    ASSERT_NE(window->get_current_category(), nullptr);
    EXPECT_TRUE(filters.is_in_favorites(window->get_current_category()));
    EXPECT_EQ(window->get_current_category()->get_path(), folder_path);

    while (!window->has_no_documents())
        window->close_tab();
    // The family is installed already: the window downloads nothing, and the library is listed again all the same.
    download(9205);
    ASSERT_FALSE(window->has_no_documents());
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), filters.get_filter(0));
    EXPECT_EQ(current_filter(), filters.get_filter(0));
}

TEST_F(BrowserLibraryDownloadTest, AFamilyNeedingANewerProgramAsksOnceAndAFailedConnectionOpensNothing)
{
    // The library lists the family for a newer program only: the question, answered No, and nothing downloaded.
    storage->get_store().set_filter_info(9205, 7, PVNLib::get_application_version().get_major() + 1,
                                         Zelk::LocalizedString(L"Bricks"), L"C. Author", 9);
    serve_real_filters();
    // Nothing of the batch is chosen: the list shows no filter of it (the library read again may show its own
    // first category's row).
    const auto none_of = [&](std::initializer_list<std::int32_t> families) {
        const auto* shown = dynamic_cast<const PVNLib::LibraryFilterInfo*>(window->find_current_item());
        return shown == nullptr ||
               std::find(families.begin(), families.end(), shown->get_library_id()) == families.end();
    };
    {
        ScriptedAlerts alerts({L"\r", L"No"});
        request({9205, 424242});
        EXPECT_EQ(unexpected(alerts),
                  std::vector<std::wstring>{
                      L"You need a newer version of Parvane to open this filter. Go to the download page?"});
    }
    EXPECT_EQ(installed(9205), nullptr);
    EXPECT_TRUE(none_of({9205, 424242}));

    // The service does not answer the handshake: the connection window offers Retry, and Cancel ends the batch
    // with nothing downloaded or selected.
    service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx",
        [](struct soap*, const auto&, auto& response) { response.GetServiceVersionExResult = false; });
    {
        ScriptedAlerts alerts({L"Cancel"});
        request({9101});
        EXPECT_FALSE(alerts.messages().empty());
    }
    EXPECT_EQ(installed(9101), nullptr);
    EXPECT_TRUE(none_of({9101}));
}

// The window goes while the library client waits for a server that never answers: its request is broken off and
// ends cancelled, so nothing of it reaches the window later.
TEST_F(BrowserLibraryDownloadTest, ReleaseBreaksOffTheLibraryClientsRunningRequest)
{
    struct Answer
    {
        std::optional<std::int32_t> status;
        bool on_handshake(Zelk::OS::Environment&, const PVNLib::HandshakeEvent& event)
        {
            status = event.m_result.m_status;
            return true;
        }
    } answer;
    ParvaneTests::SilentServer silent;
    storage->set_library_url(Zelk::Strings::from_utf8(silent.https_url()));
    Zelk::OS::Environment& environment = application->get_environment();
    const Zelk::OS::MethodEventHandler<PVNLib::HandshakeEvent, Answer> handler(&Answer::on_handshake, &answer);
    environment.add_handler(handler);
    storage->handshake(true);
    ASSERT_TRUE(run_until([&] { return silent.received(0) > 0; }));
    window->get_form().show(Controls::SHOW_HIDE);
    window->release();
    window.reset();
    EXPECT_TRUE(run_until([&] { return answer.status.has_value(); }));
    environment.remove_handler(handler);
    ASSERT_TRUE(answer.status.has_value());
    EXPECT_EQ(*answer.status, PVNLib::DownloadResult::STATUS_CANCELED);
}

} // namespace
