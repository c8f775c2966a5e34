// The row path of the generators (patterns, noises, gradients): a run along a row, or at a list of points read
// through a transform, gives exactly the colours of the generator's samples, on and off the picture, over odd
// run lengths that start anywhere; a generator with an input fed by a map declines the run.
#include "PVNLibComponents/Gradients/GradientBench.h"
#include "RowPathCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

struct GeneratorCase
{
    const char* what;
    const wchar_t* class_name;
    std::function<void(ComponentBench&, Map&)> settings;
    // An input that, fed by a map, ends the row path.
    const wchar_t* mapped;
    bool seamless = false;
};

// The picture: 37 x 23 pixels, 3.2 x 2 units (seamless renders tile 3 x 2 units).
constexpr int32_t width = 37;
constexpr int32_t height = 23;
constexpr double size = 11.5;

} // namespace

TEST(GeneratorRows, RunsAlongARowAreTheGeneratorsSamples)
{
    const auto set_bool = [](const wchar_t* input) {
        return [input](ComponentBench& bench, Map& map) { bench.point(map, input).set_bool_value(true); };
    };
    const auto set_index = [](const wchar_t* input, uint32_t value) {
        return [input, value](ComponentBench& bench, Map& map) { bench.point(map, input).set_unsigned_value(value); };
    };
    // Colours past 0..1 over a transparent background, at a contrast that leaves parts bare: the compositing's
    // clamped, unclamped and fully transparent answers.
    const auto translucent = [](ComponentBench& bench, Map& map) {
        bench.point(map, L"Noise").set_color_value({1.5, 0.2, -0.1, 0.6});
        bench.point(map, L"Background").set_color_value({0.3, 0.6, 0.9, 0.0});
        bench.point(map, L"Contrast").set_real_value(0.9);
    };
    const GeneratorCase cases[] = {
        {"checker", L"Checker5", nullptr, L"Color1"},
        {"inclined checker", L"Checker5", set_bool(L"Inclined"), L"RepeatH"},
        {"oldest checker, seamless", L"Checker", set_bool(L"Inclined"), L"Color2", true},
        {"frame", L"Frame2", nullptr, L"MarginWidth"},
        {"bricks", L"Bricks2", nullptr, L"Mortar"},
        {"bricks, seamless", L"Bricks2", nullptr, L"Color", true},
        {"tiles", L"Tiles2", nullptr, L"BevelWidth"},
        {"Perlin noise", L"PerlinNoise2", nullptr, L"Contrast"},
        {"Perlin noise, seamless", L"PerlinNoise2", nullptr, L"Roughness", true},
        {"Perlin noise, first generation", L"PerlinNoise", nullptr, L"Noise"},
        {"Perlin noise, translucent colours", L"PerlinNoise2", translucent, L"Contrast"},
        {"Perlin noise, first generation, translucent colours", L"PerlinNoise", translucent, L"Noise"},
        {"Perlin noise, a profile curve", L"PerlinNoise2", set_index(L"OctaveCurve", 1), L"Background"},
        {"cells", L"Cells2", nullptr, L"Background"},
        {"stones", L"Stones2", nullptr, L"Contrast"},
        {"noise gradient", L"NoiseGradient3", nullptr, L"BaseColor"},
        {"linear free gradient", L"FreeGradient2", nullptr, L"StartX"},
        {"angular free gradient", L"FreeGradient2", set_index(L"Type", 2), L"Color2"},
        {"five colours", L"Color5Gradient3", nullptr, L"Repeat"},
        {"three colours, first generation", L"Color3Gradient", nullptr, L"Color3"},
        {"spectrum", L"Spectrum2", set_index(L"Rotate", 3), L"Repeat"},
        {"profile gradient", L"ProfileGradient4", nullptr, L"Offset"},
    };
    for (const GeneratorCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        GradientBench bench;
        Map& generator = bench.create_map(c.class_name);
        if (c.settings)
            c.settings(bench, generator);
        bench.start_pass(generator, width, height, size, c.seamless);
        // Runs of odd length from left of the picture to right of it, on rows above, inside and below it.
        constexpr int32_t count = 71;
        const double x0 = -0.37;
        const double dx = 0.0611;
        for (const double y : {-0.21, 0.017, 0.43, 2.37})
            EXPECT_TRUE(row_path_is_point_path(bench, generator, count, x0, dx, y));
        bench.end_pass();

        // Read through a transform, the generator answers at the transform's points.
        Map& rotate = bench.create_map(L"Rotate2");
        bench.point(rotate, L"Source").connect(&generator);
        bench.point(rotate, L"Rotation").set_big_value(0.13);
        bench.start_pass(rotate, width, height, size, c.seamless);
        EXPECT_TRUE(row_path_is_point_path(bench, rotate, 33, 0.29, 0.0913, 0.61));
        bench.end_pass();

        // An input fed by a map: one point at a time.
        bench.connect_grey(generator, c.mapped, 0.25);
        bench.start_pass(generator, width, height, size, c.seamless);
        EXPECT_FALSE(bench.compute_span(generator, 5, 0.0, 0.1, 0.5).has_value());
        bench.end_pass();
    }
}
