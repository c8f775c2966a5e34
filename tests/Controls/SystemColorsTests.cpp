/*
 * Checks the colour arithmetic, the mapping from system colour indexes to colours and theme
 * brushes, and the cache of averaged brushes. The same theme colours are followed along several
 * paths, as an index, as a brush average and as a fill on a canvas, and have to agree. The brush
 * cache outlives a single test, so no check may assume that it starts empty.
 */
#include "Controls/SystemColors.h"
#include "DrawingTestSupport.h"
#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <gtest/gtest.h>

using namespace Controls;
using namespace Controls::Utils;

TEST(SystemColorsTest, BlendRoundsHalvesToEven)
{
    const RGBColor black{0, 0, 0};
    const RGBColor a{10, 20, 30};
    const RGBColor b{255, 253, 0};
    // The third argument is the percentage of the second colour: 0 gives the first unchanged, 100
    // the second.
    EXPECT_EQ(blend_colors(a, b, 0), a);
    EXPECT_EQ(blend_colors(a, b, 100), b);
    EXPECT_EQ(blend_colors(black, RGBColor{255, 253, 1}, 50), (RGBColor{128, 126, 0})); // 127.5, 126.5, 0.5
    // Red sits in the lowest byte, and unpacking ignores the highest one.
    EXPECT_EQ((RGBColor{1, 2, 3}.pack()), 0x030201u);
    EXPECT_EQ(RGBColor::unpack(0xFF030201u), (RGBColor{1, 2, 3}));
}

TEST(SystemColorsTest, IndexFamiliesAndTheirErrors)
{
    EXPECT_EQ(get_system_color_type(7), 1);
    EXPECT_EQ(get_system_color_type(1999), 2);
    EXPECT_EQ(get_system_color_type(2999), 3);
    // Indexes from 3000 on belong to no family and are an argument error, up to the largest
    // unsigned value. Index 8 is within range but has no colour, which is a runtime error instead;
    // its brush is 0.
    EXPECT_THROW(get_system_color(3000), Zelk::ArgumentError);
    EXPECT_THROW(get_system_color(4294967295u), Zelk::ArgumentError);
    EXPECT_NO_THROW(get_system_color(2999));
    EXPECT_THROW(get_system_color(8), Zelk::RuntimeError);
    EXPECT_EQ(get_theme_brush(8), 0);
    EXPECT_EQ(get_theme_brush(0), 15);

    EXPECT_EQ(get_system_color(1500), (RGBColor{0, 0, 0}));
    EXPECT_EQ(get_system_color(1002), (RGBColor{0, 0, 0}));
    // The pinned look's colours come through both conversions unchanged.
    EXPECT_EQ(get_system_color(0), (RGBColor{0xF4, 0xF4, 0xF4}));
    EXPECT_EQ(get_system_color(1003), (RGBColor{0x9A, 0x9A, 0x9A}));
    EXPECT_EQ(get_system_color(1004), (RGBColor{0x30, 0x7F, 0xD6}));
    EXPECT_EQ(get_system_color(2001), get_system_color(0));
}

TEST(SystemColorsTest, DarkBackgroundAveragesTheBrushOnceAndCachesIt)
{
    // Other tests may have averaged these brushes already: only what holds either way is checked.
    // The window background 0xEC halfway to black.
    EXPECT_EQ(get_system_color(2000), (RGBColor{118, 118, 118}));
    EXPECT_TRUE(is_brush_average_cached(1));
    EXPECT_EQ(get_brush_average_color(1), (RGBColor{0xEC, 0xEC, 0xEC}));
    // A theme brush: its average is the theme colour, cached from then on.
    const std::int16_t face = get_theme_brush(0);
    EXPECT_EQ(get_brush_average_color(face), (RGBColor{0xF4, 0xF4, 0xF4}));
    EXPECT_TRUE(is_brush_average_cached(face));
    EXPECT_EQ(get_brush_average_color(face), (RGBColor{0xF4, 0xF4, 0xF4}));
    // A brush that cannot be averaged throws and leaves no cache entry behind.
    EXPECT_THROW(get_brush_average_color(999), Zelk::CarbonCallError);
    EXPECT_FALSE(is_brush_average_cached(999));
}

TEST(SystemColorsTest, ThemeFillIsTheOpaqueThemeColour)
{
    ControlsTests::Canvas canvas(4, 4);
    auto& context = canvas->get_context();
    set_theme_fill(context, 4);
    context.fill_rects({{0, 0, 4, 4}});
    EXPECT_EQ(canvas.at(2, 2), (ControlsTests::Rgb{0x30, 0x7F, 0xD6}));
}
