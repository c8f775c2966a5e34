#include "Zelk_Core/Kernel.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

using namespace Zelk;

namespace
{

// Keeps the exception in the slot and reports nothing.
bool keep_exception(Exception*&)
{
    return false;
}

struct Caught
{
    std::wstring type;
    std::wstring message;
};

Caught catch_in_guarded_call(const std::function<void()>& body)
{
    Exception* slot = nullptr;
    auto call = [](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); };
    const bool completed =
        Kernel::guarded_call(call, const_cast<std::function<void()>*>(&body), &slot, &keep_exception);
    if (completed || slot == nullptr)
        return Caught{L"none", L""};
    Caught caught{slot->get_type_name(), slot->get_message()};
    delete slot;
    return caught;
}

class Identified : public Mixins::TypeNameIdentifiable
{
};

} // namespace

TEST(GuardedCallTest, ThrownValuesBecomeFrameworkExceptions)
{
    static const int int_value = -12;
    static const unsigned short word_value = 7;
    static const double double_value = 2.5;
    static const std::wstring wide_text = L"wide pointer";
    static int plain_object = 0;
    struct Plain
    {
        int value;
    };
    static Plain plain{0};
    struct Case
    {
        std::function<void()> body;
        std::wstring message;
    };
    const Case cases[] = {
        {[] { throw 5; }, L"Signed dword value '5'."},
        {[] { throw 5u; }, L"Unsigned dword value '5'."},
        {[] { throw static_cast<unsigned char>(200); }, L"Unsigned byte value '200'."},
        {[] { throw static_cast<signed char>(-3); }, L"Signed byte value '-3'."},
        {[] { throw static_cast<short>(-4); }, L"Signed word value '-4'."},
        {[] { throw &word_value; }, L"Unsigned word pointer value '7'."},
        {[] { throw &int_value; }, L"Signed dword pointer value '-12'."},
        {[] { throw static_cast<std::uint64_t>(1) << 40; }, L"Unsigned qword value '1099511627776'."},
        {[] { throw -5LL; }, L"Signed qword value '-5'."},
        {[] { throw 1.5f; }, L"Unsigned float value '1.5'."},
        {[] { throw &double_value; }, L"Unsigned double pointer value '2.5'."},
        {[] { throw std::wstring(L"wide text"); }, L"wide text"},
        {[] { throw &wide_text; }, L"wide pointer"},
        {[] { throw std::string("narrow text"); }, L"narrow text"},
        {[] { throw "literal"; }, L"literal"},
        {[] { throw L"wide literal"; }, L"wide literal"},
        {[] { throw std::runtime_error("standard"); }, L"standard"},
        {[] { throw ArgumentError(L"framework"); }, L"framework"},
        {[] { throw std::vector<int>(); }, L"Unknown exception."},
    };
    for (const Case& item : cases)
        EXPECT_EQ(catch_in_guarded_call(item.body).message, item.message);

    EXPECT_TRUE(Strings::contains(catch_in_guarded_call([] { throw std::runtime_error("x"); }).type, L"StdException"));
    EXPECT_TRUE(Strings::contains(catch_in_guarded_call([] { throw ArgumentError(L"x"); }).type, L"ArgumentError"));
    const std::wstring identified = catch_in_guarded_call([] { throw Identified(); }).message;
    EXPECT_TRUE(Strings::contains(identified, L"Type-identifiable object <") &&
                Strings::contains(identified, L"Identified>@"))
        << identified;
    const std::wstring pointer = catch_in_guarded_call([] { throw &plain_object; }).message;
    EXPECT_TRUE(Strings::contains(pointer, L"Signed dword pointer value")) << pointer;
    const std::wstring other_pointer = catch_in_guarded_call([] { throw &plain; }).message;
    EXPECT_TRUE(Strings::contains(other_pointer, L"Pointer value '0x")) << other_pointer;
    EXPECT_EQ(catch_in_guarded_call([] {}).type, L"none");
}

TEST(GuardedCallTest, FilterDecidesWhetherTheExceptionIsReported)
{
    auto thrower = [](void*) { throw RuntimeError(L"Reported failure."); };

    // A refusing filter leaves the exception in the slot and reports nothing.
    Exception* slot = new Exception(L"older"); // replaced (and freed) by the new exception
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Kernel::guarded_call(thrower, nullptr, &slot, &keep_exception));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->get_message(), L"Reported failure.");
    delete slot;

    // An accepting filter may replace the exception; the replacement is reported.
    slot = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Kernel::guarded_call(thrower, nullptr, &slot, [](Exception*& exception) {
        delete exception;
        exception = new Exception(L"Replaced failure.");
        return true;
    }));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Replaced failure."), std::string::npos) << report;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->get_message(), L"Replaced failure.");
    delete slot;
}

TEST(KernelPlatformTest, ProcessPathResolution)
{
    using OS::Detail::resolve_process_path;
    EXPECT_EQ(resolve_process_path("~/bin/app", "/Users/a", "/opt"), "/Users/a/bin/app");
    EXPECT_EQ(resolve_process_path("app", "/Users/a", "/opt"), "/opt/app");
    EXPECT_EQ(resolve_process_path("./bin/app", "/Users/a", "/opt"), "/opt/./bin/app");
    EXPECT_EQ(resolve_process_path("/usr/bin/app", "/Users/a", "/opt"), "/usr/bin/app");
    EXPECT_EQ(resolve_process_path("~/app", "", "/opt"), "~/app"); // no usable home folder
}

TEST(KernelPlatformTest, ClockCompensatesForWrappingSeconds)
{
    OS::Detail::WrappingClock clock;
    EXPECT_DOUBLE_EQ(clock.advance(4294967290u, 123999), 4294967290.123);
    EXPECT_DOUBLE_EQ(clock.advance(5, 0), 4294967296.0 + 5);
    EXPECT_DOUBLE_EQ(clock.advance(6, 500000), 4294967296.0 + 6.5); // the offset stays
    const double now = OS::get_time();
    EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_GE(OS::get_time(), now);
}

TEST(KernelPlatformTest, SystemQueries)
{
    EXPECT_GE(OS::get_processor_count(), 1u);
    EXPECT_GE(OS::get_page_size(), 16u);
    EXPECT_GE(OS::get_physical_memory_size(), OS::get_page_size());
    EXPECT_EQ(OS::get_address_space_size(), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(OS::get_process_id(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(OS::unix_time_to_file_time(0), 116444736000000000LL);
    EXPECT_EQ(OS::unix_time_to_file_time(1), 116444736010000000LL);
    const OS::CpuTicks first = OS::get_cpu_ticks();
    const OS::CpuTicks second = OS::get_cpu_ticks();
    const auto combined = [](OS::CpuTicks ticks) { return (std::uint64_t(ticks.high) << 32) | ticks.low; };
    EXPECT_GE(combined(second), combined(first));
    OS::set_last_error(ENOENT);
    EXPECT_EQ(OS::get_last_error(), ENOENT);
}

// A process whose address space is limited (ulimit -v) is told the limit, not the hardware's range, so that
// caches sized from the answer stay inside what the process may map.
TEST(KernelPlatformTest, AddressSpaceSizeFollowsTheProcessLimit)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        constexpr rlim_t limit = rlim_t(1) << 40;
        rlimit address_space{};
        getrlimit(RLIMIT_AS, &address_space);
        address_space.rlim_cur =
            address_space.rlim_max == RLIM_INFINITY || address_space.rlim_max > limit ? limit : address_space.rlim_max;
        if (setrlimit(RLIMIT_AS, &address_space) != 0)
            _exit(2);
        _exit(OS::get_address_space_size() == address_space.rlim_cur ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The control group's memory limit read from control groups laid out in a folder of the test's own.
TEST(KernelPlatformTest, MemoryGroupLimitFromControlGroups)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zelk-memory-room-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto write = [&](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    };
    const std::string groups = (folder / "groups").string();
    const std::string root = (folder / "fs").string();

    // No control group file: no limit known.
    EXPECT_EQ(OS::read_memory_group_limit((folder / "missing").string(), root), 0u);

    // v2: the tightest limit of the group and the groups above it; "max" is no limit.
    write(folder / "groups", "0::/user/job\n");
    write(folder / "fs/user/job/memory.max", "max\n");
    write(folder / "fs/user/memory.max", "2147483648\n");
    write(folder / "fs/memory.max", "4294967296\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), std::uint64_t(2) << 30);
    write(folder / "fs/user/job/memory.max", "1073741824\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), std::uint64_t(1) << 30);

    // Hybrid layout: the unified hierarchy beside the v1 controllers; the v1 memory controller where v2 has
    // no limit, its "no limit" (a huge multiple of the page size) read as none.
    fs::remove_all(folder / "fs");
    write(folder / "groups", "4:memory:/box\n3:cpu,cpuacct:/\n0::/\n");
    write(folder / "fs/unified/memory.max", "max\n");
    write(folder / "fs/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write(folder / "fs/memory/box/memory.limit_in_bytes", "536870912\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), std::uint64_t(512) << 20);
    write(folder / "fs/memory/box/memory.limit_in_bytes", "9223372036854771712\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), 0u);
    write(folder / "fs/unified/memory.max", "3221225472\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), std::uint64_t(3) << 30);

    // Text that is no number and paths that climb out of the root are ignored.
    write(folder / "fs/unified/memory.max", "12x\n");
    write(folder / "groups", "0::/../../etc\n");
    EXPECT_EQ(OS::read_memory_group_limit(groups, root), 0u);

    // This process's own limit can be read (its value depends on the machine).
    static_cast<void>(OS::get_memory_group_limit());
    fs::remove_all(folder);
}

TEST(KernelTest, StartAndFinishInThisProcess)
{
    ASSERT_FALSE(Kernel::is_running());
    EXPECT_FALSE(Kernel::finalize()); // not running: nothing to do
    EXPECT_FALSE(Kernel::is_terminating());

    const char* arguments[] = {"program", "a", "b"};
    Kernel::StartParameters parameters;
    parameters.argument_count = 3;
    parameters.narrow_arguments = arguments;
    parameters.quiet = true;
    ASSERT_TRUE(Kernel::initialize(parameters));
    EXPECT_TRUE(Kernel::is_running());
    EXPECT_EQ(Kernel::get_arguments(), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(Threading::get_thread_name(Threading::get_current_thread()), "Application");
    EXPECT_FALSE(Kernel::initialize(parameters));  // a second start in quiet mode
    EXPECT_EQ(Kernel::get_arguments().size(), 2u); // the running kernel is untouched
    EXPECT_TRUE(Kernel::finalize());
    EXPECT_FALSE(Kernel::is_running());
    EXPECT_TRUE(Kernel::get_arguments().empty());

    const wchar_t* wide_arguments[] = {L"program"};
    parameters.argument_count = 1;
    parameters.wide_arguments = wide_arguments;
    ASSERT_TRUE(Kernel::initialize(parameters));
    EXPECT_TRUE(Kernel::get_arguments().empty()); // only the program path
    EXPECT_TRUE(Kernel::finalize());
}

// ---------------------------------------------------------------------------------------------
// The kernel as a whole, through a program started with the framework's own main.

namespace
{

struct ProgramRun
{
    int status = -1; // exit code, or 128 + signal
    std::string output;
};

class KernelProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/parvane-kernel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    ProgramRun run(const std::string& arguments, const std::string& program = PARVANE_KERNEL_PROGRAM,
                   const std::string& extra_environment = std::string())
    {
        const std::string command = "PARVANE_TEST_LOG_FOLDER='" + m_folder + "' " + extra_environment + " timeout 60 " +
                                    program + " " + arguments + " 2>&1";
        ProgramRun result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        char buffer[4096];
        std::size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            result.output.append(buffer, count);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

    std::string read_log(const std::string& file_name) const
    {
        std::ifstream file(m_folder + "/" + file_name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string m_folder;
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(KernelProgramTest, RunsTheProgramObjectAndWritesTheLog)
{
    const ProgramRun run_result = run("log");
    EXPECT_EQ(run_result.status, 0) << run_result.output;
    EXPECT_TRUE(has(run_result.output, "constructed\nprocessed\nreleased\n")) << run_result.output;

    const std::string log = read_log("ParvaneKernelProgram.log");
    std::istringstream lines(log);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    EXPECT_EQ(first.rfind("ParvaneKernelProgram 1.000 [", 0), 0u) << log;
    EXPECT_EQ(first.back(), ']') << log;
    const std::string program_folder = std::filesystem::path(PARVANE_KERNEL_PROGRAM).parent_path().string();
    EXPECT_TRUE(has(second, program_folder)) << log;
    EXPECT_EQ(third, "Program text") << log;
}

TEST_F(KernelProgramTest, LockedLogFallsBackToANumberedName)
{
    const std::string path = m_folder + "/ParvaneKernelProgram.log";
    const int descriptor = open(path.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    const ProgramRun run_result = run("log");
    close(descriptor);
    EXPECT_EQ(run_result.status, 0) << run_result.output;
    EXPECT_TRUE(has(read_log("ParvaneKernelProgram.0.log"), "Program text"));
    EXPECT_FALSE(has(read_log("ParvaneKernelProgram.log"), "Program text"));
}

TEST_F(KernelProgramTest, ArgumentsFollowTheProgramPath)
{
    const ProgramRun run_result = run("arguments a 'b c'");
    EXPECT_EQ(run_result.status, 0);
    EXPECT_TRUE(has(run_result.output, "argument <arguments>\nargument <a>\nargument <b c>\n")) << run_result.output;
}

TEST_F(KernelProgramTest, ProcessPathOfAProgramFoundThroughTheSearchPath)
{
    const std::filesystem::path program(PARVANE_KERNEL_PROGRAM);
    const std::string expected = "path <" + program.string() + ">\nname <" + program.filename().string() +
                                 ">\nfolder <" + program.parent_path().string() + "/>\n";
    const ProgramRun direct = run("paths");
    EXPECT_TRUE(has(direct.output, expected)) << direct.output;
    const ProgramRun searched =
        run("paths", program.filename().string(), "PATH='" + program.parent_path().string() + ":/usr/bin:/bin'");
    EXPECT_TRUE(has(searched.output, expected)) << searched.output;
}

// A user whose locale writes numbers with a decimal comma: the program takes the user's locale for characters and
// texts, but its numbers keep the point, so that the files it writes read back in every locale.
TEST_F(KernelProgramTest, NumbersKeepTheDecimalPointInAUserLocaleWithAComma)
{
    const std::string locales = m_folder + "/locales";
    std::filesystem::create_directories(locales);
    const std::string build = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    const ProgramRun run_result = run("numbers", PARVANE_KERNEL_PROGRAM,
                                      "LOCPATH='" + locales +
                                          "' LC_ALL= LANG=de_DE.UTF-8 LSAN_OPTIONS=suppressions='" PARVANE_TEST_DATA_DIR
                                          "/../support/glibc-locale.supp':print_suppressions=0");
    EXPECT_EQ(run_result.status, 0) << run_result.output;
    EXPECT_TRUE(has(run_result.output, "user point <,>\n")) << run_result.output;
    EXPECT_TRUE(has(run_result.output, "formatted <1.5>\nstreamed <1.5>\n")) << run_result.output;
}

TEST_F(KernelProgramTest, ExceptionsLeavingTheBodyMakeMainFail)
{
    const ProgramRun thrown_int = run("throw_int");
    EXPECT_EQ(thrown_int.status, 255);
    EXPECT_TRUE(has(thrown_int.output, "Signed dword value '5'.")) << thrown_int.output;
    EXPECT_TRUE(has(thrown_int.output, "released")); // finalize still shuts the program down
    EXPECT_TRUE(has(read_log("ParvaneKernelProgram.log"), "Exception caught at thread"));

    const ProgramRun thrown_std = run("throw_std");
    EXPECT_EQ(thrown_std.status, 255);
    EXPECT_TRUE(has(thrown_std.output, "StdException")) << thrown_std.output;
    EXPECT_TRUE(has(thrown_std.output, "standard failure"));

    const ProgramRun failed_constructor = run("throw_in_constructor");
    EXPECT_EQ(failed_constructor.status, 255);
    EXPECT_TRUE(has(failed_constructor.output, "Program object could not be built.")) << failed_constructor.output;
    EXPECT_FALSE(has(failed_constructor.output, "released"));
}

TEST_F(KernelProgramTest, SecondStart)
{
    const ProgramRun quiet = run("quiet_second_start");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_TRUE(has(quiet.output, "quiet start 0\nprocessed\nreleased\n")) << quiet.output;

    const ProgramRun loud = run("second_start");
    EXPECT_NE(loud.status, 0);
    EXPECT_TRUE(has(loud.output, "Kernel processing already running.")) << loud.output;
    EXPECT_FALSE(has(loud.output, "processed"));
}

TEST_F(KernelProgramTest, FinishWaitsForFrameworkThreads)
{
    const ProgramRun run_result = run("late_thread");
    EXPECT_EQ(run_result.status, 0) << run_result.output;
    EXPECT_TRUE(has(run_result.output, "late thread done")) << run_result.output;
}

TEST(KernelDeathTest, TerminateEndsTheProcessThroughTheCriticalHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::terminate(), "Application encountered an unrecoverable critical error and will be terminated.");
}
