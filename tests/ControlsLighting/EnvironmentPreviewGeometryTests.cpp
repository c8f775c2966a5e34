// The environment preview's window-free core: layout, reflection directions, hit tests, drags, rotation,
// selection checks, occlusion levels, marker colours and cone outlines.
#include "Controls/Lighting/EnvironmentPreviewGeometry.h"
#include "Controls/Lighting/LightMarkers.h"
#include "Controls/Lighting/PreviewRings.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Controls;
using ParvaneTest::message_of;

namespace
{

const EnvironmentPreviewGeometry PANEL = EnvironmentPreviewGeometry::make(181, 109, 15);

PVNLib::AreaLight light_at(double x, double y, double z)
{
    PVNLib::AreaLight light;
    light.m_direction[0] = x;
    light.m_direction[1] = y;
    light.m_direction[2] = z;
    return light;
}

} // namespace

TEST(EnvironmentPreviewGeometry, ThePanelSizesGiveTheRingTheCentreAndTheHandles)
{
    EXPECT_EQ(PANEL.ring, 158);
    EXPECT_EQ(PANEL.centre, 90);
    EXPECT_EQ(PANEL.ball_origin, 36);
    EXPECT_EQ(PANEL.ball_pixels, 109);
    EXPECT_EQ(PANEL.left_handle, (PreviewRect{36, 77, 63, 104}));
    EXPECT_EQ(PANEL.right_handle, (PreviewRect{118, 77, 145, 104}));
    EXPECT_EQ(PANEL.top_handle, (PreviewRect{77, 36, 104, 63}));
    EXPECT_EQ(PANEL.bottom_handle, (PreviewRect{77, 118, 104, 145}));
    EXPECT_EQ(PANEL.offset_in(181), 0);
    EXPECT_EQ(PANEL.offset_in(190), 4);
}

TEST(EnvironmentPreviewGeometry, TheDirectionTableReflectsTowardTheViewerAndLeavesTheRimOut)
{
    const int n = 109;
    const std::vector<double> table = make_direction_table(n);
    ASSERT_EQ(table.size(), std::size_t(n * n * 3));
    const double* middle = &table[(std::size_t(54) * n + 54) * 3];
    EXPECT_NEAR(middle[2], 1.0, 1e-12);
    // Corners lie outside the ball.
    EXPECT_EQ(table[2], 0.0);
    for (std::size_t i = 0; i < table.size(); i += 3)
    {
        const double length =
            std::sqrt(table[i] * table[i] + table[i + 1] * table[i + 1] + table[i + 2] * table[i + 2]);
        ASSERT_TRUE(table[i + 2] == 0.0 || std::fabs(length - 1) < 1e-12) << i;
    }
    // A pixel to the right of the middle reflects to the right.
    EXPECT_GT(table[(std::size_t(54) * n + 80) * 3], 0.0);
    EXPECT_TRUE(make_direction_table(0).empty());
}

TEST(EnvironmentPreviewGeometry, HitTestsTryLightsFirstThenHandlesThenTheBall)
{
    const std::vector<PVNLib::AreaLight> none;
    struct Case
    {
        double x, y;
        std::int32_t code;
    };
    const Case cases[] = {
        {40, 90, LIGHTING_HIT_ROTATE_HORIZONTALLY},
        {140, 90, LIGHTING_HIT_ROTATE_HORIZONTALLY},
        {90, 40, LIGHTING_HIT_ROTATE_VERTICALLY},
        {90, 140, LIGHTING_HIT_ROTATE_VERTICALLY},
        {90, 90, LIGHTING_HIT_ENVIRONMENT},
        {145, 90, LIGHTING_HIT_ENVIRONMENT},
        {146, 90, LIGHTING_HIT_BACKGROUND},
        {5, 5, LIGHTING_HIT_BACKGROUND},
        // The handle excludes its right edge.
        {63, 80, LIGHTING_HIT_ENVIRONMENT},
    };
    for (const Case& c : cases)
    {
        std::int32_t index = 7;
        EXPECT_EQ(hit_test(PANEL, 0, none, c.x, c.y, index), c.code) << c.x << "," << c.y;
        EXPECT_EQ(index, -1);
    }
    // Two overlapping markers over the right handle: the later one wins.
    const std::vector<PVNLib::AreaLight> lights = {light_at(0.6, 0, 0.8), light_at(0.62, 0, 0.78)};
    double px = 0, py = 0;
    PANEL.marker_centre(lights[1].m_direction, px, py);
    std::int32_t index = -1;
    EXPECT_EQ(hit_test(PANEL, 0, lights, px, py, index), LIGHTING_HIT_LIGHT);
    EXPECT_EQ(index, 1);
    // In a taller control the whole picture moves by the offset.
    EXPECT_EQ(hit_test(PANEL, 10, none, 150, 100, index), LIGHTING_HIT_ROTATE_HORIZONTALLY);
}

TEST(EnvironmentPreviewGeometry, PointsMapToTheFrontOfTheSphereOrTheSilhouette)
{
    double d[3];
    point_to_direction(PANEL, 90.5, 90.5, d);
    EXPECT_NEAR(d[2], 1.0, 1e-12);
    point_to_direction(PANEL, 90.5 + 79 * 0.6, 90.5, d);
    EXPECT_NEAR(d[0], 0.6, 1e-12);
    EXPECT_NEAR(d[2], 0.8, 1e-12);
    // Beyond the ring: on the silhouette.
    point_to_direction(PANEL, 180, 90.5, d);
    EXPECT_EQ(d[2], 0.0);
    EXPECT_NEAR(d[0], 1.0, 1e-12);

    // A back light stays behind, also on the silhouette.
    const double mapped[3] = {1, 0, 0};
    double out[3];
    dragged_light_direction(-0.5, mapped, out);
    EXPECT_EQ(out[2], -std::ldexp(1.0, -52));
    dragged_light_direction(0.0, mapped, out);
    EXPECT_EQ(out[2], 0.0);
}

TEST(EnvironmentPreviewGeometry, DragAnglesTurnAboutTheVerticalThenTheHorizontalAxis)
{
    const PVNLib::Quaternion identity;
    const PVNLib::Quaternion h = apply_rotation_angles(identity, -7, 0);
    EXPECT_NEAR(h.y, std::sin(-7 * M_PI / 360), 1e-15);
    EXPECT_NEAR(h.w, std::cos(-7 * M_PI / 360), 1e-15);
    EXPECT_EQ(h.x, 0.0);
    const PVNLib::Quaternion v = apply_rotation_angles(identity, 0, 7);
    EXPECT_NEAR(v.x, std::sin(7 * M_PI / 360), 1e-15);
    // Both: the product stays a unit quaternion.
    const PVNLib::Quaternion both = apply_rotation_angles(h, 30, 45);
    EXPECT_NEAR(both.x * both.x + both.y * both.y + both.z * both.z + both.w * both.w, 1.0, 1e-12);
}

TEST(EnvironmentPreviewGeometry, SelectionsAreCheckedNormalisedAndFittedToTheLights)
{
    EXPECT_EQ(message_of([] { validate_selection({LIGHTING_HIT_LIGHT, -2}); }), L"Invalid selected light index = -2");
    EXPECT_EQ(message_of([] {
                  validate_selection({LIGHTING_HIT_LIGHT, -1});
              }),
              L"Invalid combination of selected light index = -1 and selected lighting item = 4");
    EXPECT_EQ(message_of([] {
                  validate_selection({LIGHTING_HIT_ENVIRONMENT, 0});
              }),
              L"Invalid combination of selected light index = 0 and selected lighting item = 3");
    EXPECT_NO_THROW(validate_selection({LIGHTING_HIT_LIGHT, 5}));
    EXPECT_EQ(normalize_selection({LIGHTING_HIT_ROTATE_VERTICALLY, -1}).HittestCode, LIGHTING_HIT_ENVIRONMENT);
    EXPECT_EQ(normalize_selection({LIGHTING_HIT_BACKGROUND, -1}).HittestCode, LIGHTING_HIT_BACKGROUND);
    // A stored light index at or past the list gives the environment.
    EXPECT_EQ(fit_selection({LIGHTING_HIT_LIGHT, 3}, 2), (LightingSelectionInfo{3, -1}));
    EXPECT_EQ(fit_selection({LIGHTING_HIT_LIGHT, 2}, 2), (LightingSelectionInfo{3, -1}));
    EXPECT_EQ(fit_selection({LIGHTING_HIT_LIGHT, 1}, 2), (LightingSelectionInfo{4, 1}));
}

TEST(EnvironmentPreviewGeometry, OcclusionLevelsAndTheBacklightBox)
{
    const OcclusionLevels levels = OcclusionLevels::make(0, 1, 0.5);
    EXPECT_EQ(levels.low, std::ldexp(1.0, -51));
    EXPECT_EQ(levels.high, 1 - std::ldexp(1.0, -51));
    EXPECT_EQ(levels.exponent, 1.0);
    EXPECT_EQ(levels.level(1.0), 1.0);
    EXPECT_EQ(levels.level(0.0), 0.0);
    EXPECT_NEAR(levels.level(0.25), 0.25, 1e-12);
    EXPECT_EQ(OcclusionLevels::make(0.5, 0.5, 0.5).level(0.4), 0.0);

    EXPECT_EQ(backlight_z(0.0, true), -std::ldexp(1.0, -52));
    EXPECT_EQ(backlight_z(-std::ldexp(1.0, -52), false), std::ldexp(1.0, -52));
    EXPECT_EQ(backlight_z(0.5, true), -0.5);
    EXPECT_EQ(backlight_z(-0.5, true), -0.5 - std::ldexp(1.0, -52));
}

TEST(LightMarkers, ColourCasesGiveTheirDiscsAndImages)
{
    struct Case
    {
        PVNLib::LightingColor color;
        MarkerKind kind;
        double centre[3];
        double rim[3];
    };
    const Case cases[] = {
        {{0.5, 0.2, 0.1}, MarkerKind::PLAIN, {0.5, 0.2, 0.1}, {0.5, 0.2, 0.1}},
        {{2, 1, 0.5}, MarkerKind::BRIGHT, {1, 1, 0.5}, {1, 0.5, 0.25}},
        {{-1, -0.5, 0}, MarkerKind::NEGATIVE, {0, 0, 0}, {1, 0.5, 0}},
        {{1, -1, 0}, MarkerKind::MIXED, {0.5, 0.5, 0.5}, {1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const MarkerBody body = classify_marker(c.color);
        EXPECT_EQ(body.kind, c.kind);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_DOUBLE_EQ(body.centre[i], c.centre[i]) << int(c.kind) << " " << i;
            EXPECT_DOUBLE_EQ(body.rim[i], c.rim[i]) << int(c.kind) << " " << i;
        }
        EXPECT_EQ(body.inner, 0.0);
    }
    // Mixed beyond 1: a grey core.
    EXPECT_GT(classify_marker({3, -1, 0}).inner, 0.0);
}

// Lights on the axes (under the sanitizers: no division by zero, no NaN reaching an integer).
TEST(LightMarkers, ConesOfLightsOnTheAxesStayFinite)
{
    const double axes[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0.6, 0, 0.8}};
    std::vector<std::uint8_t> pixels(181 * 181 * 4, 128);
    RingTarget view{pixels.data(), 181, 181, 181 * 4, 1.0};
    for (const auto& direction : axes)
        for (bool back : {false, true})
            for (std::uint32_t type = 0; type < 5; ++type)
            {
                const std::vector<ConeArc> arcs = cone_outlines(direction, light_spread(type), 90.5, 79, back);
                if (type == 0)
                {
                    EXPECT_TRUE(arcs.empty());
                }
                for (const ConeArc& arc : arcs)
                {
                    for (double v : {arc.centre[0], arc.centre[1], arc.major, arc.minor, arc.axis[0], arc.axis[1]})
                        ASSERT_TRUE(std::isfinite(v));
                    draw_elliptical_ring(view, arc, {1, 1, 1, 1});
                }
            }
    // Straight at the viewer at 180°: the footprint is the whole ring circle.
    const double front[3] = {0, 0, 1};
    const std::vector<ConeArc> arcs = cone_outlines(front, light_spread(4), 90.5, 79, false);
    ASSERT_FALSE(arcs.empty());
    EXPECT_NEAR(arcs[0].major, 79, 1e-9);
    EXPECT_NEAR(arcs[0].minor, 79, 1e-9);
    EXPECT_FALSE(arcs[0].clip.has_value());
}

TEST(PreviewRings, DiscsFillTheirInsideAndLeaveTheOutside)
{
    std::vector<std::uint8_t> pixels(40 * 40 * 4, 0);
    RingTarget view{pixels.data(), 40, 40, 40 * 4, 1.0};
    draw_view_ring(view, 20, 20, {1, 0, 0, 1}, std::nullopt, 0, 8);
    const auto at = [&](int x, int y) { return &pixels[std::size_t((y * 40 + x) * 4)]; };
    EXPECT_EQ(at(20, 20)[0], 255);
    EXPECT_EQ(at(20, 20)[1], 0);
    EXPECT_EQ(at(2, 2)[0], 0);
    // A ring keeps its middle.
    std::vector<std::uint8_t> layer(40 * 40 * 4, 0);
    RingTarget target{layer.data(), 40, 40, 40 * 4, 1.0};
    draw_layer_ring(target, 20, 20, {0, 0, 1, 0.85}, std::nullopt, 5, 15);
    EXPECT_EQ(layer[std::size_t((20 * 40 + 20) * 4 + 3)], 0);
    const std::uint8_t* band = &layer[std::size_t((20 * 40 + 30) * 4)];
    EXPECT_EQ(band[0], 255);
    EXPECT_EQ(band[3], unit_to_byte(0.85));
    // A centre that is not a number draws nothing.
    draw_view_ring(view, std::nan(""), 20, {0, 1, 0, 1}, std::nullopt, 0, 8);
    EXPECT_EQ(at(20, 20)[1], 0);
}

// The elliptical ring gives the full colour only to pixels well inside its band; the alpha weights its edges.
// A flat ellipse's band counts as edge throughout, so a half-transparent outline never reaches the full colour.
TEST(PreviewRings, EllipticalRingsWeightTheirEdgesByTheAlpha)
{
    const auto brightest = [](double minor) {
        std::vector<std::uint8_t> pixels(60 * 60 * 4, 0);
        RingTarget view{pixels.data(), 60, 60, 60 * 4, 2.0};
        ConeArc arc;
        arc.centre[0] = arc.centre[1] = 15;
        arc.major = 12;
        arc.minor = minor;
        draw_elliptical_ring(view, arc, {1, 1, 1, 0.5});
        std::uint8_t most = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
        {
            most = std::max(most, pixels[i]);
            EXPECT_EQ(pixels[i + 3], 0);
        }
        return most;
    };
    EXPECT_EQ(brightest(12), 255);
    const std::uint8_t flat = brightest(2);
    EXPECT_GT(flat, 0);
    EXPECT_LE(flat, unit_to_byte(0.5));
}
