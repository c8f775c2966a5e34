// The check for a running instance: the program's own start takes the lock, a look from outside never does.
#include "PVNCommon/Instance/RunningInstance.h"

#include "Zelk_Platform/Processes.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

const std::wstring RUNNING = L"Cannot run Parvane \u2013 the program is already running.";

class RunningInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
        m_proc = (m_folder / "proc").string();
        fs::create_directories(m_proc);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_folder);
    }

    // A process of the user named by its executable, in the fake process list.
    void add_process(int id, const std::string& executable)
    {
        fs::create_directories(fs::path(m_proc) / std::to_string(id));
        fs::create_symlink(executable, fs::path(m_proc) / std::to_string(id) / "exe");
    }

    fs::path m_folder;
    std::string m_proc;
};

TEST_F(RunningInstanceTest, TheLockDecidesWhichStartRuns)
{
    std::wstring message = L"left over";
    EXPECT_FALSE(PVNCommon::check_already_running(message, "first", m_proc));
    EXPECT_EQ(message, L"");
    // The instance asking again is still the instance.
    EXPECT_FALSE(PVNCommon::check_already_running(message, "first", m_proc));

    // Another process holds the lock of a second program.
    std::string error;
    fs::create_directories(m_folder / "second");
    fs::permissions(m_folder / "second", fs::perms::owner_all);
    Zelk::Platform::InstanceLock other;
    ASSERT_EQ(other.acquire((m_folder / "second" / "instance.lock").string(), error),
              Zelk::Platform::InstanceLock::Result::acquired);
    EXPECT_TRUE(PVNCommon::check_already_running(message, "second", m_proc));
    EXPECT_EQ(message, RUNNING);

    // Without a private folder the user's processes decide: the product name, case-sensitive, anywhere.
    fs::create_directory_symlink(m_folder, m_folder / "third");
    add_process(2001, "/usr/bin/parvane");
    EXPECT_FALSE(PVNCommon::check_already_running(message, "third", m_proc));
    add_process(2002, "/opt/My Parvane Copy");
    EXPECT_TRUE(PVNCommon::check_already_running(message, "third", m_proc));
}

TEST_F(RunningInstanceTest, LookingFromOutsideLeavesTheLockToTheProgram)
{
    std::wstring message = L"left over";
    EXPECT_FALSE(PVNCommon::find_running_instance(message, "program", m_proc));
    EXPECT_EQ(message, L"");
    // The look took no lock: the program's own start runs, and is then seen from outside.
    Zelk::Platform::InstanceLock program;
    std::string error;
    ASSERT_EQ(program.acquire((m_folder / "program" / "instance.lock").string(), error),
              Zelk::Platform::InstanceLock::Result::acquired);
    EXPECT_TRUE(PVNCommon::find_running_instance(message, "program", m_proc));
    EXPECT_EQ(message, RUNNING);
    program.unlock();
    EXPECT_FALSE(PVNCommon::find_running_instance(message, "program", m_proc));

    // Without a private folder, by the names of the user's processes.
    fs::create_directory_symlink(m_folder, m_folder / "linked");
    add_process(3001, "/usr/bin/pvn-testhost");
    EXPECT_FALSE(PVNCommon::find_running_instance(message, "linked", m_proc));
    add_process(3002, "/Applications/Parvane");
    EXPECT_TRUE(PVNCommon::find_running_instance(message, "linked", m_proc));
}

} // namespace
