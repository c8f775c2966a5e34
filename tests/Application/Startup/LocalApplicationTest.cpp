// The application object built without interface over a temporary home: its folders and settings files, one
// instance at a time, the options applied to the image source and the cache, the update installer's download,
// and the shut-down.
#include "Application/OnlineLibrary/InstallerDownloadWindow.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Startup/CacheLimit.h"
#include "Application/Startup/InstallerDownload.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/DialogTestSupport.h"
#include "Application/Services/ShowMessageEvent.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::ApplicationFixture;
using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;

std::string message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Zelk::Exception& error)
    {
        return Zelk::Strings::to_utf8(error.get_message());
    }
    return std::string();
}

TEST_F(ApplicationFixture, BuildsItsFoldersAndSettingsInTheUsersHome)
{
    EXPECT_EQ(application->get_user_data_path(L""), wide(home.data_folder()));
    EXPECT_EQ(application->get_user_data_path(L"Options.xml"), wide(home.data_folder() / "Options.xml"));
    EXPECT_EQ(application->get_resource_path(L"/etc/absolute"), L"/etc/absolute");
    EXPECT_EQ(fs::path(Zelk::Strings::to_utf8(application->get_resource_path(L""))).filename(), "Resources");
    EXPECT_EQ(&PVN::LocalApplication::get_instance(), application.get());

    // The temporary folder is the user's own, inside the temporary folder of the environment.
    const fs::path temporary = Zelk::Strings::to_utf8(application->get_temporary_folder());
    EXPECT_EQ(temporary.parent_path(), home.temporary_folder());
    struct stat status;
    ASSERT_EQ(::lstat(temporary.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(Zelk::Strings::to_utf8(application->get_cache_storage().get_temporary_path()), temporary.string());
    EXPECT_EQ(application->get_cache_storage().get_limit(),
              PVN::CacheLimit::for_options(application->get_options().get_ram_usage_limit(), false));
    EXPECT_TRUE(application->get_data_exchange().is_local());
    EXPECT_FALSE(application->is_host_mode());
    EXPECT_EQ(application->get_url_manager().get_url(PVN::UrlManager::HOME_PAGE, true), L"www.parvane.app");
    EXPECT_EQ(application->get_help_manager().get_source(), PVN::HelpManager::LOCAL_HELP);
    EXPECT_NE(application->get_control_bitmaps()[0], nullptr);
    EXPECT_NE(application->get_control_bitmaps()[6], nullptr);
    EXPECT_TRUE(application->get_cross_bitmap(2).is_initialized());

    application->release();
    for (const char* file : {"Preferences.xml", "Options.xml", "FileFormatOptions.xml", "ComponentDefaults.xml"})
        EXPECT_TRUE(fs::exists(home.data_folder() / file)) << file;
    application.reset();
    EXPECT_EQ(message_of([] { PVN::LocalApplication::get_instance(); }), "No LocalApplication instance is available.");
}

TEST_F(ApplicationFixture, ASecondInstanceIsRefusedBeforeAnyFolderIsTouched)
{
    TemporaryHome other;
    EXPECT_EQ(message_of([] { PVN::LocalApplication second(PVN::LocalApplication::Interface::none); }),
              "Only one instance of LocalApplication at a time is supported.");
    EXPECT_FALSE(fs::exists(other.data_folder()));
    EXPECT_EQ(&PVN::LocalApplication::get_instance(), application.get());
}

// The user data folder is made with its missing parents; where it cannot be made the start fails and no
// application object stays.
TEST(LocalApplicationStart, AUserDataFolderThatCannotBeMadeStopsTheStart)
{
    TemporaryHome home;
    // sysfs takes no new folder, from the superuser either; the home's variables come back with the home.
    ::setenv("XDG_DATA_HOME", "/sys", 1);
    EXPECT_THROW(PVN::LocalApplication application(PVN::LocalApplication::Interface::none), Zelk::Exception);
    EXPECT_FALSE(PVN::LocalApplication::has_instance());
    EXPECT_FALSE(fs::exists("/sys/Parvane 10"));
}

TEST_F(ApplicationFixture, OptionsChangesReachTheImageSourceAndTheCacheAndAreAnnounced)
{
    struct Listener
    {
        int options = 0;
        bool on_options(Zelk::OS::Environment&, const PVN::OptionsChangedEvent&)
        {
            ++options;
            return true;
        }
    } listener;
    Zelk::OS::Environment& environment = application->get_environment();
    const Zelk::OS::MethodEventHandler<PVN::OptionsChangedEvent, Listener> handler(&Listener::on_options, &listener);
    environment.add_handler(handler);

    PVNCommon::Options& options = application->get_options();
    options.begin_update();
    options.set_gamma(1.8);
    options.set_dither(!options.get_dither());
    options.set_ram_usage_limit(30);
    options.end_update();
    ParvaneApplicationTest::dispatch_posted_events(environment);
    EXPECT_EQ(listener.options, 1);
    EXPECT_EQ(application->get_data_exchange().get_gamma(), 1.8);
    EXPECT_EQ(application->get_data_exchange().get_shade().m_dither, options.get_dither());
    EXPECT_EQ(application->get_cache_storage().get_limit(), PVN::CacheLimit::for_options(30, false));
    environment.remove_handler(handler);
}

// A stand-in for the download window: it gives the file it is told to (a cancel when none) to the handlers it was
// made with, and counts its progress window's closes and its releases.
class GivenDownload : public PVN::InstallerDownload
{
public:
    struct Log
    {
        std::wstring given;
        std::vector<std::wstring> urls;
        std::vector<std::wstring> paths;
        int closed = 0;
        int released = 0;
    };
    GivenDownload(Handlers handlers, Log& log) : m_handlers(std::move(handlers)), m_log(log) {}
    void download(const std::wstring& url, const std::wstring& path) override
    {
        m_log.urls.push_back(url);
        m_log.paths.push_back(path);
        Completed completed{*this, m_log.given.empty(), m_log.given};
        m_handlers.on_complete(completed);
    }
    Controls::Control* get_progress_window() override { return nullptr; }
    void close_progress_window() override { ++m_log.closed; }
    void release() override { ++m_log.released; }

private:
    Handlers m_handlers;
    Log& m_log;
};

TEST_F(ApplicationFixture, AnUpdateInstallerIsKeptOnlyWhenItsDownloadGaveAFileAndItsVersionAlways)
{
    const std::wstring folder = application->get_user_data_path(L"Updates");
    fs::remove_all(Zelk::Strings::to_utf8(folder));
    GivenDownload::Log log;
    std::vector<bool> folder_before_download;
    PVN::InstallerDownload::install(
        [&](PVN::LocalApplication& owner, Controls::Control*, PVN::InstallerDownload::Handlers handlers) {
            EXPECT_EQ(&owner, application.get());
            // The download is made before its folder.
            folder_before_download.push_back(fs::is_directory(Zelk::Strings::to_utf8(folder)));
            return std::make_unique<GivenDownload>(std::move(handlers), log);
        });
    // The version asked for is kept before the download, whatever its outcome.
    PVNLib::Version version(9, 9);
    application->download_update_installer(nullptr, PVNLib::Version(2, 1));
    EXPECT_TRUE(application->get_update_installer(version).empty());
    EXPECT_EQ(version, PVNLib::Version(2, 1));
    EXPECT_TRUE(fs::is_directory(Zelk::Strings::to_utf8(folder)));
    EXPECT_EQ(log.closed, 0);

    log.given = folder + L"/Parvane 2.001 Setup.tar.gz";
    application->download_update_installer(nullptr, PVNLib::Version(2, 1));
    EXPECT_EQ(application->get_update_installer(version), log.given);
    EXPECT_EQ(version, PVNLib::Version(2, 1));
    EXPECT_EQ(log.closed, 1);

    // A later download that gives nothing leaves the earlier installer waiting.
    const std::wstring kept = log.given;
    log.given.clear();
    application->download_update_installer(nullptr, PVNLib::Version(3, 0));
    EXPECT_EQ(application->get_update_installer(version), kept);
    EXPECT_EQ(version, PVNLib::Version(3, 0));
    PVN::install_installer_download_window();

    EXPECT_EQ(folder_before_download, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(log.released, 3);
    ASSERT_EQ(log.urls.size(), 3u);
    EXPECT_NE(log.urls[0].find(L"download/software/Parvane 2.001 Setup.tar.gz"), std::wstring::npos) << log.urls[0];
    EXPECT_NE(log.urls[2].find(L"Parvane 3.000 Setup.tar.gz"), std::wstring::npos) << log.urls[2];
    // The file is named after the address, its encoded blanks as blanks, in the download folder.
    EXPECT_EQ(log.paths[0], folder + L"/Parvane 2.001 Setup.tar.gz");
    EXPECT_EQ(log.paths[2], folder + L"/Parvane 3.000 Setup.tar.gz");
}

// A download that fails without an exception in its report is still told: as the program tells a caught
// failure it cannot identify (here on standard error, under the title that names the thread), and the installer
// path stays empty.
TEST_F(ApplicationFixture, AnInstallerDownloadThatFailsWithoutAnExceptionIsToldAsACaughtFailure)
{
    class FailedDownload : public PVN::InstallerDownload
    {
    public:
        explicit FailedDownload(Handlers handlers) : m_handlers(std::move(handlers)) {}
        void download(const std::wstring& url, const std::wstring&) override
        {
            Failed failed{*this, url, nullptr};
            m_handlers.on_failed(failed);
        }
        Controls::Control* get_progress_window() override { return nullptr; }
        void close_progress_window() override {}
        void release() override {}

    private:
        Handlers m_handlers;
    };
    PVN::InstallerDownload::install(
        [](PVN::LocalApplication&, Controls::Control*, PVN::InstallerDownload::Handlers handlers) {
            return std::make_unique<FailedDownload>(std::move(handlers));
        });
    ::testing::internal::CaptureStderr();
    application->download_update_installer(nullptr, PVNLib::Version(2, 1));
    const std::string shown = ::testing::internal::GetCapturedStderr();
    PVN::install_installer_download_window();
    EXPECT_NE(shown.find("Exception caught at thread "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Unknown exception."), std::string::npos) << shown;
    PVNLib::Version version;
    EXPECT_TRUE(application->get_update_installer(version).empty());
}

// The site's host is a preference: its characters reach the installer's address as they are, percent signs
// and all, and only the page's own placeholder takes the version.
TEST(LocalApplicationUpdate, TheInstallerAddressKeepsTheConfiguredHostAsItIs)
{
    TemporaryHome home;
    fs::create_directories(home.data_folder());
    std::ofstream(home.data_folder() / "Preferences.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n\t<Debug>\r\n"
           "\t\t<LibraryLocation value=\"mirror.example.org/50%%off/\"/>\r\n\t</Debug>\r\n</Preferences>\r\n";
    PVN::LocalApplication application(PVN::LocalApplication::Interface::none);
    GivenDownload::Log log;
    PVN::InstallerDownload::install(
        [&](PVN::LocalApplication&, Controls::Control*, PVN::InstallerDownload::Handlers handlers) {
            return std::make_unique<GivenDownload>(std::move(handlers), log);
        });
    application.download_update_installer(nullptr, PVNLib::Version(2, 1));
    PVN::install_installer_download_window();
    application.release();
    EXPECT_EQ(log.urls, std::vector<std::wstring>{
                            L"https://mirror.example.org/50%%off/download/software/Parvane 2.001 Setup.tar.gz"});
}

TEST_F(ApplicationFixture, ShutDownReleasesEveryMemberAndRethrowsTheFirstFailure)
{
    // The settings are written at shut-down: a folder in the place of two of their files makes both writes
    // fail; the first failure (the file format options, released first) comes out, and the preferences,
    // released after both, are still written.
    application->get_preferences().set_new_image_width(1234);
    for (const char* blocked : {"FileFormatOptions.xml", "Options.xml"})
    {
        fs::remove(home.data_folder() / blocked);
        fs::create_directories(home.data_folder() / blocked / "in the way");
    }
    fs::remove(home.data_folder() / "Preferences.xml");
    const std::string failure = message_of([&] { application->release(); });
    EXPECT_NE(failure.find("FileFormatOptions.xml"), std::string::npos) << failure;
    EXPECT_TRUE(fs::exists(home.data_folder() / "Preferences.xml"));
    EXPECT_EQ(application->get_release_count(), 1u);
    EXPECT_EQ(message_of([&] { application->get_url_manager(); }), "No URL manager available.");
}

} // namespace

// Background work that needs the user's answer sends its message to the application, which shows every one in a
// box and hands back the answer, the library's notes of unsaved records included.
TEST_F(ApplicationFixture, EveryMessageSentFromBackgroundWorkIsShownAndAnswered)
{
    ParvaneApplicationTest::ScriptedAlerts alerts({L"Cancel"});
    const std::wstring unsaved = L"The filter library cannot save its records in /x/System; nothing was lost. Full.";
    PVN::ShowMessageEvent question(L"Go on?", PVNCommon::MESSAGE_BUTTONS_OK_CANCEL, PVNCommon::MESSAGE_ICON_CAUTION, 1);
    PVN::ShowMessageEvent first(unsaved, PVNCommon::MESSAGE_BUTTONS_OK, PVNCommon::MESSAGE_ICON_CAUTION, 1);
    PVN::ShowMessageEvent again(unsaved, PVNCommon::MESSAGE_BUTTONS_OK, PVNCommon::MESSAGE_ICON_CAUTION, 1);
    application->get_environment().send_event(question);
    application->get_environment().send_event(first);
    application->get_environment().send_event(again);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"Go on?", unsaved, unsaved}));
    EXPECT_EQ(question.answer, PVNCommon::MESSAGE_RESULT_CANCEL);
    EXPECT_EQ(first.answer, PVNCommon::MESSAGE_RESULT_OK);
}
