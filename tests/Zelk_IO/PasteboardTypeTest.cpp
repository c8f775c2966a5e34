/*
 * Checks the table from image format number to type identifier, and the error for numbers outside
 * it.
 */
#include "Zelk_IO/PasteboardType.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

using namespace Zelk;

TEST(PasteboardTypeTest, ImageFormatsMapToTheirTypeIdentifiers)
{
    // The position in this array is the format number, so the order matters.
    const char* const expected[] = {
        "com.microsoft.bmp", "public.jpeg",           "public.tiff", "com.truevision.tga-image",
        "public.png",        "com.ilm.openexr-image", "public.pfm"};
    for (int id = 0; id < 7; ++id)
        EXPECT_EQ(PasteboardType(id).get_identifier(), expected[id]) << id;

    // The nearest numbers on either side of the valid range 0 to 6.
    for (const int id : {-1, 7})
    {
        try
        {
            PasteboardType type(id);
            FAIL() << id;
        }
        catch (const ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Unsupported convertion to uti of type " + std::to_wstring(id));
        }
    }
}
