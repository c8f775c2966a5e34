// The user's folders handled by the start and the end of the program: the private temporary folder, the swap
// of a restored data folder, and the files that register the program with the desktop.
#include "Application/Startup/DesktopIntegration.h"
#include "Application/Services/FolderTree.h"
#include "Application/Startup/PrivateTemporaryFolder.h"
#include "Application/Startup/RestoreFolders.h"
#include "Application/Startup/RestoredBackup.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/DialogTestSupport.h"

#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string read(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

unsigned mode_of(const fs::path& path)
{
    struct stat status;
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(PrivateTemporaryFolder, IsMadePrivateAndUntrustedEntriesAreNotUsed)
{
    TemporaryHome home;
    const fs::path parent = home.temporary_folder();
    const fs::path named = parent / Zelk::Strings::to_utf8(PVN::PrivateTemporaryFolder::get_folder_name());
    bool fresh = true;
    EXPECT_EQ(PVN::PrivateTemporaryFolder::prepare(wide(parent), fresh), wide(named));
    EXPECT_FALSE(fresh);
    EXPECT_EQ(mode_of(named), 0700u);

    struct Case
    {
        const char* what;
        void (*make)(const fs::path& named, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"a link to another folder", [](const fs::path& n, const fs::path& e) { fs::create_directory_symlink(e, n); }},
        {"a file", [](const fs::path& n, const fs::path&) { write(n, "x"); }},
        {"a folder open to others",
         [](const fs::path& n, const fs::path&) {
             fs::create_directory(n);
             ::chmod(n.c_str(), 0777);
         }},
    };
    for (const Case& test : cases)
    {
        fs::remove_all(named);
        const fs::path elsewhere = home.root() / "elsewhere";
        fs::create_directories(elsewhere);
        test.make(named, elsewhere);
        const std::wstring used = PVN::PrivateTemporaryFolder::prepare(wide(parent), fresh);
        EXPECT_TRUE(fresh) << test.what;
        EXPECT_NE(used, wide(named)) << test.what;
        EXPECT_EQ(fs::path(Zelk::Strings::to_utf8(used)).parent_path(), parent) << test.what;
        EXPECT_EQ(mode_of(Zelk::Strings::to_utf8(used)), 0700u) << test.what;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << test.what;
        fs::remove_all(Zelk::Strings::to_utf8(used));
    }
}

class RestoreFoldersTest : public ::testing::Test
{
protected:
    fs::path data() const { return home.root() / "Parvane 10"; }
    fs::path restored() const { return home.root() / "Parvane 10_new"; }
    fs::path replaced() const { return home.root() / "Parvane 10_old"; }
    PVN::RestoreFolders folders() const { return PVN::RestoreFolders(wide(data())); }

    TemporaryHome home;
};

// The list of custom storages after the swap is the one of the folder that was in use, also when that folder had
// none: the backup's list never takes its place.
TEST_F(RestoreFoldersTest, TheSwapKeepsTheUsersStorageList)
{
    for (const bool had_list : {true, false})
    {
        fs::remove_all(data());
        write(data() / "Options.xml", "old options");
        if (had_list)
            write(data() / "System/UserStorages.xml", "my storages");
        write(restored() / "Options.xml", "restored options");
        write(restored() / "System/UserStorages.xml", "storages of the backup");
        ASSERT_TRUE(folders().is_waiting());
        EXPECT_EQ(folders().complete(), PVN::RestoreFolders::Outcome::restored) << had_list;
        EXPECT_EQ(read(data() / "Options.xml"), "restored options") << had_list;
        if (had_list)
            EXPECT_EQ(read(data() / "System/UserStorages.xml"), "my storages");
        else
            EXPECT_FALSE(fs::exists(data() / "System/UserStorages.xml"));
        EXPECT_FALSE(fs::exists(restored())) << had_list;
        EXPECT_FALSE(fs::exists(replaced())) << had_list;
        EXPECT_EQ(folders().complete(), PVN::RestoreFolders::Outcome::nothing_waiting) << had_list;
    }
}

TEST_F(RestoreFoldersTest, ALinkInPlaceOfTheRestoredFolderIsNeverSwappedIn)
{
    write(data() / "Options.xml", "mine");
    const fs::path elsewhere = home.root() / "elsewhere";
    write(elsewhere / "Options.xml", "not mine");
    fs::create_directory_symlink(elsewhere, restored());
    EXPECT_FALSE(folders().is_waiting());
    EXPECT_EQ(folders().complete(), PVN::RestoreFolders::Outcome::nothing_waiting);
    EXPECT_EQ(read(data() / "Options.xml"), "mine");
    EXPECT_FALSE(fs::exists(fs::symlink_status(restored())));
    EXPECT_EQ(read(elsewhere / "Options.xml"), "not mine");
}

TEST_F(RestoreFoldersTest, CleanUpRemovesLeftoversWithoutFollowingLinks)
{
    const fs::path elsewhere = home.root() / "elsewhere";
    write(elsewhere / "keep.txt", "keep");
    write(data() / "Options.xml", "mine");
    write(restored() / "half.xml", "half");
    fs::create_directories(replaced());
    fs::create_directory_symlink(elsewhere, replaced() / "link");
    folders().clean_up();
    EXPECT_FALSE(fs::exists(restored()));
    EXPECT_FALSE(fs::exists(replaced()));
    EXPECT_EQ(read(elsewhere / "keep.txt"), "keep");
    // Without a data folder the replaced one is the only copy: it becomes the data folder again.
    fs::remove_all(data());
    write(replaced() / "Options.xml", "only copy");
    folders().clean_up();
    EXPECT_EQ(read(data() / "Options.xml"), "only copy");
    EXPECT_FALSE(fs::exists(fs::symlink_status(replaced())));
    // A link in its place is removed by nothing and never becomes the data folder.
    fs::remove_all(data());
    fs::create_directory_symlink(elsewhere, replaced());
    folders().clean_up();
    EXPECT_FALSE(fs::exists(fs::symlink_status(data())));
    EXPECT_EQ(read(elsewhere / "keep.txt"), "keep");
}

// A swap that fails at any step, or whose process ends before it, leaves the user's data in the data folder
// once the program starts again: nothing of the replaced folder is deleted before the swap has completed.
TEST_F(RestoreFoldersTest, ASwapThatFailsOrStopsAtAnyStepKeepsTheUsersData)
{
    using Step = PVN::RestoreFolders::Step;
    using Control = PVN::RestoreFolders::StepControl;
    struct Case
    {
        Step step;
        bool completes;
    };
    const Case cases[] = {
        {Step::mark, false},       {Step::move_aside, false}, {Step::move_in, false},
        {Step::carry_over, false}, {Step::unmark, false},     {Step::delete_replaced, true},
    };
    for (const Control control : {Control::fail, Control::stop})
        for (const Case& test : cases)
        {
            const std::string what = "step " + std::to_string(static_cast<int>(test.step)) +
                                     (control == Control::fail ? " fails" : " is never reached");
            fs::remove_all(data());
            fs::remove_all(restored());
            fs::remove_all(replaced());
            write(data() / "My Filters/Mine.pvxml", "my filter");
            write(data() / "System/UserStorages.xml", "my storages");
            write(restored() / "My Filters/Restored.pvxml", "restored filter");
            const PVN::RestoreFolders::Outcome outcome =
                folders().complete([&](Step step) { return step == test.step ? control : Control::run; });
            EXPECT_EQ(outcome == PVN::RestoreFolders::Outcome::restored, test.completes) << what;
            // The next start, and the one after it (by then the program has used its data folder): neither
            // deletes the user's data.
            folders().clean_up();
            fs::create_directories(data() / "System");
            folders().clean_up();
            if (test.completes)
            {
                EXPECT_EQ(read(data() / "My Filters/Restored.pvxml"), "restored filter") << what;
                EXPECT_FALSE(fs::exists(data() / "My Filters/Mine.pvxml")) << what;
            }
            else
            {
                EXPECT_EQ(read(data() / "My Filters/Mine.pvxml"), "my filter") << what;
                EXPECT_FALSE(fs::exists(data() / "My Filters/Restored.pvxml")) << what;
            }
            EXPECT_EQ(read(data() / "System/UserStorages.xml"), "my storages") << what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(restored()))) << what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(replaced()))) << what;
            std::vector<std::string> top;
            for (const auto& entry : fs::directory_iterator(data()))
                top.push_back(entry.path().filename().string());
            std::sort(top.begin(), top.end());
            EXPECT_EQ(top, (std::vector<std::string>{"My Filters", "System"})) << what;
        }
}

// The data folder cannot be moved aside, because it is missing or because an old folder with contents is in
// the way: the restore fails and nothing moves; the next start removes the restored folder and, with a data
// folder there, the old one.
TEST_F(RestoreFoldersTest, ADataFolderThatCannotBeMovedAsideFailsTheRestoreAndMovesNothing)
{
    for (const bool data_missing : {true, false})
    {
        fs::remove_all(data());
        fs::remove_all(restored());
        fs::remove_all(replaced());
        if (!data_missing)
        {
            write(data() / "Options.xml", "my options");
            write(replaced() / "Options.xml", "left over");
        }
        write(restored() / "Options.xml", "restored options");
        EXPECT_EQ(folders().complete(), PVN::RestoreFolders::Outcome::failed) << data_missing;
        EXPECT_EQ(read(restored() / "Options.xml"), "restored options") << data_missing;
        if (data_missing)
        {
            EXPECT_FALSE(fs::exists(data()));
        }
        else
        {
            EXPECT_EQ(read(data() / "Options.xml"), "my options");
            EXPECT_EQ(read(replaced() / "Options.xml"), "left over");
        }
        folders().clean_up();
        EXPECT_FALSE(fs::exists(restored())) << data_missing;
        EXPECT_FALSE(fs::exists(replaced())) << data_missing;
    }
}

// A storage list that cannot be carried over (here a folder in its place) fails the restore: the user's data
// stay the data folder, and the next start keeps them.
TEST_F(RestoreFoldersTest, AStorageListThatCannotBeCarriedOverUndoesTheSwap)
{
    write(data() / "Options.xml", "my options");
    fs::create_directories(data() / "System/UserStorages.xml/inside");
    write(restored() / "Options.xml", "restored options");
    EXPECT_EQ(folders().complete(), PVN::RestoreFolders::Outcome::failed);
    EXPECT_EQ(read(data() / "Options.xml"), "my options");
    EXPECT_FALSE(fs::exists(replaced()));
    folders().clean_up();
    EXPECT_EQ(read(data() / "Options.xml"), "my options");
    EXPECT_TRUE(fs::is_directory(data() / "System/UserStorages.xml/inside"));
    EXPECT_FALSE(fs::exists(restored()));
}

// The end of the run on this user's data folder: no restored folder leaves everything as it was and asks for no
// new start; a restored folder is swapped in, and the program starts again unless it runs for the plug-in; a
// swap that fails is told, and the program still starts again.
TEST(RestoredBackup, IsSwappedInAtTheEndOfTheRunAndTheProgramStartsAgainUnlessForThePlugin)
{
    struct Case
    {
        const char* what;
        bool waiting;
        std::vector<std::wstring> arguments;
        bool broken_list;
        bool started_again;
    };
    const Case cases[] = {
        {"nothing waiting", false, {}, false, false},
        {"a restore", true, {}, false, true},
        {"a restore for the plug-in", true, {L".SPK:42/42"}, false, false},
        {"a restore whose swap fails", true, {}, true, true},
    };
    for (const Case& test : cases)
    {
        TemporaryHome home;
        const fs::path data = home.data_folder();
        const fs::path restored = data.string() + "_new";
        const fs::path replaced = data.string() + "_old";
        write(data / "Options.xml", "my options");
        if (test.broken_list)
            fs::create_directories(data / "System/UserStorages.xml/inside");
        else
            write(data / "System/UserStorages.xml", "my storages");
        if (test.waiting)
        {
            write(restored / "Options.xml", "restored options");
            write(restored / "System/UserStorages.xml", "storages of the backup");
        }
        ParvaneApplicationTest::ScriptedAlerts alerts;
        EXPECT_EQ(PVN::apply_restored_backup(test.arguments), test.started_again) << test.what;
        const bool swapped = test.waiting && !test.broken_list;
        EXPECT_EQ(read(data / "Options.xml"), swapped ? "restored options" : "my options") << test.what;
        if (!test.broken_list)
        {
            EXPECT_EQ(read(data / "System/UserStorages.xml"), "my storages") << test.what;
        }
        EXPECT_FALSE(fs::exists(replaced)) << test.what;
        if (test.broken_list)
        {
            ASSERT_EQ(alerts.requests().size(), 1u) << test.what;
            EXPECT_EQ(alerts.requests()[0].message, L"Failed to restore a backup.");
            EXPECT_EQ(alerts.requests()[0].headline, L"Parvane");
            EXPECT_EQ(alerts.requests()[0].icon, PVNCommon::MessageBoxIcon::caution);
            EXPECT_EQ(alerts.requests()[0].buttons.size(), 1u);
        }
        else
        {
            EXPECT_TRUE(alerts.requests().empty()) << test.what;
        }
    }
}

// The start removes a restored folder left by a killed process, and an old folder only while the data folder
// exists.
TEST(RestoredBackup, LeftoversAreRemovedAtStart)
{
    TemporaryHome home;
    const fs::path data = home.data_folder();
    const fs::path restored = data.string() + "_new";
    const fs::path replaced = data.string() + "_old";
    write(data / "Options.xml", "my options");
    write(restored / "Options.xml", "restored options");
    write(replaced / "Options.xml", "old options");
    PVN::remove_restore_leftovers();
    EXPECT_EQ(read(data / "Options.xml"), "my options");
    EXPECT_FALSE(fs::exists(restored));
    EXPECT_FALSE(fs::exists(replaced));
}

// A folder whose name is not UTF-8 (Latin-1 "\xe9t\xe9") is found, swapped, copied into and removed under the
// very bytes it has: nothing lands under a look-alike name and nothing is missed.
TEST(NonUtf8Folders, AreWalkedAndCopiedUnderTheirOwnBytes)
{
    TemporaryHome home;
    const fs::path parent = home.root() / std::string("\xe9t\xe9");
    const fs::path data = parent / "Parvane 10";
    write(data / "Options.xml", "old options");
    write(data / "System/UserStorages.xml", "my storages");
    write(parent / "Parvane 10_new/Options.xml", "restored options");
    const std::wstring wide_data = Zelk::IO::from_native_path(data.string());
    EXPECT_EQ(Zelk::IO::to_native_path(wide_data), data.string());

    EXPECT_EQ(PVN::FolderTree::get_kind(wide_data), PVN::FolderTree::Kind::folder);
    EXPECT_EQ(PVN::RestoreFolders(wide_data).complete(), PVN::RestoreFolders::Outcome::restored);
    EXPECT_EQ(read(data / "Options.xml"), "restored options");
    EXPECT_EQ(read(data / "System/UserStorages.xml"), "my storages");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(parent))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Parvane 10"});

    bool fresh = true;
    const std::wstring temporary =
        PVN::PrivateTemporaryFolder::prepare(Zelk::IO::from_native_path(parent.string()), fresh);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(Zelk::IO::to_native_path(temporary), (parent / PVN::PrivateTemporaryFolder::get_folder_name()).string());
    EXPECT_EQ(mode_of(Zelk::IO::to_native_path(temporary)), 0700u);

    std::wstring error;
    EXPECT_TRUE(PVN::FolderTree::rename(wide_data, wide_data + L" moved", error)) << Zelk::Strings::to_utf8(error);
    EXPECT_TRUE(fs::is_directory(parent / "Parvane 10 moved/System"));
    EXPECT_TRUE(PVN::FolderTree::remove(wide_data + L" moved", error)) << Zelk::Strings::to_utf8(error);
    EXPECT_FALSE(fs::exists(parent / "Parvane 10 moved"));
}

TEST(DesktopIntegration, ExecArgumentQuoting)
{
    struct Case
    {
        std::string path;
        std::string quoted;
    };
    const Case cases[] = {
        {"/opt/parvane-10/parvane", "/opt/parvane-10/parvane"},
        {"/home/a b/parvane", "\"/home/a b/parvane\""},
        {"/x/\"$`/p", "\"/x/\\\"\\$\\`/p\""},
        {"/x\\y/100%/p", "\"/x\\\\\\\\y/100%%/p\""},
        {"/bad\npath", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PVN::DesktopIntegration::quote_exec_argument(test.path), test.quoted) << test.path;
}

TEST(DesktopIntegration, RegistrationWritesThePackageAndTheEntryOnly)
{
    TemporaryHome home;
    ASSERT_TRUE(PVN::DesktopIntegration::register_handlers("/opt/my apps/parvane"));
    const fs::path data_home = home.root() / ".local/share";
    const std::string entry = read(data_home / "applications/parvane.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/my apps/parvane\" %U\n"), std::string::npos);
    EXPECT_NE(entry.find("x-scheme-handler/parvane;"), std::string::npos);
    const std::string package = read(data_home / "mime/packages/parvane.xml");
    for (const char* glob : {"*.pvxml", "*.pvcmd", "*.pvproj"})
        EXPECT_NE(package.find(glob), std::string::npos) << glob;
    EXPECT_FALSE(fs::exists(data_home / "Parvane 10"));
}

} // namespace
