/*
 * Checks the preview size against a table of image sizes, then the message thrown when a side is
 * zero or negative.
 */
#include "Application/Editors/PlacementPreviewSize.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

TEST(PlacementPreviewSize, ScalesTheLongerSideTo216AndNeverUp)
{
    struct Case
    {
        int w, h;
        PVN::PlacementPreviewSize size;
    };
    // 4000 x 3000 scales by 216 / 4000 = 0.054, giving 162. For 1 x 5000 the short side would be
    // about 0.04, but it stays at 1.
    for (const Case& c : {Case{4000, 3000, {216, 162}}, Case{100, 50, {100, 50}}, Case{217, 1, {216, 1}},
                          Case{216, 216, {216, 216}}, Case{1, 5000, {1, 216}}})
        EXPECT_EQ(PVN::placement_preview_size(c.w, c.h), c.size) << c.w << " x " << c.h;
    // An empty working image is refused before the scale divides by its size.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 10}, std::pair{-3, 4}})
        EXPECT_EQ(ParvaneTest::message_of([&] { PVN::placement_preview_size(w, h); }),
                  L"Unable to size the placement preview of an empty working image");
}
