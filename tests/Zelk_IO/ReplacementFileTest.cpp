#include "IOTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWrite.h"

#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <set>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zelk::IO;
using IOTest::TempFolder;

namespace
{

namespace fs = std::filesystem;

std::set<std::string> entries_of(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Writes the text through a replacement of the path, committed or not, flushed (the durable commit) or not
// (a cache file's).
void replace_with(const std::wstring& path, const std::string& text, bool commit = true, bool flushed = true)
{
    ReplacementFile file(path);
    StreamCloser closer(file);
    file.write(text.size(), text.data());
    if (commit && flushed)
        file.commit();
    else if (commit)
        file.commit_unflushed();
    closer.close();
}

mode_t mode_of(const std::string& path)
{
    struct stat status
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

} // namespace

TEST(ReplacementFile, ReplacesThePathAndNeverWritesThroughALink)
{
    for (const bool flushed : {true, false})
    {
        SCOPED_TRACE(flushed ? "commit" : "commit_unflushed");
        TempFolder folder;
        TempFolder outside;
        IOTest::write_text(outside.native("passwd"), "secret");
        ::chmod(outside.native("passwd").c_str(), 0644);
        fs::create_symlink(outside.native("passwd"), folder.native("to-file"));
        fs::create_symlink(outside.native("missing"), folder.native("to-nothing"));
        IOTest::write_text(folder.native("plain"), "old");
        for (const char* name : {"to-file", "to-nothing", "plain", "new"})
        {
            SCOPED_TRACE(name);
            replace_with(folder.path(Zelk::Strings::from_utf8(name)), std::string("picture of ") + name, true, flushed);
            EXPECT_EQ(IOTest::read_text(folder.native(name)), std::string("picture of ") + name);
            EXPECT_TRUE(S_ISREG(mode_of(folder.native(name))));
            EXPECT_EQ(mode_of(folder.native(name)) & 07777, 0600u);
        }
        EXPECT_EQ(IOTest::read_text(outside.native("passwd")), "secret");
        EXPECT_EQ(mode_of(outside.native("passwd")) & 07777, 0644u);
        EXPECT_EQ(entries_of(outside.native()), (std::set<std::string>{"passwd"}));
        EXPECT_EQ(entries_of(folder.native()), (std::set<std::string>{"to-file", "to-nothing", "plain", "new"}));
    }
}

// Each rule's permissions for a new file and for one it replaces (0604, unlike both 0600 and what the mask
// gives), under the mask 027: the program's own files stay private whatever they replace, results keep the
// replaced file's, and files the user keeps also take the mask's 0640 when they are new.
TEST(ReplacementFile, EachRuleGivesTheNewFileItsPermissions)
{
    struct Case
    {
        const char* rule;
        ReplacementPermissions permissions;
        mode_t fresh;
        mode_t replacing;
    };
    const Case cases[] = {
        {"owner_only", ReplacementPermissions::owner_only, 0600, 0600},
        {"kept_or_owner_only", ReplacementPermissions::kept_or_owner_only, 0600, 0604},
        {"kept_or_user_mask", ReplacementPermissions::kept_or_user_mask, 0640, 0604},
    };
    const mode_t mask = ::umask(027);
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.rule);
        for (const bool flushed : {true, false})
        {
            TempFolder folder;
            IOTest::write_text(folder.native("kept"), "old");
            ::chmod(folder.native("kept").c_str(), 0604);
            for (const char* name : {"kept", "fresh"})
            {
                ReplacementFile file(folder.path(Zelk::Strings::from_utf8(name)), {row.permissions});
                StreamCloser closer(file);
                file.write(3, "new");
                if (flushed)
                    file.commit();
                else
                    file.commit_unflushed();
                closer.close();
            }
            EXPECT_EQ(mode_of(folder.native("kept")) & 07777, row.replacing);
            EXPECT_EQ(mode_of(folder.native("fresh")) & 07777, row.fresh);
            EXPECT_EQ(IOTest::read_text(folder.native("kept")), "new");
            EXPECT_EQ(entries_of(folder.native()), (std::set<std::string>{"kept", "fresh"}));
        }
    }
    ::umask(mask);
}

// A hidden temporary file is ".<name>.XXXXXX" beside the path, locked while it is written, and gone once the
// replacement ends either way.
TEST(ReplacementFile, AHiddenTemporaryIsLockedUntilTheReplacementEnds)
{
    TempFolder folder;
    const ReplacementRule hidden{ReplacementPermissions::owner_only, ReplacementTemporary::hidden_locked, true};
    for (const bool commit : {true, false})
    {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        {
            ReplacementFile file(folder.path(L"photo.png"), hidden);
            StreamCloser closer(file);
            const std::string temporary = Zelk::IO::to_native_path(file.get_temporary_path());
            EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(folder.native()));
            const std::string name = fs::path(temporary).filename().string();
            EXPECT_EQ(name.rfind(".photo.png.", 0), 0u) << name;
            EXPECT_EQ(name.size(), std::string(".photo.png.XXXXXX").size()) << name;
            const int other = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_NE(other, -1);
            EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
            ::close(other);
            file.write(3, commit ? "new" : "bad");
            if (commit)
                file.commit();
            closer.close();
        }
        EXPECT_EQ(entries_of(folder.native()), std::set<std::string>{"photo.png"});
        EXPECT_EQ(IOTest::read_text(folder.native("photo.png")), "new");
    }
}

TEST(ReplacementFile, AnUncommittedOrFailedWriteLeavesTheOldFileAndNoTemporary)
{
    TempFolder folder;
    IOTest::write_text(folder.native("result.png"), "old picture");
    replace_with(folder.path(L"result.png"), "half a pict", false);
    EXPECT_EQ(IOTest::read_text(folder.native("result.png")), "old picture");

    // A file that is destroyed without a release (an exception unwinding) takes its temporary file too.
    try
    {
        ReplacementFile file(folder.path(L"result.png"));
        file.write(4, "half");
        throw std::runtime_error("failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(IOTest::read_text(folder.native("result.png")), "old picture");

    // A folder in the way: the rename fails, names the path, and removes the new file.
    fs::create_directories(folder.native("busy/inner"));
    const std::wstring busy = folder.path(L"busy");
    EXPECT_NE(IOTest::message_of<Zelk::Exception>([&] { replace_with(busy, "x"); }).find(busy), std::wstring::npos);
    EXPECT_EQ(entries_of(folder.native()), (std::set<std::string>{"result.png", "busy"}));
    EXPECT_THROW(replace_with(folder.path(L"missing/result.png"), "x"), Zelk::SystemCallError);
    EXPECT_THROW(replace_with(L"", "x"), FileNotFound);
    EXPECT_THROW(replace_with(folder.path() + L"/", "x"), FileNotFound);
}

TEST(ReplacementFile, ADeviceOrAFifoInTheWayIsRefusedNamedAndLeftAsItIs)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.native("fifo").c_str(), 0600), 0);
    // A character device like /dev/null where the system lets this user make one (root), else only the FIFO.
    const bool device = ::mknod(folder.native("null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    std::vector<std::string> names = {"fifo"};
    if (device)
        names.push_back("null");
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const std::wstring path = folder.path(Zelk::Strings::from_utf8(name));
        const mode_t before = mode_of(folder.native(name));
        const std::wstring message = IOTest::message_of<NotRegularFile>([&] { replace_with(path, "picture"); });
        EXPECT_EQ(message, L"Cannot replace '" + path + L"': it is not a regular file.");
        EXPECT_EQ(mode_of(folder.native(name)), before);
    }
    // Something put in the way while the new content is written is found before the rename, flushed or not.
    for (const std::string name : {"late", "late cache"})
    {
        SCOPED_TRACE(name);
        ReplacementFile file(folder.path(Zelk::Strings::from_utf8(name)));
        StreamCloser closer(file);
        file.write(4, "late");
        ASSERT_EQ(::mkfifo(folder.native(name).c_str(), 0600), 0);
        if (name == "late")
            EXPECT_THROW(file.commit(), NotRegularFile);
        else
            EXPECT_THROW(file.commit_unflushed(), NotRegularFile);
        closer.close();
        EXPECT_TRUE(S_ISFIFO(mode_of(folder.native(name))));
        names.push_back(name);
    }
    EXPECT_EQ(entries_of(folder.native()), std::set<std::string>(names.begin(), names.end()));
}

// A file-size limit makes the write stop short and fail with E2BIG (the signal that would end the process is
// ignored);
// the old file stays and the temporary file goes. Run in a child, whose limit is its own; its SIGXFSZ keeps
// the action the process started with until the first file opened for writing.
TEST(ReplacementFile, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess)
{
    TempFolder folder;
    IOTest::write_text(folder.native("big.bmp"), "old");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        const ParvaneTest::FileSizeLimit limit(4096, ParvaneTest::FileSizeLimit::Signal::unchanged);
        int status = limit.applied() ? 1 : 4;
        try
        {
            replace_with(folder.path(L"big.bmp"), std::string(10000, 'x'));
        }
        catch (const IOError& error)
        {
            status = error.get_error_code() == E2BIG ? 0 : 2;
        }
        catch (...)
        {
            status = 3;
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(IOTest::read_text(folder.native("big.bmp")), "old");
    EXPECT_EQ(entries_of(folder.native()), (std::set<std::string>{"big.bmp"}));
}

TEST(ReplacementFile, StaleTemporariesOfThisWriterAreRemovedAndNothingElse)
{
    TempFolder folder;
    TempFolder outside;
    fs::create_directories(folder.native("inner"));
    const auto make = [](const std::string& path, mode_t mode, bool old) {
        IOTest::write_text(path, "x");
        ::chmod(path.c_str(), mode);
        if (old)
        {
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    };
    make(folder.native("CachedInfos.xml"), 0600, false);
    make(folder.native("CachedInfos.xml.aB3xYz"), 0600, true);  // stale
    make(folder.native("CachedInfos.xml.Qw12Er"), 0600, false); // being written now
    make(folder.native("CachedInfos.xml.shared"), 0644, true);  // not the writer's permissions
    make(folder.native("orphan.aB3xYz"), 0600, true);           // nothing beside it
    make(folder.native("CachedInfos.xml.toolong1"), 0600, true);
    make(folder.native("inner/Oak.pvxml"), 0600, true);
    make(folder.native("inner/Oak.pvxml.Zz9Zz9"), 0600, true); // stale, one folder down
    make(outside.native("Elm.pvxml"), 0600, true);
    make(outside.native("Elm.pvxml.Zz9Zz9"), 0600, true);
    fs::create_directory_symlink(outside.native(), folder.native("linked"));
    fs::create_symlink(outside.native("Elm.pvxml.Zz9Zz9"), folder.native("CachedInfos.xml.Ln1Ln1"));

    EXPECT_EQ(remove_stale_replacements(folder.path()), 2u);
    EXPECT_EQ(
        entries_of(folder.native()),
        (std::set<std::string>{"CachedInfos.xml", "CachedInfos.xml.Qw12Er", "CachedInfos.xml.shared", "orphan.aB3xYz",
                               "CachedInfos.xml.toolong1", "inner", "linked", "CachedInfos.xml.Ln1Ln1"}));
    EXPECT_EQ(entries_of(folder.native("inner")), (std::set<std::string>{"Oak.pvxml"}));
    EXPECT_EQ(entries_of(outside.native()), (std::set<std::string>{"Elm.pvxml", "Elm.pvxml.Zz9Zz9"}));
    EXPECT_EQ(remove_stale_replacements(folder.path(L"missing")), 0u);
}

// Filters, presets, settings, the library's files and the thumbnail caches are written by replace_file_contents:
// a writer killed in the middle leaves the old file whole under its name, and the part it wrote only in a
// temporary file that the start-up clean-up recognises as its own (name "<name>.XXXXXX", mode 0600).
TEST(ReplacementFile, AWriterKilledMidWriteLeavesTheOldFileWhole)
{
    TempFolder folder;
    const std::wstring path = folder.path(L"Oak.pvxml");
    const std::string content(64u << 20, 'n');
    const ParvaneTest::KilledWrite killed =
        ParvaneTest::kill_mid_write(folder.native(), "Oak.pvxml", "old filter", 4u << 20,
                                    [&](std::size_t size) { replace_file_contents(path, content.data(), size); });
    ASSERT_TRUE(killed.caught) << "the writer finished before it could be stopped";
    EXPECT_EQ(killed.target_content, "old filter");
    ASSERT_EQ(killed.others.size(), 1u);
    const std::string temporary = *killed.others.begin();
    EXPECT_EQ(temporary.substr(0, 10), "Oak.pvxml.");
    EXPECT_EQ(temporary.size(), 16u);
    EXPECT_EQ(mode_of(folder.native(temporary)) & 07777, 0600u);
}
