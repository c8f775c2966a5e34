// The user's process list, the private runtime folder and the instance lock.
#include "Zelk_Platform/Processes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using namespace Zelk::Platform;

// Owns a fresh directory for one test and deletes it with its contents on destruction. Objects
// that depend on the directory are declared after it, so that they are destroyed first.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the six trailing X characters in place, so the pattern has to be a
        // writable string, and it holds the real path only after the call.
        std::string pattern = (fs::temp_directory_path() / "zelk_platform_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    // remove_all deletes a symbolic link without following it, so the links the tests plant never
    // lead the cleanup outside this folder.
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object, as a string
    // literal does.
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv gave. The
        // flag tells an unset variable from one set to an empty string.
        if (const char* old = ::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(Processes, ListsTheUsersProcessesByExecutableName)
{
    TempFolder proc;
    // Builds one entry of a made-up process folder. An empty exe or comm leaves that item out, and
    // the link may dangle because only its target text matters.
    const auto add = [&](const std::string& id, const std::string& exe, const std::string& comm) {
        fs::create_directories(proc.path() / id);
        if (!exe.empty())
            fs::create_symlink(exe, proc.path() / id / "exe");
        if (!comm.empty())
            std::ofstream(proc.path() / id / "comm") << comm;
    };
    add("101", "/opt/Parvane/Parvane Helper", "");
    add("102", "", "short\n");
    // With neither an exe link nor a comm file there is no name to show, so the entry is expected
    // to be left out.
    add("103", "", "");
    add("self", "/usr/bin/self", "");
    add(std::to_string(::getpid()), "/usr/bin/me", "");
    std::ofstream(proc.path() / "104") << "a file, not a process";
    std::vector<ProcessEntry> list = list_user_processes(proc.path().string());
    // Directory order is unspecified, and the checks below go by index.
    std::sort(list.begin(), list.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 101);
    EXPECT_EQ(list[0].name, "Parvane Helper");
    EXPECT_EQ(list[1].name, "short");

    // The real list holds no process of another user and never the caller.
    for (const ProcessEntry& entry : list_user_processes())
        EXPECT_NE(entry.id, ::getpid());
    EXPECT_TRUE(list_user_processes((proc.path() / "missing").string()).empty());
}

TEST(Processes, PrivateRuntimeFolderIsCreatedAndChecked)
{
    TempFolder runtime;
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().string());
    std::string error;
    const std::string folder = private_runtime_folder("app", error);
    ASSERT_EQ(folder, (runtime.path() / "app").string()) << error;
    struct stat info
    {
    };
    // lstat describes the entry itself, so a link would not be taken for the folder behind it.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(private_runtime_folder("app", error), folder);

    // A link, a folder others may enter, and a file are refused.
    fs::create_directories(runtime.path() / "elsewhere");
    // The target has mode 0700, so the link alone is the reason for refusing "linked".
    fs::permissions(runtime.path() / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(runtime.path() / "elsewhere", runtime.path() / "linked");
    fs::create_directories(runtime.path() / "open");
    fs::permissions(runtime.path() / "open", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(runtime.path() / "file") << "x";
    for (const char* name : {"linked", "open", "file"})
    {
        error.clear();
        EXPECT_EQ(private_runtime_folder(name, error), "") << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(Processes, InstanceLockIsExclusiveUntilReleased)
{
    TempFolder folder;
    const std::string path = (folder.path() / "instance.lock").string();
    std::string error;
    InstanceLock first;
    InstanceLock second;
    EXPECT_EQ(first.acquire(path, error), InstanceLock::Result::acquired) << error;
    // Both locks live in one process, so exclusion has to hold between objects and not merely
    // between processes.
    EXPECT_EQ(second.acquire(path, error), InstanceLock::Result::held_elsewhere);
    EXPECT_FALSE(second.is_held());
    first.unlock();
    EXPECT_EQ(second.acquire(path, error), InstanceLock::Result::acquired) << error;

    // Never through a link.
    fs::create_symlink(folder.path() / "target", folder.path() / "link.lock");
    EXPECT_EQ(first.acquire((folder.path() / "link.lock").string(), error), InstanceLock::Result::failed);
    // The link dangles, so a creating open that followed it would have made the target.
    EXPECT_FALSE(fs::exists(folder.path() / "target"));
}

} // namespace
