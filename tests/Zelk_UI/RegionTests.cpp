/*
 * Tests a region that keeps a list of rectangles, a shape path beside it and an outline built on
 * demand and cached. Edits change the rectangle list and return whether anything is left, while
 * the shape can stay as it was, so the tests check the list, the shape and the cache separately.
 * Drawing is checked through a context that records calls instead of painting. Further tests cover
 * the clamping of colour components and the bounding boxes of paths made of lines and arcs.
 */
#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using Zelk::CGPath_Wrapper;
using Zelk::NativePath;
using Zelk::NativeRect;

namespace
{

// Records the drawing calls a region makes.
class RecordingContext : public Zelk::GraphicsContext
{
public:
    // Holds the recorded calls in order across all kinds. The lists below hold the arguments per
    // kind, so index 0 of clip_paths belongs to the first clip, wherever it stands in this list.
    std::vector<std::string> calls;
    std::vector<NativePath> clip_paths;
    std::vector<NativePath> stroke_paths;
    std::vector<std::vector<NativeRect>> filled;

    void save_state() override { calls.push_back("save"); }
    void restore_state() override { calls.push_back("restore"); }
    void clip_to_path(const NativePath& path) override
    {
        calls.push_back("clip");
        clip_paths.push_back(path);
    }
    NativeRect get_clip_bounding_box() const override { return {}; }
    void fill_rects(const std::vector<NativeRect>& rects) override
    {
        calls.push_back("fill");
        filled.push_back(rects);
    }
    void stroke_path(const NativePath& path) override
    {
        calls.push_back("stroke");
        stroke_paths.push_back(path);
    }
    // Colour and line width calls leave no record, so the exact call lists expected below do not
    // depend on them.
    void set_fill_color(double, double, double, double) override {}
    void set_stroke_color(double, double, double, double) override {}
    void set_line_width(double) override {}
};

} // namespace

// The hole is cut by two strips of full width and two of full height, which overlap in the
// corners. Each strip covers 2500, together 10000, but the area left is 7500: the four corners of
// 625 count twice. Code that adds up the rectangles would therefore get the wrong area.
TEST(RegionTest, SubtractingTheMiddleLeavesFourOverlappingParts)
{
    CGPath_Wrapper region(0, 0, 100, 100);
    EXPECT_TRUE(region.subtract_rect({25, 25, 50, 50}));
    const std::vector<NativeRect> expected{{0, 75, 100, 25}, {0, 0, 100, 25}, {0, 0, 25, 100}, {75, 0, 25, 100}};
    EXPECT_EQ(region.get_rects(), expected);
    EXPECT_EQ(region.get_bounds(), (NativeRect{0, 0, 100, 100}));
}

TEST(RegionTest, SubtractingACoveringRectangleEmptiesTheRegion)
{
    CGPath_Wrapper region(10, 10, 20, 20);
    region.add_rect({40, 40, 5, 5});
    // False means that nothing is left of the region.
    EXPECT_FALSE(region.subtract_rect({0, 0, 100, 100}));
    EXPECT_TRUE(region.is_empty());
    EXPECT_TRUE(region.get_bounds().is_null());
    EXPECT_TRUE(region.get_rects().empty());
}

TEST(RegionTest, SubtractingADisjointOrEdgeRectangleChangesNothing)
{
    CGPath_Wrapper region(0, 0, 10, 10);
    // Fills the cache, so that the last check can show that an edit without effect keeps it.
    region.get_outline();
    EXPECT_TRUE(region.subtract_rect({10, 0, 5, 10})); // touches the right edge only
    EXPECT_EQ(region.get_rects().size(), 1u);
    EXPECT_TRUE(region.has_cached_outline());
}

TEST(RegionTest, IntersectingWithAContainingRectangleKeepsEvenTheOutline)
{
    CGPath_Wrapper region(0, 0, 10, 10);
    region.add_rect({20, 0, 10, 10});
    region.get_outline();
    // The rectangle reaches from -1 to 99 on both axes and so contains both parts.
    EXPECT_TRUE(region.intersect_rect({-1, -1, 100, 100}));
    EXPECT_TRUE(region.has_cached_outline());
    EXPECT_EQ(region.get_rects().size(), 2u);
}

TEST(RegionTest, IntersectingKeepsTheNonEmptyPartsAndTheOldShape)
{
    CGPath_Wrapper region = CGPath_Wrapper::rounded(0, 0, 40, 40, 8, 8);
    region.add_rect({100, 100, 10, 10});
    // A copy, taken before the edit, to compare with the shape afterwards.
    const NativePath shape = *region.get_path();
    EXPECT_TRUE(region.intersect_rect({10, 10, 20, 20}));
    ASSERT_EQ(region.get_rects().size(), 1u);
    EXPECT_EQ(region.get_rects()[0], (NativeRect{10, 10, 20, 20}));
    EXPECT_EQ(region.get_bounds(), (NativeRect{10, 10, 20, 20}));
    // Only the rectangle list shrinks. The shape still describes the region before the cut, so it
    // must not be read as the current extent.
    EXPECT_EQ(*region.get_path(), shape);
    EXPECT_FALSE(region.has_cached_outline());

    EXPECT_FALSE(region.intersect_rect({500, 500, 1, 1}));
    EXPECT_TRUE(region.get_bounds().is_null());
}

TEST(RegionTest, RoundedConstructionLimitsRadiiAndClampsExtents)
{
    // Each radius is limited to half the side on its own axis: 20 becomes 5 for the width of 10,
    // and stays 20 for the height of 40.
    const CGPath_Wrapper region = CGPath_Wrapper::rounded(0, 0, 10, 40, 20, 20);
    const auto& figure = region.get_path()->get_figures().at(0);
    EXPECT_EQ(figure.kind, NativePath::FigureKind::rounded_rectangle);
    EXPECT_EQ(figure.radius_x, 5.0);
    EXPECT_EQ(figure.radius_y, 20.0);

    // The arguments are corners, so the width would be 5 - 10 = -5 and is clamped to 0.
    const CGPath_Wrapper inverted = CGPath_Wrapper::rounded(10, 0, 5, 8, 1, 1);
    EXPECT_EQ(inverted.get_rects().at(0), (NativeRect{10, 0, 0, 8}));
    // The zero-width rectangle is still in the list, so an empty region does not imply an empty
    // list.
    EXPECT_TRUE(inverted.is_empty());
}

TEST(RegionTest, AddRectBuildsTheShapeAndExtendsACachedOutline)
{
    CGPath_Wrapper region;
    EXPECT_TRUE(region.is_empty());
    // This call also caches the empty outline that the next step extends.
    EXPECT_TRUE(region.get_outline().is_empty());
    region.add_rect({1, 2, 3, 4});
    EXPECT_EQ(region.get_rects(), (std::vector<NativeRect>{{1, 2, 3, 4}}));
    ASSERT_NE(region.get_path(), nullptr);
    EXPECT_EQ(*region.get_path(), NativePath::rectangle({1, 2, 3, 4}));
    EXPECT_EQ(region.get_bounds(), (NativeRect{1, 2, 3, 4}));
    // The outline cached while empty got the rectangle added in place.
    EXPECT_TRUE(region.has_cached_outline());
    EXPECT_EQ(region.get_outline(), NativePath::rectangle({1, 2, 3, 4}));
}

TEST(RegionTest, OutlineIsTheShapeForOneRectangleAndTheRectanglesForMore)
{
    const CGPath_Wrapper rounded = CGPath_Wrapper::rounded(0, 0, 20, 20, 4, 4);
    // With a single rectangle the outline keeps the rounded corners, which the rectangle list
    // cannot express.
    EXPECT_EQ(rounded.get_outline(), *rounded.get_path());

    CGPath_Wrapper three(0, 0, 100, 100);
    three.subtract_rect({0, 0, 100, 50}); // one part left
    three.add_rect({200, 0, 5, 5});
    three.add_rect({300, 0, 5, 5});
    // Makes sure the region has several parts, since a single one would take its outline from the
    // shape.
    ASSERT_EQ(three.get_rects().size(), 3u);
    NativePath expected;
    for (const NativeRect& r : three.get_rects())
        expected.add_rect(r);
    EXPECT_EQ(three.get_outline(), expected);
}

TEST(RegionTest, CopiesShareNoOutlineAndFromCornersDoesNotClamp)
{
    CGPath_Wrapper region = CGPath_Wrapper::from_corners(10, 10, 5, 20);
    // The width stays negative here, 5 - 10 = -5, and only the bounds are normalised: x becomes 10
    // - 5 = 5 with width 5.
    EXPECT_EQ(region.get_rects().at(0), (NativeRect{10, 10, -5, 10}));
    EXPECT_EQ(region.get_bounds(), (NativeRect{5, 10, 5, 10}));
    region.get_outline();
    const CGPath_Wrapper copy(region);
    // The source has a cached outline at this point, so the copy demonstrably starts without one.
    EXPECT_FALSE(copy.has_cached_outline());
    EXPECT_EQ(copy.get_rects(), region.get_rects());
}

TEST(RegionTest, PathRegionTakesTheBoundingBox)
{
    NativePath path = NativePath::ellipse({0, 0, 10, 10});
    path.add_rect({20, 5, 10, 10});
    const CGPath_Wrapper region(path);
    // The ellipse covers 0 to 10 on both axes and the rectangle reaches x 30 and y 15, so one box
    // of 30 by 15 holds both. It also spans the gap between them, which only the path preserves.
    EXPECT_EQ(region.get_rects(), (std::vector<NativeRect>{{0, 0, 30, 15}}));
    EXPECT_EQ(*region.get_path(), path);
}

TEST(RegionTest, DrawingClipsOneRectangleToItsShapeAndUsesTheOutline)
{
    const CGPath_Wrapper rounded = CGPath_Wrapper::rounded(0, 0, 20, 20, 4, 4);
    RecordingContext one;
    rounded.fill(one);
    // The clip comes first so that the fill is cut to the rounded corners. No save or restore is
    // recorded, so a caller who needs the previous clip has to save the state around the call.
    EXPECT_EQ(one.calls, (std::vector<std::string>{"clip", "fill"}));
    EXPECT_EQ(one.clip_paths.at(0), *rounded.get_path());

    CGPath_Wrapper two(0, 0, 5, 5);
    two.add_rect({10, 10, 5, 5});
    RecordingContext many;
    two.fill(many);
    two.stroke(many);
    two.clip(many);
    // With several rectangles the fill passes the list directly and sets no clip.
    EXPECT_EQ(many.calls, (std::vector<std::string>{"fill", "stroke", "clip"}));
    EXPECT_EQ(many.filled.at(0), two.get_rects());
    EXPECT_EQ(many.stroke_paths.at(0), two.get_outline());
}

#include "Zelk_UI/NativeColor.h"

TEST(NativeColorTest, SixteenBitComponentsReadBackAndValuesAreClamped)
{
    std::uint16_t r = 1, g = 1, b = 1;
    Zelk::NativeColor::from_rgb16(65535, 0, 32768).get_rgb16(&r, &g, &b);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 0);
    // The component is converted and read back, so a middle value may come out one lower. The two
    // ends must be exact.
    EXPECT_GE(b, 32767);
    EXPECT_LE(b, 32768);
    // A null pointer means that the caller does not want that component.
    Zelk::NativeColor::from_rgb16(1, 2, 3).get_rgb16(nullptr, &g, nullptr);
    EXPECT_EQ(g, 2);

    // Values above 1 and below 0 go to the nearest limit. NaN compares false with everything, so
    // it needs a defined result of its own, which is 0.
    const Zelk::NativeColor odd(2.0, -1.0, std::nan(""), 0.5);
    double red = 0, green = 0, blue = 0, alpha = 0;
    odd.get_rgba(&red, &green, &blue, &alpha);
    EXPECT_EQ(red, 1.0);
    EXPECT_EQ(green, 0.0);
    EXPECT_EQ(blue, 0.0);
    EXPECT_EQ(alpha, 0.5);
    EXPECT_EQ(Zelk::get_system_color(Zelk::SystemColor::white), Zelk::NativeColor(1, 1, 1));
}

// An outline of lines and arcs is bounded by its points and by the quarters of the circle its arcs pass; steps
// need an outline started first.
TEST(PathOutlineTest, ArcsBoundTheOutlineWhereTheyBulge)
{
    struct Case
    {
        double start_degrees;
        double end_degrees;
        // For 0 to 180 the arc runs from (60, 50) through (50, 60) to (40, 50), giving x 40 to 60
        // and y 50 to 60. The end points alone would give a box without height.
        NativeRect bounds;
    };
    // Arcs of radius 10 around (50, 50), from (50, 50) as the outline's start.
    const std::vector<Case> cases = {
        {180, 270, {40, 40, 10, 10}},
        {0, 180, {40, 50, 20, 10}},
        {90, 360, {40, 40, 20, 20}},
        {-45, 45, {50, 50 - 10 * std::sqrt(0.5), 10, 20 * std::sqrt(0.5)}},
    };
    for (const Case& c : cases)
    {
        NativePath path;
        // The start point counts towards the box. For -45 to 45 it sets the left edge at 50, while
        // the arc itself begins at about x 57.07.
        path.move_to({50, 50});
        path.arc_around({50, 50}, 10, c.start_degrees, c.end_degrees);
        const NativeRect box = path.get_bounding_box();
        // Sines and cosines are inexact, so the edges are compared with a small tolerance.
        EXPECT_NEAR(box.x, c.bounds.x, 1e-9) << c.start_degrees << " to " << c.end_degrees;
        EXPECT_NEAR(box.y, c.bounds.y, 1e-9) << c.start_degrees << " to " << c.end_degrees;
        EXPECT_NEAR(box.width, c.bounds.width, 1e-9) << c.start_degrees << " to " << c.end_degrees;
        EXPECT_NEAR(box.height, c.bounds.height, 1e-9) << c.start_degrees << " to " << c.end_degrees;
    }
    NativePath empty;
    EXPECT_THROW(empty.line_to({1, 1}), Zelk::StateError);
    EXPECT_THROW(empty.arc_around({1, 1}, 1, 0, 90), Zelk::StateError);
    // Having a figure is not enough: a finished rectangle offers no open outline to continue.
    NativePath rectangle = NativePath::rectangle({0, 0, 5, 5});
    EXPECT_THROW(rectangle.line_to({1, 1}), Zelk::StateError);
}
