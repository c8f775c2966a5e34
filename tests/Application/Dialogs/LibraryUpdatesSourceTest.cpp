// The filter updates window's source over the application's real online client, against the TLS test service
// on this machine: what the connection window answers, the list of updates in the library's order with its
// view states, missing data requested and announced, the download queue, and the whole window downloading the
// selected updates into the library.
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Services/ServicesHost.h"

#include "Application/OnlineLibraryFixture.h"
#include "PVNLib/Online/PreviewPictures.h"
#include "support/ControlEvents.h"

#include "Controls/Lists/ListView.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

using namespace ParvaneApplicationTest;
using LibraryServiceTest::bytes_of;
using PVN::UpdatesSource;

const char* const MINIMAL_FILTER = PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml";

class LibraryUpdatesTest : public OnlineLibraryFixture
{
protected:
    void SetUp() override
    {
        OnlineLibraryFixture::SetUp();
        PVN::FilterStorageVisual& visual = open_library();
        storage = &visual.get_download_storage();
        library = &visual.get_filter_storage();
        source = std::make_unique<PVN::LibraryUpdatesSource>(
            application->get_environment(), visual,
            [this](Controls::Control*, const PVNLib::Version& version) { program_updates.push_back(version); });
        source->set_handler([this](const UpdatesSource::Event& event) { events.push_back(event); });
    }
    void TearDown() override
    {
        *polling = false;
        source.reset();
        OnlineLibraryFixture::TearDown();
    }

    // Runs the action once the condition holds, looked at on the passes of the event loop (those of modal runs
    // too) until the test ends.
    void when(std::function<bool()> condition, std::function<void()> action)
    {
        std::shared_ptr<bool> alive = polling;
        QTimer::singleShot(20, [this, alive, condition, action] {
            if (!*alive)
                return;
            if (condition())
                action();
            else
                when(condition, action);
        });
    }

    // The service speaks the program's version, or the given one.
    void answer_version(int major, int minor)
    {
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = major;
                response.minor = minor;
            });
    }

    // An installed library filter of the family and version.
    void install(int family, int version)
    {
        const std::wstring folder = application->get_user_data_path(L"System/Library");
        Zelk::IO::create_directories(folder);
        PVNLib::FilterInfo filter;
        PVNLib::Version file_version;
        filter.load(Zelk::Strings::from_utf8(MINIMAL_FILTER), file_version);
        library->add_library_filter(PVNLib::LibraryFilterInfo::save_as_library_file(filter, family, version, folder),
                                    nullptr);
    }

    // Installed: 100 v2, 102 v1, 104 v1. Offered: 100 up to v3, 102 v2, 104 v2 for a newer program, all in
    // the group "Effects": 100 and 104 in "Glows" (5), 102 in "Blurs" (6). The factory library's families
    // stay known unless forgotten: the service does not offer them, so the check then asks for the full update.
    void offer_updates(bool forget_factory_families)
    {
        const int major = PVNLib::get_application_version().get_major();
        PVNLib::LibraryStructure& store = library->get_library_structure();
        if (forget_factory_families)
        {
            std::vector<PVNLib::LibraryStructure::FilterKey> known;
            for (const auto& [key, filter] : store.get_filters())
                known.push_back(key);
            store.remove_filters(known);
        }
        store.put_group({Zelk::LocalizedString(L"Effects"), 1, PVNLib::FilterType(1), 3});
        store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
        store.put_category({Zelk::LocalizedString(L"Blurs"), 6, 1});
        store.set_categories_list_revision(13);
        for (int version = 1; version <= 3; ++version)
            store.set_filter_info(100, version, major, Zelk::LocalizedString(L"Glow"), L"anna", 5);
        store.set_filter_info(102, 1, major, Zelk::LocalizedString(L"Blur"), L"ben", 6);
        store.set_filter_info(102, 2, major, Zelk::LocalizedString(L"Blur"), L"ben", 6);
        store.set_filter_info(104, 1, major, Zelk::LocalizedString(L"Wood"), L"cleo", 5);
        store.set_filter_info(104, 2, major + 1, Zelk::LocalizedString(L"Wood"), L"cleo", 5);
        install(100, 2);
        install(102, 1);
        install(104, 1);
        const std::vector<std::pair<int, int>> offered{{100, 1}, {100, 2}, {100, 3}, {102, 1},
                                                       {102, 2}, {104, 1}, {104, 2}};
        service->answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
            "GetFamiliesVersions", [offered](struct soap* soap, const auto&, auto& response) {
                response.GetFamiliesVersionsResult = true;
                response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
                for (const auto& [family, version] : offered)
                {
                    auto* item = soap_new_ns1__FamilyVersion(soap);
                    item->id = family;
                    item->version = version;
                    response.filters->FamilyVersion.push_back(item);
                }
            });
        service->answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
            "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetRatingInfoResult = true;
                response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            });
        std::ostringstream text;
        text << std::ifstream(MINIMAL_FILTER).rdbuf();
        const std::string filter_file = text.str();
        service->answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
            "GetFilterXml", [filter_file](struct soap* soap, const auto&, auto& response) {
                response.GetFilterXmlResult = true;
                response.filterXml = bytes_of(soap, filter_file);
            });
        const std::string thumbnail = ParvaneTests::png_bytes(48, 48);
        service->answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
            "GetFilterSmallPreview", [thumbnail](struct soap* soap, const auto&, auto& response) {
                response.GetFilterSmallPreviewResult = true;
                response.preview = bytes_of(soap, thumbnail);
            });
        service->answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
            "GetFilterPresetPreview", [](struct soap* soap, const auto&, auto& response) {
                response.GetFilterPresetPreviewResult = true;
                response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
            });
        answer_version(major, PVNLib::get_application_version().get_minor());
    }

    bool wait_for_events(std::size_t count)
    {
        for (int pass = 0; pass < 200 && events.size() < count; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.05);
        return events.size() >= count;
    }

    PVNLib::DownloadStorage* storage = nullptr;
    PVNLib::FilterStorage* library = nullptr;
    std::unique_ptr<PVN::LibraryUpdatesSource> source;
    std::vector<UpdatesSource::Event> events;
    std::vector<PVNLib::Version> program_updates;
    std::shared_ptr<bool> polling = std::make_shared<bool>(true);
};

// Tests with the connection windows run without ThreadSanitizer (Qt paints them with helper threads it cannot
// follow); these drive the client's check themselves and run under it too.
class LibraryUpdatesTls : public LibraryUpdatesTest
{
protected:
    // The update check as the list window runs it, without the window.
    void check_updates()
    {
        bool answered = false;
        struct Waiter
        {
            bool* answered;
            bool on_check(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event)
            {
                EXPECT_EQ(event.m_result.m_status, PVNLib::DownloadResult::STATUS_OK);
                EXPECT_EQ(event.m_code, PVNLib::CheckUpdatesReadyEvent::CODE_OFFERS_READY);
                *answered = true;
                return true;
            }
        } waiter{&answered};
        const Zelk::OS::MethodEventHandler<PVNLib::CheckUpdatesReadyEvent, Waiter> handler(&Waiter::on_check, &waiter);
        application->get_environment().add_handler(handler);
        storage->check_filter_updates(false);
        for (int pass = 0; pass < 400 && !answered; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.05);
        application->get_environment().remove_handler(handler);
        ASSERT_TRUE(answered);
    }
};

TEST_F(LibraryUpdatesTest, TheConnectionWindowAnswersWhatTheServiceSays)
{
    const PVNLib::Version& program = PVNLib::get_application_version();
    const std::wstring unreachable =
        L"Unable to connect to the server. Please make sure you are connected to the Internet.";
    struct Case
    {
        const char* what;
        int major;
        int minor;
        bool reachable;
        // The connection options of the program: 0 as they are, 1 direct, 2 through the proxy (a port nobody
        // listens at).
        std::uint32_t connection;
        std::int32_t result;
        // Whether the window offers Retry after the connection message.
        bool unreachable;
    };
    const int major = program.get_major();
    const int minor = program.get_minor();
    const Case cases[] = {
        {"the program's version", major, minor, true, 0, UpdatesSource::CONNECTED, false},
        {"a newer service", major + 1, 0, true, 0, UpdatesSource::NEEDS_NEWER_PROGRAM, false},
        {"an older service", 2, 1, true, 0, 2, false},
        {"nobody listening", major, minor, false, 0, 2, true},
        {"a proxy nobody listens at", major, minor, true, 2, 2, true},
        {"direct again", major, minor, true, 1, UpdatesSource::CONNECTED, false},
    };
    PVNCommon::Options& options = application->get_options();
    options.set_proxy_host(L"127.0.0.1");
    options.set_proxy_port(1);
    for (const Case& test : cases)
    {
        events.clear();
        answer_version(test.major, test.minor);
        storage->set_library_url(test.reachable ? Zelk::Strings::from_utf8(service->url())
                                                : std::wstring(L"https://127.0.0.1:1"));
        // Changed options reach the client the next time it connects.
        options.set_internet_connection_type(test.connection);
        close_running_window_after(120000);
        // The connection window itself tells of a server it cannot reach and offers Retry; Cancel ends it.
        ScriptedAlerts alerts({L"Cancel"});
        EXPECT_EQ(source->connect(nullptr), test.result) << test.what;
        EXPECT_TRUE(events.empty()) << test.what;
        if (!test.unreachable)
        {
            EXPECT_TRUE(alerts.messages().empty()) << test.what;
            continue;
        }
        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{unreachable}) << test.what;
    }
    options.set_internet_connection_type(0);
    // The program update asks for the newest version the service reported.
    storage->set_library_url(Zelk::Strings::from_utf8(service->url()));
    answer_version(program.get_major() + 1, 0);
    close_running_window_after(120000);
    ASSERT_EQ(source->connect(nullptr), UpdatesSource::NEEDS_NEWER_PROGRAM);
    source->start_program_update();
    ASSERT_EQ(program_updates.size(), 1u);
    EXPECT_EQ(program_updates[0].get_major(), program.get_major() + 1);
}

TEST_F(LibraryUpdatesTls, TheListComesInLibraryOrderAndMissingDataArrivesForItsUpdate)
{
    offer_updates(true);
    // Opened often enough that the library's new versions count as unseen.
    source->count_library_window();
    source->count_library_window();
    check_updates();

    const std::vector<const UpdatesSource::Update*> updates = source->get_updates();
    std::vector<std::string> listed;
    for (const UpdatesSource::Update* update : updates)
        listed.push_back(std::to_string(update->state) + ":" + std::to_string(update->family_id) + "-" +
                         std::to_string(update->version) + " " + Zelk::Strings::to_utf8(update->name) + " by " +
                         Zelk::Strings::to_utf8(update->author));
    // By category in the group, then the higher family first; a version for a newer program is listed as such.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"4:104-2 Wood by cleo", "3:100-3 Glow by anna", "3:102-2 Blur by ben"}));
    ASSERT_EQ(updates.size(), 3u);

    EXPECT_FALSE(source->is_viewed(*updates[1]));
    source->set_viewed(*updates[1]);
    EXPECT_TRUE(source->is_viewed(*updates[1]));
    EXPECT_FALSE(source->is_viewed(*updates[2]));

    // The download queue takes each installable update once.
    for (int round = 0; round < 2; ++round)
        for (const UpdatesSource::Update* update : updates)
            source->queue_download(*update);
    EXPECT_EQ(storage->get_downloads_count(), 2u);
    source->reset_update_queue();
    EXPECT_EQ(storage->get_downloads_count(), 0u);

    ASSERT_EQ(updates[1]->small_preview, nullptr);
    source->request_small_preview(*updates[1], 2);
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events[0].kind, UpdatesSource::EVENT_DATA_READY);
    EXPECT_EQ(events[0].data_kind, UpdatesSource::DATA_SMALL_PREVIEW);
    EXPECT_EQ(events[0].update, updates[1]);
    ASSERT_NE(updates[1]->small_preview, nullptr);
    EXPECT_EQ(updates[1]->small_preview->get_width(), 48);

    source->request_info(*updates[2], 1);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events[1].data_kind, UpdatesSource::DATA_INFO);
    EXPECT_EQ(events[1].update, updates[2]);
    EXPECT_TRUE(updates[2]->has_info);
}

TEST_F(LibraryUpdatesTest, TheWindowDownloadsTheSelectedUpdatesIntoTheLibrary)
{
    // The check finds known families the service no longer offers: the list comes after the full update.
    offer_updates(false);
    source.reset();
    PVN::FilterStorageVisual& visual = application->get_filter_storage_visual();
    PVN::LibraryUpdatesSource real(application->get_environment(), visual, {});
    PVN::UpdateFiltersForm form(nullptr, PVN::ServicesHost::get(), real);
    Zelk::ReleaseGuard guard(form);
    // The list loads once the window is on screen and the connection windows are gone; then the two
    // installable updates are downloaded.
    Zelk::OS::Environment& environment = application->get_environment();
    when(
        [&] {
            return form.get_list().model().get_item_count() == 3 &&
                   Controls::Form::get_running_form(environment) == &form.get_form();
        },
        [&] {
            form.get_list().model().set_selected_indices({1, 2});
            EXPECT_TRUE(form.get_download_button().is_enabled());
            form.get_download_button().perform_click();
        });
    close_running_window_after(600000);
    std::uint32_t count = 0;
    EXPECT_TRUE(form.run(count));
    guard.release();
    EXPECT_EQ(count, 2u);
    ASSERT_NE(library->get_library_filter(100), nullptr);
    EXPECT_EQ(library->get_library_filter(100)->get_version(), 3);
    ASSERT_NE(library->get_library_filter(102), nullptr);
    EXPECT_EQ(library->get_library_filter(102)->get_version(), 2);
    EXPECT_EQ(library->get_library_filter(104)->get_version(), 1);
}

} // namespace
