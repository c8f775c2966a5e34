#include "Zelk_Core/Log.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace
{

std::string read_file(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

bool exists(const std::string& path)
{
    struct stat status
    {
    };
    return ::lstat(path.c_str(), &status) == 0;
}

// Runs the process log in a folder of its own, as the platform start and finish do.
class ProcessLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/parvane-log-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_plain = m_folder + "/ParvaneTests.log";
        Zelk::Kernel::set_log_folder(Zelk::Strings::widen(m_folder));
    }

    void TearDown() override
    {
        Zelk::Kernel::finish_process_log();
        Zelk::Kernel::set_log_folder(L"/tmp");
        for (int descriptor : m_locks)
            ::close(descriptor);
        const std::string command = "rm -rf '" + m_folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Holds an exclusive lock on the file, as another process of the program would.
    void hold_lock(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
        m_locks.push_back(descriptor);
    }

    // The logged texts after the two header lines.
    static std::string body_of(const std::string& content)
    {
        const std::size_t first = content.find('\n');
        const std::size_t second = first == std::string::npos ? first : content.find('\n', first + 1);
        return second == std::string::npos ? std::string() : content.substr(second + 1);
    }

    std::string m_folder;
    std::string m_plain;
    std::vector<int> m_locks;
};

} // namespace

TEST(ProcessLog, BeforeStartTextsGoToStandardError)
{
    ::testing::internal::CaptureStderr();
    Zelk::Kernel::log_message(L"early text 100%\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "early text 100%\n");
}

TEST_F(ProcessLogTest, FirstTextCreatesTheFileWithHeader)
{
    Zelk::Kernel::start_process_log();
    Zelk::Kernel::log_message(L"");
    EXPECT_FALSE(exists(m_plain));
    EXPECT_EQ(Zelk::Kernel::get_log_file_path(), L"");

    Zelk::Kernel::log_message(L"first \x20AC\n");
    Zelk::Kernel::log_message(std::wstring(L"second"));
    EXPECT_EQ(Zelk::Kernel::get_log_file_path(), Zelk::Strings::widen(m_plain));
    const std::string content = read_file(m_plain);
    EXPECT_EQ(content.rfind("ParvaneTests 1.000 [", 0), 0u) << content;
    const std::size_t first_line_end = content.find('\n');
    ASSERT_NE(first_line_end, std::string::npos);
    EXPECT_EQ(content[first_line_end - 1], ']');
    EXPECT_EQ(content.substr(first_line_end + 1, 13), "Bundle path: ");
    EXPECT_EQ(body_of(content), "first \xE2\x82\xAC\nsecond");

    struct stat status
    {
    };
    ASSERT_EQ(::stat(m_plain.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(Zelk::Kernel::get_secondary_log_file_path(), L"");
}

TEST_F(ProcessLogTest, OldContentIsEmptiedAndRestartTruncatesAgain)
{
    {
        std::ofstream old(m_plain);
        old << "left over from an earlier run, much longer than the new text\n";
    }
    ::chmod(m_plain.c_str(), 0600);
    Zelk::Kernel::start_process_log();
    Zelk::Kernel::log_message(L"new");
    EXPECT_EQ(body_of(read_file(m_plain)), "new");

    Zelk::Kernel::finish_process_log();
    Zelk::Kernel::log_message(L"between runs\n"); // standard error, not the file
    EXPECT_EQ(body_of(read_file(m_plain)), "new");
    EXPECT_EQ(Zelk::Kernel::get_log_file_path(), Zelk::Strings::widen(m_plain));

    Zelk::Kernel::start_process_log();
    Zelk::Kernel::log_message(L"again");
    EXPECT_EQ(body_of(read_file(m_plain)), "again");
}

TEST_F(ProcessLogTest, LockedFilesMoveOnToNumberedNames)
{
    hold_lock(m_plain);
    hold_lock(m_folder + "/ParvaneTests.0.log");
    Zelk::Kernel::start_process_log();
    Zelk::Kernel::log_message(L"third process");
    EXPECT_EQ(Zelk::Kernel::get_log_file_path(), Zelk::Strings::widen(m_folder + "/ParvaneTests.1.log"));
    EXPECT_EQ(body_of(read_file(m_folder + "/ParvaneTests.1.log")), "third process");
    EXPECT_EQ(read_file(m_plain), "");
}

TEST_F(ProcessLogTest, LinksAreNeverWrittenThrough)
{
    const std::string target = m_folder + "/precious";
    {
        std::ofstream file(target);
        file << "keep me";
    }
    ASSERT_EQ(::symlink(target.c_str(), m_plain.c_str()), 0);
    ASSERT_EQ(::link(target.c_str(), (m_folder + "/ParvaneTests.0.log").c_str()), 0);
    Zelk::Kernel::start_process_log();
    Zelk::Kernel::log_message(L"safe");
    EXPECT_EQ(Zelk::Kernel::get_log_file_path(), Zelk::Strings::widen(m_folder + "/ParvaneTests.1.log"));
    EXPECT_EQ(read_file(target), "keep me");
}

TEST_F(ProcessLogTest, TextsOfThreadsNeverInterleave)
{
    Zelk::Kernel::start_process_log();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int n = 0; n < 200; ++n)
                Zelk::Kernel::log_message(Zelk::Strings::format(L"thread %d line %d of the test text\n", t, n));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream body(body_of(read_file(m_plain)));
    std::string line;
    int count = 0;
    while (std::getline(body, line))
    {
        EXPECT_TRUE(::testing::internal::RE::FullMatch(line, "thread [0-3] line [0-9]+ of the test text")) << line;
        ++count;
    }
    EXPECT_EQ(count, 800);
}

// A log that cannot be opened or written any more (a read-only or full disk) ends nothing: one line in words
// names the place and the reason, and every text goes on to standard error.
TEST_F(ProcessLogTest, AnUnwritableLogGoesOnOnStandardError)
{
    Zelk::Kernel::set_log_folder(Zelk::Strings::widen(m_folder + "/missing"));
    Zelk::Kernel::start_process_log();
    ::testing::internal::CaptureStderr();
    Zelk::Kernel::log_message(L"kept 1\n");
    Zelk::Kernel::log_message(L"kept 2\n");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("The log cannot be written in " + m_folder +
                                "/missing: the folder does not exist. Its texts go to standard error.\n"
                                "ParvaneTests 1.000 [",
                            0),
              0u)
        << printed;
    EXPECT_NE(printed.find("]\nBundle path: "), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 14), "kept 1\nkept 2\n");

    // A file-size limit stands for a full disk; the child ends normally.
    EXPECT_EXIT(
        {
            Zelk::Kernel::finish_process_log();
            Zelk::Kernel::set_log_folder(Zelk::Strings::widen(m_folder));
            const ParvaneTest::FileSizeLimit limit(4096, ParvaneTest::FileSizeLimit::Signal::unchanged);
            if (!limit.applied())
                std::_Exit(2);
            Zelk::Kernel::start_process_log();
            // The standard error of the child is a file under the same limit: only the texts after the
            // failure reach it.
            for (int line = 0; line < 150; ++line)
                Zelk::Kernel::log_message(Zelk::Strings::format(L"line %03d of the texts that fill the log\n", line));
            Zelk::Kernel::log_message(L"after\n");
            std::_Exit(read_file(m_plain).find("line 000 ") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "The log /tmp/parvane-log-test-[^/]*/ParvaneTests\\.log cannot be written any more: the disk is full\\. Its texts go to standard "
        "error\\.\n(line [0-9]+ of the texts that fill the log\n)+after\n");
}

#ifdef PARVANE_KERNEL_PROGRAM
TEST_F(ProcessLogTest, EchoOptionCopiesEveryTextToStandardOutput)
{
    const std::string command =
        "PARVANE_TEST_LOG_FOLDER='" + m_folder + "' '" PARVANE_KERNEL_PROGRAM "' log --zelk-macosx-debug-log-to-stdout";
    FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string printed;
    char buffer[512];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), output)) > 0)
        printed.append(buffer, count);
    EXPECT_EQ(::pclose(output), 0);

    const std::string logged = read_file(m_folder + "/ParvaneKernelProgram.log");
    ASSERT_FALSE(logged.empty());
    // The header and the program's text, as written to the file.
    EXPECT_NE(printed.find(logged.substr(0, logged.find('\n') + 1)), std::string::npos) << printed;
    EXPECT_NE(printed.find("Bundle path: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Program text\n"), std::string::npos) << printed;

    // Texts that go to standard error because the log cannot be opened are echoed too.
    const std::string unwritable = "PARVANE_TEST_LOG_FOLDER='" + m_folder +
                                   "/missing' '" PARVANE_KERNEL_PROGRAM
                                   "' log --zelk-macosx-debug-log-to-stdout 2>/dev/null";
    output = ::popen(unwritable.c_str(), "r");
    ASSERT_NE(output, nullptr);
    printed.clear();
    while ((count = std::fread(buffer, 1, sizeof(buffer), output)) > 0)
        printed.append(buffer, count);
    EXPECT_EQ(::pclose(output), 0);
    EXPECT_NE(printed.find("Bundle path: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Program text\n"), std::string::npos) << printed;
}
#endif

TEST_F(ProcessLogTest, ReportsGoToTheLog)
{
    Zelk::Kernel::start_process_log();
    Zelk::Kernel::report_exception(Zelk::StateError(L"reported"));
    std::string body = body_of(read_file(m_plain));
    EXPECT_EQ(body.rfind("Exception reported at thread 0x", 0), 0u) << body;
    EXPECT_NE(body.find("':\n<Zelk::StateError> reported\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\nPossible original exception location:\n"), std::string::npos) << body;

    ::testing::internal::CaptureStderr();
    Zelk::Kernel::handle_caught_exception(Zelk::RuntimeError(L"caught"));
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.rfind("Exception caught at thread 0x", 0), 0u) << shown;
    EXPECT_NE(shown.find("':\n<Zelk::RuntimeError> caught\n"), std::string::npos) << shown;
    body = body_of(read_file(m_plain));
    EXPECT_NE(body.find("Exception caught at thread 0x"), std::string::npos) << body;
}

namespace
{
__attribute__((noinline)) void function_in_program()
{
    asm volatile("");
}
} // namespace

TEST(CallStack, CodeAddressesAreDescribed)
{
    const std::string in_program =
        Zelk::Strings::narrow(Zelk::OS::describe_code_address(reinterpret_cast<const void*>(&function_in_program)));
    EXPECT_TRUE(
        ::testing::internal::RE::FullMatch(in_program, "<unknown function> \\+ 0 at 0x[0-9a-f]{16} in Zelk_Core_tests"))
        << in_program;

    const std::string in_library =
        Zelk::Strings::narrow(Zelk::OS::describe_code_address(reinterpret_cast<const void*>(&::getpid)));
    EXPECT_TRUE(
        ::testing::internal::RE::FullMatch(in_library, "[_a-z]*getpid \\+ 0 at 0x[0-9a-f]{16} in libc\\.so\\.6"))
        << in_library;
    // Described again from the kept descriptions: the same text.
    EXPECT_EQ(Zelk::Strings::narrow(Zelk::OS::describe_code_address(reinterpret_cast<const void*>(&::getpid))),
              in_library);

    void* addresses[4] = {};
    Zelk::OS::capture_call_stack(addresses, 3, 0);
    EXPECT_NE(addresses[0], nullptr);
    EXPECT_EQ(addresses[3], nullptr);
    const std::wstring lines = Zelk::OS::describe_call_stack(addresses, 3);
    EXPECT_EQ(lines.back(), L'\n');

    void* none[2] = {};
    EXPECT_EQ(Zelk::OS::describe_call_stack(none, 2), L"");
}

TEST(CriticalErrorDeathTest, CriticalErrorIsLoggedShownAndEndsTheProcess)
{
    EXPECT_DEATH(Zelk::Kernel::raise_critical_error(L"boom"),
                 "Critical exception occured at thread 0x[0-9a-f]+ '[^']*':\n<Zelk::Exception> boom");
    EXPECT_DEATH(Zelk::Kernel::raise_critical_error(L"boom"), "Critical exception call location:\n");
    EXPECT_DEATH(Zelk::Kernel::handle_critical_exception(Zelk::ArgumentError(L"bad")),
                 "Critical exception occured at thread 0x[0-9a-f]+ '[^']*':\n<Zelk::ArgumentError> bad\n$");
}

// Made before the critical handler's lock and so destroyed after it at process exit: a critical error from its
// destructor comes after the lock ended.
struct LateCriticalError
{
    bool armed = false;
    ~LateCriticalError()
    {
        if (armed)
            Zelk::Kernel::raise_critical_error(L"late boom");
    }
};
LateCriticalError g_late_critical_error __attribute__((init_priority(101)));

TEST(CriticalErrorDeathTest, ACriticalErrorAfterTheHandlersLockEndedIsStillLoggedAndEndsTheProcess)
{
    EXPECT_DEATH(
        {
            g_late_critical_error.armed = true;
            std::exit(0);
        },
        "Critical exception occured at thread 0x[0-9a-f]+ '[^']*':\n<Zelk::Exception> late boom");
}

TEST(CriticalErrorDeathTest, FatalErrorIsShownOnly)
{
    EXPECT_DEATH(Zelk::Kernel::fatal_error(L"mutex broke"), "^Fatal error:\nmutex broke\n$");
}
