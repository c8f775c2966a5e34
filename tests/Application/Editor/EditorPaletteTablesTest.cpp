/*
 * Checks the palette side of the editor: which tool strip boxes fit, how a component's preview
 * picture is found and loaded, how its frame is drawn and how the pictures are released. The
 * layout, path and frame checks work on plain values or a bitmap in memory. The loading test
 * writes real BMP files into a temporary folder with a Components subfolder, which the fixture
 * makes before the test and removes after it.
 */
#include "Application/Editor/ComponentPreviewLoader.h"
#include "Application/Editor/EditorToolStripLayout.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>

namespace
{

using PVN::ComponentPreviewLoader;

// Gives the message of a Zelk exception, or "no error" when the call returns normally, so that one
// comparison covers both outcomes. Exceptions of other types pass through and fail the test.
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"no error";
}

TEST(EditorPaletteTables, TheToolStripKeepsOnlyTheBoxesThatEndLeftOfThePaletteSeparator)
{
    struct Case
    {
        double separator;
        bool options_separator;
        bool move_subtree;
        bool snap_to_grid;
    };
    // The separator after "Ungroup" ends at 352, Move Subtree at 470, Snap to Grid at 578: each shows by its own
    // right edge.
    for (const Case& c : {Case{340, false, false, false}, Case{352, false, false, false}, Case{372, true, false, false},
                          Case{470, true, false, false}, Case{471, true, true, false}, Case{578, true, true, false},
                          Case{600, true, true, true}})
    {
        // The comparison is strict: a box that ends exactly at the separator is hidden. Move
        // Subtree ends at 470, so it is missing at 470 and shown at 471.
        const auto shown = PVN::EditorToolStripLayout::layout(352, 470, 578, c.separator);
        EXPECT_EQ(shown.separator, c.options_separator) << c.separator;
        EXPECT_EQ(shown.move_subtree, c.move_subtree) << c.separator;
        EXPECT_EQ(shown.snap_to_grid, c.snap_to_grid) << c.separator;
    }
}

TEST(EditorPaletteTables, AClassNameNeverLeavesTheComponentsFolder)
{
    EXPECT_EQ(ComponentPreviewLoader::preview_path(L"/r", L"Noise"), L"/r/Components/Noise.bmp");
    // The last name is built with its length of 3 because a constructor that takes only the
    // pointer would stop at the null character and give the harmless name "a".
    for (const std::wstring& name : {std::wstring(), std::wstring(L"../Secret"), std::wstring(L"a/b"),
                                     std::wstring(L"a\\b"), std::wstring(L".."), std::wstring(L"a\0b", 3)})
        EXPECT_THROW(ComponentPreviewLoader::preview_path(L"/r", name), Zelk::ArgumentError) << name.size();
}

class ComponentPreviewFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so two tests of this fixture do not share a folder.
        folder = std::filesystem::temp_directory_path() /
                 ("parvane-previews-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "Components");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // A picture of one colour, red 0, green 100, blue 200.
    void write(const std::string& name, int size)
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // A pixel takes four bytes, in the order red, green, blue, alpha.
                std::uint8_t* pixel = bitmap.get_row_data(y) + 4 * x;
                pixel[0] = 0;
                pixel[1] = 100;
                pixel[2] = 200;
                pixel[3] = 255;
            }
        Zelk::IO::File file((folder / "Components" / name).wstring(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_bmp(bitmap, file, Zelk::Graphics::bmp_24_bits, true, true);
        closer.close();
    }
    std::filesystem::path folder;
};

TEST_F(ComponentPreviewFiles, TheDoubleDensityTwinWinsAndOtherSizesAreRefused)
{
    write("Both.bmp", 48);
    write("Both@2x.bmp", 96);
    write("Plain.bmp", 48);
    write("Large.bmp", 96);
    const std::wstring resources = folder.wstring();
    // Both has two files and must come from the @2x one: 96 pixels wide, display scale 96 / 48 =
    // 2. Plain has only the 48 pixel file and gets scale 1.
    for (const auto& [name, width] : {std::pair{L"Both", 96}, std::pair{L"Plain", 48}})
    {
        std::unique_ptr<Controls::BitmapWrapper> preview = ComponentPreviewLoader::load(resources, name);
        EXPECT_EQ(preview->get_bitmap().get_width(), width);
        EXPECT_EQ(preview->get_bitmap().get_display_scale(), width / 48);
        preview->release();
    }
    // Large.bmp is 96 pixels wide as well, but without @2x in its name that size is refused.
    EXPECT_EQ(message_of([&] { ComponentPreviewLoader::load(resources, L"Large"); }),
              L"Invalid preview bitmap dimensions for component Large.");
    // Only the fact that a Zelk exception is thrown is checked here, not its text.
    EXPECT_NE(message_of([&] { ComponentPreviewLoader::load(resources, L"Missing"); }), L"no error");
}

TEST(EditorPaletteTables, TheFrameMovesThirtyPercentTowardsItsColourAndLeavesTheInside)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            std::uint8_t* pixel = bitmap.get_row_data(y) + 4 * x;
            pixel[0] = 0;
            pixel[1] = 100;
            pixel[2] = 255;
            pixel[3] = 128;
        }
    // Each colour channel becomes 0.7 times the old value plus 0.3 times the frame's: red 0 and
    // 255 give 76.5, green 100 and 0 give 70, blue 255 and 0 give 178.5, stored as 178. Alpha
    // stays at 128.
    ComponentPreviewLoader::frame(bitmap, 255, 0, 0);
    // One corner and one point each on the right, bottom and left edges. The corner belongs to two
    // edges and must still be blended only once, or its red would be well above 76.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 20}, std::pair{13, 47}, std::pair{0, 30}})
    {
        const std::uint8_t* pixel = bitmap.get_row_data(y) + 4 * x;
        // 76.5 rounds half to even.
        EXPECT_EQ(pixel[0], 76) << x << "," << y;
        EXPECT_EQ(pixel[1], 70);
        EXPECT_EQ(pixel[2], 178);
        EXPECT_EQ(pixel[3], 128);
    }
    // These points lie one pixel in from an edge, so they show that the frame is just one pixel
    // wide.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{46, 46}, std::pair{24, 1}})
    {
        const std::uint8_t* pixel = bitmap.get_row_data(y) + 4 * x;
        EXPECT_EQ(pixel[0], 0) << x << "," << y;
        EXPECT_EQ(pixel[1], 100);
        EXPECT_EQ(pixel[2], 255);
    }
}

// A picture whose release fails: it still gives up what it holds, then reports.
class FailingReleasePicture : public Controls::BitmapWrapper
{
public:
    // The counter is held by reference because the pictures are gone by the time the test reads
    // it. A null failure makes the release succeed.
    FailingReleasePicture(int& released, const wchar_t* failure) : m_released(released), m_failure(failure) {}
    void release() override
    {
        // Counting and the base release come before the throw, so a failing picture is counted too
        // and has already let go of its bitmap.
        ++m_released;
        Controls::BitmapWrapper::release();
        if (m_failure != nullptr)
            throw Zelk::StateError(m_failure);
    }

private:
    int& m_released;
    const wchar_t* m_failure;
};

// The palette's pictures go when the form releases: a picture whose release fails neither keeps the others nor
// ends the program; the first failure is reported once the list is empty.
TEST(EditorPaletteTables, AFailingPictureReleaseReleasesTheRestAndReportsTheFirstFailure)
{
    int released = 0;
    std::list<std::unique_ptr<Controls::BitmapWrapper>> previews;
    previews.push_back(std::make_unique<FailingReleasePicture>(released, L"first"));
    previews.push_back(std::make_unique<FailingReleasePicture>(released, nullptr));
    previews.push_back(std::make_unique<FailingReleasePicture>(released, L"second"));
    // The first and the third picture fail, and only "first" is reported. A count of 3 shows that
    // the loop went on after each failure.
    EXPECT_EQ(message_of([&] { ComponentPreviewLoader::release_all(previews); }), L"first");
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(released, 3);
}

} // namespace
