// The renderer's error log, watched from outside: the real program renders a failing filter with TMPDIR
// pointing at a private folder, and the log file, its mode and the files planted in its place are checked.
#include "CmdRenderer/FailingLoopFilter.h"
#include "support/ProgramRun.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using ParvaneTest::failing_loop_filter;
using ParvaneTest::read_text;
using ParvaneTest::write_text;

namespace fs = std::filesystem;

const char* const log_prefix = "CmdRendererErrors-";

using RunResult = ParvaneTest::ProgramRun;

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The local date as the log's name holds it.
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Every file under the folder whose name starts with the log's prefix.
std::vector<fs::path> logs_under(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(log_prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

std::string failing_task_list()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n\t<Task>\n"
           "\t\t<Image value=\"\" width=\"32\" height=\"32\"/>\n\t\t<Selection value=\"\"/>\n"
           "\t\t<Result path=\"out/failed.png\" format=\"PNG\"/>\n"
           "\t\t<Filter value=\"filters/Failing.pvxml\"/>\n\t\t<Preset value=\"0\"/>\n"
           "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n"
           "\t</Task>\n</Tasks>\n";
}

class CmdRendererLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-errorlog-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_work = m_folder / "work";
        m_temp = m_folder / "tmp";
        fs::create_directories(m_work / "filters");
        fs::create_directories(m_temp);
        fs::create_directories(m_folder / "home");
        const std::string flat_color = read_text(std::string(PARVANE_EXAMPLES_DIR) + "/filters/FlatColor.pvxml");
        ASSERT_FALSE(flat_color.empty());
        write_text(m_work / "filters/Failing.pvxml", failing_loop_filter(flat_color));
        write_text(m_work / "tasks.xml", failing_task_list());
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Runs the renderer in the work folder with TMPDIR at the private temporary folder.
    RunResult run(const std::vector<std::string>& arguments)
    {
        ParvaneTest::ProgramSetting setting;
        setting.working_folder = m_work;
        setting.home = m_folder / "home";
        setting.temp = m_temp;
        setting.clear_xdg_data_home = true;
        return ParvaneTest::run_program(PARVANE_CMDRENDERER, arguments, setting);
    }

    // The log's path for the date, as the renderer names it without a prefix.
    fs::path log_path(const std::string& date) const
    {
        return m_temp / (std::string(log_prefix) + "-" + date + ".log");
    }

    fs::path m_folder;
    fs::path m_work;
    fs::path m_temp;
};

TEST_F(CmdRendererLogTest, RenderErrorIsLoggedInThePrivateTemporaryFolder)
{
    const std::string date = today();
    const RunResult result = run({"tasks.xml"});
    if (today() != date)
        GTEST_SKIP() << "the date changed during the run";
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(count_of(result.output, "Rendering failed in component "), 1u) << result.output;
    EXPECT_NE(result.output.find("Tasks completed 0. Tasks failed 1.\n"), std::string::npos) << result.output;

    const std::vector<fs::path> logs = logs_under(m_folder);
    ASSERT_EQ(logs.size(), 1u) << result.output;
    EXPECT_EQ(logs[0], log_path(date));
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(logs[0].c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // One record: date and time, the task file as typed with the task number, then the message.
    const std::string text = read_text(logs[0]);
    EXPECT_EQ(text.rfind(date + " ", 0), 0u) << text;
    EXPECT_EQ(count_of(text, "  tasks.xml, Task 1:\r\n"), 1u) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(CmdRendererLogTest, RecordsAreAppendedToAnExistingLog)
{
    const std::string date = today();
    const std::string earlier = date + " 00:00:00  old.xml, Task 3:\r\nearlier failure\r\n";
    write_text(log_path(date), earlier);
    fs::permissions(log_path(date), fs::perms::owner_read | fs::perms::owner_write);
    const RunResult first = run({"tasks.xml"});
    const RunResult second = run({"tasks.xml"});
    if (today() != date)
        GTEST_SKIP() << "the date changed during the run";
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(second.status, 0) << second.output;
    const std::string text = read_text(log_path(date));
    EXPECT_EQ(text.rfind(earlier, 0), 0u) << text;
    EXPECT_EQ(count_of(text, "  tasks.xml, Task 1:\r\n"), 2u) << text;
    EXPECT_EQ(logs_under(m_folder).size(), 1u);
}

TEST_F(CmdRendererLogTest, NothingButAPrivateRegularFileIsWrittenAtTheLogsPath)
{
    struct Case
    {
        const char* name;
        // Plants something at the log's path; a file named victim in the folder must stay as it is.
        void (*plant)(const fs::path& log, const fs::path& folder);
    };
    const Case cases[] = {
        {"symbolic link to a file",
         [](const fs::path& log, const fs::path& folder) {
             write_text(folder / "victim", "untouched");
             fs::create_symlink(folder / "victim", log);
         }},
        {"dangling symbolic link",
         [](const fs::path& log, const fs::path& folder) { fs::create_symlink(folder / "victim", log); }},
        {"hard link",
         [](const fs::path& log, const fs::path& folder) {
             write_text(folder / "victim", "untouched");
             fs::create_hard_link(folder / "victim", log);
         }},
        {"FIFO", [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string date = today();
        const fs::path log = log_path(date);
        const fs::path victims = m_folder / "victims";
        fs::remove_all(victims);
        fs::remove_all(log);
        fs::create_directories(victims);
        c.plant(log, victims);
        const bool had_victim = fs::exists(victims / "victim");
        const fs::file_type planted = fs::symlink_status(log).type();

        const RunResult result = run({"tasks.xml"});
        if (today() != date)
            GTEST_SKIP() << "the date changed during the run";
        // The failure is still reported and the program ends normally.
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(count_of(result.output, "Rendering failed in component "), 1u) << result.output;
        if (had_victim)
        {
            EXPECT_EQ(read_text(victims / "victim"), "untouched");
        }
        else
        {
            EXPECT_FALSE(fs::exists(victims / "victim"));
        }
        EXPECT_EQ(fs::symlink_status(log).type(), planted);
        // Nothing was created beside the planted entry.
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(m_temp))
            if (entry.path().filename().string().rfind(log_prefix, 0) == 0)
                ++entries;
        EXPECT_EQ(entries, 1u);
    }
    fs::remove_all(log_path(today()));
}

TEST_F(CmdRendererLogTest, CommandLinePathsCannotMoveTheLog)
{
    // The prefix option of the usage text is not taken: the arguments only print the usage.
    fs::create_directories(m_work / "sub");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-l", "../escaped", "tasks.xml"}, std::vector<std::string>{"-l", "/", "tasks.xml"},
          std::vector<std::string>{"-l", "sub/x", "tasks.xml"}, std::vector<std::string>{"-l", "tasks.xml"}})
    {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("Usage:\t"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("Starting rendering task"), std::string::npos) << result.output;
    }
    EXPECT_TRUE(logs_under(m_folder).empty());

    // A task file named through other folders: the log still lands in the temporary folder under its own
    // name; the path as typed appears only inside the record.
    const std::string date = today();
    const std::string relative = "sub/../tasks.xml";
    const std::string absolute = (m_work / "sub" / ".." / "tasks.xml").string();
    const RunResult first = run({relative});
    const RunResult second = run({absolute});
    if (today() != date)
        GTEST_SKIP() << "the date changed during the run";
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(second.status, 0) << second.output;
    const std::vector<fs::path> logs = logs_under(m_folder);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], log_path(date));
    const std::string text = read_text(logs[0]);
    EXPECT_EQ(count_of(text, "  " + relative + ", Task 1:\r\n"), 1u) << text;
    EXPECT_EQ(count_of(text, "  " + absolute + ", Task 1:\r\n"), 1u) << text;
}

} // namespace

// The process log lies in this user's own folder of the temporary folder (TMPDIR), mode 0700, as a private
// regular file; a link planted at that folder's name is not followed: the run makes a folder of its own.
TEST_F(CmdRendererLogTest, TheProcessLogIsInThisUsersOwnTemporaryFolder)
{
    const fs::path own = m_temp / ("PVN CmdRenderer-" + std::to_string(::getuid()));
    // The failing filter's error goes to the process log.
    const RunResult first = run({"tasks.xml"});
    const fs::path log = own / "PVN CmdRenderer.log";
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(own.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(log.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    fs::remove_all(own);
    fs::create_directories(m_folder / "elsewhere");
    fs::create_directory_symlink(m_folder / "elsewhere", own);
    const RunResult second = run({"tasks.xml"});
    fs::path fresh;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_temp))
        if (entry.path().filename().string().rfind(own.filename().string() + "-", 0) == 0)
            fresh = entry.path() / "PVN CmdRenderer.log";
    EXPECT_TRUE(fs::is_regular_file(fresh)) << second.output;
    EXPECT_TRUE(fs::is_empty(m_folder / "elsewhere"));
}

// A user whose home folder does not exist (here "nobody", when the test runs as root) still renders: the user
// data go to a folder of the private temporary folder, and standard error says so.
TEST_F(CmdRendererLogTest, AUserWithoutAHomeFolderRendersAndIsTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user without a home folder";
    std::string tasks = read_text(m_work / "tasks.xml");
    tasks.replace(tasks.find("filters/Failing.pvxml"), std::string("filters/Failing.pvxml").size(),
                  std::string(PARVANE_EXAMPLES_DIR) + "/filters/FlatColor.pvxml");
    write_text(m_work / "tasks.xml", tasks);
    for (const fs::path& folder : {m_folder, m_work, m_temp})
        fs::permissions(folder, fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int out = ::open((m_folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int error = ::open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(error, 2);
        ::alarm(60);
        if (::chdir(m_work.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(120);
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("TMPDIR", m_temp.c_str(), 1);
        ::execl(PARVANE_CMDRENDERER, PARVANE_CMDRENDERER, "tasks.xml", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string output = read_text(m_folder / "stdout");
    const std::string error = read_text(m_folder / "stderr");
    ASSERT_TRUE(WIFEXITED(status)) << output << error;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output << error;
    EXPECT_NE(output.find("Tasks completed 1. Tasks failed 0.\n"), std::string::npos) << output << error;
    const std::string data = (m_temp / "PVN CmdRenderer-65534" / "Data").string();
    EXPECT_NE(error.find("this run keeps it in '" + data + "'.\n"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_regular_file(m_work / "out/failed.png"));
}
