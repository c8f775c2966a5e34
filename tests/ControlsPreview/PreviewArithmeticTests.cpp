#include "Controls/Preview/PreviewGeometry.h"
#include "Controls/Preview/PreviewShadowTables.h"
#include "Controls/Preview/PreviewZoom.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace Controls;

TEST(PreviewZoomTest, StepsStayWithinTheLimits)
{
    struct Case
    {
        int zoom, in, out;
    };
    for (const Case c :
         {Case{-2, 1, -4}, Case{1, 2, -2}, Case{16, 16, 8}, Case{-16, -8, -16}, Case{-8, -4, -16}, Case{4, 8, 2}})
    {
        EXPECT_EQ(PreviewZoom::step_in(c.zoom, 16), c.in) << c.zoom;
        EXPECT_EQ(PreviewZoom::step_out(c.zoom, -16), c.out) << c.zoom;
    }
    EXPECT_EQ(PreviewZoom::step_in(16, 32), 32);
    EXPECT_EQ(PreviewZoom::step_out(1, 1), 1);
    EXPECT_EQ(PreviewZoom::level_index(-16), 0);
    EXPECT_EQ(PreviewZoom::level_index(1), 4);
    EXPECT_EQ(PreviewZoom::level_index(32), 9);
    EXPECT_EQ(PreviewZoom::level_index(3), -1);
    EXPECT_EQ(PreviewZoom::cache_level(-8), 3);
    EXPECT_EQ(PreviewZoom::cache_level(8), 0);
}

TEST(PreviewZoomTest, ReducedLevelsGoDownToSidesOf16To31)
{
    struct Case
    {
        int width, height, min_zoom;
    };
    for (const Case c : {Case{100, 100, -4}, Case{40, 1000, -2}, Case{31, 31, 1}, Case{2, 2, 1}, Case{4096, 4096, -16},
                         Case{64, 64, -4}, Case{63, 64, -2}})
    {
        EXPECT_EQ(PreviewZoom::min_zoom_for(c.width, c.height), c.min_zoom) << c.width << "x" << c.height;
    }
    EXPECT_EQ(PreviewZoom::zoomed(25, -4), 6);
    const Zelk::Graphics::IntRect rect = PreviewZoom::zoom_rect({3, 5, 11, 9}, -2);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.right, 5);
}

TEST(PreviewZoomTest, TheFitCountsTheScrollersOfTheAxesThatOverflow)
{
    // 400 × 300 with margins 120 in a 500 × 400 view: the content (520 × 420) overflows both axes.
    EXPECT_EQ(PreviewZoom::fit(500, 400, 15, 400, 300, 120, 120, -16, 16), 1);
    EXPECT_EQ(PreviewZoom::fit(500, 400, 15, 490, 300, 120, 120, -16, 16), -2);
    EXPECT_EQ(PreviewZoom::fit(500, 400, 15, 100, 80, 120, 120, -16, 16), 4);
    EXPECT_EQ(PreviewZoom::fit(10, 10, 15, 400, 300, 120, 120, -4, 16), -4);
    EXPECT_EQ(PreviewZoom::fit(10, 10, 15, 400, 300, 120, 120, 1, 1), 1);
}

TEST(PreviewShadowTablesTest, RadiiHalveDownwardsAndDoubleUpwardsToTheirLimits)
{
    const std::vector<int> factors = {-16, -8, -4, -2, 1, 2, 4, 8, 16, 32};
    struct Case
    {
        int radius;
        std::vector<int> radii;
    };
    for (const Case& c :
         {Case{32, {2, 4, 8, 16, 32, 64, 64, 64, 64, 64}}, Case{19, {2, 2, 4, 9, 19, 38, 38, 38, 38, 38}},
          Case{3, {3, 3, 3, 3, 3, 6, 12, 24, 48, 48}}, Case{0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}})
    {
        const PreviewShadowTables tables(c.radius, 0.5);
        for (std::size_t i = 0; i < factors.size(); ++i)
            EXPECT_EQ(tables.get_radius(factors[i]), c.radii[i]) << c.radius << " level " << i;
    }
    const PreviewShadowTables none(0, 0.5);
    EXPECT_TRUE(none.get_edge_profile(1).empty());
    EXPECT_EQ(ParvaneTest::message_of([&] { none.get_corner_table(3); }).substr(0, 37),
              L"Invalid zoom factor 3 in filter previ");
}

TEST(PreviewShadowTablesTest, TheRadiusTwoProfileAndCornerRow)
{
    PreviewShadowTables tables(32, 0.5);
    tables.rebuild(2, 0.5);
    EXPECT_EQ(tables.get_edge_profile(1), (std::vector<std::int32_t>{65536, 63232, 49152, 35072, 32768}));
    EXPECT_EQ(tables.get_corner_table(1)[1], (std::vector<std::int32_t>{65536, 65374, 64384, 63394, 63232}));
}

TEST(PreviewGeometryTest, ZoomingInKeepsTheImagePointUnderThePointer)
{
    PreviewGeometry geometry;
    geometry.image_width = 400;
    geometry.image_height = 300;
    const Zelk::Graphics::IntPoint anchor = geometry.zoom_anchor({60, 60}, {100, 50}, 1);
    EXPECT_EQ(anchor.x, 100);
    EXPECT_EQ(anchor.y, 50);
    geometry.zoom = 2;
    const Zelk::NativePoint scroll = geometry.zoom_scroll(anchor, true, {100, 50}, 1);
    EXPECT_EQ(scroll.x, 160);
    EXPECT_EQ(scroll.y, 110);
    EXPECT_EQ(geometry.view_to_image_pixel(scroll, {100, 50}).x, 100);

    // A scale change alone at a zoom limit still moves the anchor with the scale.
    const Zelk::NativePoint doubled =
        geometry.zoom_scroll(geometry.zoom_anchor({60, 60}, {100, 50}, 1), true, {100, 50}, 2);
    EXPECT_EQ(doubled.x, 60);
}

TEST(PreviewGeometryTest, PixelsAndVisibleAreas)
{
    PreviewGeometry geometry;
    geometry.image_width = 400;
    geometry.image_height = 300;
    geometry.zoom = -4;
    // One pixel left of the image at zoom -4.
    EXPECT_EQ(geometry.view_to_image_pixel({0, 0}, {59, 60}).x, -4);

    // A view larger than the content: the offset centres it, and the whole image is visible.
    geometry.zoom = 1;
    const Zelk::Graphics::IntPoint offset = geometry.centring_offset(1000, 800);
    EXPECT_EQ(offset.x, (1000 - 520) / 2);
    EXPECT_EQ(offset.y, (800 - 420) / 2);
    const Zelk::Graphics::IntRect all = geometry.visible_image_rect({0, 0}, 1000, 800);
    EXPECT_EQ(all.right, 400);
    EXPECT_EQ(all.bottom, 300);
    EXPECT_EQ(geometry.visible_image_rect({0, 0}, 30, 30).right, 0); // only margin in view

    geometry.zoom = 2;
    const Zelk::Graphics::IntRect part = geometry.visible_image_rect({100, 60}, 200, 100);
    EXPECT_EQ(part.left, 20);
    EXPECT_EQ(part.right, 120);
    EXPECT_EQ(part.bottom, 50);
}

TEST(PreviewGeometryTest, TheDividerKeepsItsImageColumnAcrossLevelsWithinItsReach)
{
    PreviewGeometry geometry;
    geometry.scale = 2;
    geometry.image_width = 100;
    geometry.image_height = 100;
    geometry.zoom = 1;
    // 75 pixels into the image at zoom 1, scale 2 (margin 120 pixels).
    const auto table = geometry.divider_table(120 + 75);
    EXPECT_EQ(table[4], 75);
    EXPECT_EQ(table[3], 37);
    EXPECT_EQ(table[5], 150);
    EXPECT_EQ(table[9], 2400);
    geometry.zoom = 4;
    EXPECT_EQ(geometry.divider_position(table), 120 + 300);

    // Dragged far beyond the right edge: it stops 30 points (60 pixels) beyond it.
    geometry.zoom = 1;
    EXPECT_EQ(geometry.clamp_divider(5000), 120 + 100 + 60);
    EXPECT_EQ(geometry.clamp_divider(-5000), 120 - 60);
    const auto far = geometry.divider_table(5000);
    EXPECT_EQ(far[4], 160);
}
