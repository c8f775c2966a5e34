// The import of pictures into a project, headless on a temporary project: the statuses of a batch and the files
// left in the project folder, a cancel and a release while the worker runs, a checksum collision, and the
// checksum taken a block at a time against the framework's one-call value.
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/ProjectImportManager.h"
#include "Application/Documents/Model/ProjectImportRules.h"
#include "Application/Documents/Model/XProject.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/RendererReference.h"

#include "support/ControlEvents.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
using Record = PVN::ProjectImportManager::ImportRecord;

TEST(ProjectImportRulesTest, BlockChecksumsEqualTheOneCallValue)
{
    // Larger than a few blocks, of an odd size, fed in odd pieces so that blocks start at odd offsets too.
    std::vector<unsigned char> bytes(3 * (1 << 20) + 12345);
    std::mt19937 random(7);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    Zelk::Adler32 one_call;
    one_call.update(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    for (const std::size_t piece : {std::size_t(1) << 20, std::size_t(4097), std::size_t(1)})
    {
        PVN::ImportChecksum streamed;
        for (std::size_t offset = 0; offset < bytes.size(); offset += piece)
            streamed.add(bytes.data() + offset, std::min(piece, bytes.size() - offset));
        EXPECT_EQ(streamed.get_value(), one_call.get_value()) << piece;
    }
}

TEST(ProjectImportRulesTest, ThumbnailSizesAndExtensions)
{
    struct Size
    {
        std::int32_t width, height, thumbnail_width, thumbnail_height;
    };
    for (const Size& test : {Size{1000, 500, 128, 64}, Size{500, 1000, 64, 128}, Size{100, 40, 100, 40},
                             Size{129, 3, 128, 3}, Size{1, 1, 1, 1}, Size{0, 50, 0, 0}, Size{60000, 1, 128, 1}})
    {
        std::int32_t width = -1;
        std::int32_t height = -1;
        PVN::get_import_thumbnail_size(test.width, test.height, width, height);
        EXPECT_EQ(width, test.thumbnail_width) << test.width << "x" << test.height;
        EXPECT_EQ(height, test.thumbnail_height) << test.width << "x" << test.height;
    }
    struct Extension
    {
        const wchar_t* path;
        bool valid;
        const wchar_t* extension;
    };
    for (const Extension& test : {Extension{L"/a/PHOTO.PNG", true, L"PNG"}, Extension{L"/a/b.jpeg", true, L"jpeg"},
                                  Extension{L"/a.b/noext", false, L""}, Extension{L"/a/b.", false, L""},
                                  Extension{L"/a/b.toolongext", false, L""}, Extension{L"/a/b.p/g", false, L""},
                                  Extension{L"/a/b.p g", false, L""}})
    {
        std::wstring extension;
        EXPECT_EQ(PVN::get_import_extension(test.path, extension), test.valid) << Zelk::Strings::to_utf8(test.path);
        if (test.valid)
        {
            EXPECT_EQ(extension, test.extension);
        }
    }
}

class Results
{
public:
    void on_complete(const PVN::ProjectImportManager::ImportImagesCompleteEventArgs& arguments)
    {
        ++calls;
        results = arguments.results;
    }
    int calls = 0;
    std::vector<Record> results;
};

class ProjectImportTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        pictures = home.root() / "pictures";
        fs::create_directories(pictures);
        project = std::make_unique<PVN::XProject>(PVN::DocumentServices::get(), wide(home.root() / "project"));
        manager = std::make_unique<PVN::ProjectImportManager>(project.get(), &PVN::FileProcessingForm::make_window);
        manager->set_subscriber(Zelk::Events::make_invoke_adapter(&results, &Results::on_complete));
    }
    void TearDown() override
    {
        if (manager->get_release_count() == 0)
            manager->release();
        manager.reset();
        project->release();
        project.reset();
        ApplicationFixture::TearDown();
    }
    // A PNG of the size whose pixels depend on the seed.
    fs::path write_picture(const std::string& name, int width, int height, int seed)
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
        for (int y = 0; y < height; ++y)
        {
            std::uint8_t* row = bitmap.get_row_data(y);
            for (int x = 0; x < width; ++x)
            {
                row[x * 4] = static_cast<std::uint8_t>(x * 7 + seed);
                row[x * 4 + 1] = static_cast<std::uint8_t>(y * 3 + seed * 5);
                row[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) + seed);
                row[x * 4 + 3] = 255;
            }
        }
        const fs::path path = pictures / name;
        Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_none);
        closer.close();
        return path;
    }
    bool run_until_done(double seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (results.calls == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ParvaneTest::run_environment(application->get_environment(), 0.02);
        }
        return true;
    }
    std::set<std::string> project_files() const
    {
        std::set<std::string> names;
        for (const fs::path& folder : {home.root() / "project/Images", home.root() / "project/Thumbnails/Images"})
            if (fs::exists(folder))
                // By the names alone: a copy's temporary file may go between the listing and a lookup.
                for (const auto& entry : fs::directory_iterator(folder))
                    names.insert(entry.path().lexically_relative(home.root() / "project").string());
        return names;
    }
    static std::uint32_t checksum_of(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Zelk::Adler32 checksum;
        checksum.update(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
        return checksum.get_value();
    }

    fs::path pictures;
    std::unique_ptr<PVN::XProject> project;
    std::unique_ptr<PVN::ProjectImportManager> manager;
    Results results;
};

TEST_F(ProjectImportTest, ABatchGetsItsStatusesAndLeavesOneCopyAndThumbnailPerNewPicture)
{
    const fs::path first = write_picture("first.png", 300, 150, 1);
    fs::copy_file(first, pictures / "copy of first.png");
    const fs::path upper = write_picture("PHOTO.PNG", 40, 100, 2);
    std::ofstream(pictures / "broken.png") << "not a picture";
    fs::copy_file(write_picture("other.png", 20, 20, 3), pictures / "noext");
    const fs::path big = write_picture("big.png", 400, 400, 4);

    manager->import_images({wide(first), wide(first), wide(pictures / "copy of first.png"),
                            wide(pictures / "broken.png"), wide(upper), wide(pictures / "noext"), wide(big)},
                           nullptr);
    ASSERT_TRUE(run_until_done());
    ASSERT_EQ(results.results.size(), 7u);
    struct Expected
    {
        std::int32_t status;
        bool duplicate;
    };
    const Expected expected[] = {{Record::IMPORTED, false}, {Record::IMPORTED, true},  {Record::IMPORTED, true},
                                 {Record::FAILED, false},   {Record::IMPORTED, false}, {Record::FAILED, false},
                                 {Record::IMPORTED, false}};
    for (std::size_t index = 0; index < 7; ++index)
    {
        EXPECT_EQ(results.results[index].m_status, expected[index].status) << index;
        EXPECT_EQ(results.results[index].m_is_duplicate, expected[index].duplicate) << index;
    }
    EXPECT_FALSE(results.results[3].m_error.empty());
    // A project keeps only extensions of letters and digits, so a file without one stays out of it.
    EXPECT_NE(results.results[5].m_error.find(L"has no picture extension"), std::wstring::npos);
    const std::uint32_t first_hash = checksum_of(first);
    const std::uint32_t upper_hash = checksum_of(upper);
    const std::uint32_t big_hash = checksum_of(big);
    EXPECT_EQ(results.results[0].m_hash, first_hash);
    EXPECT_EQ(results.results[0].m_width, 300);
    EXPECT_EQ(project_files(), (std::set<std::string>{"Images/" + std::to_string(first_hash) + ".png",
                                                      "Images/" + std::to_string(upper_hash) + ".PNG",
                                                      "Images/" + std::to_string(big_hash) + ".png",
                                                      "Thumbnails/Images/" + std::to_string(first_hash) + ".png",
                                                      "Thumbnails/Images/" + std::to_string(upper_hash) + ".png",
                                                      "Thumbnails/Images/" + std::to_string(big_hash) + ".png"}));
    ASSERT_EQ(project->get_image_count(), 3u);
    EXPECT_EQ(project->get_image_at(0).get_display_name(), L"first.png");
    EXPECT_EQ(project->get_image_at(1).get_display_name(), L"PHOTO.PNG");
    Zelk::IO::File thumbnail(wide(home.root() / "project/Thumbnails/Images" / (std::to_string(first_hash) + ".png")),
                             Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(thumbnail);
    const Zelk::Graphics::BitmapMetadata size(thumbnail, 0);
    EXPECT_EQ(size.get_width(), 128);
    EXPECT_EQ(size.get_height(), 64);

    // The same picture again is already in the project: no file, no image.
    results = Results();
    manager->import_image(wide(pictures / "copy of first.png"), nullptr);
    ASSERT_TRUE(run_until_done());
    ASSERT_EQ(results.results.size(), 1u);
    EXPECT_EQ(results.results[0].m_status, Record::ALREADY_IN_PROJECT);
    EXPECT_EQ(project->get_image_count(), 3u);
    EXPECT_EQ(project_files().size(), 6u);
}

// A picture larger than the reduced preview (its file of several checksum blocks) is kept whole: the project's copy
// has its size and every one of its pixels.
TEST_F(ProjectImportTest, APictureLargerThanThePreviewIsKeptAtItsSizeWithItsPixels)
{
    const fs::path photo = write_picture("photo.png", 1200, 800, 6);
    manager->import_image(wide(photo), nullptr);
    ASSERT_TRUE(run_until_done());
    ASSERT_EQ(results.results.size(), 1u);
    EXPECT_EQ(results.results[0].m_status, Record::IMPORTED);
    ASSERT_EQ(project->get_image_count(), 1u);
    const PVN::ProjectImage& image = project->get_image_at(0);
    EXPECT_EQ(std::make_pair(image.get_width(), image.get_height()), std::make_pair(1200u, 800u));
    const Zelk::Graphics::BitmapRGBA_U8 copy = read_picture(fs::path(image.get_file_path()));
    EXPECT_EQ(std::make_pair(copy.get_width(), copy.get_height()), std::make_pair(1200, 800));
    EXPECT_EQ(largest_difference(copy, read_picture(photo)), 0);
}

TEST_F(ProjectImportTest, AChecksumCollisionImportsBothUnderTheirOwnIds)
{
    // Two files whose every second byte agrees have the same checksum but other contents. The framework's
    // checksum skips the odd offsets, so flipping an odd byte keeps it.
    const fs::path first = write_picture("a.png", 64, 64, 5);
    std::vector<char> bytes;
    {
        std::ifstream file(first, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // A byte at an odd offset among the last four (the closing chunk's check value): a second file of the same
    // size and checksum whose bytes differ.
    const std::size_t odd = (bytes.size() - 1) % 2 == 1 ? bytes.size() - 1 : bytes.size() - 2;
    bytes[odd] = static_cast<char>(bytes[odd] ^ 0x5a);
    const fs::path second = pictures / "b.png";
    std::ofstream(second, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(checksum_of(first), checksum_of(second));
    manager->import_images({wide(first), wide(second)}, nullptr);
    ASSERT_TRUE(run_until_done());
    ASSERT_EQ(results.results.size(), 2u);
    EXPECT_FALSE(results.results[1].m_is_duplicate);
    EXPECT_NE(results.results[0].m_id, results.results[1].m_id);
    // The second may fail as a picture (its last byte is damaged), but it is never taken for the first.
    EXPECT_TRUE(results.results[1].m_status == Record::IMPORTED || results.results[1].m_status == Record::FAILED);
}

TEST_F(ProjectImportTest, ACancelOrAReleaseLeavesNoNewFileAndTheProjectAsItWas)
{
    std::vector<std::wstring> entries;
    for (int index = 0; index < 40; ++index)
        entries.push_back(wide(write_picture("p" + std::to_string(index) + ".png", 600, 400, index)));
    manager->import_images(entries, nullptr);
    // Cancelled once the worker has begun: it copies no picture after the one it is at, and everything it
    // copied goes again. The wall clock only guards against a hang.
    // The worker starts from the event loop.
    while (project_files().empty())
        ParvaneTest::run_environment(application->get_environment(), 0.001);
    const auto cancelled = std::chrono::steady_clock::now();
    const std::size_t copied = project_files().size();
    manager->cancel();
    std::size_t most = copied;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results.calls == 0 && std::chrono::steady_clock::now() < deadline)
    {
        most = std::max(most, project_files().size());
        ParvaneTest::run_environment(application->get_environment(), 0.002);
    }
    ASSERT_EQ(results.calls, 1);
    // A picture and its thumbnail.
    EXPECT_LE(most, copied + 2) << "the import went on after the cancel";
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_TRUE(results.results.empty());
    EXPECT_EQ(project->get_image_count(), 0u);
    EXPECT_TRUE(project_files().empty());

    // A release while the worker runs ends it and also undoes it (the wall clock guards against a hang).
    results = Results();
    manager->import_images(entries, nullptr);
    // The worker starts from the event loop.
    while (project_files().empty())
        ParvaneTest::run_environment(application->get_environment(), 0.001);
    const auto start = std::chrono::steady_clock::now();
    manager->release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(project_files().empty());
    EXPECT_EQ(project->get_image_count(), 0u);
    EXPECT_EQ(results.calls, 0);
}

TEST_F(ProjectImportTest, AnImportThatFailsAsAWholeEndsWithAnEmptyResultAndLeavesNoNewFile)
{
    std::vector<std::wstring> entries;
    for (int index = 0; index < 8; ++index)
        entries.push_back(wide(write_picture("f" + std::to_string(index) + ".png", 300, 200, index)));
    manager->import_images(entries, nullptr);
    // The worker starts from the event loop; an error of the import as a whole then arrives as its error event.
    while (project_files().empty())
        ParvaneTest::run_environment(application->get_environment(), 0.001);
    application->get_environment().post_event(
        PVNLib::FileProcessingErrorEvent(manager.get(), 0, 0, Zelk::RuntimeError(L"Out of disk."), L"", L""));
    ASSERT_TRUE(run_until_done());
    EXPECT_EQ(results.calls, 1);
    EXPECT_TRUE(results.results.empty());
    EXPECT_EQ(project->get_image_count(), 0u);
    EXPECT_TRUE(project_files().empty());
    // The worker's own end, later, changes nothing more.
    ParvaneTest::run_environment(application->get_environment(), 0.1);
    EXPECT_EQ(results.calls, 1);
    EXPECT_EQ(project->get_image_count(), 0u);
}

} // namespace
