// Hostile zip archives: entry names that would leave the extraction folder,
// a truncated archive and an entry whose data fail their CRC. The files are
// made by fuzz/make_corpus.sh.
#include <gtest/gtest.h>

#include <string>

#include "PVNLib/Core/Zipper.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

using PVNLib::Utils::Unzipper;

namespace
{

std::wstring hostile_path(const std::string& name)
{
    return Zelk::Strings::from_utf8(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/hostile/" + name);
}

// The error class and message of a step, empty when it succeeds.
template <class Step>
std::string error_of(Step&& step)
{
    try
    {
        step();
    }
    catch (const Zelk::Exception& e)
    {
        return Zelk::Strings::to_utf8(e.get_type_name() + L": " + e.get_message());
    }
    return "";
}

struct UnsafeArchive
{
    const char* file;
    const char* entry;     // as stored
    const char* wide_name; // the name callers ask for, with forward slashes
};

const UnsafeArchive unsafe_archives[] = {
    {"zip_parent_entry.zip", "../x", "../x"},
    {"zip_absolute_entry.zip", "/etc/x", "/etc/x"},
    {"zip_backslash_parent_entry.zip", "a\\..\\..\\x", "a/../../x"},
};

class HostileZipTest : public ::testing::TestWithParam<UnsafeArchive>
{
};

// The directory lists the entry as stored; extracting it is refused by
// either name before any data are written.
TEST_P(HostileZipTest, UnsafeEntryNameIsRefused)
{
    const UnsafeArchive& c = GetParam();
    Unzipper archive(hostile_path(c.file));
    archive.read_directory();
    ASSERT_EQ(archive.get_entries().size(), 1u);
    EXPECT_EQ(archive.get_entries()[0].name, c.entry);

    const std::string expected =
        std::string("PVNLib::Utils::ZipOperationError: Unsafe entry name '") + c.entry + "' refused";
    Zelk::IO::MemoryStream out;
    EXPECT_EQ(error_of([&] { archive.extract(std::string(c.entry), out); }), expected);
    EXPECT_EQ(error_of([&] { archive.extract(Zelk::Strings::from_utf8(c.wide_name), out); }), expected);
    EXPECT_EQ(out.get_size(), 0u);
    out.release();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileZipTest, ::testing::ValuesIn(unsafe_archives),
                         [](const ::testing::TestParamInfo<UnsafeArchive>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.size() - 4);
                         });

TEST(HostileZipTest, TruncatedArchiveDoesNotOpen)
{
    EXPECT_EQ(error_of([] { Unzipper archive(hostile_path("zip_truncated.zip")); }),
              "PVNLib::Utils::ZipOperationError: unzOpen failed");
}

TEST(HostileZipTest, EntryFailingItsCrcIsReported)
{
    Unzipper archive(hostile_path("zip_bad_crc.zip"));
    archive.read_directory();
    ASSERT_EQ(archive.get_entries().size(), 1u);
    Zelk::IO::MemoryStream out;
    EXPECT_EQ(error_of([&] { archive.extract(std::string("a.txt"), out); }),
              "PVNLib::Utils::ZipOperationError: unzCloseCurrentFile failed");
    out.release();
}

} // namespace
