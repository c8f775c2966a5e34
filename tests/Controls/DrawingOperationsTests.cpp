/*
 * Draws rectangles, regions and paths into small in-memory bitmaps and compares single pixels with
 * the colours expected there. Each test builds its own Canvas, which starts out opaque white, so a
 * white probe means that nothing was painted at that spot. Drawing coordinates are in points while
 * probes are in pixels; the two differ only where a canvas is created with a scale of 2. Within a
 * test the steps share one canvas, so later probes depend on what earlier fills left behind.
 */
#include "Controls/DrawingOperations.h"
#include "Controls/Private/PainterAccess.h"
#include "Controls/Region.h"
#include "DrawingTestSupport.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Controls;
using namespace Controls::Utils;
using ControlsTests::Canvas;
using ControlsTests::Rgb;

namespace
{

// RGBColor values go into the drawing calls, while the Rgb arrays below are what Canvas::at reads
// back.
const RGBColor red_color{255, 0, 0};
const RGBColor blue_color{0, 0, 255};
const Rgb red{255, 0, 0};
const Rgb blue{0, 0, 255};
const Rgb white{255, 255, 255};
// The grey that system colour 0 paints; the tinted frame starts from it and the corner mark fills
// its triangle with it.
const Rgb face{0xF4, 0xF4, 0xF4};

} // namespace

TEST(DrawingOperationsTest, FrameRectPaintsTwoUnitsCentredOnTheEdges)
{
    // The edge at 10 covers 9 to 11, so pixels 9 and 10 are red while 8 and 11 are not; the edge
    // at 20 likewise covers pixels 19 and 20.
    Canvas canvas(30, 30);
    frame_rect(canvas->get_context(), {10, 10, 20, 20}, red_color);
    struct Probe
    {
        int x, y;
        bool painted;
    };
    for (const Probe& probe : {Probe{9, 9, true}, Probe{10, 15, true}, Probe{20, 20, true}, Probe{15, 9, true},
                               Probe{8, 15, false}, Probe{11, 11, false}, Probe{15, 18, false}, Probe{21, 21, false}})
        EXPECT_EQ(canvas.at(probe.x, probe.y) == red, probe.painted) << probe.x << "," << probe.y;
}

TEST(DrawingOperationsTest, FramedRectFillsInsideItsFrameAndScalesToDoubleDensity)
{
    // At scale 2 the right edge at 10 points has a line from 9 to 11 points, which is pixels 18 to
    // 21. The line at 0 loses its outer half to the canvas border, leaving pixels 0 and 1.
    Canvas canvas(12, 12, 2);
    draw_framed_rect(canvas->get_context(), {0, 0, 10, 10}, blue_color, red_color);
    EXPECT_EQ(canvas.at(0, 0), red);
    EXPECT_EQ(canvas.at(1, 1), red); // one point is two pixels
    EXPECT_EQ(canvas.at(2, 2), blue);
    EXPECT_EQ(canvas.at(17, 17), blue);
    EXPECT_EQ(canvas.at(18, 18), red);
    EXPECT_EQ(canvas.at(21, 21), red);
    EXPECT_EQ(canvas.at(22, 22), white);
}

TEST(DrawingOperationsTest, SystemColourFillsAndFramesAndTheirErrors)
{
    Canvas canvas(20, 20);
    auto& context = canvas->get_context();
    fill_rect_syscolor(context, {0, 0, 10, 10}, 0);
    EXPECT_EQ(canvas.at(5, 5), face);
    Region region(10, 10, 20, 20);
    // Only the right half, x from 15 to 20, stays in the region, so the probe at 12 must still be
    // white.
    region.exclude(Region(10, 10, 15, 20));
    fill_region_syscolor(context, region, 1004);
    EXPECT_EQ(canvas.at(12, 12), white);
    EXPECT_EQ(canvas.at(17, 17), (Rgb{0x30, 0x7F, 0xD6}));
    frame_rect_syscolor(context, {2, 2, 8, 8}, 1002);
    EXPECT_EQ(canvas.at(2, 2), (Rgb{0, 0, 0}));
    // This rectangle is x, y, width and height, unlike the left, top, right and bottom of the
    // fills: the centre is (5, 15), and the box corner (0, 10) lies outside the curve.
    Zelk::NativePath path = Zelk::NativePath::ellipse({0, 10, 10, 10});
    fill_path_syscolor(context, path, 1002);
    EXPECT_EQ(canvas.at(5, 15), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(0, 10), white);

    EXPECT_THROW(fill_rect_syscolor(context, {0, 0, 1, 1}, 3000), Zelk::ArgumentError);
    EXPECT_THROW(fill_rect_syscolor(context, {0, 0, 1, 1}, 9), Zelk::RuntimeError);
    // The state is restored after the failure: a plain fill still uses its own colour.
    fill_rect(context, {0, 0, 1, 1}, red_color);
    // This pixel was grey from the first fill, so red shows that the last call really painted.
    EXPECT_EQ(canvas.at(0, 0), red);
}

TEST(DrawingOperationsTest, TintedFrameTruncatesThePercentage)
{
    Canvas canvas(10, 10);
    frame_rect_tinted(canvas->get_context(), {2, 2, 8, 8}, RGBColor{0, 0, 0}, 0.999);
    // 99 % of the way from 0xF4 to black: 2.44 rounds to 2 (100 % would give 0).
    EXPECT_EQ(canvas.at(2, 2), (Rgb{2, 2, 2}));
}

TEST(DrawingOperationsTest, AlphaFillsBlendOnceThroughALayer)
{
    Canvas canvas(20, 10);
    auto& context = canvas->get_context();
    fill_rect_alpha(context, {0, 0, 5, 5}, 0, red_color);
    EXPECT_EQ(canvas.at(2, 2), white);
    fill_rect_alpha(context, {5, 0, 10, 5}, 255, red_color);
    EXPECT_EQ(canvas.at(7, 2), red);
    // Black at 128 of 255 over white leaves 255 - 128 = 127.
    fill_rect_alpha(context, {10, 0, 15, 5}, 128, RGBColor{0, 0, 0});
    EXPECT_NEAR(canvas.at(12, 2)[0], 127, 1);

    // A region of overlapping strips under a layer is blended once, not once per strip.
    Region ring(0, 5, 20, 10);
    ring.exclude(Region(8, 6, 12, 9));
    {
        // The probes come after this scope closes, when the layer has been destroyed.
        TransparencyLayer layer(context, 0.5, {0, 5, 20, 5});
        fill_region(layer.context(), ring, RGBColor{0, 0, 0});
    }
    // Half black over white gives about 128; a second blend of the same pixel would bring it down
    // to about 64.
    EXPECT_NEAR(canvas.at(1, 5)[0], 128, 1); // in two strips
    EXPECT_EQ(canvas.at(10, 7), white);
    // The alpha here is a fraction with 1.0 as opaque, whereas fill_rect_alpha takes 0 to 255.
    fill_rect_syscolor_alpha(context, {15, 0, 20, 5}, 1002, 1.0f);
    EXPECT_EQ(canvas.at(17, 2), (Rgb{0, 0, 0}));
}

TEST(DrawingOperationsTest, CornerMarkAndFocusRect)
{
    Canvas small(4, 4);
    draw_corner_mark(small->get_context(), {0, 0, 2, 2}); // only the edges
    EXPECT_NE(small.at(1, 0), white);
    EXPECT_EQ(small.at(1, 1), white);

    Canvas canvas(10, 10);
    draw_corner_mark(canvas->get_context(), {0, 0, 8, 8});
    EXPECT_EQ(canvas.at(0, 0), white);
    EXPECT_NE(canvas.at(3, 0), white); // top edge at half strength
    EXPECT_NE(canvas.at(3, 3), white); // diagonal
    EXPECT_EQ(canvas.at(5, 3), face);  // triangle above the diagonal
    EXPECT_EQ(canvas.at(2, 5), white); // below the diagonal

    // The focus rectangle leaves the context as it was: a view's focus ring is the view's own.
    Canvas focused(6, 6);
    draw_focus_rect(focused->get_context(), {0, 0, 6, 6});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(focused.at(x, y), white) << x << "," << y;
}
