// Where a task may not save its result: in place of a file the task reads, or at a path longer than the system
// takes. Such a task fails with its reason before anything is made for it, the file it reads stays as it was, and
// a task that fails after it made folders for its result leaves none of them.
#include "support/ProgramRun.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;

using ParvaneTest::read_text;
using ParvaneTest::write_text;

std::string task(const std::string& image, const std::string& filter, const std::string& selection,
                 const std::string& result)
{
    return "\t<Task>\n\t\t<Image value=\"" + image + "\" width=\"64\" height=\"48\"/>\n\t\t<Selection value=\"" +
           selection + "\"/>\n\t\t<Result path=\"" + result + "\" format=\"PNG\"/>\n\t\t<Filter value=\"" + filter +
           "\"/>\n\t\t<Preset value=\"0\"/>\n\t</Task>\n";
}

// A scratch folder with the flat colour filter, a picture and a selection of 64 x 48 pixels.
class CmdRendererResultPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() / ("pvn-result-path-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "filters");
        fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/FlatColor.pvxml", m_folder / "filters/flat.pvxml");
        const std::string picture = std::string(PARVANE_TEST_DATA_DIR) + "/references/images/images_Selection.png";
        fs::copy_file(picture, m_folder / "in.png");
        fs::copy_file(picture, m_folder / "mask.png");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(m_folder);
    }

    // Runs the first task, then a good one; the good one always renders.
    ParvaneTest::ProgramRun render(const std::string& first)
    {
        write_text(m_folder / "tasks.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" + first +
                                               task("", "filters/flat.pvxml", "", "out/good.png") + "</Tasks>\n");
        return ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {"tasks.xml"}, m_folder);
    }

    fs::path m_folder;
};

} // namespace

TEST_F(CmdRendererResultPathTest, AResultInPlaceOfAFileTheTaskReadsIsRefusedAndTheFileStays)
{
    ASSERT_EQ(::link((m_folder / "filters/flat.pvxml").c_str(), (m_folder / "second-name.pvxml").c_str()), 0);
    fs::create_directory_symlink(m_folder / "filters", m_folder / "linked");
    struct Case
    {
        const char* name;
        std::string image;
        std::string selection;
        std::string result; // relative to the folder
        fs::path input;     // the file that must stay, relative to the folder
        std::string said;   // what the refusal calls it
    };
    const Case cases[] = {
        {"the task list", "", "", "tasks.xml", "tasks.xml", "the task list"},
        {"the filter", "", "", "filters/flat.pvxml", "filters/flat.pvxml", "the task's filter"},
        {"the filter through a link to its folder", "", "", "linked/flat.pvxml", "filters/flat.pvxml",
         "the task's filter"},
        {"a second link of the filter", "", "", "second-name.pvxml", "filters/flat.pvxml", "the task's filter"},
        {"the image", "in.png", "", "in.png", "in.png", "the task's image"},
        {"the selection", "", "mask.png", "mask.png", "mask.png", "the task's selection"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string first = task(c.image, "filters/flat.pvxml", c.selection, c.result);
        // The task list as it will be written, to compare with afterwards.
        const std::string tasks = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" + first +
                                  task("", "filters/flat.pvxml", "", "out/good.png") + "</Tasks>\n";
        const std::string before = c.input == "tasks.xml" ? tasks : read_text(m_folder / c.input);
        const ParvaneTest::ProgramRun run = render(first);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Cannot replace '" + (m_folder / c.result).string() + "': it is " + c.said +
                                  ".\nRendering task skipped.\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
        EXPECT_EQ(read_text(m_folder / c.input), before);
        EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
        fs::remove(m_folder / "out/good.png");
    }
}

TEST_F(CmdRendererResultPathTest, APathTooLongIsRefusedBeforeAnyFolderIsMade)
{
    std::string deep = "deep/";
    for (int level = 0; level < 3000; ++level)
        deep += "c/";
    const std::string long_name = "named/" + std::string(300, 'n') + "/r.png";
    struct Case
    {
        const char* name;
        std::string result;
        std::string said;
    };
    const Case cases[] = {
        {"3000 levels", deep + "r.png",
         "': the path is " + std::to_string((m_folder / (deep + "r.png")).string().size()) +
             " bytes long, and the system allows 4095.\n"},
        {"a name of 300 bytes", long_name,
         "': the name '" + std::string(300, 'n') + "' is 300 bytes long, and the file system allows 255.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ParvaneTest::ProgramRun run = render(task("", "filters/flat.pvxml", "", c.result));
        EXPECT_NE(run.output.find("Cannot save the result to '" + (m_folder / c.result).string() + c.said +
                                  "Rendering task skipped.\n"),
                  std::string::npos)
            << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(m_folder / "deep"));
        EXPECT_FALSE(fs::exists(m_folder / "named"));
        EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
    }
}

TEST_F(CmdRendererResultPathTest, ATaskThatFailsWhileItRendersLeavesNoneOfItsFolders)
{
    // A script that fails at its first sample, once the render (and the save beside it) has started.
    std::string filter = read_text(std::string(PARVANE_EXAMPLES_DIR) + "/filters/scripts/PerlinSine.pvxml");
    const std::string from = "function get_sample(x, y)\\[br]";
    ASSERT_NE(filter.find(from), std::string::npos);
    filter.replace(filter.find(from), from.size(), from + "\\[tb]error('broken on purpose')\\[br]");
    write_text(m_folder / "filters/broken.pvxml", filter);
    fs::create_directories(m_folder / "kept");
    const ParvaneTest::ProgramRun run = render(task("", "filters/broken.pvxml", "", "kept/made/a/b/r.png"));
    EXPECT_NE(run.output.find("Rendering failed in component 'script'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
    // The folder that was there stays; the ones the task made go.
    EXPECT_TRUE(fs::is_directory(m_folder / "kept"));
    EXPECT_FALSE(fs::exists(m_folder / "kept/made")) << run.output;
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
}

TEST_F(CmdRendererResultPathTest, APathThatNamesNoFileIsRefusedBeforeItRenders)
{
    struct Case
    {
        std::string result; // as the task file gives it
        std::string said;
    };
    const Case cases[] = {
        {"", "The task's result path is empty.\n"},
        {"sub/", "Cannot save the result to 'sub/': the path names a folder, not a file.\n"},
        {"sub/.", "Cannot save the result to 'sub/.': the path names a folder, not a file.\n"},
        {"sub/..", "Cannot save the result to 'sub/..': the path names a folder, not a file.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.result + "'");
        const ParvaneTest::ProgramRun run = render(task("", "filters/flat.pvxml", "", c.result));
        EXPECT_EQ(run.status, 0) << run.output;
        // Refused among the checks, before the first task renders; only the good task renders and saves.
        const std::size_t said = run.output.find(c.said + "Rendering task skipped.\n");
        EXPECT_NE(said, std::string::npos) << run.output;
        EXPECT_LT(said, run.output.find("Starting rendering task (2 of 2).\n")) << run.output;
        EXPECT_EQ(run.output.find("Rendering completed"), run.output.rfind("Rendering completed")) << run.output;
        EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(m_folder / "sub"));
        EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
        fs::remove(m_folder / "out/good.png");
    }
}

// Whether the folder holds the temporary file of the result "r.png" (its name and a suffix).
bool holds_temporary(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("r.png.", 0) == 0)
            return true;
    return false;
}

TEST_F(CmdRendererResultPathTest, ATerminationSignalWhileItRendersLeavesNoTemporaryFile)
{
    // A script render of a few million pixels on one thread: long enough to be stopped in the middle.
    fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/scripts/PerlinSine.pvxml",
                  m_folder / "filters/script.pvxml");
    std::string slow = task("", "filters/script.pvxml", "", "out/r.png");
    const std::string size = "width=\"64\" height=\"48\"";
    slow.replace(slow.find(size), size.size(), "width=\"2000\" height=\"2000\"");
    slow.insert(slow.find("\t</Task>"),
                "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n");
    write_text(m_folder / "tasks.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" + slow + "</Tasks>\n");
    fs::create_directories(m_folder / "home");
    fs::create_directories(m_folder / "tmp");
    fs::create_directories(m_folder / "out");
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        const std::string program = PARVANE_CMDRENDERER;
        const pid_t child = ::fork();
        if (child == 0)
        {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (::chdir(m_folder.c_str()) != 0)
                ::_exit(127);
            ::setenv("HOME", (m_folder / "home").c_str(), 1);
            ::setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
            // A guard against a hang: a child that is never stopped ends here.
            ::alarm(120);
            ::execl(program.c_str(), program.c_str(), "tasks.xml", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        // The save beside the result starts with the render: the signal comes while its file is being written.
        int status = 0;
        bool ended = false;
        while (!holds_temporary(m_folder / "out") && !ended)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        ASSERT_FALSE(ended) << "the render ended before it could be stopped";
        ::kill(child, signal);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Ended by the signal, as without the clean-up, and nothing left where the result would be.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(holds_temporary(m_folder / "out"));
        EXPECT_FALSE(fs::exists(m_folder / "out/r.png"));
    }
}
