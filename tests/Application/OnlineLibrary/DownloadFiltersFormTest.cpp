// The filter library download window against the TLS test service on this machine: connecting on the first
// show, the lists, a search, the download list and its commands, the download itself, a connection or an
// answer that fails shown with its message and nothing installed, the window's place, and open requests that
// other processes send while the window is open.
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Application/OnlineLibrary/DownloadWindowFixture.h"
#include "Application/OnlineLibrary/StalledServerSupport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/CommandTable.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"
#include "Controls/MessageEvents.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "Application/Documents/ScratchDescriptor.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "support/ControlEvents.h"
#include "support/ThreadWaits.h"

#include "Controls/SystemColors.h"

#include <QWidget>

#include "PVNLib/Online/PreviewPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace
{

using namespace ParvaneApplicationTest;
using Form = PVN::DownloadFiltersForm;

class DownloadFiltersFormTest : public DownloadWindowFixture
{
};

TEST_F(DownloadFiltersFormTest, ListsSearchesAndDownloadsWhatTheUserAdded)
{
    serve_real_filters();
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    const bool downloaded =
        run(window, {
                        [&] {
                            EXPECT_EQ(window.get_form().get_text(), L"Filter Library");
                            const Controls::ListBox& categories = window.get_category_list();
                            ASSERT_EQ(categories.get_item_count(), 5);
                            EXPECT_EQ(categories.get_selected_index(), 0);
                            // Recent first: the newest family first.
                            EXPECT_EQ(titles(window), (std::vector<std::wstring>{L"Soft blur", L"Glow"}));
                            EXPECT_FALSE(window.get_empty_list_label().is_visible());
                            EXPECT_TRUE(window.get_add_button().is_enabled());
                            EXPECT_FALSE(window.get_remove_button().is_enabled());
                            EXPECT_FALSE(window.get_download_button().is_enabled());
                            EXPECT_FALSE(window.find_menu_item(Form::DOWNLOAD)->is_enabled());

                            window.add_to_downloads();
                            // The tile in the download list carries a checked box at its thumbnail's bottom-right corner.
                            const Controls::ListView& list = window.get_filter_list();
                            const QImage tiles = list.get_handle().get_view()->get_native_view()->grab().toImage();
                            const auto box_at = [&](int row, int x, int y) {
                                const Zelk::NativePoint tile = list.model().get_item_position(row);
                                return ParvaneTest::rgb_at(tiles, static_cast<int>(tile.x) + 12 + 128 - 16 + x,
                                                           static_cast<int>(tile.y) + 12 + 128 - 16 + y);
                            };
                            const Controls::RGBColor marked = Controls::Utils::get_system_color(4);
                            EXPECT_EQ(box_at(0, 4, 4), (std::array<int, 3>{marked.red, marked.green, marked.blue}));
                            EXPECT_NE(box_at(1, 4, 4), (std::array<int, 3>{marked.red, marked.green, marked.blue}));
                            // Its check mark, at the bottom of the tick.
                            const Controls::RGBColor tick = Controls::Utils::get_system_color(1001);
                            EXPECT_EQ(box_at(0, 8, 11), (std::array<int, 3>{tick.red, tick.green, tick.blue}));
                            // From the keyboard the context menu opens over the focused tile.
                            const Zelk::NativePoint tile = list.model().get_item_position(0);
                            const Zelk::NativePoint menu = window.get_context_menu_point();
                            EXPECT_EQ(menu.x, tile.x + 153 / 2.0);
                            EXPECT_EQ(menu.y, tile.y + 181 / 2.0);
                            EXPECT_TRUE(window.get_download_button().is_enabled());
                            EXPECT_TRUE(window.find_menu_item(Form::DOWNLOAD)->is_enabled());
                            EXPECT_FALSE(window.get_add_button().is_enabled());
                            EXPECT_TRUE(window.get_remove_button().is_enabled());
                            // Adding twice changes nothing; "Add / Remove" takes it out and puts it back.
                            window.add_to_downloads();
                            EXPECT_EQ(storage->get_downloads_count(), 1u);
                            window.toggle_download();
                            EXPECT_EQ(storage->get_downloads_count(), 0u);
                            window.add_to_downloads();
                            EXPECT_EQ(storage->get_downloads_count(), 1u);
                            // A double click on a tile adds its filter, a second one takes it out again: the list raises a
                            // mouse event, which the window reads as one.
                            Controls::ListView& tiles_list = window.get_filter_list();
                            const Zelk::NativePoint second = tiles_list.model().get_item_position(1);
                            const auto double_click = [&] {
                                for (const std::uint32_t count : {1u, 2u})
                                {
                                    ParvaneTest::send_mouse(tiles_list, Zelk::EC_EVENT_MOUSE_DOWN, second.x + 76,
                                                            second.y + 90, ParvaneTest::LEFT, 0, count);
                                    ParvaneTest::send_mouse(tiles_list, Zelk::EC_EVENT_MOUSE_UP, second.x + 76,
                                                            second.y + 90, ParvaneTest::LEFT, 0, count);
                                }
                            };
                            double_click();
                            EXPECT_EQ(storage->get_downloads_count(), 2u);
                            double_click();
                            EXPECT_EQ(storage->get_downloads_count(), 1u);
                        },
                        [&] {
                            // The download list, then a search that finds nothing: "Search" stays empty with the words.
                            window.get_category_list().set_selected_index(2);
                            EXPECT_EQ(titles(window), std::vector<std::wstring>{L"Soft blur"});
                            window.toggle_download();
                            EXPECT_EQ(storage->get_downloads_count(), 1u) << "Enter does nothing in the download list";
                            window.get_search_box().set_text(L"nothing like it");
                            window.find_filters();
                            EXPECT_EQ(window.get_category_list().get_selected_index(), 3);
                            EXPECT_TRUE(titles(window).empty());
                            EXPECT_TRUE(window.get_empty_list_label().is_visible());
                            EXPECT_EQ(window.get_empty_list_label().get_text(),
                                      L"Your search - nothing like it - did not match any filters.");
                            EXPECT_FALSE(window.find_menu_item(Form::RECENT_FIRST)->is_enabled());
                        },
                        [&] {
                            window.get_search_box().set_text(L"bricks");
                            window.find_filters();
                            EXPECT_EQ(window.get_category_list().get_selected_index(), 3);
                            EXPECT_EQ(titles(window), std::vector<std::wstring>{L"Bricks"});
                            window.add_to_downloads();
                            EXPECT_EQ(storage->get_downloads_count(), 2u);
                            Controls::ControlNotificationEventArgs click(&window.get_download_button());
                            window.get_download_button().click_event.raise(click);
                        },
                    });
    EXPECT_TRUE(downloaded);
    for (const std::wstring& message : unexpected(alerts))
        ADD_FAILURE() << Zelk::Strings::to_utf8(message);
    EXPECT_NE(installed(9101), nullptr);
    EXPECT_NE(installed(9205), nullptr);
    EXPECT_EQ(installed(9100), nullptr) << "not asked for";
    EXPECT_EQ(storage->get_store().get_library_run_count(), 1u);
    guard.release();
}

TEST_F(DownloadFiltersFormTest, ARefusedOrDamagedAnswerIsShownAndInstallsNothing)
{
    {
        // The library refuses the selected filter's information: the window tells so and closes.
        ScriptedAlerts alerts;
        Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        EXPECT_FALSE(run(window, {}));
        EXPECT_EQ(unexpected(alerts), std::vector<std::wstring>{L"get_filter_xml(9101, 1) failed."});
        EXPECT_EQ(installed(9101), nullptr);
        guard.release();
    }
    {
        // The filter comes without its thumbnail, which the service reports as broken data: the download tells
        // why, installs nothing and still ends the window as downloaded.
        serve_real_filters();
        service->answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
            "GetFilterSmallPreview",
            [](struct soap*, const auto&, auto& response) { response.GetFilterSmallPreviewResult = true; });
        ScriptedAlerts alerts;
        Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        EXPECT_TRUE(run(window, {[&] {
                            window.add_to_downloads();
                            window.download_filters();
                        }}));
        ASSERT_EQ(unexpected(alerts).size(), 1u);
        EXPECT_EQ(unexpected(alerts).front(),
                  L"Filter download failed. Reason: 'Server report broken data. get_filter_small_preview(9101, 1) "
                  L"failed.'.");
        EXPECT_EQ(installed(9101), nullptr) << "a download that failed installs nothing";
        EXPECT_EQ(installed(9100), nullptr) << "not asked for";
        guard.release();
    }
    // Once the window is connected the service answers every request with an HTTP error, a body that is no
    // message or a redirection, and the user opens another category: the window tells the failed request's own
    // text, whatever the kind of failure, and closes.
    serve_real_filters();
    for (const LibraryServiceTest::ServiceBehaviour failing :
         {LibraryServiceTest::ServiceBehaviour::Fault, LibraryServiceTest::ServiceBehaviour::BareHttp500,
          LibraryServiceTest::ServiceBehaviour::Garbage, LibraryServiceTest::ServiceBehaviour::Redirect})
    {
        SCOPED_TRACE(static_cast<int>(failing));
        ScriptedAlerts alerts;
        Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        EXPECT_FALSE(run(window, {[&] {
                             service->set_behaviour(failing);
                             window.get_category_list().set_selected_index(1);
                         }}));
        ASSERT_EQ(unexpected(alerts).size(), 1u);
        const std::wstring told = unexpected(alerts).front();
        EXPECT_EQ(told.rfind(L"get_filter_", 0), 0u) << Zelk::Strings::to_utf8(told);
        EXPECT_TRUE(told.ends_with(L") failed.")) << Zelk::Strings::to_utf8(told);
        // The failure ends the window's downloads: no request goes out after it, whose failure would tell a second
        // message or close the window's next run at once.
        EXPECT_TRUE(storage->get_current_item().is_empty());
        guard.release();
        service->set_behaviour(LibraryServiceTest::ServiceBehaviour::Answer);
    }
}

TEST_F(DownloadFiltersFormTest, AnAnswerTheClientCannotTakeIsToldAndClosesTheWindow)
{
    {
        // A rank the library does not have makes the list's update fail inside the client: the window says so
        // and closes, where it used to close without a word.
        service->answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
            "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetRatingInfoResult = true;
                response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
                auto* rating = soap_new_ns1__RatingInfo(soap);
                rating->familyId = 9101;
                rating->rank = 40;
                response.ratings->RatingInfo.push_back(rating);
            });
        ScriptedAlerts alerts;
        Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        close_running_window_after(600000);
        EXPECT_FALSE(window.run());
        watchdog.reset();
        EXPECT_EQ(unexpected(alerts),
                  std::vector<std::wstring>{L"Library server connection timed out.Please try again later."});
        EXPECT_EQ(window.get_category_list().get_item_count(), 0);
        guard.release();
    }
}

TEST_F(DownloadFiltersFormTest, CancelOfADownloadTheServerStallsEndsAtOnceAndInstallsNothing)
{
    serve_real_filters();
    // In the middle of the download, before the filter goes into the library, the service stops answering: it
    // holds the request until the test releases it.
    struct Stall
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::atomic<bool> reached{false};
        void release()
        {
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
        }
    };
    auto stall = std::make_shared<Stall>();
    service->answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
        "GetFilterSmallPreview", [stall](struct soap*, const auto&, auto&) {
            stall->reached = true;
            std::unique_lock lock(stall->mutex);
            stall->changed.wait_for(lock, std::chrono::seconds(30), [&] { return stall->released; });
        });
    // The library's own files, which the download must leave as they are.
    const std::filesystem::path library =
        Zelk::Strings::to_utf8(visual->get_filter_storage().get_folder() + L"/" +
                               visual->get_filter_storage().get_library_filters_subfolder());
    const auto files = [&library] {
        std::set<std::filesystem::path> names;
        if (std::filesystem::exists(library))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(library))
                names.insert(entry.path());
        return names;
    };
    // As the download finds them: the connection's update of the library structure comes first.
    std::set<std::filesystem::path> before;
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Zelk::OS::Environment* environment = &application->get_environment();
    // From the click to the download's return on the window's thread: a window that waited for the stalled
    // request would be blocked for its 30 seconds.
    std::optional<ParvaneTest::ThreadWaits> left;
    double blocked = -1.0;
    EXPECT_TRUE(run(window, {[&] {
                        window.add_to_downloads();
                        // Cancel in the connection window, through its own button.
                        const std::unique_ptr<QTimer> leaving =
                            when([&] { return stall->reached.load(); },
                                 [&] {
                                     Controls::Form* connection = Controls::Form::get_running_form(*environment);
                                     ASSERT_TRUE(connection != nullptr && connection != &window.get_form());
                                     before = files();
                                     left.emplace();
                                     click(*connection, "Cancel");
                                 });
                        window.download_filters();
                        if (left)
                            blocked = left->blocked_seconds();
                    }}));
    stall->release();
    ASSERT_TRUE(left);
    EXPECT_GE(blocked, 0.0);
    // Half the stall: a loaded machine (or a sanitizer's) blocks the thread seconds on its own, on page faults and
    // the disk; a wait for the stalled request blocks it the whole 30.
    EXPECT_LT(blocked, 15.0) << "the window's thread waited for the stalled request";
    EXPECT_TRUE(unexpected(alerts).empty());
    EXPECT_EQ(installed(9101), nullptr);
    EXPECT_EQ(files(), before) << "a file was left in the library";
    guard.release();
}

TEST_F(DownloadFiltersFormTest, AConnectionThatFailsClosesTheWindowWithItsMessage)
{
    // The service's certificate has expired, the service closes the connection right after the TLS handshake, or
    // it answers every request with a fault: the connection window says why, Cancel ends it (Retry would try
    // again), and the download window closes without a download and without an error.
    std::unique_ptr<LibraryServiceTest::TestLibraryService> expired;
    const std::function<void()> failures[] = {
        [&] {
            expired = std::make_unique<LibraryServiceTest::TestLibraryService>(
                *s_certificates, LibraryServiceTest::ServerCertificate::Expired);
            storage->set_library_url(Zelk::Strings::from_utf8(expired->url()));
        },
        [&] {
            storage->set_library_url(Zelk::Strings::from_utf8(service->url()));
            service->set_behaviour(LibraryServiceTest::ServiceBehaviour::CloseAtOnce);
        },
        [&] { service->set_behaviour(LibraryServiceTest::ServiceBehaviour::Fault); },
    };
    for (const auto& fail : failures)
    {
        fail();
        ScriptedAlerts alerts({L"Cancel"});
        Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        close_running_window_after(600000);
        bool downloaded = true;
        EXPECT_NO_THROW(downloaded = window.run());
        watchdog.reset();
        EXPECT_FALSE(downloaded);
        EXPECT_EQ(unexpected(alerts).size(), 1u);
        EXPECT_EQ(window.get_category_list().get_item_count(), 0);
        guard.release();
        service->set_behaviour(LibraryServiceTest::ServiceBehaviour::Answer);
    }
}

// A part of the window that fails to let go (the preview's render target, whose scratch file does not close) fails
// the window's release after the other steps: the window counts as released and the failure passes on.
TEST_F(DownloadFiltersFormTest, AFailingReleaseStepPassesOnAfterTheOtherSteps)
{
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    ASSERT_NE(window.get_preview_result_cache(), nullptr);
    ASSERT_TRUE(ParvaneTest::close_scratch_descriptor(*window.get_preview_result_cache()));
    try
    {
        window.release();
        ADD_FAILURE() << "the failure of the render target's release was not passed on";
    }
    catch (const Zelk::Exception& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"::close(", 0), 0u) << Zelk::Strings::to_utf8(error.get_message());
    }
    EXPECT_EQ(window.get_release_count(), 1u);
}

// Return in the search box is the search's: the key is marked handled and goes no further; other keys pass.
TEST_F(DownloadFiltersFormTest, ReturnInTheSearchBoxIsTakenBySearch)
{
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    const auto press = [&](char16_t character) {
        return ParvaneTest::raise_key_down(window.get_search_box().key_down_event, &window.get_search_box(), character);
    };
    // An empty box searches for nothing: no connection is opened.
    window.get_search_box().set_text(L"");
    EXPECT_EQ(press(u'\r'), std::pair(true, false));
    EXPECT_EQ(press(u'a'), std::pair(false, true));
    window.release();
}

TEST_F(DownloadFiltersFormTest, OpenRequestsSelectTheirFilterOrWaitForTheWindowToClose)
{
    serve_real_filters();
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Zelk::OS::Environment& environment = application->get_environment();
    EXPECT_FALSE(run(window, {
                                 [&] {
                                     // A family in a category is selected there; one in none does nothing.
                                     environment.post_event(PVNCommon::ExternalCommandEvent({9205, 999}));
                                 },
                                 [&] {
                                     EXPECT_EQ(window.get_category_list().get_selected_index(), 1);
                                     EXPECT_EQ(titles(window), std::vector<std::wstring>{L"Bricks"});
                                     environment.post_event(PVNCommon::ExternalFilterLoadEvent(L"/tmp/a.pvxml", {}));
                                     environment.post_event(PVNCommon::ExternalProjectLoadEvent(L"/tmp/b.pvprj"));
                                 },
                                 [&] { window.close_window(); },
                             }));
    EXPECT_EQ(unexpected(alerts),
              std::vector<std::wstring>{L"This filter will open after you close the Filter Library."})
        << "one message for all the files";
    // The window's place is kept for the next time; it is never written as maximized.
    const PVNCommon::Preferences& preferences = application->get_preferences();
    EXPECT_TRUE(preferences.has_download_window_rectangle());
    EXPECT_FALSE(preferences.get_download_window_maximized());
    guard.release();
}

} // namespace
