// The program update download against a loopback HTTP server: whatever the server does, a download ends in
// exactly one event, leaves no partial file behind and keeps an earlier file unless the new one arrived whole;
// Cancel, Escape and the close box end a stalled transfer at once.
#include "Application/OnlineLibrary/DownloadManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/OnlineLibrary/InstallerDownloadWindow.h"
#include "Application/Startup/InstallerDownload.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/DialogTestSupport.h"
#include "Application/OnlineLibrary/LoopbackHttpServer.h"

#include "PVNCommon/Downloads/RemoteFile.h"
#include "PVNCommon/Downloads/UpdateArchiveCheck.h"
#include "support/InstallerArchive.h"
#include "support/LoopbackSocket.h"

#include "PVNCommon/MessageBox.h"

#include "Controls/ControlMap.h"
#include "Controls/Form.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_IO/Utils.h"
#include "support/ThreadWaits.h"

#include <QAbstractButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
using Answer = LoopbackHttpServer::Answer;

// What the owner of a download saw.
struct Owner
{
    void on_complete(const PVN::DownloadCompleteEventArgs& arguments)
    {
        ++completions;
        status = arguments.m_status;
        path = arguments.m_path;
    }
    void on_exception(const PVN::DownloadExceptionEventArgs& arguments)
    {
        ++exceptions;
        message = arguments.m_exception->get_message();
        http_status = dynamic_cast<const PVNCommon::RemoteFile::HTTPStatusError*>(arguments.m_exception) != nullptr;
    }
    int completions = 0;
    int exceptions = 0;
    std::int32_t status = -1;
    std::wstring path;
    std::wstring message;
    bool http_status = false;
};

std::string pattern(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return body;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DownloadManagerTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        folder = home.root() / "Updates";
        fs::create_directories(folder);
    }

    // Downloads the path into "Parvane.tar.gz"; while the window runs, step is called every 10 ms.
    Owner download(LoopbackHttpServer& server, const std::string& path,
                   std::function<void(PVN::DownloadManager&)> step = {}, int read_ms = 400,
                   void (*content_check)(const std::wstring&) = nullptr)
    {
        PVN::DownloadManager::Connection connection;
        connection.content_check = content_check;
        connection.deadlines.probe_ms = 2000;
        connection.deadlines.read_ms = read_ms;
        PVN::DownloadManager manager(application->get_environment(), nullptr, connection);
        Zelk::ReleaseGuard guard(manager);
        Owner owner;
        manager.on_complete.subscribe(Zelk::Events::make_invoke_adapter(&owner, &Owner::on_complete));
        manager.on_exception.subscribe(Zelk::Events::make_invoke_adapter(&owner, &Owner::on_exception));
        QTimer timer;
        if (step)
        {
            QObject::connect(&timer, &QTimer::timeout, [&] { step(manager); });
            timer.start(10);
        }
        // A download that never ends fails its test instead of hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the download did not end";
            close_box(manager.get_progress_form().get_form());
        });
        watchdog.start(20000);
        manager.download(server.url(path), wide(target()));
        timer.stop();
        guard.release();
        return owner;
    }
    // Downloads the address into the folder as the application object downloads its installer, through its two
    // handlers; the installer it keeps afterwards.
    std::wstring download_installer(const std::wstring& url)
    {
        PVN::LocalApplication& owner = *application;
        std::unique_ptr<PVN::InstallerDownload> download = PVN::InstallerDownload::create(
            owner, nullptr,
            {[&](PVN::InstallerDownload::Completed& arguments) { owner.on_update_downloaded(arguments); },
             [&](PVN::InstallerDownload::Failed& arguments) { owner.on_update_download_failed(arguments); }});
        download->download(url, Zelk::IO::combine_path(wide(folder), PVN::get_download_file_name(url)));
        download->release();
        PVNLib::Version version;
        return owner.get_update_installer(version);
    }
    fs::path target() const { return folder / "Parvane.tar.gz"; }
    // Every file of the folder but the target: partial files left behind.
    std::vector<fs::path> leftovers() const
    {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != target())
                names.push_back(entry.path());
        return names;
    }

    fs::path folder;
};

TEST_F(DownloadManagerTest, AWholeBodyReplacesTheTargetEvenOfTheSameLength)
{
    const std::string body = pattern(150000);
    LoopbackHttpServer server({{"/full", LoopbackHttpServer::ok(body)}, {"/empty", LoopbackHttpServer::ok("")}});
    // An earlier file of exactly the remote length is not trusted: it is downloaded again.
    std::ofstream(target(), std::ios::binary) << std::string(body.size(), 'x');

    const Owner owner = download(server, "/full");
    EXPECT_EQ(owner.completions, 1);
    EXPECT_EQ(owner.exceptions, 0);
    EXPECT_EQ(owner.status, 0);
    EXPECT_EQ(owner.path, wide(fs::absolute(target())));
    EXPECT_EQ(server.count("/full"), 2u);
    EXPECT_TRUE(contents(target()) == body);
    EXPECT_EQ(fs::status(target()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(leftovers().empty());

    const Owner empty = download(server, "/empty");
    EXPECT_EQ(empty.completions, 1);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(fs::file_size(target()), 0u);
}

TEST_F(DownloadManagerTest, EveryFailureEndsOnceAndKeepsTheEarlierFile)
{
    const std::string body = pattern(40000);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 40000\r\nConnection: close";
    struct Case
    {
        const char* what;
        Answer answer;
    };
    const Case cases[] = {
        {"closes early", {head, body, 12000, 0, true}},
        {"stalls past the time-out", {head, body, 12000, 1500, false}},
        {"sends no length", {"HTTP/1.1 200 OK\r\nConnection: close", body}},
        {"sends fewer bytes than it announced", {head, body.substr(0, 39999)}},
        {"answers 404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close", "no!"}},
    };
    for (const Case& failing : cases)
    {
        LoopbackHttpServer server({{"/file", failing.answer}});
        std::ofstream(target(), std::ios::binary) << "earlier";
        const Owner owner = download(server, "/file");
        EXPECT_EQ(owner.exceptions, 1) << failing.what;
        EXPECT_EQ(owner.completions, 0) << failing.what;
        EXPECT_FALSE(owner.message.empty()) << failing.what;
        EXPECT_EQ(contents(target()), "earlier") << failing.what;
        EXPECT_TRUE(leftovers().empty()) << failing.what;
    }
}

// What leaves the transfer untranslated, here the stop of a context that is not the download's, still ends the
// download once, as a failure, and leaves the earlier file.
Zelk::Threading::ExecutionContext other_context;
void stop_another_context(const std::wstring&)
{
    throw Zelk::Threading::ExecutionContext::Aborted(&other_context);
}

TEST_F(DownloadManagerTest, AnExceptionLeavingTheTransferEndsItAsAFailure)
{
    LoopbackHttpServer server({{"/file", LoopbackHttpServer::ok(pattern(5000))}});
    std::ofstream(target(), std::ios::binary) << "earlier";
    const Owner owner = download(server, "/file", {}, 400, &stop_another_context);
    EXPECT_EQ(owner.exceptions, 1);
    EXPECT_EQ(owner.completions, 0);
    EXPECT_FALSE(owner.message.empty());
    EXPECT_EQ(contents(target()), "earlier");
    EXPECT_TRUE(leftovers().empty());
}

// The update's check: a whole installer archive is kept; a body that is not one, or of which the server announced
// less than it holds, is refused with the check's message and leaves the earlier file as it was.
TEST_F(DownloadManagerTest, OnlyABodyThatPassesTheChecksIsKept)
{
    const std::string archive = ParvaneTests::installer_archive();
    const auto announcing = [](std::size_t length) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close";
    };
    const struct
    {
        const char* what;
        Answer answer;
        bool kept;
    } cases[] = {
        {"a whole archive", LoopbackHttpServer::ok(archive), true},
        {"garbage of the announced length", LoopbackHttpServer::ok(pattern(archive.size())), false},
        {"more than it announced", {announcing(archive.size() - 300), archive}, false},
        {"fewer bytes than it announced", {announcing(archive.size() + 300), archive}, false},
    };
    for (const auto& row : cases)
    {
        LoopbackHttpServer server({{"/update", row.answer}});
        std::ofstream(target(), std::ios::binary) << "earlier";
        const Owner owner = download(server, "/update", {}, 400, &PVNCommon::UpdateArchiveCheck::check_file);
        EXPECT_EQ(owner.completions + owner.exceptions, 1) << row.what;
        EXPECT_EQ(owner.completions, row.kept ? 1 : 0) << row.what;
        EXPECT_TRUE(contents(target()) == (row.kept ? archive : std::string("earlier"))) << row.what;
        EXPECT_TRUE(leftovers().empty()) << row.what;
        if (!row.kept)
        {
            EXPECT_FALSE(owner.message.empty()) << row.what;
        }
        // Kept or not, nothing downloaded may be run.
        EXPECT_EQ(fs::status(target()).permissions() &
                      (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                  fs::perms::none)
            << row.what;
    }
}

TEST_F(DownloadManagerTest, CancelHalfWayStopsTheTransferAndRemovesThePartialFile)
{
    const std::string body = pattern(60000);
    Answer slow = LoopbackHttpServer::ok(body);
    slow.pause_at = 30000;
    slow.pause_ms = 1200;
    LoopbackHttpServer server({{"/slow", slow}});
    std::ofstream(target(), std::ios::binary) << "earlier";

    std::int32_t position_at_cancel = -1;
    double cancel_blocked = -1;
    double cancel_ms = -1;
    std::wstring text_at_cancel;
    const Owner owner = download(server, "/slow", [&](PVN::DownloadManager& manager) {
        PVN::FileProcessingForm& form = manager.get_progress_form();
        if (position_at_cancel >= 0 || form.get_position() < 500)
            return;
        position_at_cancel = form.get_position();
        text_at_cancel = form.get_status_text();
        // Cancel answers at once, while the read waits 1.2 s for the stalled server: the window's thread does not
        // wait for it (the wall clock only guards against a hang).
        const ParvaneTest::ThreadWaits waits;
        const auto clicked = std::chrono::steady_clock::now();
        for (QAbstractButton* button : window_of(form.get_form()).get_native_window()->findChildren<QAbstractButton*>())
            if (button->text() == "Cancel")
                button->click();
        // A second Cancel changes nothing.
        press_key(form.get_form(), Qt::Key_Escape);
        cancel_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
        cancel_blocked = waits.blocked_seconds();
        // The click ended the window's run: the download ends as a cancel once the run has returned.
        EXPECT_EQ(form.get_form().get_modal_result(), 2);
    });
    EXPECT_GE(cancel_blocked, 0.0);
    EXPECT_LT(cancel_blocked, 0.3);
    EXPECT_LT(cancel_ms, 5000);
    EXPECT_EQ(position_at_cancel, 500);
    EXPECT_EQ(text_at_cancel, L"Downloading update: 29 KB of 0.1 MB");
    EXPECT_EQ(owner.completions, 1);
    EXPECT_EQ(owner.exceptions, 0);
    EXPECT_EQ(owner.status, 1);
    EXPECT_TRUE(owner.path.empty());
    EXPECT_EQ(contents(target()), "earlier");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(DownloadManagerTest, CancelEscapeOrTheCloseBoxEndAStalledDownloadAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const std::string body = pattern(60000);
    const std::function<void(Controls::Form&)> ways[] = {
        [](Controls::Form& form) {
            for (QAbstractButton* button : window_of(form).get_native_window()->findChildren<QAbstractButton*>())
                if (button->text() == "Cancel")
                    button->click();
        },
        [](Controls::Form& form) { press_key(form, Qt::Key_Escape); },
        [](Controls::Form& form) { close_box(form); },
    };
    for (std::size_t way = 0; way < std::size(ways); ++way)
    {
        // Half the body, then the server sends nothing more and keeps the connection open; each read may
        // wait three seconds.
        Answer held = LoopbackHttpServer::ok(body);
        held.pause_at = 30000;
        held.hold = true;
        LoopbackHttpServer server({{"/held", held}});
        std::ofstream(target(), std::ios::binary) << "earlier";
        std::optional<Clock::time_point> left;
        const Owner owner = download(
            server, "/held",
            [&](PVN::DownloadManager& manager) {
                if (left || manager.get_progress_form().get_position() < 500)
                    return;
                left = Clock::now();
                ways[way](manager.get_progress_form().get_form());
            },
            3000);
        const Clock::time_point ended = Clock::now();
        ASSERT_TRUE(left) << way;
        EXPECT_LT(ended - *left, std::chrono::seconds(5)) << way;
        EXPECT_EQ(owner.completions, 1) << way;
        EXPECT_EQ(owner.exceptions, 0) << way;
        EXPECT_EQ(owner.status, 1) << way;
        EXPECT_EQ(contents(target()), "earlier") << way;
        EXPECT_TRUE(leftovers().empty()) << way;
        // The transfer ended with the window: its connection is closed.
        Clock::time_point closed;
        for (const auto limit = ended + std::chrono::seconds(10); !server.closed_at(closed) && Clock::now() < limit;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server.closed_at(closed)) << way;
        EXPECT_LT(closed - *left, std::chrono::seconds(5)) << way;
    }
}

TEST_F(DownloadManagerTest, AMissingFolderFailsAtOnceWithoutAWindow)
{
    LoopbackHttpServer server({{"/file", LoopbackHttpServer::ok("abc")}});
    fs::remove_all(folder);
    const Owner owner = download(server, "/file");
    EXPECT_EQ(owner.exceptions, 1);
    EXPECT_EQ(owner.completions, 0);
    EXPECT_EQ(server.count("/file"), 0u);
}

// The installer's download window says why a download failed: the server's status, or the network layer's error
// with its source and code; the source line is left out when the error has no source.
TEST_F(DownloadManagerTest, TheInstallerWindowNamesTheHTTPStatusOrTheNetworkErrorAndItsCode)
{
    LoopbackHttpServer server(
        {{"/missing", {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close", "no!"}}});
    int refused_port = 0;
    ::close(ParvaneTests::listen_on_loopback(1, refused_port));
    const std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(refused_port) + L"/Parvane.tar.gz";
    // Each message goes over the download's progress window, also when the download has no parent.
    class ParentsSeen : public PVNCommon::ScriptedMessageBoxPresenter
    {
    public:
        std::size_t present(const PVNCommon::MessageBoxRequest& request) override
        {
            const Controls::NativeHandle& parent = PVN::get_message_box_parent();
            Controls::ControlMap& map = Controls::ControlMap::instance();
            Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
            const auto found = map.controls.find(parent);
            over_form.push_back(found != map.controls.end() &&
                                dynamic_cast<const Controls::Form*>(found->second) != nullptr);
            return ScriptedMessageBoxPresenter::present(request);
        }
        std::vector<bool> over_form;
    };
    auto previous = PVNCommon::set_message_box_presenter(std::make_unique<ParentsSeen>());
    EXPECT_TRUE(download_installer(server.url("/missing")).empty());
    EXPECT_TRUE(download_installer(refused).empty());
    std::unique_ptr<PVNCommon::MessageBoxPresenter> shown = PVNCommon::set_message_box_presenter(std::move(previous));
    const auto& requests = static_cast<PVNCommon::ScriptedMessageBoxPresenter&>(*shown).get_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(static_cast<ParentsSeen&>(*shown).over_form, (std::vector<bool>{true, true}));
    EXPECT_EQ(requests[0].message,
              L"Unable to download the update installer.\nURL: " + server.url("/missing") + L"\nHTTP status code: 404");
    const std::wstring& network = requests[1].message;
    const std::wstring head = L"Download error \u2013.\nSource: ";
    const std::wstring tail = L"\nError code: 7\n"; // libcurl: could not connect
    ASSERT_GT(network.size(), head.size() + tail.size()) << Zelk::Strings::to_utf8(network);
    EXPECT_EQ(network.substr(0, head.size()), head);
    EXPECT_EQ(network.substr(network.size() - tail.size()), tail);
    EXPECT_EQ(network.find(L'\n', head.size()), network.size() - tail.size());
    EXPECT_TRUE(leftovers().empty());

    EXPECT_EQ(
        PVN::describe_installer_network_error(PVNCommon::RemoteFile::CarbonINetError(Zelk::CarbonCallError(L"", 28))),
        L"Download error \u2013.\nError code: 28\n");
}

// Any other failure (here a file that is no installer archive) is shown as the program shows a caught exception
// (its alert; here standard error, under the title that names the thread), without the installer's heading.
TEST_F(DownloadManagerTest, TheInstallerWindowTellsAnyOtherFailureAsACaughtOne)
{
    LoopbackHttpServer server({{"/Parvane.tar.gz", LoopbackHttpServer::ok(pattern(4096))}});
    auto previous = PVNCommon::set_message_box_presenter(std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(download_installer(server.url("/Parvane.tar.gz")).empty());
    const std::string shown = ::testing::internal::GetCapturedStderr();
    std::unique_ptr<PVNCommon::MessageBoxPresenter> boxes = PVNCommon::set_message_box_presenter(std::move(previous));
    EXPECT_TRUE(static_cast<PVNCommon::ScriptedMessageBoxPresenter&>(*boxes).get_requests().empty());
    EXPECT_NE(shown.find("Exception caught at thread "), std::string::npos) << shown;
    EXPECT_NE(shown.find("not a whole installer archive"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Unable to download the update installer."), std::string::npos) << shown;
    EXPECT_TRUE(leftovers().empty());
}

TEST(DownloadProgressText, SwitchesToMegabytesAtOneMillionBytes)
{
    const struct
    {
        std::uint64_t received;
        std::uint64_t total;
        const wchar_t* text;
    } cases[] = {
        {0, 0, L"Downloading update: 0 KB of 0.0 MB"},
        {999999, 15728640, L"Downloading update: 977 KB of 15.0 MB"},
        {1000000, 15728640, L"Downloading update: 1.0 of 15.0 MB"},
        {15728640, 15728640, L"Downloading update: 15.0 of 15.0 MB"},
        {1536, 2048, L"Downloading update: 2 KB of 0.0 MB"},
        {2560, 4096, L"Downloading update: 2 KB of 0.0 MB"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(PVN::get_download_progress_text(row.received, row.total), row.text) << row.received;
    // The bar counts in 64 bits: an announced length of 4 GiB and more is not cut to its low 32 bits.
    const std::uint64_t huge = (std::uint64_t{1} << 32) + 1000;
    const struct
    {
        std::uint64_t received;
        std::uint64_t total;
        std::uint32_t percent;
    } bars[] = {{0, 0, 0},       {0, 15728640, 0},     {7864320, 15728640, 50}, {15728640, 15728640, 100},
                {4096, huge, 0}, {huge / 4, huge, 25}, {huge, huge, 100}};
    for (const auto& row : bars)
        EXPECT_EQ(PVN::get_download_progress_percent(row.received, row.total), row.percent) << row.received;
    EXPECT_EQ(PVN::get_download_file_name(L"https://example.org/get/Parvane%2010.2.tar.gz"), L"Parvane 10.2.tar.gz");
    EXPECT_EQ(PVN::get_download_file_name(L"plain"), L"plain");
}

} // namespace
