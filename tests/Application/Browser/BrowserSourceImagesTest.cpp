// The main window's source images offscreen: an image file loaded into the active document, the recent list and
// its refusals, a selection of another size, and a load whose start fails leaving the window usable.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Documents/Model/Document.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;
namespace G = Zelk::Graphics;
using ParvaneApplicationTest::wide;

void write_png(const fs::path& path, int width, int height)
{
    G::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    file.release();
}

class BrowserSourceImagesTest : public ParvaneApplicationTest::BrowserMessagesTest
{
protected:
    std::pair<std::int32_t, std::int32_t> image_size()
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        window->get_active_document()->get_data_exchange()->get_image_size(width, height);
        return {width, height};
    }
    const std::list<std::wstring>& recent() { return application->get_preferences().get_recent_images(); }
    bool load(const fs::path& path, std::int32_t target, bool add_to_recent)
    {
        window->load_source_image(wide(path), target, add_to_recent);
        return run_until([&] { return !window->is_loading_image(); }, 30, false);
    }
};

TEST_F(BrowserSourceImagesTest, AnImageFileBecomesTheSourceAndJoinsTheRecentImages)
{
    ASSERT_NE(window->get_active_document(), nullptr);
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    window->load_source_image(wide(picture), 0, true);
    // The window waits while the loader reads.
    EXPECT_TRUE(window->is_loading_image());
    EXPECT_FALSE(window->get_form().is_enabled());
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(image_size(), std::make_pair(37, 21));
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), wide(picture));
    ASSERT_FALSE(recent().empty());
    EXPECT_EQ(recent().front(), wide(picture));
    EXPECT_TRUE(take_messages().empty());

    // A selection must have the image's size; the old one stays and the window goes on.
    const fs::path small = home.root() / "small.png";
    write_png(small, 5, 5);
    ASSERT_TRUE(load(small, 1, false));
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{
                                   L"The selection must have the same dimensions as the main image, 37x21 pixels."});
    EXPECT_FALSE(window->get_active_document()->get_data_exchange()->has_mask());
    EXPECT_TRUE(window->get_form().is_enabled());
}

TEST_F(BrowserSourceImagesTest, MissingAndForeignFilesAreRefusedWithoutDisablingTheWindow)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    ASSERT_TRUE(load(picture, 0, true));
    const auto size = image_size();
    fs::remove(picture);
    // A deleted recent image is named and leaves the list.
    window->load_source_image(wide(picture), 0, false);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"file " + wide(picture) + L" cannot be found."});
    EXPECT_TRUE(recent().empty());
    // A file that is no image file is not read.
    const fs::path text = home.root() / "notes.txt";
    std::ofstream(text) << "not a picture";
    window->load_source_image(wide(text), 0, false);
    EXPECT_EQ(take_messages().size(), 1u);
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(image_size(), size);
}

TEST_F(BrowserSourceImagesTest, ALoadWhoseStartFailsLeavesTheWindowUsable)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    window->set_work_probe([](const std::wstring& handler) {
        if (handler == L"load_source_image")
            throw Zelk::StateError(L"The loader refused.");
    });
    EXPECT_THROW(window->load_source_image(wide(picture), 0, false), Zelk::StateError);
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    // The next load goes ahead.
    window->set_work_probe(nullptr);
    ASSERT_TRUE(load(picture, 0, false));
    EXPECT_EQ(image_size(), std::make_pair(16, 16));
}

} // namespace
