// A hostile custom-filters folder: links to a folder outside, to a file outside and back to an ancestor. Nothing
// outside the library is listed, read, copied, moved or deleted, whatever the storage does with the folder.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/UserStorages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

namespace fs = std::filesystem;

// Every entry below a folder, links included but not followed: its kind and, for files, its bytes.
std::map<std::wstring, std::string> snapshot(const std::wstring& folder)
{
    std::map<std::wstring, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(fs::path(folder)); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path relative = fs::relative(it->path(), fs::path(folder));
        if (it->is_symlink())
            entries[relative.wstring()] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative.wstring()] = "folder";
        else
            entries[relative.wstring()] = StorageTestFolder::read(it->path().wstring());
    }
    return entries;
}

// The library: "My Filters" with Real.pvxml, Wood/Oak.pvxml (and Wood/Up, a link back to My Filters),
// Stone/Slate.pvxml (and Stone/Out, a link to the outside folder), Birch/Birch.pvxml, a folder link
// LinkedFolder and a file link Linked.pvxml to the outside folder; "Target" is an empty folder to copy and
// move into. Outside: Outside.pvxml, Sub/Deep.pvxml and secret.txt.
struct HostileLibrary
{
    HostileLibrary()
    {
        put_filter(outside.file(L"Outside.pvxml"));
        put_filter(outside.file(L"Sub/Deep.pvxml"));
        put_filter(outside.file(L"Birch/Birch.pvxml"));
        StorageTestFolder::write(outside.file(L"secret.txt"), "root:x:0:0");
        put_filter(mine() + L"/Real.pvxml");
        put_filter(mine() + L"/Wood/Oak.pvxml");
        put_filter(mine() + L"/Stone/Slate.pvxml");
        put_filter(mine() + L"/Birch/Birch.pvxml");
        fs::create_directories(fs::path(mine() + L"/Target"));
        fs::create_directory_symlink(fs::path(outside.path()), fs::path(mine() + L"/LinkedFolder"));
        fs::create_symlink(fs::path(outside.file(L"Outside.pvxml")), fs::path(mine() + L"/Linked.pvxml"));
        fs::create_directory_symlink(fs::path(mine()), fs::path(mine() + L"/Wood/Up"));
        fs::create_directory_symlink(fs::path(outside.path()), fs::path(mine() + L"/Stone/Out"));
        before = snapshot(outside.path());
        loaded = std::make_unique<LoadedStorage>(library.folder.path());
    }

    std::wstring mine() const { return library.folder.file(L"My Filters"); }
    FilterStorage& storage() { return loaded->storage; }
    FilterCategoryUser& top()
    {
        return *Zelk::checked_cast<FilterCategoryUserRoot>(storage().get_user_root())->get_default_category();
    }
    FilterCategoryUser& folder(const std::wstring& below)
    {
        return *Zelk::checked_cast<FilterCategoryUser>(top().find_category(mine() + L"/" + below));
    }

    StorageTestFolder outside;
    LibraryFolder library;
    std::map<std::wstring, std::string> before;
    std::unique_ptr<LoadedStorage> loaded;
};

} // namespace

TEST(FilterStorageLinksTest, LinksAreNeitherListedNorFollowedByAnyOperation)
{
    HostileLibrary library;
    FilterStorage& storage = library.storage();
    FilterCategoryUser& top = library.top();

    // Listed: the real filters and folders only.
    std::vector<std::wstring> paths;
    for (const auto& filter : storage.get_user_filters())
        paths.push_back(filter->get_path());
    std::sort(paths.begin(), paths.end());
    const std::wstring mine = library.mine();
    EXPECT_EQ(paths, (std::vector<std::wstring>{mine + L"/Birch/Birch.pvxml", mine + L"/Real.pvxml",
                                                mine + L"/Stone/Slate.pvxml", mine + L"/Wood/Oak.pvxml"}));
    EXPECT_EQ(names_of(top), (std::vector<std::wstring>{L"Birch", L"Stone", L"Target", L"Wood"}));
    EXPECT_EQ(count_tree_entries(mine), 1u + 4u + 4u);

    // Removals are checked against the storage's folders as they resolve.
    EXPECT_TRUE(storage.may_remove(mine + L"/Real.pvxml"));
    EXPECT_FALSE(storage.may_remove(mine + L"/Linked.pvxml"));
    EXPECT_FALSE(storage.may_remove(mine + L"/LinkedFolder/secret.txt"));
    EXPECT_FALSE(storage.may_remove(mine + L"/Wood/Up/Real.pvxml"));
    EXPECT_FALSE(storage.may_remove(mine + L"/../../secret.txt"));

    // Copying a folder that holds a link: the link is neither copied nor followed. Moving it copies it the same
    // way and deletes what was copied: the link stays in the old folder, which stays with it.
    FilterCategoryUser& target = library.folder(L"Target");
    target.copy_items({&library.folder(L"Stone")}, storage);
    EXPECT_EQ(StorageTestFolder::read(mine + L"/Target/Stone/Slate.pvxml"),
              StorageTestFolder::read(MINIMAL_FILTER_PATH));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(mine + L"/Target/Stone/Out"))));
    PVNLib::FilterCategoryItems moved1{&library.folder(L"Stone")};
    target.move_items(moved1, &top, storage);
    EXPECT_FALSE(fs::exists(fs::path(mine + L"/Stone/Slate.pvxml")));
    EXPECT_TRUE(fs::is_symlink(fs::path(mine + L"/Stone/Out")));
    EXPECT_EQ(StorageTestFolder::read(mine + L"/Target/Stone - Copy/Slate.pvxml"),
              StorageTestFolder::read(MINIMAL_FILTER_PATH));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(mine + L"/Target/Stone - Copy/Out"))));

    // A folder that became a link to outside after it was read: deleting its filter leaves the outside file.
    FilterInfo* birch = library.folder(L"Birch").get_filter(0);
    fs::rename(fs::path(mine + L"/Birch"), fs::path(mine + L"/Birch.away"));
    fs::create_directory_symlink(fs::path(library.outside.file(L"Birch")), fs::path(mine + L"/Birch"));
    storage.remove_item(birch, &library.folder(L"Birch"), false, true);

    // Deleting a category with its files: its own files go, the link back up is removed as a link (what it leads
    // to stays), and so the folder goes too.
    storage.remove_item(&library.folder(L"Wood"), &top, false, true);
    EXPECT_FALSE(fs::exists(fs::path(mine + L"/Wood/Oak.pvxml")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(mine + L"/Wood"))));
    EXPECT_TRUE(fs::exists(fs::path(mine + L"/Real.pvxml")));

    // Deleting everything that is listed.
    // Target holds a folder with a link to the outside folder: the link goes, the outside stays (checked below).
    storage.remove_item(&library.folder(L"Target"), &top, false, true);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(mine + L"/Target"))));
    storage.remove_item(&library.folder(L"Birch"), &top, false, true);
    while (!top.get_filters().empty())
        storage.remove_item(top.get_filter(0), &top, false, true);
    EXPECT_EQ(snapshot(library.outside.path()), library.before);
    EXPECT_TRUE(fs::is_symlink(fs::path(mine + L"/LinkedFolder")));
    EXPECT_TRUE(fs::is_symlink(fs::path(mine + L"/Linked.pvxml")));
}
