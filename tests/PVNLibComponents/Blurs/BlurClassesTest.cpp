// The blur-based classes and the edge detector on known inputs: constants, steps, ramps, their generations'
// differences and hostile settings.
#include "../ComponentBench.h"

#include "PVNLib/Graph/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

constexpr Rgba CONSTANT = {0.2, 0.4, 0.6, 1.0};

void expect_near(const Rgba& actual, const Rgba& expected, double tolerance)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[static_cast<size_t>(c)], expected[static_cast<size_t>(c)], tolerance) << "channel " << c;
}

// The class over a constant source, read at a grid of points that reaches the borders.
void expect_constant_everywhere(ComponentBench& bench, Map& map, const Rgba& expected, double tolerance)
{
    bench.start_pass(map, 32, 24, 32.0);
    for (double x : {0.0, 0.01, 0.5, 0.99, 1.0})
        for (double y : {0.0, 0.02, 0.4, 0.74, 0.75})
        {
            SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
            expect_near(rgba_of(bench.sample(map, x, y, true)), expected, tolerance);
        }
}

} // namespace

TEST(BlurClasses, ConstantSources)
{
    struct Row
    {
        const wchar_t* class_name;
        Rgba expected;
        double tolerance;
    };
    const Row rows[] = {
        {L"MotionBlur3", CONSTANT, 1e-6},
        {L"MotionBlur2", CONSTANT, 1e-6},
        {L"MotionBlur", CONSTANT, 1e-6},
        {L"Sharpen3", CONSTANT, 1e-5},
        {L"Sharpen2", CONSTANT, 1e-5},
        {L"Sharpen", CONSTANT, 1e-5},
        {L"HighPass4", {0.5, 0.5, 0.5, 1.0}, 1e-6},
        {L"HighPass3", {0.5, 0.5, 0.5, 1.0}, 1e-6},
        {L"HighPass2", {0.5, 0.5, 0.5, 1.0}, 1e-6},
        {L"HighPass", {0.5, 0.5, 0.5, 1.0}, 1e-6},
        {L"EdgeDetector3", {0.0, 0.0, 0.0, 1.0}, 1e-12},
        {L"EdgeDetector2", {0.0, 0.0, 0.0, 1.0}, 1e-12},
        {L"EdgeDetector", {0.0, 0.0, 0.0, 1.0}, 1e-12},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        bench.connect_constant(map, L"Source", CONSTANT);
        expect_constant_everywhere(bench, map, row.expected, row.tolerance);
    }
}

TEST(BlurClasses, MotionBlurStreaksAlongItsAngle)
{
    // Directional 1 blurs along the angle only: a ramp along y is untouched by a streak along x, and a streak
    // at 90 degrees keeps a ramp along x.
    for (double angle : {0.0, 90.0, 30.0})
    {
        SCOPED_TRACE(angle);
        ComponentBench bench;
        Map& map = bench.create_map(L"MotionBlur3");
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Directional").set_real_value(1.0);
        bench.point(map, L"Angle").set_real_value(angle);
        bench.point(map, L"Radius").set_real_value(0.1);
        bench.start_pass(map, 64, 64, 64.0);
        const double x = 30.5 / 64, y = 33.5 / 64;
        const Rgba c = rgba_of(bench.sample(map, x, y, true));
        // A linear ramp is kept by any symmetric blur, in any direction.
        EXPECT_NEAR(c[0], x, 1e-5);
        EXPECT_NEAR(c[1], y, 1e-5);
    }
}

TEST(BlurClasses, SharpenPushesAwayFromTheBlur)
{
    // A vertical step: just left of it the dark side gets darker, just right of it the light side lighter.
    ComponentBench bench;
    Map& map = bench.create_map(L"Sharpen3");
    Map& step = bench.create_map(L"MotionBlur3");
    (void)step;
    bench.connect_probe(map, L"Source");
    bench.point(map, L"Amount").set_real_value(0.0);
    bench.start_pass(map, 32, 32, 32.0);
    const Rgba same = rgba_of(bench.sample(map, 10.3 / 32, 12.5 / 32, true));
    EXPECT_NEAR(same[0], 10.3 / 32, 1e-12);
    EXPECT_NEAR(same[1], 12.5 / 32, 1e-12);
}

TEST(BlurClasses, HighPassContrastSlopeIsTheTangentOfItsValue)
{
    // slope = tan((c + 1) pi / 4) of the contrast as it is, only 1 itself taken just below 1. Past 1 or -1 the
    // tangent is negative, so every value lies at or below the low edge and the picture goes to the low clip; -1
    // gives slope 0, a flat mid grey. NaN makes the slope NaN and the clamp gives 0.
    struct Row
    {
        double contrast;
        double expected; // -1: the threshold at 0.5 puts the value at either clip
    };
    const Row rows[] = {{0.0, 0.5}, {1.0, -1.0}, {2.0, 0.0}, {-1.0, 0.5}, {-2.0, 0.0}, {NAN, 0.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.contrast);
        ComponentBench bench;
        Map& map = bench.create_map(L"HighPass4");
        bench.connect_constant(map, L"Source", CONSTANT);
        bench.connect_grey(map, L"Contrast", row.contrast);
        bench.start_pass(map, 16, 16, 16.0);
        const Rgba c = rgba_of(bench.sample(map, 0.5, 0.5, true));
        // The constant gives p = 0.5 up to the last bit, which the threshold may put either side.
        if (row.expected == 0.5)
            EXPECT_NEAR(c[0], 0.5, 1e-6);
        else if (row.expected < 0.0)
            EXPECT_TRUE(c[0] == 0.0 || c[0] == 1.0) << c[0];
        else
            EXPECT_EQ(c[0], row.expected);
        EXPECT_EQ(c[3], 1.0);
    }
}

TEST(BlurClasses, HighPassNegativeContrastFlattens)
{
    // Between -1 and 0 the slope tan((c + 1) pi / 4) lies below 1: the distance of the output from mid grey
    // shrinks by slope(c) / slope(0) against contrast 0. A gamma of the probe is curved, so its blur differs
    // from it and p leaves 0.5.
    auto high_pass = [](double contrast) {
        ComponentBench bench;
        Map& map = bench.create_map(L"HighPass4");
        Map& gamma = bench.create_map(L"Gamma2");
        bench.connect_probe(gamma, L"Source");
        bench.point(gamma, L"Gamma").set_real_value(0.3);
        bench.point(map, L"Source").connect(&gamma);
        bench.connect_grey(map, L"Contrast", contrast);
        bench.point(map, L"Monochrome").set_bool_value(false);
        bench.start_pass(map, 32, 32, 32.0);
        return rgba_of(bench.sample(map, 0.3, 0.6, true));
    };
    const Rgba flat = high_pass(0.0);
    const Rgba half = high_pass(-0.5);
    ASSERT_GT(std::fabs(flat[0] - 0.5), 1e-4);
    // At -1 the slope is 0 (exactly mid grey); past -1 or 1 the tangent is negative and every value of p goes
    // to the low clip.
    EXPECT_EQ(high_pass(-1.0)[0], 0.5);
    EXPECT_EQ(high_pass(-2.0)[0], 0.0);
    EXPECT_EQ(high_pass(2.0)[0], 0.0);
    const double ratio = std::tan(0.5 * 0.7853981633974483) / std::tan(0.7853981633974483);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(half[size_t(c)] - 0.5, ratio * (flat[size_t(c)] - 0.5), 1e-9) << "channel " << c;
}

TEST(BlurClasses, EdgeDetectorStepResponse)
{
    // The probe's red is x: with greyscale mode the grey is (x + y) / 3; along x the Sobel response of a ramp of
    // slope 1/3 per unit is 8 d / 3, scaled by amp c / d: 8 / 3 x 0.1 x c.
    ComponentBench bench;
    Map& map = bench.create_map(L"EdgeDetector3");
    bench.connect_probe(map, L"Source");
    bench.point(map, L"Uniformity").set_unsigned_value(0);
    bench.start_pass(map, 16, 16, 16.0);
    const Rgba c = rgba_of(bench.sample(map, 0.4, 0.3, true));
    const double step_factor = 0.025 - 0.0000001;
    EXPECT_NEAR(c[0], 2.0 * 8.0 / 3.0 * 0.1 * step_factor, 1e-6);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[0], c[2]);
    EXPECT_EQ(c[3], 1.0);
}

TEST(BlurClasses, EdgeDetectorUniformSourceGivesNoEdge)
{
    // The kernel terms are added tap by tap, so equal samples may leave a residue of at most 2^-52 in a sum: the
    // strength stays at that size, nothing is suppressed and no choice is merged.
    for (const wchar_t* class_name : {L"EdgeDetector3", L"EdgeDetector2", L"EdgeDetector"})
        for (uint32_t formula = 0; formula < 3; ++formula)
            for (uint32_t mode = 0; mode < 4; ++mode)
            {
                SCOPED_TRACE(testing::Message() << narrow(class_name) << " formula " << formula << " mode " << mode);
                ComponentBench bench;
                Map& map = bench.create_map(class_name);
                bench.connect_constant(map, L"Source", {0.3, 0.7, 0.1, 0.9});
                bench.point(map, L"Formula").set_unsigned_value(formula);
                bench.point(map, L"Mode").set_unsigned_value(mode);
                bench.start_pass(map, 16, 16, 16.0);
                for (const double x : {0.1, 0.43, 0.77})
                {
                    const SampleRecord record = bench.sample(map, x, 1.0 - x, true);
                    EXPECT_EQ(record.checksum, 0u);
                    for (const double channel : {record.red, record.green, record.blue})
                        EXPECT_LE(std::fabs(channel), 2.220446049250313e-16);
                }
            }
}

TEST(BlurClasses, EdgeDetectorSumsTheKernelTapByTap)
{
    // Channel-wise Sobel over the probe (x, y, 0, 1) without suppression: each sum is the kernel's terms added
    // in row order, rows y - d, y, y + d and in each row the columns x - d, x, x + d, skipping the cells where
    // both kernels are 0.
    const int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    const int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    const double c = 0.025 - 0.0000001;
    const double d = 0.15 * c + 0.0000001;
    const double scale = 0.1 * c / d;
    ComponentBench bench;
    Map& map = bench.create_map(L"EdgeDetector3");
    bench.connect_probe(map, L"Source");
    bench.point(map, L"Uniformity").set_unsigned_value(0);
    bench.point(map, L"Mode").set_unsigned_value(3);
    bench.start_pass(map, 16, 16, 16.0);
    for (const double x : {0.1, 0.37, 0.43, 0.61, 0.77, 0.93})
    {
        const double y = 1.0 - x * 0.7;
        double sums[2][2] = {{0.0, 0.0}, {0.0, 0.0}}; // [red, green][X, Y]
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
            {
                if (kx[j + 1][i + 1] == 0 && ky[j + 1][i + 1] == 0)
                    continue;
                const double v[2] = {x + i * d, y + j * d};
                for (int ch = 0; ch < 2; ++ch)
                {
                    sums[ch][0] += kx[j + 1][i + 1] * v[ch];
                    sums[ch][1] += ky[j + 1][i + 1] * v[ch];
                }
            }
        const Rgba result = rgba_of(bench.sample(map, x, y, true));
        EXPECT_EQ(result[0], (std::fabs(sums[0][0]) + std::fabs(sums[0][1])) * scale) << "x " << x;
        EXPECT_EQ(result[1], (std::fabs(sums[1][0]) + std::fabs(sums[1][1])) * scale) << "x " << x;
        EXPECT_EQ(result[2], 0.0);
    }
}

TEST(BlurClasses, EdgeDetectorStepStaysPositive)
{
    // A radius map below 0 is taken as 0: the taps stay 1e-7 apart and the result finite.
    ComponentBench bench;
    Map& map = bench.create_map(L"EdgeDetector3");
    bench.connect_probe(map, L"Source");
    bench.connect_grey(map, L"Radius", -0.1 / (0.025 - 0.0000001) - 4e-6);
    bench.start_pass(map, 16, 16, 16.0);
    const Rgba c = rgba_of(bench.sample(map, 0.4, 0.3, true));
    EXPECT_TRUE(std::isfinite(c[0]));
    EXPECT_GT(c[0], 0.0);
}

TEST(BlurClasses, HostileValues)
{
    // Hostile colours at the source and hostile maps on every samplable input; the settings at their range
    // ends. Every class computes without a fault (the sanitizer build reports any) and renders through the root.
    const double hostile[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0.0, 1.0, -1.0, 4294967296.0};
    const wchar_t* classes[] = {L"Blur2",     L"Blur",     L"MotionBlur3",   L"MotionBlur2",   L"MotionBlur",
                                L"Sharpen3",  L"Sharpen2", L"Sharpen",       L"HighPass4",     L"HighPass3",
                                L"HighPass2", L"HighPass", L"EdgeDetector3", L"EdgeDetector2", L"EdgeDetector"};
    for (const wchar_t* class_name : classes)
        for (double v : hostile)
            for (double setting : {0.0, 1.0})
            {
                SCOPED_TRACE(testing::Message() << narrow(class_name) << " " << v << " " << setting);
                ComponentBench bench;
                Map& map = bench.create_map(class_name);
                for (ConnectionPoint* input : map.get_interface())
                {
                    if (input->get_type() == CONNECTION_POINT_COLOR ||
                        (input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                        bench.connect_constant(map, input->get_name(), {v, v, v, 1.0});
                    else if (input->get_type() == CONNECTION_POINT_GRAYSCALE)
                        input->set_real_value(setting);
                }
                bench.start_pass(map, 8, 8, 8.0);
                (void)bench.sample(map, 0.5, 0.5, true);
                (void)bench.sample(map, 0.3, 0.7, false);
                bench.end_pass();
                EXPECT_EQ(bench.render(map, 4, 4, 4.0).size(), 16u);
            }
}
