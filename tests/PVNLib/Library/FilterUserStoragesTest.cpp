// The custom filters: offline ids of user files, folder categories read against the cached information and
// their folder commands, the storages file, the checks of storage folders and moving a storage.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

namespace fs = std::filesystem;

// The storage hands out its custom root under a more general type. The tests need members that
// FilterCategoryUserRoot declares, such as reload and find_storage_by_path, so the cast is made
// here once.
FilterCategoryUserRoot& user_root(FilterStorage& storage)
{
    return *Zelk::checked_cast<FilterCategoryUserRoot>(storage.get_user_root());
}

// Keeps just the numbers of the latest call, so a test reads the final state once the operation
// has returned. Both stay 0 if the hook was never called.
struct Progress
{
    // Static, so that it can be passed as a plain function pointer, with the object travelling in
    // the context argument. The cast from void* is unchecked: the pointer passed beside this hook
    // must be the address of a Progress.
    static void hook(void* context, uint32_t done, uint32_t total)
    {
        auto* self = static_cast<Progress*>(context);
        self->done = done;
        self->total = total;
    }
    uint32_t done = 0;
    uint32_t total = 0;
};

// A progress hook that, at its first call, adds a line to every file of a folder tree.
struct Spoiler
{
    static void hook(void* context, uint32_t, uint32_t)
    {
        auto* self = static_cast<Spoiler*>(context);
        // Later steps of the same operation call the hook again. Without this check each of them
        // would add another line to the files.
        if (self->spoiled)
            return;
        self->spoiled = true;
        // The recursive iterator lists links to folders but does not enter them, so the lines land
        // inside this tree only. One more line also makes a file longer, so a copy taken before it
        // differs in size as well as in content.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(self->folder)))
            if (entry.is_regular_file())
                std::ofstream(entry.path(), std::ios::app) << "\n";
    }
    // Must stay the first member: the move test sets it by position with Spoiler{new_folder} and
    // leaves the flag at its default.
    std::wstring folder;
    bool spoiled = false;
};

// Throws at the first progress step. An operation that swallowed exceptions from its hook would
// carry on, and the test that expects FileProcessingCanceled would notice.
void cancel_hook(void*, uint32_t, uint32_t)
{
    throw Zelk::FileProcessingCanceled(L"stop");
}

// The regular files of a folder tree.
size_t count_files_below(const std::wstring& folder)
{
    size_t count = 0;
    // Files whose names begin with a period are counted too, while folders are not. A link to a
    // folder is neither counted nor entered. The iterator throws if the folder does not exist, so
    // a missing folder cannot pass for an empty one.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(folder)))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

TEST(FilterUserStoragesTest, OfflineIdsOfUserFiles)
{
    StorageFixture fixture;
    FilterCategoryUserRoot& root = user_root(*fixture.storage);
    const std::wstring mine = fixture.folder.file(L"My Filters");
    struct Case
    {
        std::wstring path;
        const wchar_t* id;
    };
    // A folder separator becomes one underscore and an underscore inside a name becomes two, which
    // keeps a_b/c_d (a__b_c__d) apart from a/b/c/d (a_b_c_d). A path outside the storage
    // contributes only its file name, placed under My Filters. A file that is nothing but the
    // extension gets no id, and a name without the extension is taken whole.
    const Case cases[] = {
        {mine + L"/Metal/Copper_old.pvxml", L"Custom Filters_My Filters_Metal_Copper__old"},
        {mine + L"/a_b/c_d.pvxml", L"Custom Filters_My Filters_a__b_c__d"},
        {L"/tmp/x_y.pvxml", L"Custom Filters_My Filters_x_y"},
        {mine + L"/.pvxml", L""},
        {mine + L"/plain", L"Custom Filters_My Filters_plain"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(make_filter_offline_id(entry.path, &root), entry.id) << entry.path;
    // Without a root there is no storage to relate the path to, so the path itself is the id, less
    // its extension. The period in the folder name b.c shows that only the ending of the last part
    // is cut.
    EXPECT_EQ(make_filter_offline_id(L"/a/b.c/d.pvxml", nullptr), L"/a/b.c/d");
}

TEST(FilterUserStoragesTest, FoldersLoadAgainstTheCacheAndReportNewerRecords)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring mine = fixture.folder.file(L"My Filters");
    put_filter(mine + L"/One.pvxml");
    put_filter(mine + L"/Wood/Oak.pvxml");
    // A link back up is not followed.
    fs::create_directory_symlink(fs::path(mine), fs::path(mine + L"/Wood/Loop"));
    // The default category is loaded directly, with a record map that the test owns, so that each
    // round below can plant its own record and see what the load makes of it.
    FilterCategoryUser* top = user_root(storage).get_default_category();
    CachedFilterInfos cached;
    bool changed = false;
    top->load_filters(storage, cached, changed, nullptr, nullptr);
    // The map starts empty, so both files have to be read and their records added, which the load
    // reports through this flag.
    EXPECT_TRUE(changed);
    EXPECT_EQ(top->get_filters_count(true), 2u);
    EXPECT_EQ(names_of(*top), std::vector<std::wstring>{L"Wood"});
    EXPECT_EQ(storage.get_user_filters().size(), 2u);
    const std::wstring oak = L"Custom Filters_My Filters_Wood_Oak";
    // Must be an assertion that stops the test: cached[oak] further down would quietly insert an
    // empty record if the id were absent, and the rounds would then start from a blank original.
    ASSERT_EQ(cached.count(oak), 1u);
    EXPECT_EQ(top->get_subcategory(0)->get_filter(0)->get_offline_id(), oak);
    // Lookup by folder accepts a trailing slash but tells upper case from lower case, so "/wood"
    // on the next line finds nothing.
    EXPECT_EQ(top->find_category(mine + L"/Wood/"), top->get_subcategory(0));
    EXPECT_EQ(top->find_category(mine + L"/wood"), nullptr);
    const CachedFilterInfo original = cached[oak];
    const uint64_t file_time = Zelk::IO::get_file_time(mine + L"/Wood/Oak.pvxml");

    // The offset is in units of 100 ns, so 30000000 is 3 s. A null name means that the name read
    // from the file is expected instead of the planted "Cached".
    struct Case
    {
        const char* what;
        int64_t time_offset;
        Version version;
        bool listed;
        const wchar_t* name;
        int32_t problem;
    };
    const Version& current = get_application_version();
    // A record counts as current up to and including a difference of 3 s; one unit more and the
    // file is read again. The two version rows keep the exact file time, so the record is used and
    // its version alone decides: a newer major or minor number keeps the filter out of the list
    // and leaves a problem code.
    const Case cases[] = {
        {"3 s off: from the record", 30000000, current, true, L"Cached", LOAD_PROBLEM_NONE},
        {"3 s and 100 ns off: read again", 30000001, current, true, nullptr, LOAD_PROBLEM_NONE},
        {"newer major", 0, Version(current.get_major() + 1, 0), false, nullptr, LOAD_PROBLEM_NEWER_MAJOR},
        {"newer minor", 0, Version(current.get_major(), current.get_minor() + 1), false, nullptr,
         LOAD_PROBLEM_NEWER_MINOR},
    };
    for (const Case& test : cases)
    {
        // Each round starts from nothing. Filters left from the round before would still be found
        // by their id, and a problem left behind would be taken for this round's result.
        top->release_filters(storage);
        storage.clear_problem();
        // Copied from the untouched original, since the load may have changed the record in the
        // map during the previous round.
        CachedFilterInfo record = original;
        record.m_time = file_time + static_cast<uint64_t>(test.time_offset);
        record.m_name = Zelk::LocalizedString(L"Cached");
        record.m_description = Zelk::LocalizedString(L"Kept");
        record.m_version = test.version;
        cached[oak] = record;
        changed = false;
        top->load_filters(storage, cached, changed, nullptr, nullptr);
        FilterInfo* filter = storage.find_filter(oak);
        EXPECT_EQ(filter != nullptr, test.listed) << test.what;
        if (filter != nullptr)
        {
            // When the file is read again, the name goes back to the one in the file while the
            // description of the record, "Kept", stays. Only that round has to report a change,
            // because only there does the record no longer match.
            EXPECT_EQ(filter->get_name(), test.name ? test.name : original.m_name.get_value()) << test.what;
            EXPECT_EQ(filter->get_description().get_value(), L"Kept") << test.what;
            EXPECT_EQ(changed, test.time_offset > 30000000) << test.what;
        }
        Version version;
        EXPECT_EQ(storage.get_problem(version), test.problem) << test.what;
    }
    top->release_filters(storage);
    // Releasing has to clear both sides: the storage's list of user filters and the category's own
    // tree of folders.
    EXPECT_TRUE(storage.get_user_filters().empty());
    EXPECT_TRUE(top->get_subcategories().empty());
}

TEST(FilterUserStoragesTest, FolderCommandsNewRenameAndDelete)
{
    LibraryFolder library;
    const std::wstring mine = library.folder.file(L"My Filters");
    put_filter(mine + L"/Wood/Oak_1.pvxml");
    // These folders must exist before the library is loaded, because loading turns them into
    // categories. With "New Folder" and "New Folder (1)" taken, the next free name is "New Folder
    // (2)".
    fs::create_directories(fs::path(mine + L"/New Folder"));
    fs::create_directories(fs::path(mine + L"/New Folder (1)"));
    fs::create_directories(fs::path(mine + L"/Stone"));
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    MessageLog log;
    storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    FilterCategoryUser* top = user_root(storage).get_default_category();
    FilterCategory* created = top->create_subcategory();
    EXPECT_EQ(created->get_name(), L"New Folder (2)");
    EXPECT_TRUE(fs::is_directory(fs::path(mine + L"/New Folder (2)")));
    // The new category is put in its place by name, between "New Folder (1)" and "Stone", not
    // added at the end.
    EXPECT_EQ(names_of(*top),
              (std::vector<std::wstring>{L"New Folder", L"New Folder (1)", L"New Folder (2)", L"Stone", L"Wood"}));

    auto* wood = Zelk::checked_cast<FilterCategoryUser>(top->find_category(mine + L"/Wood"));
    // Three different refusals: its own unchanged name, which is turned down without a message,
    // the name of a sibling category, and the name of a folder that exists only on disk. That is
    // why the log below holds two messages, not three.
    EXPECT_FALSE(wood->rename(L"Wood", storage));
    EXPECT_FALSE(wood->rename(L"Stone", storage));
    // Made after the load, so no category stands for it. Only a look at the disk can find this
    // clash.
    fs::create_directories(fs::path(mine + L"/OnDisk"));
    EXPECT_FALSE(wood->rename(L"OnDisk", storage));
    EXPECT_EQ(log.messages, (std::vector<std::wstring>{L"Category with name 'Stone' already exists.",
                                                       L"Folder with name 'OnDisk' already exists."}));
    EXPECT_TRUE(wood->rename(L"Timber", storage));
    FilterInfo* filter = wood->get_filter(0);
    // The rename moves the folder on disk, so path and id of each filter below it have to follow.
    // The id doubles the underscore of Oak_1, giving Timber_Oak__1, and the storage must find the
    // same object under that new id.
    EXPECT_EQ(filter->get_path(), mine + L"/Timber/Oak_1.pvxml");
    EXPECT_EQ(filter->get_offline_id(), L"Custom Filters_My Filters_Timber_Oak__1");
    EXPECT_EQ(storage.find_filter(L"Custom Filters_My Filters_Timber_Oak__1"), filter);
    // This map starts empty, so an entry under the new id can only come from the stored records.
    // The rename therefore has to update them as well as the objects in memory.
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, L"");
    EXPECT_EQ(cached.count(L"Custom Filters_My Filters_Timber_Oak__1"), 1u);

    // Deleting keeps a folder that still holds a file that is not a filter.
    StorageTestFolder::write(mine + L"/Timber/notes.txt", "keep");
    storage.remove_item(wood, top, false, true);
    EXPECT_FALSE(fs::exists(fs::path(mine + L"/Timber/Oak_1.pvxml")));
    EXPECT_EQ(StorageTestFolder::read(mine + L"/Timber/notes.txt"), "keep");
    // From here on the test asks by path and by id, not through wood or filter, since those
    // objects have just been removed from the library.
    EXPECT_EQ(storage.find_filter(L"Custom Filters_My Filters_Timber_Oak__1"), nullptr);
    EXPECT_EQ(top->find_category(mine + L"/Timber"), nullptr);
    // The event holds the address of log. As log is declared after loaded, it is destroyed first,
    // and a message sent while the storage shuts down would reach a dead object.
    storage.get_show_message_event().unbind();
}

TEST(FilterUserStoragesTest, StoragesFileDefaultsAndFolderChecks)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    FilterCategoryUserRoot& root = user_root(storage);
    // With no storages file yet, the root makes one default storage together with its folder. The
    // default cannot be removed, so there is one to fall back on.
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Filters"});
    EXPECT_FALSE(root.get_default_category()->is_removable());
    EXPECT_TRUE(fs::is_directory(fs::path(fixture.folder.file(L"My Filters"))));

    StorageTestFolder elsewhere;
    const std::wstring a = elsewhere.file(L"a");
    // Two entries claim to be the default, one lies inside the folder of A, and one names the
    // folder that holds A, B and C. The last two must be refused, as their trees would overlap
    // with storages already in the list.
    const std::string file = "<UserStorages>"
                             "<UserStorage name=\"A\" path=\"" +
                             fs::path(a).string() +
                             "\"/>"
                             "<UserStorage name=\"B\" default=\"true\" path=\"" +
                             fs::path(elsewhere.file(L"b")).string() +
                             "\"/>"
                             "<UserStorage name=\"C\" default=\"true\" path=\"" +
                             fs::path(elsewhere.file(L"c")).string() +
                             "\"/>"
                             "<UserStorage name=\"Inside\" path=\"" +
                             fs::path(a + L"/x").string() +
                             "\"/>"
                             "<UserStorage name=\"Above\" path=\"" +
                             fs::path(elsewhere.path()).string() +
                             "\"/>"
                             "</UserStorages>";
    fs::create_directories(fs::path(fixture.folder.file(L"System")));
    StorageTestFolder::write(fixture.folder.file(L"System/UserStorages.xml"), file);
    fixture.log.messages.clear();
    // Refused entries are reported but do not make the reload fail. It returns false further down,
    // where the file itself cannot be read.
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // B and C both carry the default mark; the first in file order wins.
    EXPECT_EQ(root.get_default_category()->get_name(), L"B");
    EXPECT_TRUE(fs::is_directory(fs::path(elsewhere.file(L"c"))));
    // The storage of a folder: its own folder, with or without the slash, or one that holds the folder's parent;
    // a folder of the same name further down another path is not it.
    struct Lookup
    {
        std::wstring path;
        const wchar_t* storage;
    };
    // A text prefix alone is not enough: the path of "ab" begins with the path of "a" but goes on
    // without a slash, so it belongs to no storage. The last row holds the whole path of A, but
    // not at its beginning.
    const Lookup lookups[] = {
        {a, L"A"},
        {a + L"/", L"A"},
        {a + L"/x/y", L"A"},
        {elsewhere.file(L"b"), L"B"},
        {elsewhere.file(L"ab"), nullptr},
        {elsewhere.file(L"d") + a + L"/z", nullptr},
    };
    for (const Lookup& lookup : lookups)
    {
        FilterCategoryUserStorage* found = root.find_storage_by_path(lookup.path);
        if (lookup.storage == nullptr)
            EXPECT_EQ(found, nullptr) << lookup.path;
        else
        {
            // Stops the test on null, because the next line reads the name through the pointer.
            ASSERT_NE(found, nullptr) << lookup.path;
            EXPECT_EQ(found->get_name(), lookup.storage) << lookup.path;
        }
    }
    const std::wstring inside = L"Unable to proceed: the folder %ls is located within the subtree of an existing "
                                L"storage folder.";
    // The size is asserted because both messages are read by index. They come in file order, and
    // the folder above the storages gets the same wording as the folder inside one.
    ASSERT_EQ(fixture.log.messages.size(), 2u);
    EXPECT_EQ(fixture.log.messages[0], Zelk::Strings::format(inside.c_str(), (a + L"/x").c_str()));
    EXPECT_EQ(fixture.log.messages[1], Zelk::Strings::format(inside.c_str(), elsewhere.path().c_str()));
    // A refused folder is not made: it would show up as a folder of the storage around it.
    EXPECT_FALSE(fs::exists(fs::path(a + L"/x")));

    // Folders whose loss would take the user's other files: the root, the home and library folders and what
    // lies above them.
    const wchar_t* top_level = L"Unable to proceed: a top-level path such as %ls cannot be used for a storage folder.";
    std::wstring library_parent = fs::path(fixture.folder.path()).parent_path().wstring();
    for (std::wstring path :
         {std::wstring(L"/"), Zelk::IO::get_absolute_path(L"~"), fixture.folder.path(), library_parent})
    {
        fixture.log.messages.clear();
        // The check takes its path by reference and may rewrite it, so it gets a copy. The message
        // is then compared with what the call left in that copy, while the original path serves
        // for the failure text.
        std::wstring checked = path;
        EXPECT_FALSE(root.validate_storage_folder(checked)) << path;
        EXPECT_EQ(fixture.log.messages, std::vector<std::wstring>{Zelk::Strings::format(top_level, checked.c_str())});
    }
    std::wstring fresh = elsewhere.file(L"d/e");
    EXPECT_TRUE(root.validate_storage_folder(fresh));
    // The check makes the folder it accepts, here with its missing parent d as well.
    EXPECT_TRUE(fs::is_directory(fs::path(fresh)));
    // A folder whose path repeats a storage's folder further down lies outside that storage.
    std::wstring beside = elsewhere.file(L"f") + a + L"/x";
    EXPECT_TRUE(root.validate_storage_folder(beside)) << beside;
    EXPECT_EQ(root.find_storage_containing(beside + L"/g"), nullptr);
    // The folder x was never made, yet the path counts as inside A. The answer follows from the
    // path and does not need the folder to exist.
    EXPECT_EQ(root.find_storage_containing(a + L"/x/g"), root.find_by_name(L"A"));

    // Writes the list and reads it back: order and default survive, and the two refused entries do
    // not return.
    root.save();
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_EQ(root.get_default_category()->get_name(), L"B");
    EXPECT_THROW(root.set_default_category(nullptr), Zelk::ArgumentError);

    // An unreadable file is set aside and the default storage stands in.
    StorageTestFolder::write(fixture.folder.file(L"System/UserStorages.xml"), "<UserStorages><");
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Filters"});
    // The damaged text has to survive unchanged under the new name, so that what the user had in
    // the list can still be recovered by hand.
    EXPECT_EQ(StorageTestFolder::read(fixture.folder.file(L"System/UserStorages.xml.bad")), "<UserStorages><");
}

TEST(FilterUserStoragesTest, AStorageNamedLikeAFolderOfTheCurrentFolderIsKept)
{
    // A storage's name is a display name: a folder of that name wherever the program runs neither refuses
    // the name nor drops the storage from the list (which the next save would then lose).
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    FilterCategoryUserRoot& root = user_root(storage);
    StorageTestFolder elsewhere;
    StorageTestFolder current;
    fs::create_directories(fs::path(current.file(L"Work")));
    // The current folder belongs to the whole process. It is remembered here and put back straight
    // after the reload, before the results are checked, so that nothing later resolves relative
    // paths against the temporary folder.
    const fs::path previous = fs::current_path();
    fs::current_path(fs::path(current.path()));
    const std::string file = "<UserStorages><UserStorage name=\"Work\" default=\"true\" path=\"" +
                             fs::path(elsewhere.file(L"w")).string() + "\"/></UserStorages>";
    fs::create_directories(fs::path(fixture.folder.file(L"System")));
    StorageTestFolder::write(fixture.folder.file(L"System/UserStorages.xml"), file);
    fixture.log.messages.clear();
    const bool complete = root.reload();
    fs::current_path(previous);
    EXPECT_TRUE(complete);
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"Work"});
    EXPECT_EQ(fixture.log.messages, std::vector<std::wstring>{});
    // The counterpart to the case above: the folder on disk is no obstacle, but the storage "Work"
    // already in the list is.
    EXPECT_FALSE(root.validate_name(L"Work", storage)) << "a sibling's name stays refused";
}

TEST(FilterUserStoragesTest, FoldersThatDifferOnlyByCaseAreDifferentStorages)
{
    // Folder names differ by case on this system: "Work" beside a storage in "work" is a folder of its own,
    // not the same storage again and not inside it.
    StorageFixture fixture;
    FilterCategoryUserRoot& root = user_root(*fixture.storage);
    StorageTestFolder elsewhere;
    const std::wstring lower = elsewhere.file(L"work");
    const std::string file = "<UserStorages><UserStorage name=\"Lower\" default=\"true\" path=\"" +
                             fs::path(lower).string() + "\"/></UserStorages>";
    fs::create_directories(fs::path(fixture.folder.file(L"System")));
    StorageTestFolder::write(fixture.folder.file(L"System/UserStorages.xml"), file);
    // Stops the test if it fails, since without "Lower" in the list the folders below would be
    // accepted for the wrong reason.
    ASSERT_TRUE(root.reload());
    fixture.log.messages.clear();
    // The first path would be the same folder and the second would lie inside it if the comparison
    // ignored case. Both must be accepted without a message.
    for (const std::wstring& path : {elsewhere.file(L"Work"), elsewhere.file(L"WORK/sub")})
    {
        std::wstring checked = path;
        EXPECT_TRUE(root.validate_storage_folder(checked)) << path;
        EXPECT_TRUE(fs::is_directory(fs::path(checked))) << path;
    }
    EXPECT_EQ(fixture.log.messages, std::vector<std::wstring>{});
    // The folder itself, spelt as stored, is still refused.
    std::wstring same = lower;
    EXPECT_FALSE(root.validate_storage_folder(same));
    // The very same folder has a message of its own, distinct from the one for a folder inside a
    // storage.
    EXPECT_EQ(fixture.log.messages,
              std::vector<std::wstring>{Zelk::Strings::format(
                  L"Unable to proceed: another storage folder already exists at %ls.", lower.c_str())});
}

TEST(FilterUserStoragesTest, StoragesRenameAndMoveToAnEmptyFolder)
{
    LibraryFolder library;
    StorageTestFolder elsewhere;
    const std::wstring old_folder = elsewhere.file(L"old");
    // Four filters at the top and three in each of two folders make 10 files. With the two folders
    // and the top folder itself that gives 13 entries, the number behind the progress total
    // checked later.
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        put_filter(old_folder + L"/" + name + L".pvxml");
    for (const wchar_t* name : {L"e", L"f", L"g"})
        put_filter(old_folder + L"/One/" + name + L".pvxml");
    for (const wchar_t* name : {L"h", L"i", L"j"})
        put_filter(old_folder + L"/Two/" + name + L".pvxml");
    // "Old" is deliberately not the default, because the default storage is not removable.
    const std::string file = "<UserStorages><UserStorage name=\"Old\" path=\"" + fs::path(old_folder).string() +
                             "\"/><UserStorage name=\"My Filters\" default=\"true\" path=\"" +
                             fs::path(library.folder.file(L"My Filters")).string() + "\"/></UserStorages>";
    StorageTestFolder::write(library.folder.file(L"System/UserStorages.xml"), file);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    MessageLog log;
    storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    FilterCategoryUserRoot& root = user_root(storage);
    auto* old_storage = Zelk::checked_cast<FilterCategoryUserStorage>(root.find_by_name(L"Old"));
    ASSERT_NE(old_storage, nullptr);
    EXPECT_EQ(old_storage->get_filters_count(true), 10u);
    EXPECT_TRUE(old_storage->is_removable());

    EXPECT_FALSE(old_storage->rename(L"Old", storage));
    EXPECT_FALSE(old_storage->rename(L"My Filters", storage));
    // A storage's name is a display name only: a folder of that name in the current folder does not refuse it.
    const fs::path current = fs::current_path();
    // The folder "old" now lies in the current folder. The new name differs from "Old" by case
    // alone, which is enough to count as a change.
    fs::current_path(fs::path(elsewhere.path()));
    const bool renamed = old_storage->rename(L"old", storage);
    fs::current_path(current);
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(old_storage->rename(L"Work", storage));
    // The storage's name is part of each filter's id, so the ids change although the folder is
    // still called "old". The rename also saves the storages file at once, as the next line
    // checks.
    EXPECT_NE(storage.find_filter(L"Custom Filters_Work_One_e"), nullptr);
    EXPECT_NE(StorageTestFolder::read(library.folder.file(L"System/UserStorages.xml")).find("Work"), std::string::npos);

    // A target that holds anything is refused before anything is copied.
    fs::create_directories(fs::path(elsewhere.file(L"busy")));
    StorageTestFolder::write(elsewhere.file(L"busy/x"), "x");
    EXPECT_FALSE(old_storage->change_location(elsewhere.file(L"busy"), storage, nullptr, nullptr));
    EXPECT_EQ(log.messages.back(), L"Only empty folders can be set as new locations.");

    // 13 entries with the folder itself: a total of 27 steps (2.1 a step), one per file and folder copied and
    // compared.
    Progress progress;
    const std::wstring new_folder = elsewhere.file(L"new");
    EXPECT_TRUE(old_storage->change_location(new_folder, storage, &Progress::hook, &progress));
    // 13 entries times 2.1 is 27.3, cut to 27. The steps really taken are 13 copied and 13
    // compared, so done ends at 26 and does not reach the total.
    EXPECT_EQ(progress.total, 27u);
    EXPECT_EQ(progress.done, 26u);
    EXPECT_FALSE(fs::exists(fs::path(old_folder)));
    EXPECT_EQ(old_storage->get_path(), new_folder);
    EXPECT_EQ(old_storage->get_name(), L"Work");
    FilterInfo* moved = storage.find_filter(L"Custom Filters_Work_Two_h");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->get_path(), new_folder + L"/Two/h.pvxml");
    EXPECT_EQ(StorageTestFolder::read(new_folder + L"/One/e.pvxml").size(),
              fs::file_size(fs::path(MINIMAL_FILTER_PATH)));

    // The copy is compared before anything is deleted: source files that change once the first file is copied
    // make the copy differ, and the storage stays where it is, whole.
    Spoiler spoiler{new_folder};
    // The hook changes the source, not the copy: new_folder is where the storage lives now. By
    // then the first file has been copied in its old state, so the comparison must find a
    // difference.
    EXPECT_FALSE(old_storage->change_location(elsewhere.file(L"spoiled"), storage, &Spoiler::hook, &spoiler));
    EXPECT_EQ(log.messages.back(), L"Cannot change location.");
    EXPECT_EQ(old_storage->get_path(), new_folder);
    EXPECT_EQ(count_files_below(new_folder), 10u);

    // Cancelling from the progress hook passes on and deletes nothing.
    EXPECT_THROW(old_storage->change_location(elsewhere.file(L"canceled"), storage, &cancel_hook, nullptr),
                 Zelk::FileProcessingCanceled);
    // The exception leaves the move half done, so path and files are checked afterwards: the
    // storage still lives in its old folder and all ten filters are there.
    EXPECT_EQ(old_storage->get_path(), new_folder);
    EXPECT_EQ(count_files_below(new_folder), 10u);

    // Entries the copy leaves out (a name beginning with a period, a link) are not deleted: the old folder stays
    // with them, and the storage already lives in the new one.
    StorageTestFolder::write(new_folder + L"/.hidden", "kept");
    fs::create_directory_symlink(fs::path(library.folder.path()), fs::path(new_folder + L"/link"));
    const std::wstring far_folder = elsewhere.file(L"far");
    // The exception comes at the very end, after the storage has switched to the new folder, when
    // the old one turns out not to be empty. A caller that catches it must not conclude that the
    // move failed.
    EXPECT_THROW(old_storage->change_location(far_folder, storage, nullptr, nullptr),
                 Zelk::IO::DirectoryCannotBeDeleted);
    EXPECT_EQ(old_storage->get_path(), far_folder);
    EXPECT_EQ(StorageTestFolder::read(new_folder + L"/.hidden"), "kept");
    EXPECT_TRUE(fs::is_symlink(fs::path(new_folder + L"/link")));
    // The link pointed at the library folder. Deleting through it would have taken the library's
    // own files.
    EXPECT_TRUE(fs::exists(fs::path(library.folder.file(L"System"))));
    EXPECT_FALSE(fs::exists(fs::path(new_folder + L"/Two")));
    // The count includes files beginning with a period, so exactly 10 also shows that .hidden was
    // not copied along.
    EXPECT_EQ(count_files_below(far_folder), 10u);
    EXPECT_EQ(storage.find_filter(L"Custom Filters_Work_Two_h")->get_path(), far_folder + L"/Two/h.pvxml");
    storage.get_show_message_event().unbind();
}

TEST(FilterUserStoragesTest, NewStoragesLoadWithOneStepPerFilterFile)
{
    LibraryFolder library;
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    FilterCategoryUserRoot& root = user_root(storage);
    StorageTestFolder elsewhere;
    for (const wchar_t* name : {L"a.pvxml", L"Sub/b.pvxml", L"Sub/c.pvxml"})
        put_filter(elsewhere.file(name));
    // Not a filter, so it must add nothing to the progress total or to the filter count.
    StorageTestFolder::write(elsewhere.file(L"notes.txt"), "x");
    // Has the same name and path parameters as a UserStorage element of the storages file. The
    // item only describes the storage; the step that loads its filters and reports progress is
    // load_new_storage below.
    PVNLib::Serialization::DataItem item(L"UserStorage");
    item.add_parameter(PVNLib::Serialization::TYPE_ID, L"name").set_id(L"Added");
    item.add_parameter(PVNLib::Serialization::TYPE_ID, L"path").set_id(elsewhere.path());
    root.add_storage_from_item(item);
    auto* added = Zelk::checked_cast<FilterCategoryUserStorage>(root.find_by_name(L"Added"));
    ASSERT_NE(added, nullptr);
    Progress progress;
    CachedFilterInfos cached;
    bool changed = false;
    added->load_new_storage(storage, cached, changed, &Progress::hook, &progress);
    // One step for each of the three filter files; neither the folder Sub nor notes.txt counts.
    // Unlike the move of a storage, done reaches the total here.
    EXPECT_EQ(progress.done, 3u);
    EXPECT_EQ(progress.total, 3u);
    EXPECT_EQ(added->get_filters_count(true), 3u);
    EXPECT_NE(storage.find_filter(L"Custom Filters_Added_Sub_b"), nullptr);
}

// File names are bytes: a filter whose name is not UTF-8 (Latin-1 "été") lists, loads, renames and deletes
// like any other, and its storage loads without a message.
TEST(FilterUserStoragesTest, FilterFilesWhoseNamesAreNotUtf8LoadRenameAndDelete)
{
    LibraryFolder library;
    const std::string mine = Zelk::IO::to_native_path(library.folder.file(L"My Filters"));
    // In UTF-8 the byte E9 starts a sequence of three bytes, but the letter t cannot continue one.
    // The folder name C3 below is a lead byte with nothing after it. Neither name can be decoded
    // as UTF-8.
    const std::string latin1 = mine + "/\xE9t\xE9.pvxml";
    fs::create_directories(fs::path(mine + "/\xC3"));
    fs::copy_file(fs::path(MINIMAL_FILTER_PATH), fs::path(latin1));
    fs::copy_file(fs::path(MINIMAL_FILTER_PATH), fs::path(mine + "/\xC3/inner.pvxml"));
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    MessageLog log;
    storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    FilterCategoryUser* top = user_root(storage).get_default_category();
    EXPECT_EQ(names_of(*top), std::vector<std::wstring>{Zelk::IO::from_native_path("\xC3")});
    ASSERT_EQ(top->get_filters().size(), 1u);
    ASSERT_EQ(top->get_subcategory(0)->get_filters().size(), 1u);
    FilterInfo* filter = top->get_filter(0);
    // Paths are wide strings inside the library. Converting one back must give exactly the bytes
    // on disk, or the file could no longer be opened, renamed or deleted.
    EXPECT_EQ(Zelk::IO::to_native_path(filter->get_path()), latin1);
    EXPECT_EQ(Zelk::IO::to_native_path(top->get_subcategory(0)->get_filter(0)->get_path()), mine + "/\xC3/inner.pvxml");
    FilterInfo read;
    Version version;
    EXPECT_EQ(read.load(filter->get_path(), version), 1u);

    storage.rename_user_filter(*filter, Zelk::LocalizedString(L"Renamed"));
    EXPECT_FALSE(fs::exists(fs::path(latin1)));
    EXPECT_TRUE(fs::exists(fs::path(mine + "/Renamed.pvxml")));
    EXPECT_EQ(filter->get_path(), library.folder.file(L"My Filters/Renamed.pvxml"));

    FilterInfo* inner = top->get_subcategory(0)->get_filter(0);
    storage.remove_item(inner, top->get_subcategory(0), false, true);
    EXPECT_FALSE(fs::exists(fs::path(mine + "/\xC3/inner.pvxml")));
    // The text after << is evaluated only when the check fails, that is when there is a message,
    // so front() is not called on an empty list.
    EXPECT_TRUE(log.messages.empty()) << Zelk::IO::to_native_path(log.messages.front());
    storage.get_show_message_event().unbind();
}

// A storage that cannot be loaded is reported once and the library starts without its filters, even when it is
// the default storage, which is put back in its place at the same folder.
TEST(FilterUserStoragesTest, AStorageThatFailsToLoadIsReportedOnceAndLeftOut)
{
    LibraryFolder library;
    const std::wstring mine = library.folder.file(L"My Filters");
    Zelk::OS::Environment environment;
    // Declared outside the block because the storage is given its address: the storage must be
    // released and destroyed before the cache storage is released after the block.
    PVNLib::CacheStorage cache_storage(1u << 24, fs::temp_directory_path().wstring());
    {
        // Built by hand instead of through LoadedStorage, because the folder has to be spoilt
        // between the construction and the load.
        FilterStorage storage(environment, library.folder.path(), L"", &cache_storage, false);
        // Now a link to itself: the folder can never be listed.
        fs::remove_all(fs::path(mine));
        // A relative link target is resolved from the folder that holds the link, so "My Filters"
        // leads back to the link itself and opening it fails.
        fs::create_directory_symlink(fs::path("My Filters"), fs::path(mine));
        MessageLog log;
        storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
        storage.load(true);
        // Comparing the whole list also catches a second report, which could come when the default
        // storage is put back at the same broken folder.
        EXPECT_EQ(log.messages, std::vector<std::wstring>{L"Cannot load Custom Storage My Filters"});
        EXPECT_EQ(names_of(user_root(storage)), std::vector<std::wstring>{L"My Filters"});
        EXPECT_TRUE(storage.get_user_filters().empty());
        storage.get_show_message_event().unbind();
        storage.release();
    }
    cache_storage.release();
}
