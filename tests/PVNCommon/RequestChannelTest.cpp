// The request channel: a second process forwards its link and files to the running instance; the server's
// handling of every request code and of hostile or broken clients; the client's handshake.
#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/RequestChannel.h"

#include "PVNLib/Core/Version.h"

#include "support/ProgramRun.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/LocalSocket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace PVNCommon;
using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

// Ends a blocked environment run after a time limit, so that a missing event fails the test instead of
// hanging it.
class StopAfter : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(StopAfter)
};

struct Instance
{
    std::vector<std::string> log;
    std::size_t expected = 0;

    bool note(Environment& environment, const std::string& entry)
    {
        log.push_back(entry);
        if (log.size() >= expected)
            environment.stop();
        return true;
    }
    bool on_command(Environment& e, const ExternalCommandEvent& event)
    {
        std::string entry = "ids";
        for (int32_t id : event.family_ids)
            entry += " " + std::to_string(id);
        return note(e, entry);
    }
    bool on_filter(Environment& e, const ExternalFilterLoadEvent& event)
    {
        return note(e, "filter " + fs::path(event.path).filename().string() + " " +
                           std::string(event.data.begin(), event.data.end()));
    }
    bool on_project(Environment& e, const ExternalProjectLoadEvent& event)
    {
        return note(e, "project " + fs::path(event.path).filename().string() +
                           (fs::path(event.path).is_absolute() ? "" : " (relative)"));
    }
    bool on_active(Environment& e, const ExternalSetActiveEvent&) { return note(e, "active"); }
    bool on_failure(Environment& e, const ExternalRequestTaskExceptionEvent& event)
    {
        return note(e, "failed: " + Zelk::Strings::to_utf8(event.get_exception().get_message()));
    }
    bool on_stop(Environment& e, const StopAfter&)
    {
        e.stop();
        return true;
    }
};

class RequestChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-channel-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_channel = (m_folder / "requests").wstring();
        m_environment.add_handler(
            MethodEventHandler<ExternalCommandEvent, Instance>(&Instance::on_command, &m_instance));
        m_environment.add_handler(
            MethodEventHandler<ExternalFilterLoadEvent, Instance>(&Instance::on_filter, &m_instance));
        m_environment.add_handler(
            MethodEventHandler<ExternalProjectLoadEvent, Instance>(&Instance::on_project, &m_instance));
        m_environment.add_handler(
            MethodEventHandler<ExternalSetActiveEvent, Instance>(&Instance::on_active, &m_instance));
        m_environment.add_handler(
            MethodEventHandler<ExternalRequestTaskExceptionEvent, Instance>(&Instance::on_failure, &m_instance));
        m_environment.add_handler(MethodEventHandler<StopAfter, Instance>(&Instance::on_stop, &m_instance));
        m_manager = std::make_unique<ExternalRequestsManager>(m_environment, m_channel);
        m_manager->start_request_channel();
    }
    void TearDown() override
    {
        m_manager->release();
        m_manager.reset();
        fs::remove_all(m_folder);
    }

    // Processes events until `count` of them arrived (or five seconds passed).
    std::vector<std::string> wait_for(std::size_t count)
    {
        m_instance.expected = count;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread timer([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
                m_environment.post_event(StopAfter());
        });
        if (m_instance.log.size() < count)
            m_environment.run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
        timer.join();
        std::vector<std::string> log = std::move(m_instance.log);
        m_instance.log.clear();
        return log;
    }

    std::string write(const std::string& name, const std::string& content)
    {
        std::ofstream(m_folder / name, std::ios::binary) << content;
        return (m_folder / name).string();
    }

    fs::path m_folder;
    std::wstring m_channel;
    Environment m_environment;
    Instance m_instance;
    std::unique_ptr<ExternalRequestsManager> m_manager;
};

TEST_F(RequestChannelTest, ASecondProcessHandsOverItsLinkAndFiles)
{
    const std::string project = write("c.pvproj", "project");
    const std::string first = write("b.pvxml", "B");
    const std::string second = write("a.pvxml", "A");
    const std::string command =
        write("d.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"16\"/></OpenFilters></ParvaneCommands>");
    const ParvaneTest::ProgramRun run = ParvaneTest::run_in_folder(
        PARVANE_REQUEST_FORWARDER,
        {Zelk::Strings::to_utf8(m_channel), project, first, "parvane://open-7", second, command, "missing.pvxml"},
        m_folder / "second start");
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "forwarded\n");
    EXPECT_EQ(wait_for(5), (std::vector<std::string>{"ids 7", "ids 16", "filter b.pvxml B", "filter a.pvxml A",
                                                     "project c.pvproj"}));

    // A relative path arrives absolute.
    const fs::path previous_folder = fs::current_path();
    ASSERT_EQ(::chdir(m_folder.c_str()), 0);
    bool forwarded = false;
    EXPECT_TRUE(forward_to_running_instance(forwarded, {L"c.pvproj"}, m_channel));
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(wait_for(1), std::vector<std::string>{"project c.pvproj"});
    fs::current_path(previous_folder);
    EXPECT_TRUE(forward_to_running_instance(forwarded, {L"nothing"}, m_channel));
    EXPECT_FALSE(forwarded);
    EXPECT_TRUE(activate_running_instance(m_channel));
    EXPECT_EQ(wait_for(1), std::vector<std::string>{"active"});

    // Without an instance the forwarding reports it.
    EXPECT_FALSE(forward_to_running_instance(forwarded, {L"parvane://open-1"}, (m_folder / "none").wstring()));
    EXPECT_TRUE(forwarded);
    EXPECT_FALSE(activate_running_instance((m_folder / "none").wstring()));
}

// The running instance serves separate connections side by side, so a start's requests keep their order
// only on one connection: a stand-in server serves each connection in turn and counts them.
// A start hands over its link, each command document, its filter files and its project files on connections of
// their own (two documents give two connections, two filters one), and the server, serving one connection after
// another, gets them in that order.
TEST_F(RequestChannelTest, AStartHandsOverOnAConnectionPerDocumentAndOnePerKindOfFileInOrder)
{
    struct ConnectionSource : RequestSource
    {
        Zelk::Platform::LocalConnection connection;
        void read(uint32_t size, void* buffer) override
        {
            std::string error;
            if (!connection.read(buffer, size, 2000, error))
                throw Zelk::RuntimeError(Zelk::Strings::from_utf8(error));
        }
        void write(uint32_t size, const void* data) override
        {
            std::string error;
            if (!connection.write(data, size, 2000, error))
                throw Zelk::RuntimeError(Zelk::Strings::from_utf8(error));
        }
    };
    const std::string path = (m_folder / "one").string();
    Zelk::Platform::LocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.open(path, error)) << error;
    std::atomic<int> connections{0};
    std::thread server([&] {
        std::string accept_error;
        ConnectionSource source;
        while (listener.accept(source.connection, accept_error))
        {
            ++connections;
            try
            {
                serve_requests(source, m_environment, m_environment, nullptr);
            }
            catch (const Zelk::Exception& failure)
            {
                m_environment.post_event(ExternalRequestTaskExceptionEvent(failure));
            }
            source.connection.close();
        }
    });
    const std::string project = write("c.pvproj", "project");
    const std::string first = write("b.pvxml", "B");
    const std::string second = write("a.pvxml", "A");
    const std::string command =
        write("d.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"16\"/></OpenFilters></ParvaneCommands>");
    const std::string another =
        write("e.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"17\"/></OpenFilters></ParvaneCommands>");
    bool forwarded = false;
    EXPECT_TRUE(forward_to_running_instance(forwarded,
                                            {Zelk::Strings::from_utf8(project), Zelk::Strings::from_utf8(first),
                                             L"parvane://open-7", Zelk::Strings::from_utf8(second),
                                             Zelk::Strings::from_utf8(command), Zelk::Strings::from_utf8(another)},
                                            Zelk::Strings::from_utf8(path)));
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(wait_for(6), (std::vector<std::string>{"ids 7", "ids 16", "ids 17", "filter b.pvxml B",
                                                     "filter a.pvxml A", "project c.pvproj"}));
    listener.wake();
    server.join();
    EXPECT_EQ(connections, 5);
}

TEST_F(RequestChannelTest, BrokenRequestsEndTheirConnectionOnly)
{
    struct Case
    {
        std::vector<uint32_t> words;
        std::string failure;
    };
    const Case cases[] = {
        {{4, 4, 5}, ""},
        {{8, 0}, "failed: Unexpected empty URL."},
        {{3, 0}, "failed: Unexpected empty filename."},
        {{9, 0}, "failed: Unexpected empty filename."},
        {{2, 0}, "failed: Unexpected empty command."},
        {{3, 0xFFFFFFF0u}, "failed: Unexpected request length 4294967280."},
        {{8, 0x40000001u}, "failed: Unexpected request length 1073741825."},
        {{8, static_cast<uint32_t>(ExternalRequestsManager::MAX_URL_LENGTH + 2)},
         "failed: Unexpected request length 4098."},
        {{2, 0xFFFFFFFFu}, "failed: Unexpected request length 4294967295."},
        {{2, static_cast<uint32_t>(ExternalRequestsManager::MAX_FILE_SIZE + 1)},
         "failed: Unexpected request length 268435457."},
        {{77}, "failed: Unexpected protocol command (77)."},
        {{8, 3, 'x', 'y', 0}, "failed: Unexpected URL 'xy'."},
    };
    for (const Case& c : cases)
    {
        ClientPipe pipe(m_channel);
        Zelk::ReleaseGuard guard(pipe);
        ASSERT_TRUE(pipe.connect(1));
        for (uint32_t word : c.words)
            pipe.write_number(word);
        if (!c.failure.empty())
        {
            EXPECT_EQ(wait_for(1), std::vector<std::string>{c.failure});
            // The server ended the connection.
            uint32_t answer = 0;
            EXPECT_THROW(pipe.read(4, &answer), Zelk::Exception);
        }
        pipe.release();
    }
    // A path whose byte count is no multiple of 4 keeps the bytes sent, the last unit filled up with zeros.
    {
        ClientPipe pipe(m_channel);
        Zelk::ReleaseGuard guard(pipe);
        ASSERT_TRUE(pipe.connect(1));
        pipe.write_number(3);
        pipe.write_number(6);
        const uint32_t first = 'a';
        pipe.write(4, &first);
        const uint16_t second = 'b';
        pipe.write(2, &second);
        pipe.write_number(1);
        pipe.write(1, "Z");
        pipe.write_number(5);
        EXPECT_EQ(wait_for(1), std::vector<std::string>{"filter ab Z"});
        pipe.release();
    }
    // The handshake answers the application's version, then the protocol version 2.
    {
        ClientPipe pipe(m_channel);
        Zelk::ReleaseGuard guard(pipe);
        ASSERT_TRUE(pipe.connect(1));
        pipe.write_number(1);
        uint32_t version[2] = {0, 0};
        pipe.read(8, version);
        EXPECT_EQ(version[0], static_cast<uint32_t>(PVNLib::get_application_version().get_major()));
        EXPECT_EQ(version[1], static_cast<uint32_t>(PVNLib::get_application_version().get_minor()));
        pipe.write_number(7);
        uint32_t protocol = 0;
        pipe.read(4, &protocol);
        EXPECT_EQ(protocol, 2u);
        pipe.write_number(5);
        pipe.release();
    }
    // The server goes on with the next client.
    EXPECT_TRUE(activate_running_instance(m_channel));
    EXPECT_EQ(wait_for(1), std::vector<std::string>{"active"});
}

// A link, document or filter larger than the running instance takes is refused by the second start before its bytes
// are sent: sent, they would only end the connection at the server while the start reported them forwarded. The link
// and a document are refused before their connection opens, so nothing reaches the server; the filters' connection
// is open when the file is read, so the server hears of the connection ending, and of no filter.
TEST_F(RequestChannelTest, ALinkOrFileTooLargeForTheServerIsRefusedBeforeItIsSent)
{
    const std::wstring long_link = L"parvane://open-1" + std::wstring(ExternalRequestsManager::MAX_URL_LENGTH, L'0');
    struct Case
    {
        std::wstring argument;
        std::wstring refusal;
        std::vector<std::string> server;
    };
    const Case cases[] = {
        {long_link,
         L"Unexpected URL '" + long_link.substr(0, ExternalRequestsManager::MAX_URL_LENGTH) + L"'.",
         {"active"}},
        {(m_folder / "large.pvcmd").wstring(), L"File is too long.", {"active"}},
        {(m_folder / "large.pvxml").wstring(),
         L"File is too long.",
         {"failed: Request channel: connection closed.", "active"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(c.argument.substr(0, 40)));
        const fs::path large = c.argument;
        if (large.has_extension())
        {
            std::ofstream(large).close();
            fs::resize_file(large, ExternalRequestsManager::MAX_FILE_SIZE + 1);
        }
        bool forwarded = false;
        try
        {
            forward_to_running_instance(forwarded, {c.argument}, m_channel);
            ADD_FAILURE() << "forwarded";
        }
        catch (const Zelk::Exception& error)
        {
            EXPECT_EQ(error.get_message(), c.refusal);
        }
        EXPECT_TRUE(forwarded);
        if (large.has_extension())
            fs::remove(large);
        // What the server got before the next start's request.
        EXPECT_TRUE(activate_running_instance(m_channel));
        EXPECT_EQ(wait_for(c.server.size()), c.server);
    }
}

// The failure that ended a connection reaches the running instance's user as a caught exception.
TEST_F(RequestChannelTest, AFailedRequestIsShownAsACaughtException)
{
    ClientPipe pipe(m_channel);
    Zelk::ReleaseGuard guard(pipe);
    ASSERT_TRUE(pipe.connect(1));
    pipe.write_number(77);
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> log = wait_for(1);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, std::vector<std::string>{"failed: Unexpected protocol command (77)."});
    EXPECT_NE(shown.find("Exception caught at thread"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Unexpected protocol command (77)."), std::string::npos) << shown;
    pipe.release();
}

// A client that trickles a byte now and then neither holds up another client nor outlasts the deadline of
// its request.
// A client that trickles its request holds the channel up only until its request's deadline: it is cut there,
// not at its last byte, and the client that came after it is served next.
TEST_F(RequestChannelTest, AStallingClientIsCutAtItsDeadlineAndTheNextIsServed)
{
    std::atomic<bool> stop{false};
    ClientPipe slow(m_channel);
    Zelk::ReleaseGuard guard(slow);
    ASSERT_TRUE(slow.connect(1));
    std::thread trickle([&] {
        // The code 4 ("nothing"), a byte every 4 s: each comes well within the wait of a single read.
        const uint8_t bytes[4] = {4, 0, 0, 0};
        try
        {
            for (int i = 0; i < 8 && !stop; ++i)
            {
                slow.write(1, &bytes[i % 4]);
                for (int tick = 0; tick < 40 && !stop; ++tick)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        catch (const Zelk::Exception&)
        {
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(activate_running_instance(m_channel));
    std::vector<std::string> log;
    for (int round = 0; round < 4 && log.size() < 2; ++round)
    {
        std::vector<std::string> more = wait_for(2 - log.size());
        log.insert(log.end(), more.begin(), more.end());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"failed: Request channel: timed out.", "active"}));
    // Cut at its deadline: the eight trickled bytes would take 32 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(ServerPipe::TIMEOUT_MS / 1000 + 4));
    stop = true;
    trickle.join();
}

// A stand-in server that answers the handshake with the given numbers.
bool handshake_with(const fs::path& folder, uint32_t major, uint32_t minor, uint32_t protocol)
{
    const std::string path = (folder / "fake").string();
    Zelk::Platform::LocalListener listener;
    std::string error;
    EXPECT_TRUE(listener.open(path, error)) << error;
    std::atomic<bool> served{false};
    std::thread server([&] {
        Zelk::Platform::LocalConnection connection;
        if (!listener.accept(connection, error))
            return;
        uint32_t code = 0;
        while (connection.read(&code, 4, 2000, error))
        {
            if (code == 1)
            {
                const uint32_t numbers[2] = {major, minor};
                connection.write(numbers, 8, 2000, error);
            }
            else if (code == 7)
                connection.write(&protocol, 4, 2000, error);
            else if (code == 5)
                break;
        }
        served = true;
    });
    ClientPipe pipe(Zelk::Strings::from_utf8(path));
    bool result = false;
    if (pipe.connect(1))
        result = check_channel_versions(pipe);
    // A refused handshake has ended the connection itself.
    if (result)
        pipe.write_number(5);
    pipe.release();
    server.join();
    EXPECT_TRUE(served);
    return result;
}

// A channel whose socket path is too long for the system: the manager goes on without it, says why once in the
// process log, and release works as ever.
TEST(RequestChannelPath, AChannelThatCannotBeOpenedLeavesTheProgramWithoutOneAndIsLoggedOnce)
{
    Environment environment;
    const std::wstring channel = fs::temp_directory_path().wstring() + L"/" + std::wstring(120, L'd') + L"/requests";
    ExternalRequestsManager manager(environment, channel);
    testing::internal::CaptureStderr();
    bool first = true;
    bool second = true;
    EXPECT_NO_THROW(first = manager.start_request_channel());
    EXPECT_NO_THROW(second = manager.start_request_channel());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(manager.is_channel_started());
    const std::string reason = "The program runs without its request channel: Request channel: socket path too long";
    ASSERT_NE(log.find(reason), std::string::npos) << log;
    EXPECT_EQ(log.find(reason, log.find(reason) + 1), std::string::npos) << log;
    EXPECT_NO_THROW(manager.release());
}

TEST_F(RequestChannelTest, HandshakeRefusesOldServers)
{
    EXPECT_FALSE(handshake_with(m_folder, 1, 5, 2));
    EXPECT_FALSE(handshake_with(m_folder, 1, 8, 2));
    EXPECT_TRUE(handshake_with(m_folder, 1, 9, 2));
    EXPECT_TRUE(handshake_with(m_folder, 10, 8, 2));
    EXPECT_FALSE(handshake_with(m_folder, 10, 8, 1));
}

} // namespace
