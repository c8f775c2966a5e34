// The messages of failed opens and saves of pictures, provoked for real: a missing file, no permission, a full
// disk (a file-size limit), a damaged file, a folder in the way. Each names the file and gives the reason in
// words, with no error code and no system call.
#include "Application/Browser/ImageFileWriter.h"
#include "support/FileSizeLimit.h"
#include "Application/Services/FileFailureText.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class FileFailureTextTest : public ::testing::Test
{
protected:
    FileFailureTextTest()
    {
        std::string pattern = (fs::temp_directory_path() / "parvane-failures-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~FileFailureTextTest() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The message of the failure the action provokes, through the describer of its kind.
    static std::wstring message_of(const std::function<void()>& action,
                                   const std::function<std::wstring(const Zelk::Exception&)>& describe)
    {
        try
        {
            action();
        }
        catch (const Zelk::Exception& error)
        {
            return describe(error);
        }
        ADD_FAILURE() << "nothing failed";
        return {};
    }

    static void expect_clear(const std::string& what, const std::wstring& text, const std::wstring& name,
                             const std::wstring& reason)
    {
        const std::string shown = Zelk::Strings::narrow(text);
        EXPECT_NE(text.find(L"'" + name + L"'"), std::wstring::npos) << what << ": " << shown;
        EXPECT_NE(text.find(reason), std::wstring::npos) << what << ": " << shown;
        for (const wchar_t* jargon : {L"error code", L"::", L"failed with", L"Unknown error", L"XXXXXX"})
            EXPECT_EQ(text.find(jargon), std::wstring::npos) << what << ": " << shown;
    }

    fs::path root;
};

TEST_F(FileFailureTextTest, FailedPictureOpensAndSavesNameTheFileAndTheReason)
{
    ASSERT_FALSE(root.empty());
    std::ofstream(root / "Damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    std::ofstream(root / "Locked.png", std::ios::binary) << "x";
    fs::permissions(root / "Locked.png", fs::perms::none);
    fs::create_directories(root / "Folder.png");
    std::ofstream(root / "Empty.png", std::ios::binary).flush();
    std::ofstream(root / "Notes.png", std::ios::binary) << "these are words, not pixels\n";
    {
        // A PNG of 100000 x 100000 RGBA pixels, its signature, header and an empty data chunk: too large to hold.
        std::ofstream huge(root / "Huge.png", std::ios::binary);
        const unsigned char header[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0,    13,
                                        'I',  'H', 'D', 'R', 0,    1,    0x86, 0xa0, 0,    1, 0x86, 0xa0,
                                        8,    6,   0,   0,   0,    0xa8, 0x52, 0x0b, 0xc8, 0, 0,    0,
                                        0,    'I', 'D', 'A', 'T',  0x35, 0xaf, 0x06, 0x1e};
        huge.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    const bool privileged = ::geteuid() == 0;

    struct Open
    {
        const char* what;
        std::wstring name;
        std::wstring reason;
        bool denied_to_users_only;
    };
    const Open opens[] = {
        {"missing file", L"Missing.png", L"the file does not exist", false},
        {"no permission", L"Locked.png", L"permission is denied", true},
        {"corrupt file", L"Damaged.png", L"", false},
        // What the file is, never the format number the reading asked for.
        {"empty file", L"Empty.png", L"the file is empty.", false},
        {"no picture", L"Notes.png", L"it is not a picture of a kind Parvane reads.", false},
        {"too large", L"Huge.png", L"Image of 100000x100000 pixels exceeds the image memory budget", false},
    };
    for (const Open& c : opens)
    {
        if (c.denied_to_users_only && privileged)
            continue; // the superuser reads a file without permissions
        const std::wstring path = (root / c.name).wstring();
        const std::wstring text = message_of(
            [&] {
                Zelk::IO::File file(path, Zelk::IO::File::mode_read);
                Zelk::Graphics::BitmapRGBA_U8 picture;
                Zelk::Graphics::load_bitmap(picture, file, false, Zelk::Graphics::storage_any, false, nullptr);
            },
            [&](const Zelk::Exception& error) { return PVN::describe_open_failure(path, error); });
        expect_clear(c.what, text, c.name, L"could not be opened: " + c.reason);
        EXPECT_EQ(text.find(L"was expected"), std::wstring::npos) << Zelk::Strings::narrow(text);
    }

    struct Save
    {
        const char* what;
        fs::path path;
        std::wstring reason;
    };
    // sysfs refuses new files to every user, the superuser too.
    const Save saves[] = {
        {"missing folder", root / "missing" / "Saved.png", L"the folder does not exist"},
        {"no permission", fs::path("/sys") / "Saved.png", L"permission is denied"},
        {"a folder in the way", root / "Folder.png", L"it is not a regular file"},
    };
    const std::vector<char> block(64u << 10, 'p');
    const auto write_block = [&](Zelk::IO::Stream& stream) { stream.write(block.size(), block.data()); };
    for (const Save& c : saves)
    {
        const std::wstring path = c.path.wstring();
        const std::wstring text =
            message_of([&] { PVN::write_image_file(path, write_block); },
                       [&](const Zelk::Exception& error) { return PVN::describe_save_failure(path, error); });
        expect_clear(c.what, text, c.path.filename().wstring(), L"could not be saved: " + c.reason);
    }

    // A full disk, as a file-size limit below the picture's size.
    const std::wstring full = (root / "Full.png").wstring();
    std::ofstream(root / "Full.png") << "old picture";
    std::wstring text;
    {
        ParvaneTest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.applied());
        try
        {
            PVN::write_image_file(full, write_block);
        }
        catch (const Zelk::Exception& error)
        {
            text = PVN::describe_save_failure(full, error);
        }
    }
    expect_clear("disk full", text, L"Full.png", L"could not be saved: the disk is full");
    std::ifstream kept(root / "Full.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "old picture");
}

} // namespace
