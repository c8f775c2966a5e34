// Backups of the data folder: what they hold, the check before a restore, and restores of hostile archives
// that must write nothing outside the restore folder.
#include "Application/Services/SettingsBackupManager.h"
#include "Application/Startup/RestoreFolders.h"

#include "Application/ApplicationTestSupport.h"

#include "Zelk_Core/Exception.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;
using Manager = PVN::SettingsBackupManager;

// Missing parent folders are made first, so a test can name a deep path at once; a file already
// there is replaced. The stream is a temporary that closes at the end of its statement, so the
// bytes are on disk when the function returns.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// instead of throwing.
std::string read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Builds the content of System/Version: two 32-bit integers in the machine's byte order, major
// first. On a little-endian machine (10, 8) gives 0A 00 00 00 08 00 00 00.
std::string version_bytes(std::int32_t major, std::int32_t minor)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &major, 4);
    std::memcpy(bytes.data() + 4, &minor, 4);
    return bytes;
}

// An archive entry as a hostile or damaged backup might hold it.
struct Entry
{
    std::string name;
    std::string data;
    // When set, the entry is stored as a symbolic link and data holds the link's target.
    bool link = false;
};

// Stores the entries in the given order with their names untouched, so backslashes, parent
// components and repeated names reach the archive as written. The assertions need a void function,
// and a failing one leaves only this helper, not the calling test.
void write_archive(const fs::path& path, const std::vector<Entry>& entries)
{
    // An archive already at this path is replaced, which lets the table tests use one file name
    // for all their cases.
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : entries)
    {
        zip_fileinfo info;
        // A zeroed record gives a plain entry with no date and no attributes; only a link sets its
        // attributes afterwards.
        std::memset(&info, 0, sizeof info);
        // The high byte 3 says the entry was made on Unix and the low byte 20 means format version
        // 2.0. A reader then takes the upper 16 bits of the external attributes as a Unix mode,
        // where 0120777 is a symbolic link with full permissions.
        const unsigned long made_by = entry.link ? (3u << 8) | 20u : 0u;
        if (entry.link)
            info.external_fa = 0120777ul << 16;
        // The data is deflated at level 1 as a raw stream without a password; the flag 0x800 marks
        // the name as UTF-8.
        ASSERT_EQ(zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, 1, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, made_by,
                                          0x800, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, entry.data.data(), static_cast<unsigned>(entry.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    // Closing writes the central directory, without which the archive could not be opened for
    // reading.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// The names of an archive's entries.
std::set<std::string> entry_names(const fs::path& path)
{
    std::set<std::string> names;
    // An archive that cannot be opened gives an empty set, so a test that expects names fails on
    // the comparison. As the result is a set, a name stored twice shows once.
    unzFile archive = unzOpen64(path.c_str());
    if (archive == nullptr)
        return names;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive))
    {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.insert(name);
    }
    unzClose(archive);
    return names;
}

// Every file under the folder, relative.
std::set<std::string> files_under(const fs::path& folder)
{
    // A missing folder and an empty one both give an empty set; a test that must tell them apart
    // also checks that the folder exists. A link to a file is listed too, under the path of its
    // target relative to the folder, so an unexpected link makes a comparison fail.
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (!item.is_directory())
            files.insert(fs::relative(item.path(), folder).string());
    return files;
}

// Each test gets a new fixture and with it a home of its own. The data folder lies one level down,
// under "data", so its siblings "Parvane 10_new" and "Parvane 10_old" stay apart from the backups,
// which the tests put directly in the home.
class BackupTest : public ::testing::Test
{
protected:
    fs::path data() const { return home.root() / "data" / "Parvane 10"; }
    // A new manager for each call, so a restore cannot lean on anything an earlier backup kept in
    // the object.
    Manager manager() const { return Manager(wide(data())); }

    TemporaryHome home;
};

// A filter directly in My Filters is the user's as much as one in a sub-folder: the restore replaces the whole
// data folder, so both are in the backup.
TEST_F(BackupTest, BackupLeavesOutTheStorageListAndTopLevelUpdatesButKeepsEveryFilter)
{
    // Seven files are written and five are expected in the archive: the storage list and the
    // installer directly in Updates stay out, while the file two folders below Updates goes in.
    write(data() / "Options.xml", "options");
    write(data() / "System/UserStorages.xml", "storages");
    write(data() / "System/Version", version_bytes(10, 8));
    write(data() / "Updates/Parvane 10.009 Setup.tar.gz", "installer");
    write(data() / "Updates/a/b/kept.txt", "deep");
    write(data() / "My Filters/a.pvxml", "top filter");
    write(data() / "My Filters/Sub/b.pvxml", "sub filter");
    const fs::path backup = home.root() / "settings.pvbak";
    std::vector<std::pair<unsigned, unsigned>> calls;
    manager().perform_operation(wide(backup), Manager::OperationType::Backup,
                                [&](unsigned current, unsigned total) { calls.emplace_back(current, total); });
    // The whole set is compared, so a file stored by mistake fails the test just as a missing one
    // does.
    EXPECT_EQ(entry_names(backup), (std::set<std::string>{"Options.xml", "System/Version", "Updates/a/b/kept.txt",
                                                          "My Filters/a.pvxml", "My Filters/Sub/b.pvxml"}));
    // Every listed file counts, stored or not.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls.back(), std::make_pair(7u, 7u));
    // Nothing of the writing stays beside the backup.
    EXPECT_EQ(files_under(home.root()).count("settings.pvbak"), 1u);
    // The only plain file allowed beside the folders is the backup itself; a left-over partial
    // file would fail here.
    for (const auto& item : fs::directory_iterator(home.root()))
        EXPECT_TRUE(item.path().filename() == "settings.pvbak" || item.is_directory()) << item.path();
}

TEST_F(BackupTest, ACancelledBackupKeepsTheEarlierOne)
{
    // With two files to store, the cancel at the first progress call comes while work is still
    // left.
    write(data() / "Options.xml", "options");
    write(data() / "Preferences.xml", "preferences");
    const fs::path backup = home.root() / "settings.pvbak";
    write(backup, "earlier backup");
    EXPECT_THROW(manager().perform_operation(wide(backup), Manager::OperationType::Backup,
                                             [](unsigned, unsigned) { throw Zelk::FileProcessingCanceled(L"stop"); }),
                 Zelk::FileProcessingCanceled);
    // The earlier content is compared in full, so the target may not be truncated or replaced
    // before the new backup is complete.
    EXPECT_EQ(read(backup), "earlier backup");
    // Two of the three entries are the backup and the data folder; a partial file left by the
    // cancelled run would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.root()), fs::directory_iterator()), 3);
}

// A file that goes while the backup reads the folder (a writer's temporary renamed into place) fails the backup
// with the file error: no backup holding less than was listed is made, and the earlier backup of that name stays.
TEST_F(BackupTest, AFileGoneWhileTheFolderIsReadFailsTheBackupAndKeepsTheEarlierOne)
{
    // A sub-folder's files are read before the folder's own.
    write(data() / "My Filters/a.pvxml", "filter");
    write(data() / "Options.xml", "options");
    // This file is present when the folder is listed and gone when its turn to be read comes.
    write(data() / "Preferences.xml.Xy12Ab", "temporary");
    const fs::path backup = home.root() / "settings.pvbak";
    write(backup, "earlier backup");
    std::vector<std::pair<unsigned, unsigned>> calls;
    EXPECT_THROW(manager().perform_operation(wide(backup), Manager::OperationType::Backup,
                                             [&](unsigned current, unsigned total) {
                                                 // The callback runs between files, which makes the
                                                 // moment of the rename certain. The check for
                                                 // existence lets the rename happen once, although
                                                 // the callback may be called again.
                                                 calls.emplace_back(current, total);
                                                 // The temporary takes its place once the sub-folder's file is
                                                 // stored.
                                                 if (fs::exists(data() / "Preferences.xml.Xy12Ab"))
                                                     fs::rename(data() / "Preferences.xml.Xy12Ab",
                                                                home.root() / "Preferences.xml");
                                             }),
                 Zelk::IO::FileNotFound);
    // The folder was read once: the listing counted the three files.
    ASSERT_FALSE(calls.empty());
    // The total of 3 is already fixed at the first call, before the rename, so the lost file was
    // part of the listing.
    EXPECT_EQ(calls.front(), std::make_pair(1u, 3u));
    EXPECT_EQ(read(backup), "earlier backup");
    // Preferences.xml is allowed here because the callback itself moved it out of the data folder
    // into the home.
    for (const auto& item : fs::directory_iterator(home.root()))
        EXPECT_TRUE(item.path().filename() == "settings.pvbak" || item.path().filename() == "Preferences.xml" ||
                    item.is_directory())
            << item.path();
}

TEST_F(BackupTest, RestoreRoundTripIntoTheNewFolder)
{
    write(data() / "Options.xml", "options");
    write(data() / "My Filters/Sub/b.pvxml", "sub filter");
    const fs::path backup = home.root() / "settings.pvbak";
    // An empty progress function is accepted. The backup lies outside the data folder, so it
    // cannot become part of itself.
    manager().perform_operation(wide(backup), Manager::OperationType::Backup, {});
    manager().perform_operation(wide(backup), Manager::OperationType::Restore, {});
    // A restore leaves the live data folder alone and fills the sibling ending in "_new"; the swap
    // is a separate step, done by RestoreFolders.
    const fs::path restored = home.root() / "data" / "Parvane 10_new";
    EXPECT_EQ(read(restored / "Options.xml"), "options");
    EXPECT_EQ(read(restored / "My Filters/Sub/b.pvxml"), "sub filter");
}

// The swap at the end of the run replaces the whole data folder by the restored one and deletes the old one,
// keeping only the list of custom storages: a filter saved directly in My Filters survives a restore only
// because the backup holds it.
TEST_F(BackupTest, AFilterDirectlyInMyFiltersSurvivesARestoreAndItsSwap)
{
    write(data() / "My Filters/a.pvxml", "top filter");
    write(data() / "System/UserStorages.xml", "storages");
    const fs::path backup = home.root() / "settings.pvbak";
    manager().perform_operation(wide(backup), Manager::OperationType::Backup, {});
    manager().perform_operation(wide(backup), Manager::OperationType::Restore, {});
    // The swap has to follow a finished restore: it puts the "_new" folder in the place of the
    // data folder and reports the outcome.
    ASSERT_EQ(PVN::RestoreFolders(wide(data())).complete(), PVN::RestoreFolders::Outcome::restored);
    EXPECT_EQ(read(data() / "My Filters/a.pvxml"), "top filter");
    // The storage list is not in the backup, so finding it here shows that the swap carried it
    // over from the replaced folder.
    EXPECT_EQ(read(data() / "System/UserStorages.xml"), "storages");
    EXPECT_FALSE(fs::exists(home.root() / "data" / "Parvane 10_old"));

    // A backup without the files directly in My Filters (as leaving them out would write it): after its restore
    // and swap the filter is gone, from the data folder and from the replaced one.
    const fs::path without = home.root() / "without.pvbak";
    // The archive has no System/Version either; the restore accepts that, since the version is
    // judged by check_backup and not by perform_operation.
    write_archive(without, {{"Options.xml", "options"}, {"My Filters/Sub/b.pvxml", "sub filter"}});
    manager().perform_operation(wide(without), Manager::OperationType::Restore, {});
    ASSERT_EQ(PVN::RestoreFolders(wide(data())).complete(), PVN::RestoreFolders::Outcome::restored);
    EXPECT_EQ(read(data() / "My Filters/Sub/b.pvxml"), "sub filter");
    // The filter was in the data folder until this swap, so its absence shows that the folder is
    // replaced and not merged with the restored one.
    EXPECT_FALSE(fs::exists(data() / "My Filters/a.pvxml"));
    EXPECT_FALSE(fs::exists(home.root() / "data" / "Parvane 10_old"));
}

TEST_F(BackupTest, CheckResults)
{
    write(data() / "Options.xml", "x");
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        // The version of the running program, passed to check_backup; the version of the backup
        // comes from its System/Version entry.
        std::int32_t major, minor;
        std::int32_t expected;
    };
    const std::vector<Entry> written_by_10_8 = {{"System/Version", version_bytes(10, 8)}, {"Options.xml", "x"}};
    // The major number decides before the minor one. A backup of 10.8 is newer than program 9.9
    // although 9 is above 8, and is fine for program 11.0 although 0 is below 8. A version entry
    // that is absent or not exactly eight bytes long counts as newer, so such a backup is not
    // reported as usable.
    const Case cases[] = {
        {"same version", written_by_10_8, 10, 8, Manager::BACKUP_OK},
        {"older program", written_by_10_8, 10, 7, Manager::BACKUP_NEWER_VERSION},
        {"much older program", written_by_10_8, 9, 9, Manager::BACKUP_NEWER_VERSION},
        {"newer program", written_by_10_8, 11, 0, Manager::BACKUP_OK},
        {"nine-byte version", {{"System/Version", version_bytes(10, 8) + "x"}}, 10, 8, Manager::BACKUP_NEWER_VERSION},
        {"no version", {{"Options.xml", "x"}}, 10, 8, Manager::BACKUP_NEWER_VERSION},
        {"backslashes", {{"System\\Version", version_bytes(10, 8)}}, 10, 8, Manager::BACKUP_OK},
    };
    for (const Case& test : cases)
    {
        const fs::path backup = home.root() / "check.pvbak";
        write_archive(backup, test.entries);
        EXPECT_EQ(manager().check_backup(wide(backup), test.major, test.minor), test.expected) << test.what;
    }
    // A file that is no archive and a file that does not exist give the same answer, without an
    // exception.
    write(home.root() / "text.pvbak", "not a zip archive");
    EXPECT_EQ(manager().check_backup(wide(home.root() / "text.pvbak"), 10, 8), Manager::BACKUP_UNREADABLE);
    EXPECT_EQ(manager().check_backup(wide(home.root() / "missing.pvbak"), 10, 8), Manager::BACKUP_UNREADABLE);
}

TEST_F(BackupTest, HostileRestoresWriteNothingOutsideTheNewFolder)
{
    const fs::path restored = home.root() / "data" / "Parvane 10_new";
    const fs::path outside = home.root() / "outside";
    // The folder has to exist for the test to mean something: from "data/Parvane 10_new", the name
    // "../../outside/evil.txt" leads exactly here, so a write that was let through would succeed
    // and be seen.
    fs::create_directories(outside);
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        // The restore as a whole fails (and leaves no new folder) or skips the refused entries.
        bool fails;
        std::set<std::string> written;
    };
    // 300 characters are more than the 255 bytes that common Linux file systems allow for one
    // name.
    const std::string long_name = std::string(300, 'a');
    // Each case pairs a refused entry with an acceptable one after it, which shows that the
    // restore passes over the first and goes on. The backslash case expects "a\b.txt" as
    // "a/b.txt", so names are normalised before they are judged and written.
    const Case cases[] = {
        {"parent components", {{"../../outside/evil.txt", "x"}, {"ok.txt", "ok"}}, false, {"ok.txt"}},
        {"absolute name", {{"/tmp/evil.txt", "x"}, {"ok.txt", "ok"}}, false, {"ok.txt"}},
        {"backslash parents", {{"..\\..\\outside\\evil.txt", "x"}, {"a\\b.txt", "ok"}}, false, {"a/b.txt"}},
        {"symbolic link", {{"link", "/etc/passwd", true}, {"ok.txt", "ok"}}, false, {"ok.txt"}},
        {"over-long name", {{long_name, "x"}, {"ok.txt", "ok"}}, false, {"ok.txt"}},
    };
    for (const Case& test : cases)
    {
        const fs::path backup = home.root() / "hostile.pvbak";
        write_archive(backup, test.entries);
        bool failed = false;
        std::string failure;
        // The failure text is kept for the message of the check below; an exception of another
        // type is not caught and fails the test.
        try
        {
            manager().perform_operation(wide(backup), Manager::OperationType::Restore, {});
        }
        catch (const Zelk::Exception& error)
        {
            failed = true;
            failure = Zelk::Strings::to_utf8(error.get_message());
        }
        EXPECT_EQ(failed, test.fails) << test.what << ": " << failure;
        // The exact set also covers the link case: a link created in the new folder would appear
        // as an additional entry.
        EXPECT_EQ(files_under(restored), test.written) << test.what;
        EXPECT_TRUE(fs::is_empty(outside)) << test.what;
        EXPECT_FALSE(fs::exists("/tmp/evil.txt")) << test.what;
        // The new folder is cleared so that the next case does not count files of this one.
        fs::remove_all(restored);
    }
}

// A restore takes only what a backup writes; what it leaves out is named for the user, and an archive that
// names an entry twice is refused whole.
TEST_F(BackupTest, ARestoreWritesOnlyWhatABackupWrites)
{
    const fs::path restored = home.root() / "data" / "Parvane 10_new";
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        // The full message is compared, including the entry name in its normalised form with
        // forward slashes.
        std::string failure; // empty: the restore succeeds
        std::set<std::string> written;
        // The names that perform_operation returns, in archive order and with backslashes turned
        // into slashes.
        std::vector<std::wstring> skipped;
    };
    // The rules of a backup apply again on the way in: the storage list and files directly in
    // Updates are left out even if an archive holds them. Duplicates are found after normalising,
    // so "a/b.txt" and "a\b.txt" are one entry and the whole restore fails.
    const Case cases[] = {
        {"storage list",
         {{"System/Version", version_bytes(10, 8)}, {"System/UserStorages.xml", "<Storages>/home</Storages>"}},
         "",
         {"System/Version"},
         {L"System/UserStorages.xml"}},
        {"top-level updates; every filter",
         {{"Updates/setup.tar.gz", "x"},
          {"My Filters/a.pvxml", "a"},
          {"My Filters/Sub/b.pvxml", "b"},
          {"Updates/a/b/kept.txt", "deep"}},
         "",
         {"My Filters/a.pvxml", "My Filters/Sub/b.pvxml", "Updates/a/b/kept.txt"},
         {L"Updates/setup.tar.gz"}},
        {"storage list written with backslashes",
         {{"System\\UserStorages.xml", "x"}, {"ok.txt", "ok"}},
         "",
         {"ok.txt"},
         {L"System/UserStorages.xml"}},
        {"refused names are named too",
         {{"../evil.txt", "x"}, {"link", "/etc/passwd", true}, {"ok.txt", "ok"}},
         "",
         {"ok.txt"},
         {L"../evil.txt", L"link"}},
        {"duplicate name",
         {{"Options.xml", "first"}, {"Options.xml", "second"}},
         "The backup holds the entry 'Options.xml' more than once.",
         {},
         {}},
        {"duplicate after the slashes are normalised",
         {{"a/b.txt", "first"}, {"a\\b.txt", "second"}},
         "The backup holds the entry 'a/b.txt' more than once.",
         {},
         {}},
    };
    for (const Case& test : cases)
    {
        const fs::path backup = home.root() / "crafted.pvbak";
        write_archive(backup, test.entries);
        std::string failure;
        std::vector<std::wstring> skipped;
        try
        {
            // When the call throws, nothing is assigned and the list stays empty, which is what
            // the duplicate cases expect.
            skipped = manager().perform_operation(wide(backup), Manager::OperationType::Restore, {});
        }
        catch (const Zelk::Exception& error)
        {
            failure = Zelk::Strings::to_utf8(error.get_message());
        }
        EXPECT_EQ(failure, test.failure) << test.what;
        EXPECT_EQ(files_under(restored), test.written) << test.what;
        EXPECT_EQ(skipped, test.skipped) << test.what;
        // An empty set of files would also fit an empty folder, so a refused archive is checked
        // separately for having left no new folder at all.
        if (!test.failure.empty())
        {
            EXPECT_FALSE(fs::exists(restored)) << test.what;
        }
        fs::remove_all(restored);
    }
    // The completion text counts the skipped entries and names the first ten.
    EXPECT_EQ(Manager::describe_skipped({}), L"");
    // A single entry takes the singular wording and has no "more" part.
    EXPECT_EQ(Manager::describe_skipped({L"System/UserStorages.xml"}),
              L"1 entry of the backup was not restored: 'System/UserStorages.xml'.");
    // Twelve names, numbered 0 to 11: the first ten end with 'Updates/9', and 12 - 10 = 2 are only
    // counted.
    std::vector<std::wstring> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(L"Updates/" + std::to_wstring(i));
    const std::wstring text = Manager::describe_skipped(many);
    // A reverse search limited to position 0 matches only at the start, so this checks how the
    // text begins.
    EXPECT_EQ(text.rfind(L"12 entries of the backup were not restored: 'Updates/0', 'Updates/1',", 0), 0u) << text;
    EXPECT_NE(text.find(L"'Updates/9' and 2 more."), std::wstring::npos) << text;
}

TEST_F(BackupTest, AnEntryThatInflatesPastItsDeclaredSizeFailsTheRestore)
{
    const fs::path backup = home.root() / "bomb.pvbak";
    write_archive(backup, {{"small.txt", "kept"}, {"big.bin", std::string(1 << 20, 'z')}});
    // The directory and the local header of the big entry declare 16 bytes instead of a mebibyte.
    std::string bytes = read(backup);
    const std::string name = "big.bin";
    // The name stands behind the local header and again behind the directory header. The signature
    // test tells which one was found and passes over a chance match elsewhere.
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1))
    {
        // The fixed part of a directory header is 46 bytes and that of a local header 30, with the
        // name right behind. The uncompressed size lies at offset 24 in the first and 22 in the
        // second, so it is 22 or 8 bytes before the name. The tests on the position come first to
        // keep the unsigned subtraction from wrapping.
        const bool central = at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
        const bool local = at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
        const std::uint32_t declared = 16;
        if (central)
            std::memcpy(&bytes[at - 46 + 24], &declared, 4);
        if (local)
            std::memcpy(&bytes[at - 30 + 22], &declared, 4);
    }
    write(backup, bytes);
    EXPECT_THROW(manager().perform_operation(wide(backup), Manager::OperationType::Restore, {}), Zelk::Exception);
    // small.txt comes first and keeps within its size, yet it is not left behind: the failure
    // takes the whole new folder with it.
    EXPECT_FALSE(fs::exists(home.root() / "data" / "Parvane 10_new"));
    // The archive still opens, so the answer is not BACKUP_UNREADABLE; it comes from the missing
    // version entry.
    EXPECT_EQ(manager().check_backup(wide(backup), 10, 8), Manager::BACKUP_NEWER_VERSION);
}

TEST_F(BackupTest, ARestoreNeverWritesThroughALeftoverLink)
{
    const fs::path restored = home.root() / "data" / "Parvane 10_new";
    const fs::path outside = home.root() / "outside";
    fs::create_directories(outside);
    // No data file is written in this test, so the folder that is to hold the link has to be made
    // here.
    fs::create_directories(restored.parent_path());
    // The link stands where the restore puts its new folder. A restore that took it for an
    // existing folder would write Options.xml into the outside folder.
    fs::create_directory_symlink(outside, restored);
    const fs::path backup = home.root() / "plain.pvbak";
    write_archive(backup, {{"Options.xml", "restored"}});
    manager().perform_operation(wide(backup), Manager::OperationType::Restore, {});
    EXPECT_TRUE(fs::is_empty(outside));
    // Reading the restored file would also work through a link, so this check is needed to show
    // that a real folder took the link's place.
    EXPECT_FALSE(fs::is_symlink(restored));
    EXPECT_EQ(read(restored / "Options.xml"), "restored");
}

TEST_F(BackupTest, ACancelledRestoreLeavesNoNewFolder)
{
    const fs::path backup = home.root() / "plain.pvbak";
    // Two entries, so the cancel at the first one comes before the restore is complete.
    write_archive(backup, {{"a.txt", "a"}, {"b.txt", "b"}});
    EXPECT_THROW(manager().perform_operation(wide(backup), Manager::OperationType::Restore,
                                             [](unsigned current, unsigned) {
                                                 if (current == 1)
                                                     throw Zelk::FileProcessingCanceled(L"stop");
                                             }),
                 Zelk::FileProcessingCanceled);
    EXPECT_FALSE(fs::exists(home.root() / "data" / "Parvane 10_new"));
}

} // namespace

// A cancel within one large file, after a few of its blocks: the backup leaves the earlier one of its name whole
// and nothing beside it, the restore no "_new" folder; the blocks came in order with the file's size.
TEST_F(BackupTest, ACancelWithinALargeFileStopsTheBackupOrTheRestoreBeforeTheFileEnds)
{
    // A mebibyte is 128 blocks of 8192 bytes, so the cancel at the third block comes long before
    // the end of the file.
    const std::string large(std::size_t(1) << 20, 'x');
    write(data() / "My Filters/large.pvxml", large);
    const fs::path whole = home.root() / "whole.pvbak";
    // A complete backup made beforehand is the source for the restore round; the backup round
    // writes to the other name and does not touch it.
    manager().perform_operation(wide(whole), Manager::OperationType::Backup, {});
    const fs::path backup = home.root() / "settings.pvbak";
    write(backup, "earlier backup");
    for (const auto type : {Manager::OperationType::Backup, Manager::OperationType::Restore})
    {
        const bool restore = type == Manager::OperationType::Restore;
        SCOPED_TRACE(restore ? "restore" : "backup");
        std::vector<std::uint64_t> blocks;
        // The second callback reports progress within a file: the file's number and the count of
        // files, then the bytes done and the file's size.
        const auto cancel_at_the_third_block = [&](unsigned current, unsigned total, std::uint64_t done,
                                                   std::uint64_t size) {
            EXPECT_EQ(std::make_pair(current, total), std::make_pair(1u, 1u));
            EXPECT_EQ(size, large.size());
            blocks.push_back(done);
            if (blocks.size() == 3)
                throw Zelk::FileProcessingCanceled(L"stop");
        };
        // The per-file callback must not run, because the only file is not finished; reaching it
        // is reported as a failure. The exception thrown from the block callback has to come out
        // with its own type.
        EXPECT_THROW(manager().perform_operation(
                         wide(restore ? whole : backup), type,
                         [](unsigned, unsigned) { ADD_FAILURE() << "the file ended"; }, cancel_at_the_third_block),
                     Zelk::FileProcessingCanceled);
        // The values add up, 8192 for each block, and no fourth follows, so the work stops at the
        // block whose callback threw.
        EXPECT_EQ(blocks, (std::vector<std::uint64_t>{8192, 16384, 24576}));
        EXPECT_EQ(read(backup), "earlier backup");
        std::set<fs::path> beside;
        for (const auto& item : fs::directory_iterator(home.root()))
            if (!item.is_directory())
                beside.insert(item.path());
        // Both rounds expect the same two files: a cancelled backup leaves no partial file, and a
        // cancelled restore does not remove the archive it reads.
        EXPECT_EQ(beside, (std::set<fs::path>{whole, backup}));
        EXPECT_FALSE(fs::exists(home.root() / "data" / "Parvane 10_new"));
    }
}
