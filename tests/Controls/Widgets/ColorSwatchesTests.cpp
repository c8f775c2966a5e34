#include "Controls/DrawingTestSupport.h"
#include "support/QtTestApplication.h"

#include "Controls/MaskedBitmap.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Controls;
using ControlsTests::Canvas;
using ControlsTests::Rgb;

namespace
{

int byte(double v)
{
    return Zelk::Math::round_to_int(v * 255.0);
}

// A square marker of one opaque colour (bytes blue, green, red, alpha).
std::unique_ptr<MaskedBitmap> marker(int size, Rgb color)
{
    auto picture = std::make_unique<MaskedBitmap>(size, size, 1, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            std::uint8_t* p = picture->get_bitmap().get_row_data(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(color[2]);
            p[1] = static_cast<std::uint8_t>(color[1]);
            p[2] = static_cast<std::uint8_t>(color[0]);
            p[3] = 255;
        }
    picture->update_masks();
    return picture;
}

struct SwatchTest : ::testing::Test
{
    void SetUp() override { ZelkQtTests::application(); }
    const RGBColor white{255, 255, 255};
    const RGBColor black{0, 0, 0};
};

} // namespace

TEST_F(SwatchTest, OpaqueColourFillsTheSwatchInsideItsBlendedOutline)
{
    Canvas canvas(20, 10);
    Utils::draw_color_swatch(*canvas, {0.2, 0.4, 0.6, 1.0}, {0, 0, 20, 10}, white, black, 0.5, 4);
    EXPECT_EQ(canvas.at(10, 5), (Rgb{51, 102, 153}));
    EXPECT_EQ(canvas.at(1, 1), (Rgb{51, 102, 153}));
    // The outline halfway toward the border colour.
    EXPECT_EQ(canvas.at(0, 0), (Rgb{byte(0.1), byte(0.2), byte(0.3)}));
    EXPECT_EQ(canvas.at(19, 9), (Rgb{byte(0.1), byte(0.2), byte(0.3)}));
}

TEST_F(SwatchTest, TranslucentColourShowsACheckerboardStartingLightAtTheTopLeft)
{
    Canvas canvas(20, 20);
    const double a = 0.5;
    Utils::draw_color_swatch(*canvas, {0.0, 0.0, 1.0, a}, {0, 0, 20, 20}, black, black, 0.0, 4);
    const Rgb light{byte(((0 - 1.0) * a + 1.0)), byte(((0 - 1.0) * a + 1.0)), 255};
    const Rgb dark{byte(((0 - 0.8) * a + 0.8)), byte(((0 - 0.8) * a + 0.8)), byte(((1.0 - 0.8) * a + 0.8))};
    // The rim is the colour laid halfway over the black background.
    EXPECT_EQ(canvas.at(0, 10), (Rgb{0, 0, 128}));
    EXPECT_EQ(canvas.at(10, 0), (Rgb{0, 0, 128}));
    EXPECT_EQ(canvas.at(1, 1), light);
    EXPECT_EQ(canvas.at(4, 4), light);
    EXPECT_EQ(canvas.at(5, 1), dark);
    EXPECT_EQ(canvas.at(1, 5), dark);
    EXPECT_EQ(canvas.at(5, 5), light);
}

TEST_F(SwatchTest, CellSizeBelowOnePixelAndMissingNumbersDrawWithoutFailing)
{
    Canvas canvas(12, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Utils::draw_color_swatch(*canvas, {nan, 1.0, 1.0, 0.5}, {0, 0, 12, 8}, white, black, 0.0, 0.0);
    // No checkerboard with one-pixel cells: every inner pixel is the light colour, red 0 over white.
    const Rgb light{byte(0.5), 255, 255};
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 11; ++x)
            ASSERT_EQ(canvas.at(x, y), light) << x << "," << y;
    Utils::draw_hdr_color_swatch(*canvas, {nan, 2.0, 1.0, nan}, {0, 0, 12, 8}, white, black, {}, 0.0, 0.0);
}

TEST_F(SwatchTest, OutOfRangeColourRunsFromItsNormalisedToItsClippedForm)
{
    Canvas canvas(40, 10);
    Utils::draw_hdr_color_swatch(*canvas, {2.0, 1.0, 0.5, 1.0}, {0, 0, 40, 10}, white, black, {}, 0.0, 4);
    // n = (1, 0.5, 0.25) at the sides, the clipped colour (1, 1, 0.5) in the middle.
    EXPECT_EQ(canvas.at(1, 5), (Rgb{255, byte(0.5), byte(0.25)}));
    EXPECT_EQ(canvas.at(19, 5), (Rgb{255, 255, byte(0.5)}));
    EXPECT_EQ(canvas.at(20, 5), (Rgb{255, 255, byte(0.5)}));
    EXPECT_EQ(canvas.at(38, 5), (Rgb{255, byte(0.5), byte(0.25)}));
    EXPECT_EQ(canvas.at(10, 0), (Rgb{255, byte(0.5), byte(0.25)}));

    // Mixed signs: grey inner colour and a grey band where the shortened gradients end.
    Utils::draw_hdr_color_swatch(*canvas, {2.0, -1.0, 0.0, 1.0}, {0, 0, 40, 10}, white, black, {}, 0.0, 4);
    EXPECT_EQ(canvas.at(1, 5), (Rgb{255, byte(0.5), 0}));
    EXPECT_EQ(canvas.at(10, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(canvas.at(20, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(canvas.at(29, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(canvas.at(38, 5), (Rgb{255, byte(0.5), 0}));
}

TEST_F(SwatchTest, MarkersSayOverOrUnderRangeAndFollowTheBrightness)
{
    const auto over_dark = marker(3, {200, 0, 0});
    const auto under_dark = marker(3, {0, 0, 200});
    const auto lead_dark = marker(3, {0, 200, 0});
    const auto under_light = marker(3, {250, 100, 100});
    const auto lead_light = marker(3, {100, 250, 100});
    Utils::SwatchMarkers markers;
    markers.markers[0] = over_dark.get();
    markers.markers[1] = under_dark.get();
    markers.markers[2] = lead_dark.get();
    markers.markers[4] = under_light.get();
    markers.markers[5] = lead_light.get();

    Canvas canvas(40, 11);
    // Bright: the dark leading and over-range markers side by side, centred.
    Utils::draw_hdr_color_swatch(*canvas, {2.0, 1.0, 0.5, 1.0}, {0, 0, 40, 11}, white, black, markers, 0.0, 4);
    const int px = (40 + 1 - 3 - 3) / 2;
    const int py = (11 - 3) / 2;
    EXPECT_EQ(canvas.at(px + 1, py + 1), (Rgb{0, 200, 0}));
    EXPECT_EQ(canvas.at(px + 5, py + 1), (Rgb{200, 0, 0}));

    // Dark and under range: the light leading marker, then the light under-range marker half a
    // marker lower.
    Utils::draw_hdr_color_swatch(*canvas, {-0.5, -2.0, 0.0, 1.0}, {0, 0, 40, 11}, white, black, markers, 0.0, 4);
    EXPECT_EQ(canvas.at(px + 1, py + 1), (Rgb{100, 250, 100}));
    EXPECT_EQ(canvas.at(px + 5, py + 1 + 1), (Rgb{250, 100, 100}));
}

TEST_F(SwatchTest, RectangleOutsideTheBitmapIsRefusedBeforeAnyPixelChanges)
{
    Canvas canvas(10, 10);
    try
    {
        Utils::draw_color_swatch(*canvas, {1, 0, 0, 1}, {2, 2, 12, 8}, white, black, 0.5, 4);
        FAIL() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Rectangle (2;2 12;8) does not fit bitmap with size (10;10).");
    }
    EXPECT_EQ(canvas.at(5, 5), (Rgb{255, 255, 255}));
    EXPECT_THROW(Utils::draw_hdr_color_swatch(*canvas, {2, 0, 0, 1}, {-1, 0, 5, 5}, white, black, {}, 0.5, 4),
                 Zelk::ArgumentError);
}
