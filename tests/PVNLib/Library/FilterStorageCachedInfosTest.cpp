// The file of cached filter texts: what is written, what is read back and what a damaged file leaves.
#include "../Filters/StorageTestFolder.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Library/FilterStorage.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using ParvaneTests::StorageTestFolder;

namespace
{

// The name is built from the author, so the entry for bob is called "Name bob". The version is a
// parameter so that a test can store one that differs from the program's own.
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

const char* const HEADER = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

TEST(FilterStorageCachedInfosTest, WrittenEntriesReadBackWithTheProgramVersion)
{
    StorageTestFolder folder;
    const std::wstring file = folder.file(L"CachedInfos.xml");
    CachedFilterInfos cache;
    read_cached_infos_file(cache, file); // no file: nothing
    EXPECT_TRUE(cache.empty());

    cache[L"Custom Filters_b"] = make_entry(5, L"bob", 9, 1);
    cache[L"Custom Filters_a"] = make_entry(7, L"", 10, 8);
    cache[L"Custom Filters_gone"] = make_entry(9, L"carol", 10, 8);
    // An entry is written only if its id is both cached and in this list: "not cached" has no
    // entry and adds nothing, and "Custom Filters_gone" has an entry but is not listed, which
    // leaves two of the three.
    write_cached_infos_file(cache, {L"Custom Filters_a", L"Custom Filters_b", L"not cached"}, file);
    // The write leaves no second file, such as a temporary one, beside the cache.
    EXPECT_EQ(folder.list(), std::vector<std::wstring>{L"CachedInfos.xml"});

    CachedFilterInfos read;
    read_cached_infos_file(read, file);
    ASSERT_EQ(read.size(), 2u); // the entry of a filter that is gone is dropped
    const CachedFilterInfo& b = read.at(L"Custom Filters_b");
    EXPECT_EQ(b.m_time, 5u);
    EXPECT_EQ(b.m_author, L"bob");
    EXPECT_EQ(b.m_name, Zelk::LocalizedString(L"Name bob"));
    EXPECT_EQ(b.m_keywords, Zelk::LocalizedString(L"wood, oak"));
    EXPECT_EQ(b.m_version, get_application_version()); // not the entry's own 9.001
    // An empty author comes back as an empty text and does not cost the entry its place.
    EXPECT_EQ(read.at(L"Custom Filters_a").m_author, L"");
}

TEST(FilterStorageCachedInfosTest, UnreadableFileKeepsEarlierEntriesAndStaysInPlace)
{
    StorageTestFolder folder;
    const std::wstring file = folder.file(L"CachedInfos.xml");
    const std::string good =
        "<Info id=\"first\" time=\"1\" author=\"a\" name-en=\"One\" keywords-en=\"\" description-en=\"\" "
        "major_version=\"10\" minor_version=\"8\"/>\n";
    // The id is that of the entry above, but time, author and name differ, so the author read back
    // tells which of the two was kept.
    const std::string twice =
        "<Info id=\"first\" time=\"2\" author=\"b\" name-en=\"Two\" keywords-en=\"\" description-en=\"\" "
        "major_version=\"10\" minor_version=\"8\"/>\n";
    // Here keywords-en is missing altogether, while the two entries above have it with an empty
    // value.
    const std::string no_keywords = "<Info id=\"third\" time=\"3\" author=\"c\" name-en=\"Three\" description-en=\"\" "
                                    "major_version=\"10\" minor_version=\"8\"/>\n";
    const std::string contents =
        std::string(HEADER) + "<FilterCachedInfos>\n" + good + twice + no_keywords + "</FilterCachedInfos>\n";
    StorageTestFolder::write(file, contents);

    CachedFilterInfos cache;
    read_cached_infos_file(cache, file);
    // Three entries go in and one remains: the second "first" does not replace the earlier one,
    // and "third" is not added.
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.at(L"first").m_author, L"a"); // the first of two entries counts
    // The file is left for the next write of the cache to replace.
    EXPECT_EQ(folder.list(), std::vector<std::wstring>{L"CachedInfos.xml"});
    EXPECT_EQ(StorageTestFolder::read(file), contents);
}
