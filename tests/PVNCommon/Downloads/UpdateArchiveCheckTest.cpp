// The check of a downloaded update: a whole gzip-compressed tar archive passes; a body cut short, spoilt, padded
// with data or not an archive at all is refused with a message, from bytes and from a file.
#include "PVNCommon/Downloads/UpdateArchiveCheck.h"

#include "support/InstallerArchive.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{

using ParvaneTests::gzip;
using ParvaneTests::make_tar;
using PVNCommon::UpdateArchiveCheck;

// The check's message, empty when the bytes pass.
std::wstring refusal(const std::string& bytes)
{
    try
    {
        UpdateArchiveCheck::check_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    catch (const Zelk::StateError& error)
    {
        return error.get_message();
    }
    return std::wstring();
}

TEST(UpdateArchiveCheck, OnlyAWholeArchivePasses)
{
    const std::string archive = ParvaneTests::installer_archive();
    ASSERT_EQ(refusal(archive), L"");

    std::string tar = make_tar({{"a.txt", "hello"}});
    std::string spoilt_header = tar;
    spoilt_header[10] ^= 1;
    std::string spoilt_data = archive;
    spoilt_data[spoilt_data.size() / 2] ^= 0x55;
    std::string spoilt_crc = archive;
    spoilt_crc[spoilt_crc.size() - 6] ^= 1;
    const struct
    {
        const char* what;
        std::string bytes;
        const wchar_t* reason;
    } rows[] = {
        {"empty", "", L"it is cut short."},
        {"garbage", std::string(4000, 'x'), L"its compressed data is damaged."},
        {"cut short", archive.substr(0, archive.size() - 100), L"it is cut short."},
        {"one byte short", archive.substr(0, archive.size() - 1), L"it is cut short."},
        {"bytes after the end", archive + "x", L"there are bytes after its end."},
        {"a second member", archive + archive, L"there are bytes after its end."},
        {"spoilt data", spoilt_data, nullptr},
        {"spoilt CRC", spoilt_crc, L"its compressed data is damaged."},
        {"not tar", gzip(std::string(2048, 'q')), L"an entry's header is damaged."},
        {"spoilt header", gzip(spoilt_header), L"an entry's header is damaged."},
        {"no end", gzip(tar.substr(0, tar.size() - 1024)), L"it has no end."},
        {"entry cut short", gzip(tar.substr(0, 600)), L"its last entry is cut short."},
        {"no files", gzip(std::string(1024, '\0')), L"it holds no files."},
        {"data after the end", gzip(tar + make_tar({{"b", "x"}})), L"there is data after its end."},
    };
    for (const auto& row : rows)
    {
        const std::wstring message = refusal(row.bytes);
        // A spoilt deflate stream fails wherever it is found first; it never passes.
        if (row.reason == nullptr)
        {
            EXPECT_NE(message, L"") << row.what;
        }
        else
        {
            EXPECT_EQ(message, std::wstring(L"The downloaded update is not a whole installer archive: ") + row.reason)
                << row.what;
        }
    }
}

TEST(UpdateArchiveCheck, AFileIsReadToItsEnd)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("update_check_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string archive = ParvaneTests::installer_archive();
    std::ofstream(folder / "whole.tar.gz", std::ios::binary) << archive;
    std::ofstream(folder / "short.tar.gz", std::ios::binary) << archive.substr(0, archive.size() - 8);
    EXPECT_NO_THROW(UpdateArchiveCheck::check_file(Zelk::Strings::from_utf8((folder / "whole.tar.gz").string())));
    EXPECT_THROW(UpdateArchiveCheck::check_file(Zelk::Strings::from_utf8((folder / "short.tar.gz").string())),
                 Zelk::StateError);
    EXPECT_THROW(UpdateArchiveCheck::check_file(Zelk::Strings::from_utf8((folder / "missing.tar.gz").string())),
                 Zelk::SystemCallError);
    std::filesystem::remove_all(folder);
}

} // namespace
