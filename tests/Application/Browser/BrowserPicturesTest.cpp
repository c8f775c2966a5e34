#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryImages.h"

#include "Controls/BitmapWrapper.h"

#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

const std::filesystem::path RESOURCES = std::filesystem::path(PARVANE_PROGRAM_DIR) / "Resources";

TEST(CategoryImagesTest, KindsPickTheirTreeAndRowPictures)
{
    struct Case
    {
        std::uint32_t kind;
        bool is_default;
        std::int32_t tree, row;
    };
    const Case cases[] = {
        {PVNLib::CATEGORY_LIBRARY, false, 12, 3},       {PVNLib::CATEGORY_LIBRARY_GROUP, false, 12, 3},
        {PVNLib::CATEGORY_LIBRARY_ROOT, false, 21, 0},  {PVNLib::CATEGORY_USER_STORAGE, false, 10, 1},
        {PVNLib::CATEGORY_USER_STORAGE, true, 16, 7},   {PVNLib::CATEGORY_SHORTCUTS, true, 18, 9},
        {PVNLib::CATEGORY_SEARCH_RESULT, false, 14, 5}, {PVNLib::CATEGORY_RECENT_ROOT, false, 24, 0},
        {PVNLib::CATEGORY_PROJECT, false, 11, 2},       {PVNLib::CATEGORY_PROJECT, true, 17, 8},
        {PVNLib::CATEGORY_NEW_FILTERS, false, 0, 0}, // never in the tree nor a row
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(PVN::CategoryImages::tree_type(test.kind, test.is_default), test.tree) << test.kind;
        EXPECT_EQ(PVN::CategoryImages::row_type(test.kind, test.is_default), test.row) << test.kind;
    }
}

TEST(BrowserBitmapsTest, ShippedPicturesLoadAtBothScales)
{
    for (double scale : {1.0, 2.0, 3.0})
    {
        PVN::BrowserBitmaps bitmaps;
        Zelk::ReleaseGuard guard(bitmaps);
        bitmaps.load(RESOURCES.wstring(), scale);
        const int pixels = scale >= 2 ? 2 : 1;
        EXPECT_EQ(bitmaps.get_clock(6).get_bitmap().get_width(), 13 * pixels);
        EXPECT_EQ(bitmaps.get_triangle(PVN::BrowserBitmaps::TRIANGLE_RIGHT_SELECTED).get_bitmap().get_height(),
                  16 * pixels);
    }
}

TEST(BrowserBitmapsTest, PictureOfTheWrongSizeFailsWithItsMessageAndKeepsTheLoadedOnes)
{
    struct Case
    {
        const char* file;
        const char* impostor;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"30.tga", "7@2x.tga", L"Invalid dimensions for clock 30 bitmap."},
        {"TriangleDownSelected.png", "TriangleDown@2x.png", L"Invalid dimensions for treeview triangle bitmap."},
    };
    for (const Case& test : cases)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pvn-browser-bitmaps-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(RESOURCES))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
        PVN::BrowserBitmaps bitmaps;
        Zelk::ReleaseGuard guard(bitmaps);
        bitmaps.load(folder.wstring(), 1);
        std::filesystem::copy_file(folder / test.impostor, folder / test.file,
                                   std::filesystem::copy_options::overwrite_existing);
        try
        {
            bitmaps.load(folder.wstring(), 1);
            ADD_FAILURE() << test.file;
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(), test.message);
        }
        EXPECT_TRUE(bitmaps.is_loaded());
        EXPECT_EQ(bitmaps.get_clock(3).get_bitmap().get_width(), 13);
        std::filesystem::remove_all(folder);
    }
}

} // namespace
