/*
 * Tests a master and a slave pipe that talk over two FIFOs in a folder, one for each direction.
 * The master creates the FIFOs and waits for the slave, while the slave needs them to exist, so
 * the two ends have to be built at the same time, on two threads or in two processes. Most tests
 * use a scratch folder of their own and the Pair helper, which connects both ends and releases
 * them. The rest cover time-outs, planted files, closed ends and descriptor limits.
 */
#include "IOTestSupport.h"

#include "Zelk_IO/Pipe.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zelk::IO;
using IOTest::message_of;
using IOTest::TempFolder;

namespace
{

// A private folder keeps the FIFOs of one test apart from those of another. Tests that expect a
// time-out pass a short one, such as 150 ms.
PipeLocation location_in(const TempFolder& folder, int timeout_ms = 10000)
{
    PipeLocation location;
    location.folder = folder.native();
    location.suffix = "_test";
    location.open_timeout_ms = timeout_ms;
    return location;
}

// A connected pair: the master is built on this thread, the slave on another.
struct Pair
{
    std::unique_ptr<MasterPipe> master;
    std::unique_ptr<SlavePipe> slave;

    // Both constructors wait for the other end, so building them one after the other on a single
    // thread would end in a time-out.
    explicit Pair(const PipeLocation& location)
    {
        // The location is captured by value, so the task does not depend on the caller's object.
        auto slave_future = std::async(std::launch::async, [location] {
            // The slave needs the FIFOs the master creates.
            for (int i = 0; i < 1000; ++i)
            {
                struct stat status;
                if (::stat(get_pipe_path(location, false).c_str(), &status) == 0)
                    break;
                // Up to 1000 waits of 1 ms. If the FIFO is still absent then, the slave's
                // constructor raises the error, which get() passes on.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::make_unique<SlavePipe>(L"42/42", location);
        });
        // If this throws, the destructor of the future still waits for the slave's task to end.
        master = std::make_unique<MasterPipe>(location);
        slave = slave_future.get();
    }
    // An end may be gone already, because some tests release or reset one themselves; releasing it
    // again here would use a null pointer.
    ~Pair()
    {
        if (slave)
            IOTest::release(slave);
        if (master)
            IOTest::release(master);
    }
};

} // namespace

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    // Remembers the old value before overwriting it. Objects for the same variable can nest, since
    // they are undone in reverse order.
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that was unset before is removed again, which differs from setting it to an
        // empty text.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(Pipe, PathsNameTheUserAndTheDefaultsUseThePrivateFolder)
{
    TempFolder runtime;
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.native());
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(get_pipe_path(PipeLocation(), true), runtime.native("parvane/HostParvanePipeRead" + uid));
    EXPECT_EQ(get_pipe_path(PipeLocation(), false), runtime.native("parvane/HostParvanePipeWrite" + uid));
    struct stat status;
    // Asking for a path has already created the folder, with access for its owner alone.
    ASSERT_EQ(::lstat(runtime.native("parvane").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A planted link or a folder others can enter is never used for the default folder.
    TempFolder other;
    // Hides the first setting until the end of the test, then puts it back.
    ScopedVariable planted("XDG_RUNTIME_DIR", other.native());
    std::filesystem::create_symlink(runtime.native("parvane"), other.native("parvane"));
    EXPECT_NE(message_of<Zelk::OSCallError>([] {
                  get_pipe_path(PipeLocation(), true);
              }).find(L"No private folder for the pipes"),
              std::wstring::npos);
    std::filesystem::remove(other.native("parvane"));
    std::filesystem::create_directory(other.native("parvane"));
    // Mode 0755 lets other users enter, so the folder must be refused and no FIFO made in it.
    std::filesystem::permissions(other.native("parvane"), std::filesystem::perms(0755));
    EXPECT_THROW(create_pipes(PipeLocation()), Zelk::OSCallError);
    EXPECT_FALSE(std::filesystem::exists(other.native("parvane/HostParvanePipeRead" + uid)));

    // A folder given by the caller goes into the path as it is, and the suffix follows the user
    // id.
    PipeLocation location;
    location.folder = "/x";
    location.suffix = "_7";
    EXPECT_EQ(get_pipe_path(location, true), "/x/HostParvanePipeRead" + uid + "_7");
}

TEST(Pipe, RequestsAndRepliesAcrossThreads)
{
    TempFolder folder;
    Pair pair(location_in(folder));
    // The name was given to the slave only, so the master has received it while connecting.
    EXPECT_EQ(pair.master->get_name(), L"42/42");

    for (const std::string& path :
         {get_pipe_path(location_in(folder), true), get_pipe_path(location_in(folder), false)})
    {
        // lstat does not follow links, so this looks at the node itself. Mode 0600 keeps other
        // users out.
        struct stat status;
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }

    char buffer[4] = {};
    // poll answers at once when nothing has come, while a request for 0 bytes counts as read.
    EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_empty);
    EXPECT_EQ(pair.master->poll(0, buffer), MasterPipe::poll_read);
    pair.slave->write(4, "REQ1");
    EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_read);
    EXPECT_EQ(std::string(buffer, 4), "REQ1");
    pair.master->write(3, "ack");
    pair.slave->read(3, buffer);
    EXPECT_EQ(std::string(buffer, 3), "ack");
    pair.master->write(0, nullptr);
    pair.slave->read(0, nullptr);

    // Far more than a FIFO holds at once, in both directions.
    std::vector<std::uint8_t> big(3 * 1024 * 1024 + 5);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 31);
    std::vector<std::uint8_t> back(big.size());
    // The writer blocks whenever the FIFO is full, so the other end has to read at the same time;
    // on one thread this would hang.
    std::thread writer([&] { pair.master->write(big.size(), big.data()); });
    pair.slave->read(back.size(), back.data());
    writer.join();
    EXPECT_EQ(back, big);
    std::thread reply([&] { pair.slave->write(big.size(), big.data()); });
    pair.master->read(back.size(), back.data());
    reply.join();
    EXPECT_EQ(back, big);
}

TEST(Pipe, SlaveClosingIsSeenByPollAndWritesFailInsteadOfKillingTheProcess)
{
    TempFolder folder;
    Pair pair(location_in(folder));
    pair.slave->write(2, "hi");
    // This also resets the pointer, so the destructor of the pair skips the slave.
    IOTest::release(pair.slave);
    char buffer[4] = {};
    // Four bytes were asked for and only two can ever come, so the answer is closed and not empty;
    // the two bytes are still delivered.
    EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_closed); // only 2 bytes came before the end
    EXPECT_EQ(std::string(buffer, 2), "hi");
    EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_closed);
    // Writing to a FIFO without a reader raises SIGPIPE, whose default action ends the process.
    // The pipe has to turn that into an error with EPIPE.
    const std::wstring message = message_of<Zelk::OSCallError>([&] { pair.master->write(4, "data"); });
    EXPECT_EQ(message.rfind(L"(block 4, child pipe ", 0), 0u);
    EXPECT_NE(message.find(L"with error code " + std::to_wstring(EPIPE)), std::wstring::npos);
    // The process's handling of SIGPIPE is left alone, and no SIGPIPE stays pending.
    struct sigaction action
    {
    };
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    // A SIGPIPE that was blocked during the write and not consumed would show up here.
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// The descriptor of this process open on the FIFO at `path` with the access mode `mode`; -1 when there is none.
static int descriptor_on(const std::string& path, int mode)
{
    // Each entry here is a link named after a descriptor number, and its target is the path of the
    // open file.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // An entry can vanish while the folder is being listed; the error code lets such an entry
        // be skipped without an exception.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        const int descriptor = std::atoi(entry.path().filename().c_str());
        // In a Pair both ends are open in this process, so the path alone is ambiguous. The access
        // mode tells the reader of a FIFO from its writer.
        if (!error && target == path && (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == mode)
            return descriptor;
    }
    return -1;
}

// The pipe's descriptors may be numbered beyond what a `select` descriptor set holds (1024): polling them
// still answers at once and reads what came, and nothing outside the pipe is overwritten.
TEST(Pipe, PollWorksForDescriptorsBeyondTheSelectSetSize)
{
    constexpr int select_set_size = 1024;
    struct rlimit limit
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const struct rlimit saved = limit;
    // The pipe needs a few numbers above 1023, so a hard limit without that room skips the test.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < select_set_size + 16)
        GTEST_SKIP() << "descriptor limit too small";
    // Only the soft limit is raised, which needs no privilege; the saved one is put back at the
    // end.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? select_set_size + 64 : limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Take every free number below the set size, so that the pipe's descriptors come above it.
    std::vector<int> fillers;
    for (;;)
    {
        // open returns the lowest free number, so the first result of 1024 or more proves that all
        // lower numbers are taken.
        const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_NE(descriptor, -1);
        if (descriptor >= select_set_size)
        {
            ::close(descriptor);
            // That last descriptor was closed, not kept, which leaves its number free for the
            // pipe.
            break;
        }
        fillers.push_back(descriptor);
    }
    {
        TempFolder folder;
        Pair pair(location_in(folder));
        char buffer[4] = {};
        EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_empty);
        pair.slave->write(4, "REQ2");
        EXPECT_EQ(pair.master->poll(4, buffer), MasterPipe::poll_read);
        EXPECT_EQ(std::string(buffer, 4), "REQ2");
        // Confirms that the pipe really was numbered above the set size, without which the polls
        // above would prove nothing.
        EXPECT_GE(descriptor_on(get_pipe_path(location_in(folder), true), O_RDONLY), select_set_size);
    }
    // The inner block has ended, so the pipe is closed before the low numbers are given back.
    for (const int descriptor : fillers)
        ::close(descriptor);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}


// A close that fails in the release is raised after the release is done; the other descriptor stays open for
// the disposal, which closes it.
TEST(Pipe, AFailingCloseIsRaisedAfterTheReleaseAndTheDisposalClosesTheRest)
{
    TempFolder folder;
    Pair pair(location_in(folder));
    const std::string parent = get_pipe_path(location_in(folder), true);
    const std::string child = get_pipe_path(location_in(folder), false);
    // The master reads from the parent FIFO and writes to the child FIFO, so path and mode pick
    // out its two descriptors.
    const int master_read = descriptor_on(parent, O_RDONLY);
    ASSERT_NE(master_read, -1);
    ASSERT_NE(descriptor_on(child, O_WRONLY), -1);
    ASSERT_EQ(::close(master_read), 0); // behind the pipe's back: its own close then fails

    const std::wstring message = message_of<Zelk::OSCallError>([&] { pair.master->release(); });
    EXPECT_EQ(message.rfind(L"::close failed with error code " + std::to_wstring(EBADF), 0), 0u);
    // The release counts as done although it threw.
    EXPECT_EQ(pair.master->get_release_count(), 1u);
    EXPECT_NE(descriptor_on(child, O_WRONLY), -1);
    pair.master->dispose();
    EXPECT_EQ(descriptor_on(child, O_WRONLY), -1);
    // Leaves a null pointer, so that the destructor of the pair does not release the master a
    // second time.
    pair.master.reset();
}

TEST(Pipe, SlaveWithoutFifosFailsAtOnceAndMasterWithoutSlaveTimesOut)
{
    TempFolder folder;
    const auto start = std::chrono::steady_clock::now();
    // Without FIFOs the slave must report ENOENT and not use up the 10 seconds its location
    // allows.
    const std::wstring message = message_of<Zelk::OSCallError>([&] { SlavePipe slave(L"42/42", location_in(folder)); });
    EXPECT_EQ(message.rfind(L"::open failed with error code " + std::to_wstring(ENOENT), 0), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // The master creates the FIFOs before it waits, and they stay behind after the time-out; the
    // next step relies on that.
    const std::wstring timeout = message_of<Zelk::OSCallError>([&] { MasterPipe master(location_in(folder, 150)); });
    EXPECT_EQ(timeout.rfind(L"::open failed with error code " + std::to_wstring(ETIMEDOUT), 0), 0u);

    // The FIFOs exist now, but no master holds them: the slave gives up after its wait.
    const std::wstring waited =
        message_of<Zelk::OSCallError>([&] { SlavePipe slave(L"42/42", location_in(folder, 150)); });
    EXPECT_EQ(waited.rfind(L"::open failed with error code " + std::to_wstring(ETIMEDOUT), 0), 0u);

    // The caller's condition ends the wait long before the time-out.
    PipeLocation impatient = location_in(folder, 60000);
    int asked = 0;
    // Answers true on the first and second call and false on the third, so the wait ends with
    // asked at 3. The error is then ECANCELED, which tells a cancelled wait from one that timed
    // out.
    impatient.keep_waiting = [&asked] { return ++asked < 3; };
    const auto waiting = std::chrono::steady_clock::now();
    const std::wstring given_up = message_of<Zelk::OSCallError>([&] { MasterPipe master(impatient); });
    EXPECT_EQ(given_up.rfind(L"::open failed with error code " + std::to_wstring(ECANCELED), 0), 0u);
    EXPECT_EQ(asked, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - waiting, std::chrono::seconds(20));
}

TEST(Pipe, ExistingFifosAreReusedAndForeignNodesRefused)
{
    TempFolder folder;
    {
        Pair first(location_in(folder));
        // This byte is never read. The system drops it once both ends are closed, so the second
        // pair must read 'b' and not 'a'.
        first.slave->write(1, "a");
    }
    {
        Pair second(location_in(folder)); // the FIFOs of the first pair stay and are reused
        char byte = 0;
        second.slave->write(1, "b");
        second.master->read(1, &byte);
        EXPECT_EQ(byte, 'b');
    }

    // A regular file in place of the FIFO is refused.
    TempFolder other;
    const PipeLocation location = location_in(other);
    // The slave must refuse the file with EPERM, and the master with a message that names the
    // path; neither may change its content.
    IOTest::write_text(get_pipe_path(location, true), "not a fifo");
    EXPECT_EQ(message_of<Zelk::OSCallError>([&] {
                  SlavePipe slave(L"42/42", location);
              }).rfind(L"::open failed with error code " + std::to_wstring(EPERM), 0),
              0u);
    EXPECT_EQ(IOTest::read_text(get_pipe_path(location, true)), "not a fifo");
    EXPECT_EQ(message_of<Zelk::OSCallError>([&] { MasterPipe master(location); })
                  .rfind(Zelk::Strings::from_utf8("Unexpected parent read pipe '" + get_pipe_path(location, true) +
                                                  "' creation. failed"),
                         0),
              0u);
    // With the regular file gone the master gets past the read pipe and meets the planted link at
    // the write pipe.
    std::filesystem::remove(get_pipe_path(location, true));
    // The target does not exist, so following the link while creating the FIFO would make it
    // appear.
    std::filesystem::create_symlink(other.native("target"), get_pipe_path(location, false));
    EXPECT_EQ(
        message_of<Zelk::OSCallError>([&] {
            MasterPipe master(location);
        }).rfind(Zelk::Strings::from_utf8("Unexpected parent write pipe '" + get_pipe_path(location, false) + "'"), 0),
        0u);
    EXPECT_FALSE(std::filesystem::exists(other.native("target")));
}

TEST(Pipe, PairAcrossTwoProcesses)
{
    TempFolder folder;
    const PipeLocation location = location_in(folder);
    // The master creates the FIFOs in the child process; the slave waits for them here.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // The exit status is the only result the child hands back: 0 needs the request, the reply
        // and the closing of the slave to have been seen, and 1 stays if the request did not
        // arrive.
        int status = 1;
        try
        {
            MasterPipe master(location);
            char request[5] = {};
            unsigned result = MasterPipe::poll_empty;
            // poll does not wait, so the loop does: up to 5000 tries with 1 ms between them.
            for (int i = 0; i < 5000 && result == MasterPipe::poll_empty; ++i)
            {
                result = master.poll(5, request);
                if (result == MasterPipe::poll_empty)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (result == MasterPipe::poll_read && std::string(request, 5) == "hello")
            {
                master.write(5, "world");
                // Nothing more arrives; the slave may already have closed its end.
                result = master.poll(1, request);
                if (result == MasterPipe::poll_read)
                    status = 3;
                char end = 0;
                // Waits for the slave to close its end. Still empty after all tries means a
                // failure.
                for (int i = 0; i < 5000 && result == MasterPipe::poll_empty; ++i)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    result = master.poll(1, &end);
                }
                status = (status == 1 && result == MasterPipe::poll_closed) ? 0 : 2;
            }
            master.release();
        }
        catch (...)
        {
            // Nothing may escape from the child, or it would carry on as a second copy of the test
            // run.
            status = 4;
        }
        ::_exit(status);
    }

    std::unique_ptr<SlavePipe> slave;
    // The constructor throws while the FIFOs are absent, so it is retried until the child has made
    // them.
    for (int i = 0; i < 5000 && !slave; ++i)
    {
        try
        {
            slave = std::make_unique<SlavePipe>(L"42/42", location);
        }
        catch (const Zelk::OSCallError&)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // FIFOs not created yet
        }
    }
    ASSERT_TRUE(slave);
    slave->write(5, "hello");
    char reply[5] = {};
    slave->read(5, reply);
    EXPECT_EQ(std::string(reply, 5), "world");
    // Has to come before waitpid: the child ends with 0 only after it has seen this end close.
    IOTest::release(slave);

    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
