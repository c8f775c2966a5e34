// Brightness / Contrast and Hue / Saturation: the adjustments of a constant source under chosen settings, and
// the clip marks they leave in the checksum.
#include "../ComponentBench.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using Settings = std::function<void(ComponentBench&, Map&)>;

// Stores a plain number on the named input of the map. The settings lambdas build on it, and
// run_case applies them before start_pass.
void set(ComponentBench& bench, Map& map, const wchar_t* input, double value)
{
    bench.point(map, input).set_real_value(value);
}

// One table row: settings adjust a map whose Source is already connected to the constant source
// colour, and expected covers alpha as well as the three colours. A tolerance of 0.0 demands an
// exact match, as in the row where brightness 1 must end at exactly 1.
struct Case
{
    const char* what;
    const wchar_t* class_name;
    Settings settings;
    Rgba source;
    Rgba expected;
    double tolerance;
};

// Declared ahead because run, which wraps it, comes first.
void run_case(const Case& c);
// Turns a Zelk::Exception from one row into a non-fatal failure that carries its message, so the
// loop goes on with the next row. Left uncaught, it would end the test body and the remaining rows
// would not run.
void run(const Case& c)
{
    SCOPED_TRACE(c.what);
    try
    {
        run_case(c);
    }
    catch (const Zelk::Exception& e)
    {
        ADD_FAILURE() << std::string(e.get_message().begin(), e.get_message().end());
    }
}

// Builds a new bench and map for the row, so no setting carries over from the row before. The
// source is connected and the settings applied before start_pass, and the sample is taken after
// it.
void run_case(const Case& c)
{
    ComponentBench bench;
    Map& map = bench.create_map(c.class_name);
    bench.connect_constant(map, L"Source", c.source);
    c.settings(bench, map);
    bench.start_pass(map, 4, 4);
    // The last argument asks for the result as an HDR reader gets it, so a channel outside [0, 1]
    // would show up here instead of being hidden by a clamp.
    const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], c.expected[i], c.tolerance) << "channel " << i;
}

TEST(BrightnessContrast, ChannelsThroughTheLine)
{
    const Settings defaults = [](ComponentBench&, Map&) {};
    // The expected values follow (x - 0.5) * tan(contrast * pi / 2) + 0.5, clipped to [0, 1], then
    // shifted by 2 * brightness - 1. The default contrast of 0.75 gives a slope of 1 + sqrt(2) =
    // 2.4142, so clipping starts 0.5 / 2.4142 = 0.2071 either side of 0.5. With brightness 0.7, a
    // source of 0.1 runs to -0.466, clips to 0 and shifts to 0.4; shifting before the clip would
    // give 0.
    const Case cases[] = {
        {"defaults clip at 0.2929 and 0.7071",
         L"BrightnessContrast3",
         defaults,
         {0.2928, 0.5, 0.7072, 1.0},
         {0.0, 0.5, 1.0, 1.0},
         1e-15},
        {"defaults inside the span",
         L"BrightnessContrast2",
         defaults,
         {0.4, 0.6, 0.5, 0.5},
         {0.5 - 0.1 * (1 + std::sqrt(2.0)), 0.5 + 0.1 * (1 + std::sqrt(2.0)), 0.5, 0.5},
         1e-12},
        {"contrast 0.5 passes the source",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { set(b, m, L"Contrast", 0.5); },
         {0.1, 0.37, 0.9, 1.0},
         {0.1, 0.37, 0.9, 1.0},
         1e-15},
        {"contrast 0 gives 0.5 plus the shift",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) {
             set(b, m, L"Contrast", 0.0);
             set(b, m, L"Brightness", 0.6);
         },
         {0.0, 0.5, 1.0, 1.0},
         {0.7, 0.7, 0.7, 1.0},
         1e-12},
        {"contrast 1 is a threshold at 0.5",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { set(b, m, L"Contrast", 1.0); },
         {0.49, 0.5, 0.51, 1.0},
         {0.0, 0.5, 1.0, 1.0},
         1e-15},
        {"brightness 1 ends every channel at 1",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { set(b, m, L"Brightness", 1.0); },
         {0.0, 0.3, 1.0, 1.0},
         {1.0, 1.0, 1.0, 1.0},
         0.0},
        {"first generation defaults",
         L"BrightnessContrast",
         defaults,
         {0.6, 0.25, 0.8, 0.4},
         {0.7414213562373093, 0.0, 1.0, 0.4},
         1e-15},
        {"first generation, grey with Preserve Color",
         L"BrightnessContrast",
         [](ComponentBench& b, Map& m) { b.point(m, L"PreserveColor").set_bool_value(true); },
         {0.6, 0.6, 0.6, 1.0},
         {0.7414213562373093, 0.7414213562373093, 0.7414213562373093, 1.0},
         1e-12},
        {"the shift comes after the clip",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { set(b, m, L"Brightness", 0.7); },
         {0.1, 0.1, 0.1, 1.0},
         {0.4, 0.4, 0.4, 1.0},
         1e-15},
        {"an HDR source is read clamped",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { set(b, m, L"Contrast", 0.5); },
         {3.0, -1.0, 0.5, 1.0},
         {1.0, 0.0, 0.5, 1.0},
         1e-15},
        {"a grey source with Preserve Color stays grey",
         L"BrightnessContrast3",
         [](ComponentBench& b, Map& m) { b.point(m, L"PreserveColor").set_bool_value(true); },
         {0.6, 0.6, 0.6, 1.0},
         {0.5 + 0.1 * (1 + std::sqrt(2.0)), 0.5 + 0.1 * (1 + std::sqrt(2.0)), 0.5 + 0.1 * (1 + std::sqrt(2.0)), 1.0},
         1e-12},
    };
    for (const Case& c : cases)
        run(c);

    // Preserve Color, a setting in the older generations and an input in the current one, moves a coloured
    // source by the change of its luminance alone (default slope, no shift).
    const double slope = std::tan((0.75 * 0.9999999999999996 + 2.220446049250313e-16) * 1.5707963267948966);
    // The source has luminance 0.18 + 0.295 + 0.044 = 0.519.
    const double luma = (0.6 * 0.3 + 0.5 * 0.59) + 0.4 * 0.11;
    // The line takes luminance 0.519 to 0.5459, so delta is about 0.0269. Adding the same amount
    // to red, green and blue leaves their differences, and so the chroma, unchanged.
    const double delta = (luma - 0.5) * slope + 0.5 - luma;
    // The first generation is left out of this loop; its Preserve Color is tested above with a
    // grey only.
    for (const wchar_t* name : {L"BrightnessContrast2", L"BrightnessContrast3"})
        run({"a colour with Preserve Color keeps its chroma",
             name,
             [](ComponentBench& b, Map& m) { b.point(m, L"PreserveColor").set_bool_value(true); },
             {0.6, 0.5, 0.4, 1.0},
             {0.6 + delta, 0.5 + delta, 0.4 + delta, 1.0},
             1e-12});

    // Marks: defaults on (0.2, 0.5, 0.8) clip red low (1) and blue high (2).
    ComponentBench bench;
    Map& map = bench.create_map(L"BrightnessContrast3");
    // Red 0.2 lies below the lower clip point 0.2929 and blue 0.8 above the upper one 0.7071,
    // while green 0.5 sits in the middle and adds no mark.
    bench.connect_constant(map, L"Source", {0.2, 0.5, 0.8, 1.0});
    bench.start_pass(map, 4, 4);
    const uint32_t salt = map.get_checksum_salt();
    // The inner merge starts from 0 with red's mark and its result feeds the merge of blue's, so
    // the expectation fixes the channel order as well as the marks.
    EXPECT_EQ(bench.compute(map, 0.5, 0.5).checksum,
              merge_sample_checksum(merge_sample_checksum(0, salt ^ 1u), salt ^ 2u));
}

TEST(HueSaturation, TurnsScalesAndLightens)
{
    const Settings defaults = [](ComponentBench&, Map&) {};
    // Sets the three inputs together, so a row built with it does not depend on the class
    // defaults. The numbers are captured by copy because the returned function runs after this
    // call has ended.
    const auto hsl = [](double hue, double saturation, double lightness) -> Settings {
        return [=](ComponentBench& b, Map& m) {
            set(b, m, L"Hue", hue);
            set(b, m, L"Saturation", saturation);
            set(b, m, L"Lightness", lightness);
        };
    };
    // A setting of 0.5 is neutral for each input. Hue turns by (hue - 0.5) of a circle, so 0 and 1
    // both take red to cyan. Saturation 0 leaves the HSL lightness, (0.2 + 0.7) / 2 = 0.45 for the
    // third row. Lightness 0.75 averages each channel with 1, so 0.2 becomes 0.6, and 0.25 halves
    // it to 0.1.
    const Case cases[] = {
        {"defaults turn red into yellow", L"HueSaturation", defaults, {1, 0, 0, 1}, {1, 1, 0, 1}, 1e-15},
        {"neutral settings keep the colour",
         L"HueSaturation",
         hsl(0.5, 0.5, 0.5),
         {0.2, 0.5, 0.7, 0.5},
         {0.2, 0.5, 0.7, 0.5},
         1e-15},
        {"saturation 0 gives the grey of the lightness",
         L"HueSaturation",
         hsl(0.5, 0.0, 0.5),
         {0.2, 0.5, 0.7, 1},
         {0.45, 0.45, 0.45, 1},
         1e-15},
        {"saturation 1 saturates fully",
         L"HueSaturation",
         hsl(0.5, 1.0, 0.5),
         {0.4, 0.5, 0.6, 1},
         {0.0, 0.5, 1.0, 1},
         1e-15},
        {"a grey stays grey", L"HueSaturation", hsl(0.1, 1.0, 0.5), {0.3, 0.3, 0.3, 1}, {0.3, 0.3, 0.3, 1}, 1e-15},
        {"hue 0 turns by half a circle", L"HueSaturation", hsl(0.0, 0.5, 0.5), {1, 0, 0, 1}, {0, 1, 1, 1}, 1e-15},
        {"hue 1 turns the same", L"HueSaturation", hsl(1.0, 0.5, 0.5), {1, 0, 0, 1}, {0, 1, 1, 1}, 1e-15},
        {"lightness 0.75 goes halfway to white",
         L"HueSaturation",
         hsl(0.5, 0.5, 0.75),
         {0.2, 0.4, 0.6, 1},
         {0.6, 0.7, 0.8, 1},
         1e-15},
        {"lightness 0.25 goes halfway to black",
         L"HueSaturation",
         hsl(0.5, 0.5, 0.25),
         {0.2, 0.4, 0.6, 1},
         {0.1, 0.2, 0.3, 1},
         1e-15},
        {"lightness 1 is white", L"HueSaturation", hsl(0.5, 0.5, 1.0), {0.2, 0.4, 0.6, 1}, {1, 1, 1, 1}, 0.0},
    };
    for (const Case& c : cases)
        run(c);

    // Marks: a saturation clipped at 1 is salt XOR 1 (settings stay within [0, 1], so none goes below 0).
    for (auto [saturation, choice] : {std::pair{0.5, 1u}, std::pair{1.0, 1u}})
    {
        ComponentBench bench;
        Map& map = bench.create_map(L"HueSaturation");
        // Pure red already has full saturation, so even the neutral setting 0.5 ends exactly at 1
        // and leaves the mark. That is why both pairs expect the same choice.
        bench.connect_constant(map, L"Source", {1, 0, 0, 1});
        set(bench, map, L"Saturation", saturation);
        bench.start_pass(map, 4, 4);
        EXPECT_EQ(bench.compute(map, 0.5, 0.5).checksum, merge_sample_checksum(0, map.get_checksum_salt() ^ choice));
    }
}

} // namespace
