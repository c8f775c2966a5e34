// Loading the library: categories from the library structure, library filters against "CachedInfos.xml",
// older versions of one filter, and reloads that keep the whole old state when they fail.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include "support/FileSizeLimit.h"
#include "support/ImmutableEntry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

void set_file_time(const std::wstring& path, std::filesystem::file_time_type time)
{
    std::filesystem::last_write_time(std::filesystem::path(path), time);
}

// Every file below a folder, with its bytes.
std::map<std::wstring, std::string> files_below(const std::wstring& folder)
{
    std::map<std::wstring, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(folder)))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), std::filesystem::path(folder)).wstring()] =
                StorageTestFolder::read(entry.path().wstring());
    return files;
}

// A file as an interrupted write of the storage leaves it: private, written long before this process.
void put_stale_temporary(const std::wstring& path)
{
    StorageTestFolder::write(path, "half");
    const std::string native = std::filesystem::path(path).string();
    ::chmod(native.c_str(), 0600);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, native.c_str(), times, 0);
}

} // namespace

TEST(FilterStorageLoadTest, LibraryFiltersComeFromTheCacheWhileTheirFilesKeepTheirTime)
{
    LibraryFolder library;
    const std::wstring path = library.add_filter(5, 1);
    {
        LoadedStorage loaded(library.folder.path());
        FilterStorage& storage = loaded.storage;
        ASSERT_EQ(storage.get_library_filters_count(), 1u);
        FilterCategory* wood = storage.find_library_category(10);
        ASSERT_NE(wood, nullptr);
        EXPECT_EQ(wood->get_parent()->get_name(), L"Textures");
        EXPECT_EQ(storage.find_filter_category(storage.get_library_filter(5)), wood);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(library.folder.file(L"System/CachedInfos.xml"))));
    }
    // The same time, whatever the content: built from the cache, the file is not read.
    const auto time = std::filesystem::last_write_time(std::filesystem::path(path));
    StorageTestFolder::write(path, "not a filter");
    set_file_time(path, time);
    {
        LoadedStorage loaded(library.folder.path());
        ASSERT_EQ(loaded.storage.get_library_filters_count(), 1u);
        Version version;
        EXPECT_EQ(loaded.storage.get_problem(version), LOAD_PROBLEM_NONE);
    }
    // Touched 4 seconds later: read again, found broken and left out.
    set_file_time(path, time + std::chrono::seconds(4));
    {
        LoadedStorage loaded(library.folder.path());
        EXPECT_EQ(loaded.storage.get_library_filters_count(), 0u);
        Version version;
        EXPECT_EQ(loaded.storage.get_problem(version), LOAD_PROBLEM_INVALID_FORMAT);
        EXPECT_EQ(loaded.storage.get_problem_file_name(), L"Library_5-1.pvxml");
    }
}

// A user filter file without presets is reported as a file of an invalid format, by its name; the folder's other
// filters are listed.
TEST(FilterStorageLoadTest, AUserFilterWithoutPresetsIsReportedAndTheOthersStay)
{
    LibraryFolder library;
    const std::string minimal = StorageTestFolder::read(MINIMAL_FILTER_PATH);
    const std::size_t presets = minimal.find("<Presets>");
    const std::size_t end = minimal.find("</Presets>");
    ASSERT_NE(presets, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string without = minimal;
    without.erase(presets, end + std::string("</Presets>").size() - presets);
    std::filesystem::create_directories(std::filesystem::path(library.folder.file(L"My Filters")));
    StorageTestFolder::write(library.folder.file(L"My Filters/Good.pvxml"), minimal);
    StorageTestFolder::write(library.folder.file(L"My Filters/No Presets.pvxml"), without);

    LoadedStorage loaded(library.folder.path());
    auto* user = Zelk::checked_cast<FilterCategoryUserRoot>(loaded.storage.get_user_root());
    FilterCategoryUser* my_filters = user->get_default_category();
    ASSERT_NE(my_filters, nullptr);
    EXPECT_EQ(my_filters->get_filters_count(false), 1u);
    Version version;
    EXPECT_EQ(loaded.storage.get_problem(version), LOAD_PROBLEM_INVALID_FORMAT);
    EXPECT_EQ(loaded.storage.get_problem_file_name(), L"No Presets.pvxml");
}

TEST(FilterStorageLoadTest, OnlyTheNewestVersionOfALibraryFilterStays)
{
    LibraryFolder library;
    const std::wstring old_path = library.add_filter(6, 2);
    const std::wstring new_path = library.add_filter(6, 10);
    library.add_filter(99, 1); // not listed by the structure: left out, its file stays
    LoadedStorage loaded(library.folder.path());
    ASSERT_EQ(loaded.storage.get_library_filters_count(), 1u);
    EXPECT_EQ(loaded.storage.get_library_filter_at(0)->get_version(), 10);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(old_path)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(new_path)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(library.library() + L"/Library_99-1.pvxml")));
}

// Only a filter that was shown until the structure dropped it moves to the custom filters on a reload: a reload
// with the structure unchanged changes nothing, so a file the structure never listed is neither made a custom
// filter nor deleted (it stays hidden, as every fresh start leaves it).
TEST(FilterStorageLoadTest, AReloadLeavesAFileTheStructureNeverListedWhereItIs)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    const std::wstring unlisted = library.add_filter(99, 1);
    LoadedStorage loaded(library.folder.path());
    ASSERT_EQ(loaded.storage.get_library_filters_count(), 1u);
    loaded.storage.reload(true);
    EXPECT_EQ(loaded.storage.get_library_filters_count(), 1u);
    EXPECT_TRUE(loaded.storage.get_user_filters().empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(unlisted)));
}

// A library filter that was shown until the structure stopped listing it becomes a custom filter on the next
// reload, and its library file goes.
TEST(FilterStorageLoadTest, AReloadMovesAFilterTheStructureStoppedListingToTheCustomFilters)
{
    LibraryFolder library;
    const std::wstring dropped = library.add_filter(5, 1);
    const std::wstring kept = library.add_filter(6, 10);
    LoadedStorage loaded(library.folder.path());
    ASSERT_EQ(loaded.storage.get_library_filters_count(), 2u);
    ASSERT_TRUE(loaded.storage.get_user_filters().empty());
    {
        PVNLib::LibraryStructure structure(library.folder.file(L"System/LibraryStructure.xml"),
                                           library.folder.file(L"System/Library.xml"));
        ASSERT_TRUE(structure.load(std::wstring()));
        structure.remove_filters({{5, 1}});
        structure.save_structure();
        structure.save_library();
    }
    loaded.storage.reload(true);
    ASSERT_EQ(loaded.storage.get_library_filters_count(), 1u);
    EXPECT_EQ(loaded.storage.get_library_filter_at(0)->get_library_id(), 6);
    ASSERT_EQ(loaded.storage.get_user_filters().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(loaded.storage.get_user_filters()[0]->get_path())));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dropped)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(kept)));
}

// A library file that cannot be removed once its filter was copied to the custom filters (here an immutable file,
// which even the superuser cannot unlink) is told in the log and left: the reload goes on and keeps the copy, and a
// further reload does not copy the filter a second time.
TEST(FilterStorageLoadTest, ALibraryFileThatCannotBeRemovedAfterItsCopyIsToldAndLeft)
{
    LibraryFolder library;
    const std::wstring dropped = library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    ASSERT_EQ(loaded.storage.get_library_filters_count(), 1u);
    {
        PVNLib::LibraryStructure structure(library.folder.file(L"System/LibraryStructure.xml"),
                                           library.folder.file(L"System/Library.xml"));
        ASSERT_TRUE(structure.load(std::wstring()));
        structure.remove_filters({{5, 1}});
        structure.save_structure();
        structure.save_library();
    }
    bool raised = false;
    std::string log;
    {
        const ParvaneTest::ImmutableEntry sealed(dropped);
        if (!sealed.is_set())
            GTEST_SKIP() << "the file system refuses the immutable flag";
        testing::internal::CaptureStderr();
        try
        {
            loaded.storage.reload(true);
        }
        catch (const Zelk::Exception&)
        {
            raised = true;
        }
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(raised);
    EXPECT_NE(log.find("The library filter " + std::filesystem::path(dropped).string() +
                       " could not be moved to the custom filters: "),
              std::string::npos)
        << log;
    EXPECT_EQ(loaded.storage.get_library_filters_count(), 0u);
    ASSERT_EQ(loaded.storage.get_user_filters().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(loaded.storage.get_user_filters()[0]->get_path())));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dropped)));

    loaded.storage.reload(true);
    EXPECT_EQ(loaded.storage.get_user_filters().size(), 1u);
}

TEST(FilterStorageLoadTest, AFailedReloadKeepsTheOldStateAndASuccessfulOneRestoresPositions)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    FilterCategory* wood = storage.find_library_category(10);
    LibraryFilterInfo* filter = storage.get_library_filter(5);
    ASSERT_NE(filter, nullptr);
    storage.set_position(wood, filter);
    storage.set_active_category(wood);

    // A cached entry for a library file whose name carries no version: the filter cannot be made from it.
    const std::wstring bad = library.library() + L"/Library_7.pvxml";
    StorageTestFolder::write(bad, "x");
    CachedFilterInfos cache;
    storage.read_cached_infos(cache, L"");
    cache[L"Library_7"].m_time = Zelk::IO::get_file_time(bad);
    std::set<std::wstring> ids;
    for (const auto& [id, entry] : cache)
        ids.insert(id);
    write_cached_infos_file(cache, ids, library.folder.file(L"System/CachedInfos.xml"));
    try
    {
        storage.reload(true);
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Could not create filter " + bad + L" from cache.");
    }
    EXPECT_EQ(storage.get_library_filter(5), filter);
    EXPECT_EQ(storage.find_library_category(10), wood);
    EXPECT_EQ(storage.get_position(wood), filter);
    EXPECT_EQ(storage.get_active_category(), wood);
    EXPECT_EQ(filter->get_name(), L"Minimal");

    // Without a readable structure the library part is kept as it is.
    std::filesystem::remove(std::filesystem::path(bad));
    const std::wstring structure = library.folder.file(L"System/LibraryStructure.xml");
    std::filesystem::rename(std::filesystem::path(structure), std::filesystem::path(structure + L".away"));
    storage.reload(true);
    EXPECT_EQ(storage.get_library_filter(5), filter);
    EXPECT_EQ(storage.find_library_category(10), wood);
    std::filesystem::rename(std::filesystem::path(structure + L".away"), std::filesystem::path(structure));

    storage.reload(true);
    FilterCategory* new_wood = storage.find_library_category(10);
    LibraryFilterInfo* new_filter = storage.get_library_filter(5);
    ASSERT_NE(new_filter, nullptr);
    EXPECT_EQ(storage.get_position(new_wood), new_filter);
    EXPECT_EQ(storage.get_active_category(), new_wood);
}

TEST(FilterStorageLoadTest, ReloadingTheUserFiltersKeepsTheLibraryAndTheDataFolderCarriesTheMajorVersion)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    FilterCategory* wood = storage.find_library_category(10);
    LibraryFilterInfo* filter = storage.get_library_filter(5);
    storage.set_position(wood, filter);
    bool reloaded = false;
    struct Flag
    {
        bool* value;
        void on_reloaded(const Zelk::Events::BaseEventArgs&) { *value = true; }
    } flag{&reloaded};
    storage.get_reloaded_event().bind(Zelk::Events::make_invoke_adapter(&flag, &Flag::on_reloaded));
    storage.reload_user_filters();
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(storage.find_library_category(10), wood);
    EXPECT_EQ(storage.get_library_filter(5), filter);
    EXPECT_EQ(storage.get_position(wood), filter);
    storage.reload(true);
    EXPECT_TRUE(reloaded);

    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", std::filesystem::path(library.folder.path()).string().c_str(), 1);
    EXPECT_EQ(get_user_data_folder(),
              library.folder.file(L"Parvane " + std::to_wstring(get_application_version().get_major())));
    if (saved != nullptr)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(FilterStorageLoadTest, AnUnreadablePresetsFileIsReportedKeptAsideAndNeverOverwritten)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    const std::wstring presets = library.folder.file(L"My Presets/Library_5.xml");
    std::filesystem::create_directories(std::filesystem::path(library.folder.file(L"My Presets")));
    StorageTestFolder::write(presets, "<MyPresets><Preset");
    {
        LoadedStorage loaded(library.folder.path());
        Version version;
        EXPECT_EQ(loaded.storage.get_problem(version), LOAD_PROBLEM_INVALID_PRESETS);
        EXPECT_EQ(loaded.storage.get_library_filters_count(), 1u); // the filter stays, without the presets
    }
    EXPECT_EQ(StorageTestFolder::read(presets + L".bad"), "<MyPresets><Preset");
    // Released and loaded again: the user's damaged file is still there, untouched.
    LoadedStorage again(library.folder.path());
    EXPECT_EQ(StorageTestFolder::read(presets + L".bad"), "<MyPresets><Preset");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(library.folder.file(L"System/LibraryStructure.xml"))));
}

TEST(FilterStorageLoadTest, RemovingACategoryRemovesItsWholeSubtreeFromTheStorage)
{
    LibraryFolder library;
    const std::wstring path = library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    FilterCategory* wood = storage.find_library_category(10);
    FilterCategory* group = wood->get_parent();
    storage.set_position(wood, storage.get_library_filter(5));
    storage.set_active_category(wood);
    storage.remove_item(group, storage.get_library_root(), false, false);
    EXPECT_EQ(storage.get_library_filters_count(), 0u);
    EXPECT_EQ(storage.get_library_root()->get_subcategories_count(false), 0u);
    EXPECT_EQ(storage.get_active_category(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path))); // files only go when asked
    storage.save_positions();
    EXPECT_EQ(StorageTestFolder::read(library.folder.file(L"System/Positions.xml")).find("Position "),
              std::string::npos);
}

// A forked child's end: its result to its end of the pipe, then its exit (1 when the result could not be written).
[[noreturn]] static void end_child(int write_end, const std::string& result)
{
    const ssize_t written = ::write(write_end, result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
}

// What a forked child wrote to its end of the pipe, once it has ended; a failure when it did not exit.
static std::string result_of_child(pid_t child, int read_end)
{
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = ::read(read_end, buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(count));
    ::close(read_end);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    return result;
}

// On a full disk (here a file-size limit, in a child process) the storage starts with every filter it can read
// although it can write neither its version stamp nor its records; it says so once, and leaves its files as
// they were, without temporaries.
TEST(FilterStorageLoadTest, AFullDiskStartsTheStorageWithWhatItReadsAndReportsItOnce)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    put_filter(library.folder.file(L"My Filters/Oak.pvxml"));
    {
        LoadedStorage first(library.folder.path());
    }
    // A new filter, whose record must be written, and a factory folder whose copy must be made.
    put_filter(library.folder.file(L"My Filters/Elm.pvxml"));
    StorageTestFolder factory;
    std::filesystem::create_directories(std::filesystem::path(factory.file(L"System")));
    StorageTestFolder::write(factory.file(L"System/Factory.txt"), std::string(4096, 'f'));
    const std::map<std::wstring, std::string> before = files_below(library.folder.path());

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::close(channel[0]);
        const ParvaneTest::FileSizeLimit limit(16, ParvaneTest::FileSizeLimit::Signal::unchanged);
        std::string result;
        try
        {
            Zelk::OS::Environment environment;
            CacheStorage cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring());
            {
                FilterStorage storage(environment, library.folder.path(), factory.path(), &cache_storage, true);
                MessageLog log;
                storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
                storage.create_roots();
                storage.load(true);
                result = std::to_string(storage.get_library_filters_count()) + " " +
                         std::to_string(storage.get_user_filters().size()) + " " + std::to_string(log.messages.size());
                for (const std::wstring& message : log.messages)
                    result += "\n" + Zelk::Strings::to_utf8(message);
                try
                {
                    storage.release();
                }
                catch (const Zelk::Exception&)
                {
                    // The release cannot write either; it says so to its caller.
                }
            }
            cache_storage.release();
        }
        catch (const Zelk::Exception& error)
        {
            result = "failed: " + Zelk::Strings::to_utf8(error.get_message());
        }
        end_child(channel[1], result);
    }
    ::close(channel[1]);
    const std::string result = result_of_child(child, channel[0]);
    ASSERT_FALSE(HasFailure());
    // One library filter, both custom filters, one message naming the records' folder.
    EXPECT_EQ(result.substr(0, result.find('\n')), "1 2 1") << result;
    EXPECT_NE(result.find("The filter library cannot save its records in " +
                          Zelk::Strings::to_utf8(library.folder.file(L"System")) +
                          "; nothing was lost. The disk is full."),
              std::string::npos)
        << result;
    EXPECT_EQ(files_below(library.folder.path()), before);
}

// The release on a full disk (a file-size limit, in a child process) runs every step and ends without an
// exception: it says in words what it could not save and why, the log keeps the failed calls, and the files
// on disk keep their earlier content, without temporaries beside them.
TEST(FilterStorageLoadTest, AReleaseOnAFullDiskTellsWhatItCouldNotSaveAndLosesNothing)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    put_filter(library.folder.file(L"My Filters/Oak.pvxml"));
    {
        LoadedStorage first(library.folder.path());
    }
    const std::map<std::wstring, std::string> before = files_below(library.folder.path());

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::close(channel[0]);
        std::string result;
        try
        {
            Zelk::OS::Environment environment;
            CacheStorage cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring());
            {
                FilterStorage storage(environment, library.folder.path(), L"", &cache_storage, false);
                MessageLog log;
                storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
                storage.load(true);
                const ParvaneTest::FileSizeLimit limit(16, ParvaneTest::FileSizeLimit::Signal::unchanged);
                try
                {
                    storage.release();
                    result = "released";
                }
                catch (const Zelk::Exception& error)
                {
                    result = "raised: " + Zelk::Strings::to_utf8(error.get_message());
                }
                for (const std::wstring& message : log.messages)
                    result += "\n" + Zelk::Strings::to_utf8(message);
            }
            cache_storage.release();
        }
        catch (const Zelk::Exception& error)
        {
            result = "failed: " + Zelk::Strings::to_utf8(error.get_message());
        }
        end_child(channel[1], result);
    }
    ::close(channel[1]);
    const std::string result = result_of_child(child, channel[0]);
    ASSERT_FALSE(HasFailure());
    // One message, naming what was not saved, the folder and the reason.
    const std::string folder = Zelk::Strings::to_utf8(library.folder.path());
    EXPECT_EQ(result.substr(0, result.find('\n')), "released") << result;
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 1) << result;
    EXPECT_NE(result.find("\nThe filter library could not save the list of custom storages"), std::string::npos)
        << result;
    EXPECT_NE(result.find(" in " + folder + ": the disk is full. The files there keep what they held before."),
              std::string::npos)
        << result;
    EXPECT_EQ(files_below(library.folder.path()), before);
}

// Files that interrupted writes of the storage left behind go at its start, in its folder and in a custom
// storage elsewhere; a file of the same pattern that is not the writer's stays.
TEST(FilterStorageLoadTest, StaleTemporariesAreRemovedAtTheStart)
{
    LibraryFolder library;
    StorageTestFolder elsewhere;
    put_filter(library.folder.file(L"My Filters/Oak.pvxml"));
    put_filter(elsewhere.file(L"Elm.pvxml"));
    {
        LoadedStorage first(library.folder.path());
        ASSERT_NE(first.storage.add_custom_storage(L"Extra", elsewhere.path(), true, nullptr, nullptr), nullptr);
    }
    put_stale_temporary(library.folder.file(L"System/CachedInfos.xml.aB3xYz"));
    put_stale_temporary(library.folder.file(L"My Filters/Oak.pvxml.Zz9Zz9"));
    put_stale_temporary(elsewhere.file(L"Elm.pvxml.Qw12Er"));
    StorageTestFolder::write(library.folder.file(L"My Filters/Oak.pvxml.shared"), "the user's");
    LoadedStorage loaded(library.folder.path());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(library.folder.file(L"System/CachedInfos.xml.aB3xYz"))));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(library.folder.file(L"My Filters/Oak.pvxml.Zz9Zz9"))));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(elsewhere.file(L"Elm.pvxml.Qw12Er"))));
    EXPECT_EQ(StorageTestFolder::read(library.folder.file(L"My Filters/Oak.pvxml.shared")), "the user's");
    EXPECT_EQ(loaded.storage.get_user_filters().size(), 2u);
}

namespace
{

// Loads a library of one filter whose file (relative to the library folder) holds the damaged text; the check
// reads the loaded storage and the messages it showed. The file's set-aside copy is the damaged text.
void load_with_damaged_file(
    const std::wstring& relative, const std::string& text,
    const std::function<void(PVNLib::FilterStorage& storage, const std::vector<std::wstring>& messages,
                             const std::wstring& damaged)>& check)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    const std::wstring damaged = library.folder.file(relative);
    StorageTestFolder::write(damaged, text);
    Zelk::OS::Environment environment;
    PVNLib::CacheStorage cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring());
    {
        PVNLib::FilterStorage storage(environment, library.folder.path(), L"", &cache_storage, false);
        MessageLog log;
        storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
        storage.load(true);
        check(storage, log.messages, damaged);
        storage.get_show_message_event().unbind();
        storage.release();
    }
    cache_storage.release();
    EXPECT_EQ(StorageTestFolder::read(damaged + L".bad"), text);
}

} // namespace

// A damaged "LibraryStructure.xml" is set aside and the user is told why the library shows empty.
TEST(FilterStorageLoadTest, ADamagedLibraryStructureIsSetAsideAndReported)
{
    load_with_damaged_file(
        L"System/LibraryStructure.xml", "<LibraryStructure><Groups",
        [](PVNLib::FilterStorage& storage, const std::vector<std::wstring>& messages, const std::wstring& structure) {
            EXPECT_EQ(messages, std::vector<std::wstring>{L"The library structure file " + structure +
                                                          L" is damaged. It was set aside, and the library is shown "
                                                          L"without it until it is downloaded again."});
            EXPECT_EQ(storage.get_library_filters_count(), 0u);
        });
}

// A damaged history is named with where it was set aside, and is the load problem of a missing shortcut, which
// names no file; what the storage writes at the end leaves the set-aside copy alone.
TEST(FilterStorageLoadTest, ADamagedHistoryIsSetAsideAndReportedAsAShortcutProblem)
{
    load_with_damaged_file(
        L"Recent.xml", "<FilterShortcuts><Filter path=",
        [](PVNLib::FilterStorage& storage, const std::vector<std::wstring>& messages, const std::wstring& history) {
            EXPECT_EQ(messages, std::vector<std::wstring>{L"Cannot load the shortcuts in " + history +
                                                          L" \x2013 the file is damaged. It was set aside as " +
                                                          history + L".bad; the list starts empty."});
            Version version;
            EXPECT_EQ(storage.get_problem(version), LOAD_PROBLEM_SHORTCUT_TARGET_MISSING);
            EXPECT_EQ(storage.get_problem_file_name(), L"");
            EXPECT_EQ(storage.get_library_filters_count(), 1u);
        });
}

// Before it loads again, a reload writes the favourites, the history, the searches and the new filters, in this
// order; each is tried, and the first that cannot be written is the error.
TEST(FilterStorageLoadTest, AReloadWritesTheShortcutListsInOrderAndRaisesTheFirstFailure)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    // A folder with content in a list's place: the list cannot be put there.
    const std::vector<std::wstring> blocked = {library.folder.file(L"Search.xml"), library.folder.file(L"Recent.xml")};
    for (const std::wstring& path : blocked)
    {
        std::filesystem::remove(std::filesystem::path(path));
        std::filesystem::create_directories(std::filesystem::path(path));
        StorageTestFolder::write(path + L"/kept", "kept");
    }
    try
    {
        loaded.storage.reload(true);
        ADD_FAILURE() << "the reload went on";
    }
    catch (const Zelk::Exception& error)
    {
        EXPECT_NE(error.get_message().find(L"Recent.xml"), std::wstring::npos)
            << Zelk::Strings::narrow(error.get_message());
        EXPECT_EQ(error.get_message().find(L"Search.xml"), std::wstring::npos)
            << Zelk::Strings::narrow(error.get_message());
    }
    for (const std::wstring& path : blocked)
        std::filesystem::remove_all(std::filesystem::path(path));
}
