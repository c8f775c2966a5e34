// The cache of filter texts and file times: the time rule and filters made from entries.
#include "StorageTestFolder.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utime.h>

using namespace PVNLib;
using ParvaneTests::StorageTestFolder;

namespace
{

// The name is built from the author, so "cached author" gives "Name cached author"; the other
// texts are the same for each entry.
CachedFilterInfo make_entry(uint64_t time, const std::wstring& author, int32_t major, int32_t minor)
{
    CachedFilterInfo entry;
    entry.m_time = time;
    entry.m_author = author;
    entry.m_name = Zelk::LocalizedString(L"Name " + author);
    entry.m_keywords = Zelk::LocalizedString(L"wood, oak");
    entry.m_description = Zelk::LocalizedString(L"A description");
    entry.m_version = Version(major, minor);
    return entry;
}

} // namespace

TEST(CachedFilterInfosTest, TimesWithinThreeSecondsAreTheSame)
{
    // File times count steps of 100 nanoseconds, so 30000000 steps are three seconds. The limit
    // itself still counts as the same time, in both directions; one step more does not.
    const uint64_t base = 133000000000000000ull;
    for (const auto& [file_time, same] : std::vector<std::pair<uint64_t, bool>>{{base, true},
                                                                                {base + 30000000, true},
                                                                                {base - 30000000, true},
                                                                                {base + 30000001, false},
                                                                                {base - 30000001, false},
                                                                                {base + 40000000, false}})
        EXPECT_EQ(is_cached_time_current(base, file_time), same) << file_time;

    StorageTestFolder folder;
    const std::wstring path = folder.file(L"epoch.pvxml");
    StorageTestFolder::write(path, "x");
    // Sets access and modification time to the Unix epoch, which is 116444736000000000 steps of
    // 100 nanoseconds after the start of 1601.
    utimbuf times{0, 0};
    ASSERT_EQ(::utime(std::filesystem::path(path).c_str(), &times), 0);
    EXPECT_EQ(Zelk::IO::get_file_time(path), 116444736000000000ull);
}

TEST(CachedFilterInfosTest, FilterFromAnEntryReadsItsFileWhenNeeded)
{
    StorageTestFolder folder;
    const std::wstring path = folder.file(L"Minimal.pvxml");
    std::filesystem::copy_file(PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml",
                               std::filesystem::path(path));

    // The entry takes the copied file's own time, while its author differs from the "tester" in
    // the file. The author therefore shows whether a text came from the entry or from the file.
    CachedFilterInfo entry = make_entry(Zelk::IO::get_file_time(path), L"cached author", 10, 8);
    FilterInfo brief;
    // With false the keywords are left out, but the name, author and time are taken and the filter
    // is bound to its file without being loaded.
    brief.init_from_cached_info(path, entry, false);
    EXPECT_EQ(brief.get_author(), L"cached author");
    EXPECT_EQ(brief.get_name(), L"Name cached author");
    EXPECT_TRUE(brief.get_keywords().is_empty());
    EXPECT_FALSE(brief.is_loaded());
    EXPECT_FALSE(brief.is_not_bound());
    EXPECT_EQ(static_cast<uint64_t>(brief.get_time()), entry.m_time);

    FilterInfo full;
    full.init_from_cached_info(path, entry, true);
    EXPECT_EQ(full.get_keywords(), Zelk::LocalizedString(L"wood, oak"));
    full.get_data_item(); // the file is read now
    EXPECT_TRUE(full.is_loaded());
    // Loading replaces the cached texts with those of the file, and an entry made from the filter
    // afterwards carries the new author.
    EXPECT_EQ(full.get_author(), L"tester");
    EXPECT_EQ(CachedFilterInfo::from_filter(full).m_author, L"tester");
}
