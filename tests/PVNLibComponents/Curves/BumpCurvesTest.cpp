// Impulse and Gaussian curves: the bump's branches and their choices, the bell's width constant, the
// defaults of each generation and hostile arguments.
#include "CurveBench.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace PVNLib;
using ParvaneTests::CurveBench;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct Point
{
    double x;
    double expected;
    // The choice merged (XOR the salt); 0 for none.
    uint32_t choice;
};

using BumpCurves = CurveBench;

} // namespace

TEST_F(BumpCurves, ImpulseDefaultsRiseHoldAndFall)
{
    // Rising ramp 0.25 to 0.45, plateau to 0.55, falling ramp to 0.75; the shape 0.5 leaves the ramp straight
    // and the sine easing keeps 0.5 at 0.5.
    const std::vector<Point> points = {
        {0.25, 0.0, 1}, {0.5, 1.0, 4}, {0.65, 0.5, 0}, {0.75, 0.0, 2}, {0.2, 0.0, 1},   {0.9, 0.0, 2},
        {0.35, 0.5, 3}, {NaN, NaN, 0}, {INF, 0.0, 2},  {-INF, 0.0, 1}, {1e300, 0.0, 2}, {-1e300, 0.0, 1},
    };
    for (const wchar_t* name : {L"ImpulseCurve", L"ImpulseCurve2"})
    {
        Curve& curve = create(name);
        start();
        const uint32_t salt = curve.get_checksum_salt();
        for (const Point& p : points)
        {
            const SampleRecord record = compute_curve(curve, p.x);
            if (std::isnan(p.expected))
                EXPECT_TRUE(std::isnan(record.value));
            else
                EXPECT_NEAR(record.value, p.expected, 1e-15) << p.x;
            EXPECT_EQ(record.checksum, p.choice == 0 ? 0u : merge_sample_checksum(0, salt ^ p.choice)) << p.x;
        }
    }
}

TEST_F(BumpCurves, ImpulseSmoothIsOnlyTheFirstGenerationsDefault)
{
    Curve& first = create(L"ImpulseCurve");
    Curve& current = create(L"ImpulseCurve2");
    EXPECT_TRUE(point(first, L"Smooth").get_bool_value());
    EXPECT_FALSE(point(current, L"Smooth").get_bool_value());
    start();
    // A quarter up the rising ramp: straight 0.25, eased (sin(-pi/4) + 1) / 2.
    const double eased = (std::sin((2.0 * 0.25 - 1.0) * 1.5707963267948966) + 1.0) * 0.5;
    EXPECT_NEAR(value(first, 0.3), eased, 1e-15);
    EXPECT_NEAR(value(current, 0.3), 0.25, 1e-15);

    // The first generation's switches are read from their points for each pass: without Smooth the ramp is
    // straight, with Invert it is turned over.
    point(first, L"Smooth").set_bool_value(false);
    point(first, L"Invert").set_bool_value(true);
    start();
    EXPECT_NEAR(value(first, 0.3), 0.75, 1e-15);
    point(first, L"Smooth").set_bool_value(true);
    start();
    EXPECT_NEAR(value(first, 0.3), 1.0 - eased, 1e-15);
}

TEST_F(BumpCurves, ImpulseShapesOfItsInputs)
{
    struct Shape
    {
        std::vector<std::pair<const wchar_t*, double>> settings;
        std::vector<Point> points;
    };
    const std::vector<Shape> shapes = {
        // Width 0: nothing anywhere.
        {{{L"Width", 0.0}}, {{0.5, 0.0, 1}, {0.49, 0.0, 1}, {0.51, 0.0, 2}}},
        // Plateau 1: a box over (0.25, 0.75).
        {{{L"Plateau", 1.0}}, {{0.26, 1.0, 4}, {0.74, 1.0, 4}, {0.75, 0.0, 2}}},
        // Balance 0 drops the rising ramp; Balance 1 the falling one.
        {{{L"Balance", 0.0}}, {{0.26, 1.0, 4}, {0.3, 1.0, 4}}},
        {{{L"Balance", 1.0}}, {{0.45, 0.5, 3}, {0.74, 1.0, 4}}},
        // Minimum above Maximum: the same curve after choice 1.
        {{{L"Minimum", 1.0}, {L"Maximum", 0.0}}, {{0.5, 1.0, 4}}},
    };
    for (const Shape& shape : shapes)
    {
        Curve& curve = create(L"ImpulseCurve2");
        for (const auto& [input, v] : shape.settings)
            set_value(curve, input, v);
        start();
        const uint32_t salt = curve.get_checksum_salt();
        for (const Point& p : shape.points)
        {
            const SampleRecord record = compute_curve(curve, p.x);
            EXPECT_NEAR(record.value, p.expected, 1e-12) << p.x;
            if (shape.settings[0].first == std::wstring(L"Minimum"))
                EXPECT_EQ(record.checksum, merge_sample_checksum(merge_sample_checksum(0, salt ^ 1u), salt ^ p.choice));
            else
                EXPECT_EQ(record.checksum, merge_sample_checksum(0, salt ^ p.choice)) << p.x;
        }
    }
}

TEST_F(BumpCurves, GaussianBells)
{
    const double g = std::sqrt(-std::log(0.015)) * 1.4142135623730951;
    EXPECT_NEAR(g, 2.898173589652603, 1e-15);
    for (const wchar_t* name : {L"GaussianCurve", L"GaussianCurve2"})
    {
        Curve& wide = create(name);
        Curve& half = create(name);
        set_value(half, L"Width", 0.5);
        Curve& spike = create(name);
        set_value(spike, L"Width", 0.0);
        Curve& inverted = create(name);
        set_bool(inverted, L"Invert", true);
        Curve& swapped = create(name);
        set_value(swapped, L"Minimum", 1.0);
        set_value(swapped, L"Maximum", 0.0);
        start();
        EXPECT_EQ(value(wide, 0.5), 1.0);
        EXPECT_NEAR(value(wide, 0.0), 0.015, 1e-15);
        EXPECT_NEAR(value(wide, 1.0), 0.015, 1e-15);
        const double k = (52.0 - g) * 0.9 / 9.9 + g;
        EXPECT_NEAR(k, 7.36, 0.01);
        EXPECT_NEAR(value(half, 0.0), std::pow(2.718281828459045, -(0.5 * k) * (0.5 * k) * 2.0), 1e-24);
        EXPECT_NEAR(value(half, 0.0), 1.7e-12, 0.1e-12);
        EXPECT_EQ(value(spike, 0.5), 1.0);
        EXPECT_LT(value(spike, 0.55), 1e-5);
        EXPECT_EQ(value(inverted, 0.5), 0.0);
        EXPECT_NEAR(value(inverted, 0.0), 0.985, 1e-15);
        const SampleRecord record = compute_curve(swapped, 0.5);
        EXPECT_EQ(record.value, 1.0);
        EXPECT_EQ(record.checksum, merge_sample_checksum(0, swapped.get_checksum_salt() ^ 1u));
        // Hostile arguments: 0 far out, NaN through.
        EXPECT_EQ(value(wide, INF), 0.0);
        EXPECT_EQ(value(wide, -1e300), 0.0);
        EXPECT_TRUE(std::isnan(value(wide, NaN)));
    }
}

TEST_F(BumpCurves, GaussianWidthFromAMapMatchesTheConstant)
{
    Curve& constant = create(L"GaussianCurve2");
    set_value(constant, L"Width", 0.25);
    Curve& mapped = create(L"GaussianCurve2");
    connect_map(mapped, L"Width", 0.25);
    start();
    for (double x : {0.0, 0.3, 0.5, 0.8})
        EXPECT_EQ(value(constant, x), value(mapped, x));
    EXPECT_TRUE(point(mapped, L"Width").has_perks(4));
}
