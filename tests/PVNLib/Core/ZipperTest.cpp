/*
 * Exercises packing folders into zip archives and reading the entries back, on real files under a
 * temporary folder that each test has to itself. The usual path fills a source folder, runs a
 * Zipper over it and closes it, then opens an Unzipper, reads its directory and extracts entries
 * into a memory Buffer. Further tests feed it archives with unsafe names, damaged data or patched
 * headers, and check both the error message and how many bytes came out before the refusal.
 */
#include "PVNLib/Core/Zipper.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace PVNLib::Utils;
namespace fs = std::filesystem;

namespace
{

// Takes extracted bytes in memory. The destructor releases the stream, so this also happens when
// an assertion leaves the test early.
struct Buffer
{
    Zelk::IO::MemoryStream stream;
    ~Buffer() { stream.release(); }
    std::string text() const
    {
        // Built from a pointer range, so that zero bytes in the data do not cut the text short.
        const auto* data = reinterpret_cast<const char*>(stream.get_data());
        return std::string(data, data + stream.get_size());
    }
};

void write_file(const fs::path& path, const std::string& content)
{
    // A file stream does not create folders, so the parents are made first. The stream is a
    // temporary that closes at the end of its statement: the file is complete on return, and an
    // existing one is replaced.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string, not an error; callers check the size or the
// content.
std::string read_bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ZipperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("parvane-zipper-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an earlier run that broke off may have left a folder of this
        // name.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "folder");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Expects a UTF-8 path. The test with a path that is not UTF-8 converts it with
    // from_native_path instead.
    std::wstring wide(const fs::path& path) const { return Zelk::Strings::from_utf8(path.string()); }

    fs::path m_root;
};

// Returns the message of a ZipOperationError only. Another library exception is recorded as a
// failure with its description, and so is a body that throws nothing; both then return an empty
// text, so the caller's comparison fails as well.
std::wstring message_of(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const ZipOperationError& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        ADD_FAILURE() << Zelk::Strings::narrow(Zelk::describe_exception(error));
        return {};
    }
    ADD_FAILURE() << "no ZipOperationError";
    return {};
}

} // namespace

TEST_F(ZipperTest, ZipsAFolderTreeSubfoldersFirst)
{
    write_file(m_root / "folder" / "a.txt", "alpha");
    // A long run of one letter compresses well, which lets the size check below show that the data
    // was really deflated.
    write_file(m_root / "folder" / "s" / "b.txt", std::string(20000, 'b'));
    // Files whose name starts with a dot are left out: four files are written here, but three are
    // counted and stored.
    write_file(m_root / "folder" / ".hidden", "hidden");
    write_file(m_root / "folder" / "s" / "\u00e9t\u00e9.txt", "summer");
    const fs::path archive = m_root / "out.zip";

    std::vector<std::pair<unsigned, unsigned>> progress;
    {
        Zipper zipper(wide(archive));
        zipper.zip_folder(wide(m_root / "folder"),
                          [&](unsigned done, unsigned total) { progress.emplace_back(done, total); });
        // The archive's directory is written when it is closed, so this must come before anything
        // reads the file.
        zipper.close();
    }

    // The archive is complete and its data correct.
    EXPECT_EQ(std::system(("unzip -tq '" + archive.string() + "' > /dev/null").c_str()), 0);
    // Reported once a file is done, counting from 1, against a total that is known from the start.
    EXPECT_EQ(progress, (std::vector<std::pair<unsigned, unsigned>>{{1, 3}, {2, 3}, {3, 3}}));

    Unzipper unzipper(wide(archive));
    unzipper.read_directory();
    std::vector<std::string> names;
    for (const ZipEntry& entry : unzipper.get_entries())
        names.push_back(entry.name);
    // Stops the test on a wrong count, since the names are indexed next.
    ASSERT_EQ(names.size(), 3u);
    // The subfolder's files (in listing order) come before the top-level file.
    EXPECT_EQ(names[2], "a.txt");
    // Both orders are accepted, as the listing order inside the subfolder is not fixed. The
    // escaped bytes are the UTF-8 form of the accented name.
    EXPECT_TRUE((names[0] == "s/b.txt" && names[1] == "s/\xc3\xa9t\xc3\xa9.txt") ||
                (names[1] == "s/b.txt" && names[0] == "s/\xc3\xa9t\xc3\xa9.txt"));
    for (const ZipEntry& entry : unzipper.get_entries())
    {
        if (entry.name == "s/b.txt")
        {
            EXPECT_EQ(entry.uncompressed_size, 20000u);
            EXPECT_LT(entry.compressed_size, 20000u);
        }
    }

    // First local header: UTF-8 names and the fastest deflate level (flags
    // 0x806), method 8, the zero DOS time and date 0x0020.
    const std::string bytes = read_bytes(archive);
    // The slices below reach byte 6 + 8 = 14.
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The fields are little-endian, so 06 08 reads as 0x0806. The length is given because the text
    // holds zero bytes and would otherwise end at the first.
    EXPECT_EQ(bytes.substr(6, 8), std::string("\x06\x08\x08\x00\x00\x00\x20\x00", 8));

    Buffer a;
    unzipper.extract(std::string("a.txt"), a.stream);
    EXPECT_EQ(a.text(), "alpha");
    Buffer b;
    // The wide overload must find the entry that is stored under its UTF-8 name.
    unzipper.extract(std::wstring(L"s/\u00e9t\u00e9.txt"), b.stream);
    EXPECT_EQ(b.text(), "summer");
    unzipper.close();
}

TEST_F(ZipperTest, FilterDecidesAndProgressCountsEveryFile)
{
    write_file(m_root / "folder" / "keep.txt", "k");
    write_file(m_root / "folder" / "skip.txt", "s");
    const fs::path archive = m_root / "out.zip";
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    unsigned calls = 0;
    {
        Zipper zipper(wide(archive));
        // The filter gets the folder relative to the one being zipped, which is empty at the top
        // level, and the bare file name.
        zipper.zip_folder(
            wide(m_root / "folder"),
            [&](const std::wstring& folder, const std::wstring& name) {
                asked.emplace_back(folder, name);
                return name == L"keep.txt";
            },
            [&](unsigned, unsigned total) {
                // A file the filter turns down still counts: two calls with a total of 2, though a
                // single entry is stored.
                ++calls;
                EXPECT_EQ(total, 2u);
            });
        zipper.close();
    }
    EXPECT_EQ(calls, 2u);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, L"");
    Unzipper unzipper(wide(archive));
    unzipper.read_directory();
    ASSERT_EQ(unzipper.get_entries().size(), 1u);
    EXPECT_EQ(unzipper.get_entries()[0].name, "keep.txt");
}

// A file that goes between the folder's listing and its turn (a writer's temporary renamed into place) fails
// the zipping with the file's open failure: the archive would not hold the folder as it was listed.
TEST_F(ZipperTest, AFileGoneSinceTheListingFailsTheZipping)
{
    write_file(m_root / "folder" / "a.txt", "first");
    write_file(m_root / "folder" / "b.txt.Xy12Ab", "temporary");
    write_file(m_root / "folder" / "c.txt", "last");
    unsigned calls = 0;
    Zipper zipper(wide(m_root / "out.zip"));
    // The filter is asked after the listing and right before the file is opened, so a rename
    // inside it falls exactly between the two. One file is finished by then, hence one progress
    // call.
    EXPECT_THROW(zipper.zip_folder(
                     wide(m_root / "folder"),
                     [&](const std::wstring&, const std::wstring& name) {
                         // The temporary takes its place just before its turn.
                         if (name == L"b.txt.Xy12Ab")
                             fs::rename(m_root / "folder" / "b.txt.Xy12Ab", m_root / "b.txt");
                         return true;
                     },
                     [&](unsigned, unsigned) { ++calls; }),
                 Zelk::IO::FileNotFound);
    // No progress is told for the file that failed nor for those after it.
    EXPECT_EQ(calls, 1u);
}

TEST_F(ZipperTest, EmptyFolderGivesAnEmptyArchive)
{
    const fs::path archive = m_root / "out.zip";
    unsigned calls = 0;
    // Caught here to print the library's own description, which the test framework would not show
    // for an unknown exception.
    try
    {
        Zipper zipper(wide(archive));
        zipper.zip_folder(wide(m_root / "folder"), [&](unsigned, unsigned) { ++calls; });
        zipper.close();
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::narrow(Zelk::describe_exception(error));
    }
    EXPECT_EQ(calls, 0u);
    // Only the end-of-directory record.
    EXPECT_EQ(read_bytes(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(ZipperTest, ExtractionByNameRules)
{
    write_file(m_root / "folder" / "a.txt", "alpha");
    const fs::path archive = m_root / "out.zip";
    {
        Zipper zipper(wide(archive));
        zipper.zip_folder(wide(m_root / "folder"));
        zipper.close();
    }
    Unzipper unzipper(wide(archive));
    unzipper.read_directory();
    Buffer out;
    // The overloads differ for an unknown name: the wide one returns quietly and writes nothing,
    // the narrow one throws.
    unzipper.extract(std::wstring(L"missing.txt"), out.stream);
    EXPECT_EQ(out.stream.get_size(), 0u);
    EXPECT_EQ(message_of([&] { unzipper.extract(std::string("missing.txt"), out.stream); }), L"unzLocateFile failed");
    // Names are case-sensitive.
    EXPECT_EQ(message_of([&] { unzipper.extract(std::string("A.TXT"), out.stream); }), L"unzLocateFile failed");
}

// A backup of 2,000 entries (made here), listed and every entry extracted by its name, as a restore does: each
// name finds its own entry, whole.
TEST_F(ZipperTest, ExtractingEveryEntryByNameFindsEach)
{
    constexpr int count = 2000;
    const fs::path folder = m_root / "entries";
    // Spread over ten subfolders of 200 files each, and every file's text holds its own number.
    for (int i = 0; i < count; ++i)
        write_file(folder / ("sub" + std::to_string(i % 10)) / ("entry" + std::to_string(i) + ".txt"),
                   "entry " + std::to_string(i));
    const fs::path archive = m_root / "entries.zip";
    {
        Zipper zipper(wide(archive));
        zipper.zip_folder(wide(folder));
        zipper.close();
    }
    Unzipper unzipper(wide(archive));
    unzipper.read_directory();
    std::size_t whole = 0;
    for (const ZipEntry& entry : unzipper.get_entries())
    {
        // Folder entries end in a slash and have no content to compare.
        if (entry.name.empty() || entry.name.back() == '/')
            continue;
        Buffer out;
        unzipper.extract(Zelk::Strings::from_utf8(entry.name), out.stream);
        // For "sub7/entry1237.txt" the word is found at 5, so the rest starts at 10 as "1237.txt";
        // dropping the last four characters leaves "1237". An entry that returned another's data
        // would not match.
        const std::string number = entry.name.substr(entry.name.find("entry") + 5);
        whole += out.text() == "entry " + number.substr(0, number.size() - 4) ? 1 : 0;
    }
    // Also shows that no entry is missing, as the loop itself would not notice.
    EXPECT_EQ(whole, static_cast<std::size_t>(count));
}

TEST_F(ZipperTest, RefusesUnsafeEntryNames)
{
    Unzipper unzipper(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR "/PVNLib/unsafe_names.zip"));
    unzipper.read_directory();
    // The directory lists unsafe names like the others; the refusal comes at extraction.
    ASSERT_EQ(unzipper.get_entries().size(), 5u);

    Buffer good;
    unzipper.extract(std::string("good.txt"), good.stream);
    EXPECT_EQ(good.text(), "good");

    // A step up at the start, an absolute path, more steps up than folders entered, and the same
    // trick with backslashes.
    for (const char* name : {"../evil.txt", "/abs.txt", "dir/../../up.txt", "win\\..\\x.txt"})
    {
        Buffer out;
        const std::wstring message = message_of([&] { unzipper.extract(std::string(name), out.stream); });
        EXPECT_NE(message.find(L"Unsafe entry name"), std::wstring::npos) << name;
        // Refused before the first byte is written.
        EXPECT_EQ(out.stream.get_size(), 0u);
    }
    Buffer out;
    // The wide overload forgives a missing name but not an unsafe one.
    EXPECT_THROW(unzipper.extract(std::wstring(L"../evil.txt"), out.stream), ZipOperationError);
    EXPECT_THROW(unzipper.extract(std::wstring(L"win/../x.txt"), out.stream), ZipOperationError);

    // Two dots count only as a whole path part, so "b..c" and "..d" are ordinary names. A drive
    // prefix and an empty name are refused.
    EXPECT_TRUE(is_safe_entry_name(L"a/b..c/..d"));
    EXPECT_FALSE(is_safe_entry_name(L".."));
    EXPECT_FALSE(is_safe_entry_name(L"C:x"));
    EXPECT_FALSE(is_safe_entry_name(L""));
}

TEST_F(ZipperTest, DamagedEntryIsReported)
{
    Unzipper unzipper(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR "/PVNLib/damaged.zip"));
    unzipper.read_directory();
    Buffer out;
    // Opening and listing succeed; minizip compares the checksum when the entry is closed, so the
    // error names that call.
    EXPECT_EQ(message_of([&] { unzipper.extract(std::string("data.txt"), out.stream); }),
              L"unzCloseCurrentFile failed");
}

// Entries whose recorded size or checksum lies are refused: an entry that inflates past its declared size (an
// inflate bomb) is read no further than that size and fails its checksum; one whose data end before it is named
// with both sizes (its checksum is never compared).
TEST_F(ZipperTest, EntriesThatLieAboutTheirSizeAreRefused)
{
    write_file(m_root / "folder" / "big.txt", std::string(300000, 'z'));
    {
        Zipper zipper(wide(m_root / "good.zip"));
        zipper.zip_folder(wide(m_root / "folder"));
        zipper.close();
    }
    const std::string good = read_bytes(m_root / "good.zip");
    const std::size_t central = good.find("PK\x01\x02");
    ASSERT_EQ(good.compare(0, 4, "PK\x03\x04"), 0);
    ASSERT_NE(central, std::string::npos);
    // The local header and the central record carry the checksum and the uncompressed size.
    const auto patch = [&](std::size_t local_offset, std::size_t central_offset, std::uint32_t value) {
        // Works on a copy, so each case starts from the good archive and carries one lie.
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
        {
            // Written low byte first: 1000 is 0x3E8 and becomes E8 03 00 00. Both headers get the
            // same value, so they agree with each other and only the data can contradict them.
            bytes[local_offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
            bytes[central + central_offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string archive;
        const wchar_t* message;
        // Upper limit for the bytes that may reach the output before the refusal.
        std::uint64_t most_written;
    };
    // The uncompressed size lies at offset 22 of the local header and 24 of the central record,
    // the checksum at 14 and 16. With 1000 declared, reading stops there and the checksum of that
    // part does not match. With 400000, the data end at 300000. With a false checksum, all 300000
    // bytes are written before the closing comparison fails.
    const Case cases[] = {
        {"declared smaller (inflate bomb)", patch(22, 24, 1000), L"unzCloseCurrentFile failed", 1000},
        {"declared larger", patch(22, 24, 400000),
         L"Entry 'big.txt' of the archive is smaller than its declared size (300000 of 400000 bytes).", 300000},
        {"checksum", patch(14, 16, 0x12345678), L"unzCloseCurrentFile failed", 300000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write_file(m_root / "lying.zip", c.archive);
        Unzipper unzipper(wide(m_root / "lying.zip"));
        unzipper.read_directory();
        Buffer out;
        EXPECT_EQ(message_of([&] { unzipper.extract(std::string("big.txt"), out.stream); }), c.message);
        EXPECT_LE(out.stream.get_size(), c.most_written);
    }
}

// An archive whose path holds bytes that are not UTF-8 (as the system's own listings hand them over) is
// written and read at exactly that path.
TEST_F(ZipperTest, ArchivePathsKeepBytesThatAreNotUtf8)
{
    // The bytes FF and FE never occur in UTF-8, yet a Linux file name may hold them.
    const std::string native = (m_root / "raw\xff\xfe.zip").string();
    const std::wstring path = Zelk::IO::from_native_path(native);
    write_file(m_root / "folder" / "a.txt", "alpha");
    try
    {
        Zipper zipper(path);
        zipper.zip_folder(wide(m_root / "folder"));
        zipper.close();
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::narrow(Zelk::describe_exception(error));
    }
    // Looks the file up by its native bytes, so the wide path must have been turned back into
    // exactly those.
    ASSERT_TRUE(fs::exists(fs::path(native)));
    Unzipper unzipper(path);
    unzipper.read_directory();
    Buffer out;
    unzipper.extract(std::string("a.txt"), out.stream);
    EXPECT_EQ(out.text(), "alpha");
}

TEST_F(ZipperTest, FailedOpenAndCloseRaise)
{
    // Both constructors open their file, so the error comes before any other call; missing parent
    // folders are not created.
    EXPECT_EQ(message_of([&] { Zipper zipper(wide(m_root / "no" / "such" / "folder" / "x.zip")); }), L"zipOpen failed");
    EXPECT_EQ(message_of([&] { Unzipper unzipper(wide(m_root / "missing.zip")); }), L"unzOpen failed");

    // A device that refuses every write: the archive cannot be finished, and the failure names the minizip
    // call that the write failed in.
    if (fs::exists("/dev/full"))
    {
        write_file(m_root / "folder" / "a.txt", "alpha");
        Zipper zipper(L"/dev/full");
        // Zipping and closing share one body because buffering decides which call first meets the
        // failed write. Any of the three messages below is therefore accepted.
        const std::wstring message = message_of([&] {
            zipper.zip_folder(wide(m_root / "folder"));
            zipper.close();
        });
        EXPECT_TRUE(message == L"zipWriteInFileInZip failed" || message == L"zipCloseFileInZip failed" ||
                    message == L"zipClose failed")
            << Zelk::Strings::to_utf8(message);
    }
}
