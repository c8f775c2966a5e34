// The plug-in as a host uses it: pvn-testhost loads the real library, which starts the scripted application
// (pvn-fakeapp) and serves it over the real FIFOs. Each test runs in a folder of its own, which is also the
// user's runtime folder (pipes, instance lock) and temporary folder (the plug-in's log) of the processes.
#include "PluginHost/TestHostDocument.h"

#include "ProgramRun.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Pipe.h"
#include "Zelk_Platform/Processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> read_bytes(const fs::path& path)
{
    const std::string text = read_text(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start)
{
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(start, 0) == 0)
            found.push_back(line.substr(start.size()));
    return found;
}

// What one start of the test host left behind.
struct HostRun
{
    int status = -1;
    double seconds = 0;
    std::string report;
    std::string application; // the scripted application's report, over all its starts
    std::string error_output;
    std::string log;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;

    // The results of the calls in order: "run selector result".
    std::vector<std::string> calls() const { return lines_starting(report, "call "); }
    std::string result_of(const std::string& run, int selector) const
    {
        for (const std::string& call : calls())
            if (call.rfind(run + " " + std::to_string(selector) + " ", 0) == 0)
                return call.substr(run.size() + std::to_string(selector).size() + 2);
        return "not called";
    }
};

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-plugin-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        for (const char* name : {"run", "tmp", "out", "host"})
            fs::create_directory(m_folder / name);
        fs::permissions(m_folder / "run", fs::perms::owner_all);
        // The plug-in starts the application beside its own file: a copy of the library with the scripted
        // application beside it.
        fs::copy_file(PARVANE_PLUGIN_LIBRARY, plugin_library());
        fs::create_symlink(PARVANE_FAKEAPP, m_folder / "host" / "parvane");
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path runtime_folder() const { return m_folder / "run" / "parvane"; }
    // The library the host loads, with the scripted application "parvane" beside it.
    std::string plugin_library() const { return (m_folder / "host" / "parvane-plugin.so").string(); }
    // The plug-in's own folder in the temporary folder.
    fs::path log_folder() const { return m_folder / "tmp" / ("Parvane plugin-" + std::to_string(::getuid())); }

    // Every log of the plug-in in the temporary folder and in the folders directly in it.
    std::vector<fs::path> find_logs() const
    {
        std::vector<fs::path> logs;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder / "tmp"))
            if (entry.path().filename() == "Parvane plugin.log")
                logs.push_back(entry.path());
        return logs;
    }

    // Runs the test host on the real library with the document options and runs given; the variables are added
    // to (or, when empty, taken from) the environment of the host and so of the application it starts.
    HostRun run_host(const std::vector<std::string>& options, std::map<std::string, std::string> variables = {},
                     std::string library = std::string())
    {
        if (library.empty())
            library = plugin_library();
        const fs::path out = m_folder / "out";
        for (const char* name : {"report", "before.bin", "after.bin", "stderr"})
            fs::remove(out / name);
        std::vector<std::string> arguments = {PARVANE_TESTHOST, library, "--out", out.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::map<std::string, std::string> environment = {
            {"XDG_RUNTIME_DIR", (m_folder / "run").string()},
            {"TMPDIR", (m_folder / "tmp").string()},
            {"PARVANE_PLUGIN_CONNECT_TIMEOUT", "20"},
            {"PVN_FAKEAPP_REPORT", (out / "application").string()},
        };
        for (const auto& [name, value] : variables)
            environment[name] = value;
        // The sanitizer runtime's leak scan at the host's exit reads a damaged dynamic TLS record of the loaded
        // plug-in after it stopped an application mid-request, and crashes; such a host runs without that scan
        // (every address check stays on).
        if (const auto mode = variables.find("PVN_FAKEAPP_MODE");
            mode != variables.end() && mode->second == "stall-request")
        {
            const char* options = std::getenv("ASAN_OPTIONS");
            environment["ASAN_OPTIONS"] = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
        }
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            if (environment.count(text.substr(0, text.find('='))) == 0)
                entries.push_back(text);
        }
        for (const auto& [name, value] : environment)
            if (!value.empty())
                entries.push_back(name + "=" + value);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (out / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        HostRun run;
        pid_t process = 0;
        const auto start = std::chrono::steady_clock::now();
        const int error = posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
        {
            ADD_FAILURE() << "cannot start the test host: " << error;
            return run;
        }
        int status = 0;
        while (waitpid(process, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(90))
            {
                kill(process, SIGKILL);
                waitpid(process, &status, 0);
                ADD_FAILURE() << "the test host did not end";
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.report = read_text(out / "report");
        run.application = read_text(out / "application");
        run.error_output = read_text(out / "stderr");
        for (const fs::path& log : find_logs())
            run.log += read_text(log);
        run.before = read_bytes(out / "before.bin");
        run.after = read_bytes(out / "after.bin");
        return run;
    }

    // Whatever happened, the host keeps its process state, its own framework and its resources.
    static void expect_host_intact(const HostRun& run)
    {
        EXPECT_EQ(run.status, 0) << run.error_output;
        EXPECT_TRUE(contains(run.report, "\nresources ok\n")) << run.report;
        EXPECT_TRUE(contains(run.report, "\nhost-state unchanged\n")) << run.report;
        EXPECT_TRUE(contains(run.report, "\nhost-framework idle own\n")) << run.report;
        EXPECT_TRUE(lines_starting(run.report, "violation ").empty()) << run.report;
    }

    // However the run ended, the exchange's FIFOs are gone with it.
    void expect_no_pipes_left() const
    {
        std::string left;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtime_folder(), error))
            if (entry.is_fifo())
                left += " " + entry.path().filename().string();
        EXPECT_TRUE(left.empty()) << "left in the runtime folder:" << left;
    }

    fs::path m_folder;
};

std::vector<std::string> split_words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// ---- The filter runs through, in every image mode the plug-in serves ----

struct DocumentCase
{
    const char* name;
    std::vector<std::string> options;
};

class PluginFiltersDocument : public PluginHostTest, public ::testing::WithParamInterface<DocumentCase>
{
};

TEST_P(PluginFiltersDocument, InvertsTheSelectionAndLeavesTheRest)
{
    const DocumentCase& c = GetParam();
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--runs", "interactive"});
    const HostRun run = run_host(options);
    expect_host_intact(run);
    expect_no_pipes_left();
    EXPECT_EQ(run.calls(), (std::vector<std::string>{"interactive 1 0", "interactive 2 0", "interactive 3 0",
                                                     "interactive 4 0", "interactive 5 0"}))
        << run.report << run.log;

    std::vector<std::string> rest;
    const PluginTest::DocumentSpec spec = PluginTest::parse_document_arguments(c.options, rest);
    PluginTest::TestHostDocument document(spec);
    ASSERT_EQ(run.before, document.get_bytes());
    EXPECT_TRUE(run.after == document.get_inverted_bytes()) << "the document is not the inverted selection";

    // What the application was told and read.
    int selection[4];
    document.get_selection(selection);
    const std::vector<std::string> info = split_words(lines_starting(run.application, "info ").at(0));
    ASSERT_EQ(info.size(), 14u);
    EXPECT_EQ(info[0], std::to_string(spec.width));
    EXPECT_EQ(info[1], std::to_string(spec.height));
    EXPECT_EQ(info[2], PluginTest::get_bits(spec.mode) == 8 ? "0" : PluginTest::get_bits(spec.mode) == 16 ? "1" : "4");
    EXPECT_EQ(info[4], "72");
    EXPECT_EQ(info[5], "1"); // the host's ruler units
    EXPECT_EQ(info[6], "2.2");
    EXPECT_EQ(std::vector<std::string>(info.begin() + 7, info.begin() + 11),
              (std::vector<std::string>{std::to_string(selection[0]), std::to_string(selection[1]),
                                        std::to_string(selection[2]), std::to_string(selection[3])}));
    EXPECT_EQ(info[11], spec.mask ? "1" : "0");
    EXPECT_EQ(info[12], "1"); // interactive
    EXPECT_EQ(info[13], "0"); // nothing recorded yet
    EXPECT_EQ(lines_starting(run.application, "histogram "),
              std::vector<std::string>{std::to_string(spec.width * spec.height)});
    if (spec.mask)
    {
        std::uint64_t sum = 0;
        for (int y = selection[1]; y < selection[3]; ++y)
            for (int x = selection[0]; x < selection[2]; ++x)
                sum += document.get_mask()[static_cast<std::size_t>(y) * spec.width + x];
        EXPECT_EQ(lines_starting(run.application, "mask "), std::vector<std::string>{std::to_string(sum)});
    }
    EXPECT_EQ(lines_starting(run.application, "finish "), std::vector<std::string>{"1"});
    // Progress reached every block of 16 by 16 pixels.
    const int blocks = ((selection[2] - selection[0] + 15) / 16) * ((selection[3] - selection[1] + 15) / 16);
    EXPECT_EQ(lines_starting(run.report, "progress ").at(0),
              std::to_string(blocks) + " " + std::to_string(blocks) + " " + std::to_string(blocks));
    EXPECT_EQ(lines_starting(run.report, "parameters "), std::vector<std::string>{"1000"});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PluginFiltersDocument,
    ::testing::Values(
        DocumentCase{"Rgb8WithMaskAndSelection", {"--mode", "rgb8", "--mask", "--selection", "5", "3", "30", "21"}},
        DocumentCase{"Rgb16Layer", {"--mode", "rgb16", "--layer"}},
        DocumentCase{"Rgb16RowsAsWideAsTheImage",
                     {"--mode", "rgb16", "--zero-row-bytes", "--selection", "3", "4", "17", "9"}},
        DocumentCase{"Rgb32AbsoluteLayer", {"--mode", "rgb32", "--absolute", "--layer", "--size", "50", "20"}},
        DocumentCase{"Cmyk8Suite", {"--mode", "cmyk8"}},
        DocumentCase{"Cmyk8ColorServices", {"--mode", "cmyk8", "--no-color-suite", "--layer"}},
        DocumentCase{"Lab8Suite", {"--mode", "lab8", "--selection", "-4", "-4", "12", "70"}},
        DocumentCase{"Lab8ColorServices", {"--mode", "lab8", "--no-basic-suite", "--mask"}},
        DocumentCase{"Cmyk16LayerWithSelection", {"--mode", "cmyk16", "--layer", "--selection", "10", "0", "33", "17"}},
        DocumentCase{"Lab16", {"--mode", "lab16", "--size", "33", "47"}}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// ---- How each way of ending reaches the host ----

struct EndingCase
{
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> options;
    std::string prepare_result;
    std::string start_result;
    std::string application_line;     // a line the application reported, or empty
    std::string log_text;             // a text of the plug-in's log, or empty
    double max_seconds = 30.0;        // the longest the host may wait for the run
    bool without_application = false; // nothing named "parvane" beside the library
};

class PluginEnding : public PluginHostTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(PluginEnding, AnswersTheHostAndLeavesTheDocument)
{
    const EndingCase& c = GetParam();
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--runs", "interactive"});
    if (c.without_application)
        fs::remove(m_folder / "host" / "parvane");
    const HostRun run = run_host(options, c.variables);
    expect_host_intact(run);
    expect_no_pipes_left();
    EXPECT_EQ(run.result_of("interactive", 2), c.prepare_result) << run.report;
    EXPECT_EQ(run.result_of("interactive", 3), c.start_result) << run.report << run.log;
    // A run that fails ends there: no further call.
    if (c.start_result != "0")
    {
        EXPECT_EQ(run.result_of("interactive", 5), "not called");
    }
    EXPECT_EQ(run.after, run.before);
    EXPECT_EQ(lines_starting(run.report, "parameters "), std::vector<std::string>{"0"});
    if (!c.application_line.empty())
    {
        EXPECT_TRUE(contains(run.application, c.application_line)) << run.application;
    }
    if (!c.log_text.empty())
    {
        EXPECT_TRUE(contains(run.log, c.log_text)) << run.log;
    }
    EXPECT_LT(run.seconds, c.max_seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Results, PluginEnding,
    ::testing::Values(
        EndingCase{"Cancel", {{"PVN_FAKEAPP_MODE", "cancel"}}, {}, "0", "-128", "cancelled", ""},
        EndingCase{"Quit", {{"PVN_FAKEAPP_MODE", "quit"}}, {}, "0", "-30100", "end", ""},
        EndingCase{"KilledWhileWriting",
                   {{"PVN_FAKEAPP_MODE", "killed"}},
                   {"--mode", "rgb16"},
                   "0",
                   "-30100",
                   "killing",
                   "Host exchange stream ended in the middle of a message."},
        EndingCase{"EndsBeforeConnecting",
                   {{"PVN_FAKEAPP_MODE", "exit"}},
                   {},
                   "0",
                   "-30100",
                   "",
                   "The application ended before it opened the pipes."},
        EndingCase{"NeverConnects",
                   {{"PVN_FAKEAPP_MODE", "never"}, {"PARVANE_PLUGIN_CONNECT_TIMEOUT", "1"}},
                   {},
                   "0",
                   "-1",
                   "",
                   "The application did not open the pipes within 1 seconds."},
        EndingCase{"UserAbortsInTheHost", {}, {"--abort-at", "1"}, "0", "-128", "start declined", ""},
        EndingCase{"HostCancelsARead", {}, {"--advance-error", "3", "-128"}, "0", "-128", "block declined", ""},
        EndingCase{
            "HostFailsARead", {}, {"--advance-error", "3", "-108"}, "0", "-30100", "advanceState() returned -108", ""},
        EndingCase{"MissingApplication", {}, {}, "0", "-1", "", "/host/parvane') failed", 30.0, true},
        // An application that stalls for 120 s, idle or halfway through a request: the host's cancel after
        // 0.3 s is answered long before the stall ends (the default bound), a stall past the connect time-out
        // ends the run with an error.
        EndingCase{"HostCancelsWhileTheApplicationIsIdle",
                   {{"PVN_FAKEAPP_MODE", "stall-idle"}, {"PVN_FAKEAPP_STALL", "120"}},
                   {"--abort-after-ms", "300"},
                   "0",
                   "-128",
                   "stalling",
                   "The host cancelled the run."},
        EndingCase{"HostCancelsHalfwayThroughARequest",
                   {{"PVN_FAKEAPP_MODE", "stall-request"}, {"PVN_FAKEAPP_STALL", "120"}},
                   {"--abort-after-ms", "300"},
                   "0",
                   "-128",
                   "stalling",
                   "The host cancelled the run."},
        EndingCase{"StallPastTheTimeOut",
                   {{"PVN_FAKEAPP_MODE", "stall-request"}, {"PARVANE_PLUGIN_CONNECT_TIMEOUT", "1"}},
                   {},
                   "0",
                   "-1",
                   "stalling",
                   "The application did not answer within 1 seconds.",
                   6.0},
        EndingCase{"UnsupportedMode", {}, {"--mode", "gray8"}, "-30101", "not called", "", ""},
        EndingCase{"DepthOfAnotherMode", {}, {"--mode", "rgb32", "--depth", "16"}, "-30101", "not called", "", ""},
        EndingCase{"MissingColorSuite", {}, {"--mode", "lab16", "--no-color-suite"}, "-30900", "not called", "", ""},
        EndingCase{"MissingColorServices",
                   {},
                   {"--mode", "cmyk8", "--no-color-suite", "--no-color-services"},
                   "-30900",
                   "not called",
                   "",
                   ""}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(PluginHostTest, UnknownSelectorIsRefusedAndLogged)
{
    const HostRun run = run_host({"--runs", "selector:6,selector:-3"});
    expect_host_intact(run);
    EXPECT_EQ(run.calls(), (std::vector<std::string>{"selector:6 6 -30100", "selector:-3 -3 -30100"}));
    EXPECT_TRUE(contains(run.log, "Invalid selector value -3.")) << run.log;
}

// A host that ends the run after prepare gets its colour-space suite back all the same.
TEST_F(PluginHostTest, RunEndedAfterPrepareReleasesTheSuite)
{
    const HostRun run = run_host({"--mode", "lab16", "--runs", "abandoned"});
    expect_host_intact(run);
    EXPECT_EQ(run.calls(), (std::vector<std::string>{"abandoned 1 0", "abandoned 2 0", "abandoned 5 0"}));
    EXPECT_EQ(run.application, "");
}

TEST_F(PluginHostTest, AboutShowsAnAlertWithTheDescriptionAndOneOkButton)
{
    const HostRun run = run_host({"--runs", "about"});
    expect_host_intact(run);
    EXPECT_EQ(run.calls(), std::vector<std::string>{"about 0 0"});
    // Without a window layer the alert's headline, text and chosen button go to standard error and the log. The
    // text is the plug-in's build description: its name, the release's full version, its name, date and time.
    const std::string about = "About: Parvane plugin 10.008.61588.20162 Release-10.7, December 27, 2021 10:01";
    EXPECT_TRUE(contains(run.error_output, about)) << run.error_output;
    EXPECT_TRUE(contains(run.error_output, "[Ok]")) << run.error_output;
    EXPECT_TRUE(contains(run.log, about)) << run.log;
}

// The second run repeats the filter without its dialog: the application reads the block the first run left.
TEST_F(PluginHostTest, RepeatRunReadsTheRecordedSettings)
{
    const HostRun run =
        run_host({"--mode", "rgb8", "--selection", "2", "2", "20", "20", "--runs", "interactive,repeat"},
                 {{"PVN_FAKEAPP_SETTINGS", "777"}});
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("repeat", 5), "0") << run.report;
    const std::vector<std::string> infos = lines_starting(run.application, "info ");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(split_words(infos[0]).back(), "0");
    EXPECT_EQ(split_words(infos[1])[12], "0"); // not interactive
    EXPECT_EQ(split_words(infos[1])[13], "1"); // settings recorded
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 777; ++i)
        sum = sum * 31 + static_cast<std::uint8_t>((31 * i + 7) & 0xFF);
    EXPECT_EQ(lines_starting(run.application, "settings "), std::vector<std::string>{"1 777 " + std::to_string(sum)});
    EXPECT_EQ(lines_starting(run.report, "parameters "), std::vector<std::string>{"777"});
    // Inverted twice: the document is as before.
    EXPECT_EQ(run.after, run.before);
    // The repeat with recorded settings stays in the background: the last run's log does not bring it forward.
    EXPECT_FALSE(contains(run.log, "brought to the front")) << run.log;
}

// An application still shutting down after its exchange holds the instance lock for a moment: the run waits for
// it to end, so that the host's next run finds no running instance and launches the application again.
TEST_F(PluginHostTest, ARepeatRightAfterARunLaunchesTheApplicationAgain)
{
    const HostRun run = run_host({"--mode", "rgb8", "--runs", "interactive,repeat"}, {{"PVN_FAKEAPP_LINGER", "1"}});
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("interactive", 3), "0") << run.report;
    EXPECT_EQ(run.result_of("repeat", 3), "0") << run.report << run.log;
    EXPECT_EQ(lines_starting(run.application, "info ").size(), 2u) << run.application;
    EXPECT_FALSE(contains(run.log, "the program is already running.")) << run.log;
}

// An application that closed its pipes but goes on running (here for two minutes, longer than the harness lets a
// host run) does not hold the host: its call returns with the application's results while the application still
// runs, and the log says it is left.
TEST_F(PluginHostTest, AnApplicationThatDoesNotEndAfterItsExchangeDoesNotHoldTheHost)
{
    const HostRun run = run_host({"--mode", "rgb8", "--runs", "interactive"}, {{"PVN_FAKEAPP_LINGER", "120"}});
    // The process the plug-in started, from its log.
    pid_t application = 0;
    const std::string started = "Started the application '";
    if (const std::size_t at = run.log.find(started); at != std::string::npos)
        if (const std::size_t number = run.log.find("(process ", at); number != std::string::npos)
            application = static_cast<pid_t>(std::atoi(run.log.c_str() + number + 9));
    ASSERT_GT(application, 0) << run.log;
    const bool running = ::kill(application, 0) == 0;
    const std::string reported = run.application;
    // The application holds the instance lock: it goes before the next test.
    ::kill(application, SIGKILL);
    for (int pass = 0; pass < 6000 && ::kill(application, 0) == 0; ++pass)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("interactive", 3), "0") << run.report << run.log;
    EXPECT_TRUE(running);
    EXPECT_FALSE(contains(reported, "\nend")) << reported;
    EXPECT_TRUE(contains(run.log, "is still running after its exchange")) << run.log;
}

TEST_F(PluginHostTest, AnotherInstanceCancelsTheRunWithoutLaunching)
{
    fs::create_directories(runtime_folder());
    fs::permissions(runtime_folder(), fs::perms::owner_all);
    Zelk::Platform::InstanceLock running;
    std::string error;
    ASSERT_EQ(running.acquire((runtime_folder() / "instance.lock").string(), error),
              Zelk::Platform::InstanceLock::Result::acquired);
    const HostRun run = run_host({"--runs", "interactive"});
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("interactive", 3), "-128");
    EXPECT_EQ(run.application, "");
    EXPECT_EQ(run.after, run.before);
    EXPECT_EQ(lines_starting(run.report, "advance "), std::vector<std::string>{"1"});
    EXPECT_TRUE(contains(run.log, "the program is already running.")) << run.log;
}

TEST_F(PluginHostTest, HostileRequestsAreRefused)
{
    const HostRun run = run_host({"--mode", "rgb8", "--runs", "interactive"}, {{"PVN_FAKEAPP_MODE", "hostile"}});
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("interactive", 3), "-30100");
    EXPECT_EQ(run.after, run.before);
    const std::vector<std::string> expected = {
        "read-image failed Invalid read image rectangle (0;0 100000;100000).",
        "read-image failed Invalid read image rectangle (-5;0 4;4).",
        "read-image failed Invalid read image rectangle (39;29 41;31).",
        "read-image failed Invalid read image rectangle (8;8 2;2).",
        "read-mask failed No host mask present.",
        "read-image failed Invalid read image rectangle (3;3 3;9).",
        "read-image failed Invalid read image rectangle (0;0 70000;1).",
        "update failed Processing not started for update.",
        "finish failed Processing not started for finish.",
        "start-again failed Processing already started.",
        "finish-huge failed Invalid additional data size 4294967280.",
        "after closed",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(contains(run.application, line + "\n")) << line << "\n" << run.application;
}

// The application beside the library, found from the library's own file.
TEST_F(PluginHostTest, StartsTheApplicationBesideTheLibrary)
{
    const fs::path installed = m_folder / "plugins";
    fs::create_directory(installed);
    fs::copy_file(PARVANE_PLUGIN_LIBRARY, installed / "parvane-plugin.so");
    const HostRun missing = run_host({"--runs", "interactive"}, {}, (installed / "parvane-plugin.so").string());
    expect_host_intact(missing);
    EXPECT_EQ(missing.result_of("interactive", 3), "-1");
    EXPECT_TRUE(contains(missing.log, "::posix_spawn(application '" + (installed / "parvane").string() + "')"))
        << missing.log;

    fs::create_symlink(PARVANE_FAKEAPP, installed / "parvane");
    const HostRun run = run_host({"--runs", "interactive"}, {}, (installed / "parvane-plugin.so").string());
    expect_host_intact(run);
    EXPECT_EQ(run.result_of("interactive", 5), "0") << run.report << run.log;
    // The application is started in host mode with the exchange name it reads.
    EXPECT_EQ(lines_starting(run.application, "argument "), std::vector<std::string>{"42/42"});
}

// Nothing planted at the pipes' places is used: links, other files, a FIFO of another user, a folder that is
// not private. The run fails before anything is started, and what was planted stays as it was.
TEST_F(PluginHostTest, PlantedPipesAreRefused)
{
    Zelk::IO::PipeLocation location;
    location.folder = runtime_folder().string();
    const fs::path parent = Zelk::IO::get_pipe_path(location, true);
    const fs::path child = Zelk::IO::get_pipe_path(location, false);
    const fs::path target = m_folder / "target";
    fs::create_directories(runtime_folder());
    fs::permissions(runtime_folder(), fs::perms::owner_all);

    const auto expect_refused = [&](const std::string& what) {
        const HostRun run = run_host({"--runs", "interactive"});
        expect_host_intact(run);
        EXPECT_EQ(run.result_of("interactive", 3), "-1") << what;
        EXPECT_EQ(run.application, "") << what;
        EXPECT_EQ(run.after, run.before) << what;
    };

    const auto clear = [&] {
        fs::remove(parent);
        fs::remove(child);
    };

    fs::create_symlink(target, parent);
    expect_refused("a link in the place of a FIFO");
    EXPECT_FALSE(fs::exists(target));
    clear();

    std::ofstream(child) << "not a pipe";
    expect_refused("a file in the place of a FIFO");
    EXPECT_EQ(read_text(child), "not a pipe");
    clear();

    ASSERT_EQ(::mkfifo(parent.c_str(), 0600), 0);
    if (::chown(parent.c_str(), 4242, 4242) == 0)
    {
        expect_refused("a FIFO of another user");
    }
    clear();

    fs::permissions(runtime_folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    expect_refused("a folder others can enter");
    fs::remove_all(runtime_folder());

    fs::create_directory(target);
    fs::create_directory_symlink(target, runtime_folder());
    expect_refused("a link in the place of the folder");
    EXPECT_TRUE(fs::is_empty(target));
}

// The log goes to a folder of the user's own in the temporary folder, never to a place that others share or
// prepared: a folder of that name that others may enter is left as it was and a fresh one beside it is used.
TEST_F(PluginHostTest, TheLogIsWrittenInAFolderOfTheUsersOwn)
{
    const auto expect_private_log = [&](const std::string& what) -> fs::path {
        const HostRun run = run_host({"--runs", "about"});
        expect_host_intact(run);
        const std::vector<fs::path> logs = find_logs();
        EXPECT_EQ(logs.size(), 1u) << what;
        if (logs.size() != 1)
            return fs::path();
        EXPECT_TRUE(contains(read_text(logs[0]), "About: Parvane plugin")) << what;
        struct stat status
        {
        };
        EXPECT_EQ(::lstat(logs[0].parent_path().c_str(), &status), 0) << what;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << what;
        EXPECT_EQ(status.st_uid, ::getuid()) << what;
        EXPECT_EQ(status.st_mode & 077, 0u) << what;
        return logs[0];
    };

    EXPECT_EQ(expect_private_log("a first run").parent_path(), log_folder());
    fs::remove_all(log_folder());

    fs::create_directory(log_folder());
    fs::permissions(log_folder(), fs::perms::all);
    EXPECT_NE(expect_private_log("a folder open to others at its place").parent_path(), log_folder());
    EXPECT_TRUE(fs::is_empty(log_folder()));
}

// ---- The real application ----

// The host runs the real library, which starts the real program of the build in host mode over a home of its
// own. The host kept the settings of an earlier run in its parameters (no descriptor): the program applies that
// filter to the host's picture at once, without a window, hands back every block and its own settings block, and the picture is the one the
// command-line renderer makes of the same filter on the same image.
TEST_F(PluginHostTest, TheApplicationAppliesTheRecordedFilterAsTheRendererRendersIt)
{
    const std::string filter = std::string(PARVANE_EXAMPLES_DIR) + "/filters/blends/BlendImageMultiply.pvxml";
    // The settings block: the UTF-8 form of the id, then the filter's stream form (its file).
    const std::string id = "example-blend-image-multiply";
    const std::string filter_text = read_text(filter);
    ASSERT_FALSE(filter_text.empty());
    std::vector<std::uint8_t> block = {0xFF, 0xFF, 0, 0};
    const std::uint16_t id_bytes = static_cast<std::uint16_t>(id.size());
    std::memcpy(block.data() + 2, &id_bytes, 2);
    block.insert(block.end(), id.begin(), id.end());
    block.insert(block.end(), filter_text.begin(), filter_text.end());
    const fs::path recorded = m_folder / "recorded.bin";
    std::ofstream(recorded, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));

    const fs::path home = m_folder / "home";
    fs::create_directories(home);
    // Many cells of the result cache, so that blocks arrive one after another.
    constexpr int width = 300;
    constexpr int height = 200;
    // The real program beside the library.
    fs::remove(m_folder / "host" / "parvane");
    fs::create_symlink(PARVANE_APPLICATION, m_folder / "host" / "parvane");
    const HostRun run = run_host({"--mode", "rgb8", "--size", std::to_string(width), std::to_string(height),
                                  "--parameters", recorded.string(), "--no-descriptors", "--runs", "repeat"},
                                 {{"PARVANE_PREFIX", fs::path(PARVANE_APPLICATION).parent_path().string()},
                                  {"PARVANE_PLUGIN_CONNECT_TIMEOUT", "60"},
                                  {"HOME", home.string()},
                                  {"XDG_DATA_HOME", (home / ".local/share").string()},
                                  {"XDG_CONFIG_HOME", (home / ".config").string()},
                                  {"XDG_CACHE_HOME", (home / ".cache").string()},
                                  {"QT_QPA_PLATFORM", "offscreen"},
                                  {"PVN_FAKEAPP_REPORT", ""}});
    expect_host_intact(run);
    expect_no_pipes_left();
    ASSERT_EQ(run.calls(), (std::vector<std::string>{"repeat 2 0", "repeat 3 0", "repeat 4 0", "repeat 5 0"}))
        << run.report << run.log << run.error_output;
    // The program kept the filter's id in the settings it handed back (its own block, in place of ours).
    EXPECT_NE(lines_starting(run.report, "parameters "), std::vector<std::string>{std::to_string(block.size())});
    ASSERT_EQ(run.before.size(), static_cast<std::size_t>(width * height * 3));
    ASSERT_EQ(run.after.size(), run.before.size());
    EXPECT_NE(run.after, run.before);
    EXPECT_TRUE(contains(run.log, "ended with exit code 0")) << run.log;

    // The renderer on the host's picture.
    const fs::path folder = m_folder / "renderer";
    fs::create_directories(folder);
    {
        Zelk::Graphics::BitmapRGBA_U8 picture(width, height);
        for (int y = 0; y < height; ++y)
        {
            std::uint8_t* row = picture.get_row_data(y);
            for (int x = 0; x < width; ++x)
            {
                std::memcpy(row + 4 * x, &run.before[static_cast<std::size_t>(y * width + x) * 3], 3);
                row[4 * x + 3] = 255;
            }
        }
        Zelk::IO::File file(Zelk::Strings::from_utf8((folder / "input.png").string()), Zelk::IO::File::mode_create);
        Zelk::Graphics::write_png(picture, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        file.release();
    }
    std::ofstream(folder / "tasks.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks><GlobalSettings><Gamma><GammaValue value=\"2.2\"/>"
           "<GammaCorrection value=\"true\"/></Gamma></GlobalSettings><Task><Image value=\"input.png\"/>"
           "<Selection value=\"\"/><Result path=\"output.png\" format=\"PNG\"/><Filter value=\""
        << filter << "\"/><Preset value=\"0\"/></Task></Tasks>\n";
    const ParvaneTest::ProgramRun rendered = ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {"tasks.xml"}, folder);
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    Zelk::Graphics::BitmapRGBA_U8 expected;
    {
        Zelk::IO::File file(Zelk::Strings::from_utf8((folder / "output.png").string()), Zelk::IO::File::mode_read);
        ASSERT_TRUE(Zelk::Graphics::read_png(expected, file, false)) << rendered.output;
        file.release();
    }
    ASSERT_EQ(expected.get_width(), width);
    ASSERT_EQ(expected.get_height(), height);
    int worst = 0;
    int worst_x = 0;
    int worst_y = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int difference = std::abs(int(expected.get_row_data(y)[4 * x + c]) -
                                                int(run.after[static_cast<std::size_t>(y * width + x) * 3 + c]));
                if (difference > worst)
                {
                    worst = difference;
                    worst_x = x;
                    worst_y = y;
                }
            }
    // Both write 8-bit samples from the same render: at most the conversion's rounding apart.
    EXPECT_LE(worst, 1) << "at " << worst_x << ", " << worst_y;
}

} // namespace
