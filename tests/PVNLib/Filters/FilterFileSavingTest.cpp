// Filter file names made from filter names, saving filter files as one step, and loading on demand.
#include "StorageTestFolder.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"

#include "Zelk_Core/Exception.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PVNLib;
using ParvaneTests::StorageTestFolder;

namespace
{

std::unique_ptr<FilterInfo> load_fixture()
{
    auto info = std::make_unique<FilterInfo>();
    Version version;
    EXPECT_EQ(info->load(ParvaneTests::MINIMAL_FILTER_PATH, version), FILTER_READ_OK);
    return info;
}

} // namespace

TEST(FilterFileSavingTest, FileNamesFromFilterNames)
{
    StorageTestFolder folder;
    ASSERT_FALSE(folder.path().empty());
    EXPECT_EQ(make_filter_file_path(L"Red/Blue:Hot?", folder.path()), folder.file(L"Red_Blue_Hot_.pvxml"));
    StorageTestFolder::write(folder.file(L"Red_Blue_Hot_.pvxml"), "x");
    EXPECT_EQ(make_filter_file_path(L"Red/Blue:Hot?", folder.path()), folder.file(L"Red_Blue_Hot_ (1).pvxml"));
    StorageTestFolder::write(folder.file(L"Red_Blue_Hot_ (1).pvxml"), "x");
    EXPECT_EQ(make_filter_file_path(L"Red/Blue:Hot?", folder.path()), folder.file(L"Red_Blue_Hot_ (2).pvxml"));

    EXPECT_EQ(make_filter_file_path(L"a\tb\x7f"
                                    L"c<>|\"*\\",
                                    folder.path()),
              folder.file(L"a_b_c______.pvxml"));
    EXPECT_EQ(make_filter_file_path(L" Bl\u00e4tter . ", folder.path()), folder.file(L" Bl\u00e4tter . .pvxml"));
    // Leading dots would hide the file from the folder's listing.
    EXPECT_EQ(make_filter_file_path(L"..", folder.path()), folder.file(L"__.pvxml"));
    EXPECT_EQ(make_filter_file_path(L".Dusk.v2", folder.path()), folder.file(L"_Dusk.v2.pvxml"));
    // An empty name would name a file beside the folder.
    EXPECT_THROW(make_filter_file_path(L"", folder.path()), Zelk::ArgumentError);
}

TEST(FilterFileSavingTest, SavingWritesTheWholeFileAndBindsTheFilter)
{
    StorageTestFolder folder;
    std::unique_ptr<FilterInfo> copy = clone_filter_info(*load_fixture());
    EXPECT_TRUE(copy->is_not_bound());
    copy->save(L""); // not bound: nothing
    EXPECT_TRUE(folder.list().empty());

    const std::wstring path = folder.file(L"sub/Minimal.pvxml");
    save_filter_file(*copy, path);
    EXPECT_EQ(folder.list(L"sub"), std::vector<std::wstring>{L"Minimal.pvxml"}); // no temporary file stays
    EXPECT_FALSE(copy->is_not_bound());
    EXPECT_EQ(copy->get_path(), path);
    EXPECT_GT(copy->get_time(), 0);

    FilterInfo read;
    Version version;
    ASSERT_EQ(read.load(path, version), FILTER_READ_OK);
    EXPECT_EQ(read.get_name(), copy->get_name());
    EXPECT_EQ(read.get_presets_count(), copy->get_presets_count());

    // A filter that cannot be written leaves the file as it was.
    const std::string before = StorageTestFolder::read(path);
    FilterInfo empty;
    empty.set_new_data(std::make_unique<Serialization::DataItem>(L"Filter"));
    EXPECT_THROW(save_filter_file(empty, path), Zelk::StateError);
    EXPECT_EQ(StorageTestFolder::read(path), before);
    EXPECT_EQ(folder.list(L"sub"), std::vector<std::wstring>{L"Minimal.pvxml"});

    // A bound filter saves to its own path, keeping the file's permissions.
    ASSERT_EQ(::chmod(Zelk::Strings::to_utf8(path).c_str(), 0644), 0);
    read.get_preset(0).set_notes(L"saved again");
    read.save(L"ignored");
    FilterInfo again;
    ASSERT_EQ(again.load(path, version), FILTER_READ_OK);
    EXPECT_EQ(again.get_preset(0).get_notes(), L"saved again");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(Zelk::Strings::to_utf8(path).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(FilterFileSavingTest, UnreadableFileFailsToLoadOnDemand)
{
    StorageTestFolder folder;
    const std::wstring path = folder.file(L"Empty.pvxml");
    StorageTestFolder::write(path, "");
    FilterInfo info;
    info.set_localized_name(Zelk::LocalizedString(L"Broken"));
    // Bind the filter to the file without loading it, as a header read would.
    std::vector<uint8_t> none;
    info.replace_file(path, none);
    EXPECT_FALSE(info.is_loaded());
    try
    {
        info.get_data_item();
        FAIL() << "no exception";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Could not read filter 'Broken', status (6), client version required (0.000).");
    }
    EXPECT_FALSE(info.is_loaded());
}
