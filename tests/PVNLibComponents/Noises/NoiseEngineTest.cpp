// The noise engine without a component: octave counts, weights, distance types, logarithmic compression,
// gradient noise and its seamless blending, and the cellular search (plain and seamless).
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using PVNLib::BasicNoiseImplementation;
using Engine = BasicNoiseImplementation;

// Checks how Details becomes a number of octaves: ten times Details, cut to a whole number, plus
// one, plus another when a fraction is left. set_details reports a count out of range by returning
// false but still stores it, so a caller has to look at the result.
TEST(NoiseEngineTest, DetailsGiveOctaveCountAndFraction)
{
    struct Case
    {
        double details;
        uint32_t octaves;
        double fraction;
        bool valid;
    };
    // Details 0.95 gives 9.5, so 9 + 1 + 1 = 11 octaves with the last at half strength; 1.0 gives
    // exactly 10 and also 11 octaves, with no fraction. Details -5 gives -50 + 1 = -49, which
    // wraps to 4294967247 in the unsigned count and is therefore refused as too large.
    const Case cases[] = {
        {0.0, 1, 0.0, true},  {0.05, 2, 0.5, true},  {0.95, 11, 0.5, true},
        {1.0, 11, 0.0, true}, {1.2, 13, 0.0, false}, {-5.0, 0u - 49u, 0.0, false},
    };
    for (const Case& c : cases)
    {
        Engine engine;
        EXPECT_EQ(engine.set_details(c.details), c.valid) << c.details;
        EXPECT_EQ(engine.m_octaves_count, c.octaves) << c.details;
        EXPECT_NEAR(engine.m_fractional_octave, c.fraction, 1e-12) << c.details;
    }
    // A NaN Details truncates to the smallest integer, a count the octave check refuses (not zero octaves,
    // which would pass it and render nothing of the noise).
    Engine engine;
    EXPECT_FALSE(engine.set_details(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(engine.m_octaves_count, 0x80000000u);
}

// Roughness r is first squeezed to x = r * 0.9999998 + 1e-7, so x stays above 0 and below 1.
// Octave i, counted from 0, weighs x^(i+1), and the normaliser is one over the root of the summed
// squares. At r = 0 this leaves x = 1e-7, just one active octave and a normaliser of 1e7, large
// but finite.
TEST(NoiseEngineTest, OctaveWeights)
{
    Engine engine;
    Engine::GradientOctaveTable table;
    engine.set_details(0.2); // three octaves
    engine.compute_octave_weights(table, 0.0);
    EXPECT_EQ(table.active_count, 1u);
    EXPECT_DOUBLE_EQ(table.octaves[0].weight, 1e-7);
    EXPECT_DOUBLE_EQ(table.normaliser, 1e7);

    engine.compute_octave_weights(table, 1.0);
    EXPECT_EQ(table.active_count, 3u);
    EXPECT_DOUBLE_EQ(table.octaves[0].weight, 0.9999999);
    EXPECT_DOUBLE_EQ(table.octaves[2].weight, 0.9999999 * 0.9999999 * 0.9999999);

    // Fraction 0.5 on the third octave halves its weight.
    engine.set_details(0.15);
    ASSERT_EQ(engine.m_octaves_count, 3u);
    engine.compute_octave_weights(table, 0.5);
    // Roughness 0.5 gives x = 0.5, so the weights are 0.5, 0.25 and 0.125 * 0.5 = 0.0625. The
    // squares add up to 0.31640625, whose root is 0.5625, and the normaliser is 1.778.
    const double x = 0.5 * 0.9999998000000001 + 1e-7;
    EXPECT_DOUBLE_EQ(table.octaves[2].weight, x * x * x * 0.5);
    EXPECT_DOUBLE_EQ(table.normaliser, 1.0 / std::sqrt(x * x + x * x * x * x + x * x * x * x * x * x * 0.25));

    Engine::CellularOctaveTable cells;
    // The cellular table also has a normaliser over the plain sum: 0.5 + 0.25 + 0.0625 = 0.8125
    // gives 1.231.
    engine.compute_cellular_octave_weights(cells, 0.5);
    EXPECT_DOUBLE_EQ(cells.linear_normaliser, 1.0 / (x + x * x + x * x * x * 0.5));
}

// Sets a count one past the table by hand, going around set_details. Each prepare and weight
// function has to stop at OCTAVES_COUNT by itself, or it would write behind the arrays.
TEST(NoiseEngineTest, OctaveCountBeyondTheTableStaysInIt)
{
    Engine engine;
    engine.m_octaves_count = Engine::OCTAVES_COUNT + 1;
    engine.m_seamless = false;
    engine.m_frequency_x = engine.m_frequency_y = 1.0;
    engine.prepare_gradient_octaves(1.0, 0.0, 0.0, 1.0, 1.0, 0.0);
    engine.prepare_cellular_octaves();
    Engine::GradientOctaveTable table;
    // Roughness 1 keeps the later weights near 1, so no octave drops out for being too weak and
    // the active count shows the limit of the table.
    engine.compute_octave_weights(table, 1.0);
    EXPECT_EQ(table.active_count, Engine::OCTAVES_COUNT);
    Engine::CellularOctaveTable cells;
    engine.compute_cellular_octave_weights(cells, 1.0);
    EXPECT_EQ(cells.active_count, Engine::OCTAVES_COUNT);
}

// A type above the known ones and a negative one raise different exceptions, StateError and
// ArgumentError, each with its own text.
TEST(NoiseEngineTest, DistanceTypes)
{
    Engine engine;
    engine.set_distance_type(0);
    EXPECT_TRUE(engine.m_take_square_roots);
    engine.set_distance_type(2);
    EXPECT_FALSE(engine.m_take_square_roots);
    EXPECT_EQ(engine.m_distance_type, 2);
    try
    {
        engine.set_distance_type(5);
        // FAIL returns from the test and throws nothing, so the handler below does not catch it.
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected distance type 5.");
    }
    try
    {
        engine.set_distance_type(-1);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Attempt to set unsupported distance type.");
    }
    // Both refused types leave the earlier type 2 in place, so a caller that catches the error
    // keeps a usable engine.
    EXPECT_EQ(engine.m_distance_type, 2);
}

// solve_log_scale finds the factor k for a threshold and a largest input, so that apply_log_scale
// maps that input to 1. With threshold 0.5 and maximum 2, the inputs 2 and -2 go to 1 and -1,
// while values up to and including 0.5 in size come back unchanged.
TEST(NoiseEngineTest, LogScale)
{
    EXPECT_DOUBLE_EQ(PVNLib::solve_log_scale(0.9, 2.0), 37.413496509194374);
    const double k = PVNLib::solve_log_scale(0.5, 2.0);
    EXPECT_NEAR(PVNLib::apply_log_scale(2.0, 0.5, k), 1.0, 1e-8);
    EXPECT_NEAR(PVNLib::apply_log_scale(-2.0, 0.5, k), -1.0, 1e-8);
    EXPECT_EQ(PVNLib::apply_log_scale(0.3, 0.5, k), 0.3);
    EXPECT_EQ(PVNLib::apply_log_scale(-0.5, 0.5, k), -0.5);
}

// An engine with three octaves prepared without rotation.
void prepare_engine(Engine& engine, int32_t seed, bool seamless, double width = 10.0, double height = 8.0)
{
    // Seed, frequencies and region are set first, because prepare_gradient_octaves below builds
    // the octaves from them and does not see later changes.
    engine.m_seed = seed;
    engine.m_frequency_x = 1.3;
    engine.m_frequency_y = 0.7;
    engine.m_seamless = seamless;
    engine.m_seamless_width = width;
    engine.m_seamless_height = height;
    // Details 0.2 gives the three octaves. The count has to stand before the octaves are prepared
    // and weighed, since both calls go by it.
    engine.set_details(0.2);
    engine.prepare_gradient_octaves(engine.m_frequency_x, 0.0, 0.0, engine.m_frequency_y, 1.0, 0.0);
    engine.compute_octave_weights(engine.m_gradient_octaves, 0.5);
}

TEST(NoiseEngineTest, GradientNoiseIsSeededAndRotated)
{
    Engine a, b, c;
    prepare_engine(a, 7, false);
    prepare_engine(b, 7, false);
    prepare_engine(c, 8, false);
    // Equal seeds must give equal permutations and so equal noise; engine c differs from a in
    // nothing but the seed.
    EXPECT_EQ(a.get_permutation(), b.get_permutation());
    EXPECT_NE(a.get_permutation(), c.get_permutation());
    for (uint32_t i = 0; i < 3; ++i)
    {
        const auto& octave = a.m_gradient_octaves.octaves[i];
        // The first axis maps into non-negative coordinates: the x coefficients share the sign of a00.
        EXPECT_GE(octave.matrix[0], 0.0);
        EXPECT_GE(octave.matrix[2], 0.0);
        EXPECT_GE(octave.matrix[4], 0.0);
        EXPECT_EQ(a.gradient_noise(octave, i, 0.37, 1.91), b.gradient_noise(octave, i, 0.37, 1.91));
    }
    // At the origin every fraction is 0: a lattice point.
    EXPECT_EQ(a.gradient_noise(a.m_gradient_octaves.octaves[0], 0, 0.0, 0.0), 0.0);
    double low = 0.0;
    double high = 0.0;
    // The 2000 samples cover about 346 by 122 units. Both signs must be reached clearly, so a
    // noise that is flat or one-sided fails, and the highest value stays within 1.8.
    for (int k = 0; k < 2000; ++k)
    {
        // The octave index is passed apart from the octave's data, so index 3 can be joined with
        // the matrix of octave 1.
        const double v = a.gradient_noise(a.m_gradient_octaves.octaves[1], 3, k * 0.173, k * 0.061);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, -0.3);
    EXPECT_GT(high, 0.3);
    EXPECT_LE(high, 1.8);
}

TEST(NoiseEngineTest, GradientNoiseOfHostileCoordinatesIsDefined)
{
    Engine a;
    prepare_engine(a, 7, false);
    const auto& octave = a.m_gradient_octaves.octaves[0];
    // These values are beyond what an integer cell number can hold. The result may not be
    // infinite; a NaN coordinate, below, is passed on as NaN and not turned into some ordinary
    // number.
    for (double x : {1e300, -1e300, 1e20, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(std::isinf(a.gradient_noise(octave, 0, x, 0.5)));
    EXPECT_TRUE(std::isnan(a.gradient_noise(octave, 0, std::numeric_limits<double>::quiet_NaN(), 0.5)));
}

// The region is 10 by 8 units. Towards its far edge the noise is blended over to the value at the
// near edge, so x = 10 must give what x = 0 gives, and y = 8 what y = 0 gives. The one-axis
// variants have to close in the same way along their own axis.
TEST(NoiseEngineTest, SeamlessGradientNoiseJoinsAtTheWrap)
{
    Engine e;
    prepare_engine(e, 11, true);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const auto& octave = e.m_gradient_octaves.octaves[i];
        for (double y : {0.25, 1.5, 3.75})
            EXPECT_NEAR(e.seamless_gradient_noise(octave, i, 10.0, y), e.seamless_gradient_noise(octave, i, 0.0, y),
                        1e-12);
        for (double x : {0.25, 4.5, 9.75})
            EXPECT_NEAR(e.seamless_gradient_noise(octave, i, x, 8.0), e.seamless_gradient_noise(octave, i, x, 0.0),
                        1e-12);
        EXPECT_NEAR(e.seamless_gradient_noise_x(octave, i, 10.0), e.seamless_gradient_noise_x(octave, i, 0.0), 1e-12);
        EXPECT_NEAR(e.seamless_gradient_noise_y(octave, i, 8.0), e.seamless_gradient_noise_y(octave, i, 0.0), 1e-12);
        // Left of the band the value is unblended.
        EXPECT_EQ(e.seamless_gradient_noise(octave, i, 0.5, 0.5), e.gradient_noise(octave, i, 0.5, 0.5));
    }
}

TEST(NoiseEngineTest, InfiniteBandFallsBackOnTheRegion)
{
    // A zero x frequency: the band of x would be infinite, the region's width is used.
    Engine e;
    // The band is one over the frequency, which has no finite value for 0. With the region's width
    // of 4 instead, the band starts at 4 - 4 = 0 and its inverse is 1/4.
    e.m_frequency_x = 0.0;
    e.m_frequency_y = 1.0;
    e.m_seamless_width = 4.0;
    e.m_seamless_height = 4.0;
    e.set_details(0.0);
    e.prepare_gradient_octaves(0.0, 0.0, 0.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(e.m_gradient_octaves.octaves[0].band_start_x, 0.0);
    EXPECT_EQ(e.m_gradient_octaves.octaves[0].band_inverse_x, 0.25);
}

// A flat cellular engine with Euclidean F1 and no normalisation (offset 0, scale 1).
void cellular_engine(Engine& e, int32_t type, uint32_t count, Engine::Formula formula, bool seamless,
                     double width = 3.25, double height = 2.0)
{
    // With both frequencies at 1 a cell is one unit wide, so the default region is 3.25 cells wide
    // and 2 cells high, and distances can be read in cells.
    e.m_seed = 5;
    e.m_frequency_x = 1.0;
    e.m_frequency_y = 1.0;
    e.m_flat = true;
    e.m_seamless = seamless;
    e.m_seamless_width = width;
    e.m_seamless_height = height;
    e.set_details(0.0);
    e.set_distance_type(type);
    e.m_distances_count = count;
    e.m_formula = formula;
    e.m_output_offset = 0.0;
    e.m_output_scale = 1.0;
    // Comes last, because the prepared octaves depend on the frequencies, the region and the
    // octave count set above. A caller that changes one of them has to prepare again.
    e.prepare_cellular_octaves();
}

TEST(NoiseEngineTest, CellularF1IsTheNearestPointAmongNeighbours)
{
    Engine e;
    cellular_engine(e, 0, 1, Engine::formula_f1, false);
    Engine squared;
    cellular_engine(squared, 2, 1, Engine::formula_f1, false);
    const auto& octave = e.m_cellular_octaves.octaves[0];
    for (int k = 0; k < 50; ++k)
    {
        // x starts at -7 and y at -3, so cells on both sides of 0 are searched, where rounding
        // down and cutting off differ.
        const double x = k * 0.731 - 7.0;
        const double y = k * 0.377 - 3.0;
        const PVNLib::distance_array_item r = e.evaluate_cellular(octave, false, x, y);
        // The result carries the position of the point found, so its distance can be worked out
        // again independently. The limit of 1.5 lies just above sqrt(2) = 1.414, the farthest a
        // point in the sample's own cell can be.
        EXPECT_NEAR(r.distance, std::hypot(r.x - x, r.y - y), 1e-12);
        EXPECT_LT(r.distance, 1.5);
        const PVNLib::distance_array_item s = squared.evaluate_cellular(octave, false, x, y);
        // Type 2 leaves out the square root, so it must find the same point with the distance
        // squared.
        EXPECT_NEAR(s.distance, r.distance * r.distance, 1e-12);
    }
    // F2 with one kept distance reads the zeroed second item.
    Engine f2;
    cellular_engine(f2, 0, 1, Engine::formula_f2, false);
    const PVNLib::distance_array_item z = f2.evaluate_cellular(octave, false, 0.5, 0.5);
    EXPECT_EQ(z.distance, 0.0);
    EXPECT_EQ(z.x, 0.0);
}

// Uses the difference of the two nearest distances, so both neighbours have to be right across the
// edge and not just the closest. The width of 3.25 cells splits into 3 whole cells and a rest of
// 0.25, which the wrapped search must take into account.
TEST(NoiseEngineTest, CellularSeamlessSearchTiles)
{
    for (int type : {0, 1, 3})
    {
        Engine e;
        cellular_engine(e, type, 2, Engine::formula_f2_f1, true);
        const auto& octave = e.m_cellular_octaves.octaves[0];
        EXPECT_EQ(octave.whole_cells_x, 3);
        EXPECT_DOUBLE_EQ(octave.fraction_x, 0.25);
        EXPECT_DOUBLE_EQ(octave.one_minus_fraction_x, 0.75);
        for (int k = 0; k < 40; ++k)
        {
            // y runs from 0 to 1.95 and, times 1.5, up to 2.925, so one loop walks along the side
            // edge and the bottom edge without leaving the region.
            const double y = 0.05 * k;
            // Just inside the right edge and just inside the left edge of the tile see the same neighbourhood.
            const double right = e.evaluate_cellular(octave, true, 3.25 - 1e-9, y).distance;
            const double left = e.evaluate_cellular(octave, true, 0.0, y).distance;
            EXPECT_NEAR(right, left, 1e-6) << type << " " << y;
            const double top = e.evaluate_cellular(octave, true, y * 1.5, 2.0 - 1e-9).distance;
            const double bottom = e.evaluate_cellular(octave, true, y * 1.5, 0.0).distance;
            EXPECT_NEAR(top, bottom, 1e-6) << type << " " << y;
        }
    }
}

// Tries a region narrower than a cell on both sides of one half: it has no whole cell at either
// width, but narrow_x is set for 0.6 and not for 0.4. The distances must join at the wrap in both
// cases.
TEST(NoiseEngineTest, NarrowRegions)
{
    for (double width : {0.4, 0.6})
    {
        Engine e;
        cellular_engine(e, 0, 1, Engine::formula_f1, true, width, 2.0);
        const auto& octave = e.m_cellular_octaves.octaves[0];
        EXPECT_EQ(octave.whole_cells_x, 0);
        EXPECT_EQ(octave.narrow_x, width > 0.5);
        EXPECT_DOUBLE_EQ(octave.one_minus_fraction_x, 1.0 - width);
        for (int k = 0; k < 20; ++k)
        {
            const double y = 0.1 * k;
            EXPECT_NEAR(e.evaluate_cellular(octave, true, width - 1e-9, y).distance,
                        e.evaluate_cellular(octave, true, 0.0, y).distance, 1e-6)
                << width << " " << y;
        }
    }
}

TEST(NoiseEngineTest, CellularOfHostilePointsIsDefined)
{
    Engine e;
    cellular_engine(e, 0, 2, Engine::formula_f2_f1, false);
    const auto& octave = e.m_cellular_octaves.octaves[0];
    // The values are not compared, just computed. Turning 1e300 or NaN into an integer is
    // undefined in C++, so the search must bound a coordinate before it picks a cell.
    for (double x :
         {1e14, -1e300, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        (void)e.evaluate_cellular(octave, false, x, 0.5);
    Engine u;
    {
        u.m_formula = Engine::formula_f1;
        u.m_output_scale = 1.0;
        u.m_frequency_x = u.m_frequency_y = 1.0;
        u.set_details(0.0);
        // Everything but the distance type is set here, so the missing type alone decides the
        // result below.
        u.prepare_cellular_octaves();
    }
    const Engine& unset = u;
    // No distance type: no search, the initial distance.
    EXPECT_EQ(unset.evaluate_cellular(unset.m_cellular_octaves.octaves[0], false, 0.5, 0.5).distance, 999999.9);
}

TEST(NoiseEngineTest, RegionWiderThanTheCellCountTilesAsAWideOne)
{
    // 1e10 cells do not fit the count: it saturates, and the cells near the origin are the plain ones.
    Engine seamless;
    cellular_engine(seamless, 0, 1, Engine::formula_f1, true, 1e10, 2.0);
    Engine plain;
    cellular_engine(plain, 0, 1, Engine::formula_f1, false);
    const auto& octave = seamless.m_cellular_octaves.octaves[0];
    EXPECT_EQ(octave.whole_cells_x, std::numeric_limits<int32_t>::max());
    // The samples lie far from both ends of the wide region in x, so wrapping there has no part in
    // the result and the distances must match exactly.
    for (double x : {1.5, 7.25, 100.5})
        EXPECT_EQ(seamless.evaluate_cellular(octave, true, x, 1.0).distance,
                  plain.evaluate_cellular(plain.m_cellular_octaves.octaves[0], false, x, 1.0).distance)
            << x;
}

TEST(NoiseEngineTest, SeamlessFieldsAreWrittenForEveryOctave)
{
    // Two octaves: the first spans whole cells, the second too; both carry o = 1 - f.
    Engine e;
    cellular_engine(e, 0, 1, Engine::formula_f1, true, 3.25, 2.0);
    // Details 0.1 gives 1 + 1 = 2 octaves. cellular_engine prepared a single one, so the octaves
    // are prepared again to fill the second.
    e.set_details(0.1);
    e.prepare_cellular_octaves();
    for (uint32_t i = 0; i < e.m_octaves_count; ++i)
    {
        const auto& octave = e.m_cellular_octaves.octaves[i];
        EXPECT_DOUBLE_EQ(octave.one_minus_fraction_x, 1.0 - octave.fraction_x) << i;
        EXPECT_DOUBLE_EQ(octave.one_minus_fraction_y, 1.0 - octave.fraction_y) << i;
        EXPECT_FALSE(octave.narrow_x);
    }
}

} // namespace
