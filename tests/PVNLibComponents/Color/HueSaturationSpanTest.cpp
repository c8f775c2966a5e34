// The Hue / Saturation run four pixels at a time gives the scalar path's bits: every channel value of a table
// (exact levels, greys and ties, values beyond 0 and 1, signed zeros, tiny and huge magnitudes, infinities and
// NaN) in every channel position, read clamped and not, under settings that take each branch of the saturation
// and of the lightness, with hues around the circle and far outside it; runs whose length is not a multiple of
// four end on the scalar path.
#include "PVNLibComponents/Color/HueSaturationSpan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace PVNLib;

namespace
{

uint64_t bits(double v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(HueSaturationSpan, FourAtATimeGivesTheScalarBits)
{
    if (!HueSaturationSpan::has_wide_path())
        GTEST_SKIP() << "no AVX2 here: only the scalar path runs";
    const std::vector<double> values = {0.0,     -0.0,        1.0,         0.5,  0.25, 1.0 / 3.0, 2.0 / 3.0,
                                        1.0 / 255, 128.0 / 255, 254.0 / 255, 0.7,  1e-300, -0.2,    1.4,
                                        5e15,    -1e20,       INF,         -INF, NaN,  0.49999999999999994};
    // Pixels: every (red, green, blue) of the table with a few alphas, then random colours.
    std::vector<double> pixels;
    for (double r : values)
        for (double g : values)
            for (double b : values)
                pixels.insert(pixels.end(), {r, g, b, values[pixels.size() / 4 % values.size()]});
    std::mt19937_64 random(56);
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    for (int k = 0; k < 20000; ++k)
        pixels.insert(pixels.end(), {unit(random), unit(random), unit(random), unit(random)});
    pixels.insert(pixels.end(), {0.3, 0.6, 0.9, 1.0, 0.2, 0.2, 0.2, 0.5, 0.9, 0.1, 0.4, 1.0}); // not a multiple of 4
    const auto count = static_cast<int32_t>(pixels.size() / 4);

    const HueSaturationSpan::Settings settings[] = {
        {0.6666666666666666, 0.5, 0.5}, {0.5, 0.5, 0.5},  {0.0, 0.0, 0.3},   {1.0, 1.0, 0.7},
        {0.25, 0.8, 0.0},               {0.75, 0.2, 1.0}, {-1.8, 1.7, -0.4}, {1.8, -1.0, 1.6},
        {1e9, 0.999, 0.5},              {0.123, 0.75, 0.25}};
    for (const auto& s : settings)
        for (const bool clamped : {false, true})
        {
            std::vector<double> wide = pixels, scalar = pixels;
            HueSaturationSpan::adjust_span(s, wide.data(), count, clamped);
            HueSaturationSpan::adjust_span(s, scalar.data(), count, clamped, false);
            int differences = 0;
            for (std::size_t i = 0; i < wide.size(); ++i)
                if (bits(wide[i]) != bits(scalar[i]) && ++differences <= 5)
                    ADD_FAILURE() << "hue " << s.hue << " saturation " << s.saturation << " lightness " << s.lightness
                                  << (clamped ? " clamped" : "") << ": pixel " << i / 4 << " channel " << i % 4 << " ("
                                  << pixels[i - i % 4] << ", " << pixels[i - i % 4 + 1] << ", "
                                  << pixels[i - i % 4 + 2] << ", " << pixels[i - i % 4 + 3] << "): " << wide[i]
                                  << " against " << scalar[i];
            EXPECT_EQ(differences, 0);
        }
}
