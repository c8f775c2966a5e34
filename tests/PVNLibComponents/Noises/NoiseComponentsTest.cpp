// The noise components through the component bench: class information, how the shared inputs reach the
// engine, the cellular normalisation, the contrast ramp with HDR colours, seamless joins, hostile inputs and
// a filter round trip per class.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/Noises/NoiseBench.h"

#include "PVNLibComponents/Noises/BasicNoise.h"
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Reaches the engine inside a component, so that a test can set inputs through the bench's
// connection points and then read the numbers start_pass derived from them. The usual course is
// create_map, set or connect inputs, start_pass, look at fields or samples, end_pass. The result
// refers to the component itself, so a reference taken in one pass also shows what a later pass
// writes.
BasicNoiseImplementation& engine_of(Map& map)
{
    // A reference cast throws std::bad_cast when it fails, so a component without the engine stops
    // the test instead of yielding a null that must be checked.
    return dynamic_cast<BasicNoiseImplementation&>(map);
}

struct ClassRow
{
    const wchar_t* name;
    const wchar_t* display;
    const wchar_t* category;
    uint32_t placement;
};

// Four tests walk this table: class information, hostile inputs, hostile settings and the round
// trip. A row added here takes the class through all four. The obsolete classes carry the name
// without the 2, the display suffix 1.017 and PLACEMENT_OTHERS; DebugNoise has neither a 2 nor an
// obsolete partner.
const ClassRow CLASSES[] = {
    {L"PerlinNoise2", L"Perlin Noise", L"Noise", PLACEMENT_MAPS},
    {L"PerlinNoise", L"Perlin Noise 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"DebugNoise", L"Noise", L"Debug", PLACEMENT_MAPS},
    {L"Cells2", L"Cells", L"Noise", PLACEMENT_MAPS},
    {L"Cells", L"Cells 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"Chaffs2", L"Chaffs", L"Noise", PLACEMENT_MAPS},
    {L"Chaffs", L"Chaffs 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"Pyramids2", L"Pyramids", L"Noise", PLACEMENT_MAPS},
    {L"Pyramids", L"Pyramids 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"Blocks2", L"Blocks", L"Noise", PLACEMENT_MAPS},
    {L"Blocks", L"Blocks 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"Stones2", L"Stones", L"Noise", PLACEMENT_MAPS},
    {L"Stones", L"Stones 1.017", L"Obsolete", PLACEMENT_OTHERS},
    {L"Techno2", L"Techno", L"Noise", PLACEMENT_MAPS},
    {L"Techno", L"Techno 1.017", L"Obsolete", PLACEMENT_OTHERS},
};

// One bench holds a component of every class at once; the trace names the row, since the
// expectations themselves do not say which class failed.
TEST(NoiseComponents, ClassInformation)
{
    NoiseBench bench;
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        Map& map = bench.create_map(row.name);
        const ClassInfo& info = map.get_class_info();
        expect_class_info(info, {row.name, row.display, row.category, row.placement}, CLASS_TYPE_MAP);
        // A new component selects the "Linear" profile.
        EXPECT_EQ(bench.point(map, L"OctaveCurve").get_unsigned_value(), 0u);
    }
}

// Sets three inputs and reads the engine fields a pass derives from them. The component is kept
// through all four cases, so start_pass has to derive the fields afresh each time and not keep
// those of the case before.
TEST(NoiseComponents, ScaleStretchAndDetailsReachTheEngine)
{
    struct Case
    {
        double scale;
        double stretch;
        double details;
        double m_scale;
        double m_stretch;
        uint32_t octaves;
        double fraction;
    };
    // The expected scales fit 0.2 + 299.8 * (100^(1 - Scale/3) - 1) / 99: Scale 1 gives 100^(2/3)
    // = 21.544, then 20.544 / 99 = 0.2075, then 62.41. Stretch follows the same curve from 1 down:
    // 0.5 gives (10 - 1) / 99 = 1/11, and at 1, where the curve reaches 0, the smallest step above
    // 1.0 (2.2e-16) is expected. Details 0.95 gives 9.5: nine whole steps, the base octave and a
    // partial one make 11, fraction 0.5.
    const Case cases[] = {
        {0.0, 0.0, 0.0, 300.0, 1.0, 1, 0.0},
        {1.0, 0.5, 0.05, 62.4140929365211, 0.09090909090909091, 2, 0.5},
        {2.5, 1.0, 0.95, 3.695954748197562, 2.220446049250313e-16, 11, 0.5},
        {3.0, 0.0, 1.0, 0.2, 1.0, 11, 0.0},
    };
    NoiseBench bench;
    for (const wchar_t* name : {L"PerlinNoise2", L"Cells2"})
    {
        Map& map = bench.create_map(name);
        for (const Case& c : cases)
        {
            // The inputs are set before start_pass because the pass turns them into the engine
            // fields read below.
            bench.point(map, L"Scale").set_real_value(c.scale);
            bench.point(map, L"Stretch").set_real_value(c.stretch);
            bench.point(map, L"Details").set_real_value(c.details);
            bench.start_pass(map, 32, 32);
            const BasicNoiseImplementation& e = engine_of(map);
            // The tolerance is relative, because the expected scales run from 0.2 to 300 and one
            // absolute bound would be too loose at one end or too tight at the other.
            EXPECT_NEAR(e.m_scale, c.m_scale, 1e-12 * c.m_scale) << c.scale;
            EXPECT_NEAR(e.m_stretch, c.m_stretch, 1e-15) << c.stretch;
            EXPECT_EQ(e.m_octaves_count, c.octaves) << c.details;
            EXPECT_NEAR(e.m_fractional_octave, c.fraction, 1e-9) << c.details;
            bench.end_pass();
        }
    }
}

// The slopes follow tan(45 degrees * (1 + contrast)): contrast 0 gives tan 45 = 1, a ramp that
// changes nothing, and 0.5 gives tan 67.5 = 1 + sqrt(2) = 2.4142. At contrast 1 the angle is 90
// degrees, where the exact tangent has no value; the slope must still be finite, as an infinite
// one times a zero difference would be NaN.
TEST(NoiseComponents, ContrastSlopes)
{
    EXPECT_NEAR(contrast_slope(0.0), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(contrast_slope(0.25), 1.496605762665489);
    EXPECT_DOUBLE_EQ(contrast_slope(0.5), 2.414213562373095);
    EXPECT_DOUBLE_EQ(contrast_slope(0.75), 5.027339492125846);
    EXPECT_TRUE(std::isfinite(contrast_slope(1.0)));
}

// Checks that class, formula index and Smooth together select the distance type and the offset and
// scale applied to the cellular result. The constants belong to the pair of class and formula:
// Techno2 takes type 1 with formula 0 but type 3 with formula 1.
TEST(NoiseComponents, CellularNormalisation)
{
    struct Case
    {
        const wchar_t* name;
        uint32_t formula;
        bool smooth;
        int32_t type;
        double offset;
        double scale;
    };
    const Case cases[] = {
        {L"Pyramids2", 0, false, 1, -0.588, -1.36}, {L"Pyramids", 3, false, 1, -1.015, -1.72},
        {L"Blocks2", 0, false, 3, -0.32, -3.4},     {L"Stones2", 0, false, 2, -0.122, 3.6},
        {L"Stones", 1, false, 2, -0.324, 1.8},      {L"Techno2", 0, false, 1, -0.2, 2.0},
        {L"Techno2", 1, false, 3, -0.1085, 3.6},    {L"Techno", 3, false, 3, -0.07, 5.0},
        {L"Cells2", 1, true, 2, -0.24, -1.57},      {L"Chaffs2", 0, false, 0, -0.531, -2.296},
        {L"Cells2", 0, false, 0, 0.09 - 0.5, -2.1},
    };
    NoiseBench bench;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.formula));
        Map& map = bench.create_map(c.name);
        bench.point(map, L"Formula").set_unsigned_value(c.formula);
        // Smooth moves Cells2 to distance type 2, which compares squared distances; its row
        // without Smooth expects type 0, the one with square roots.
        if (c.smooth)
            bench.point(map, L"Smooth").set_bool_value(true);
        bench.start_pass(map, 16, 16);
        const BasicNoiseImplementation& e = engine_of(map);
        EXPECT_EQ(e.m_distance_type, c.type);
        EXPECT_NEAR(e.m_output_offset, c.offset, 1e-12);
        EXPECT_NEAR(e.m_output_scale, c.scale, 1e-12);
        bench.end_pass();
        // The reference e still points at the same component, so the type it shows after the
        // second start_pass is the recomputed one. A type left over from the smooth pass would
        // show as 2 here.
        if (c.smooth)
        {
            // Smooth off again restores the plain Euclidean measure.
            bench.point(map, L"Smooth").set_bool_value(false);
            bench.start_pass(map, 16, 16);
            EXPECT_EQ(e.m_distance_type, 0);
            bench.end_pass();
        }
    }
}

// At full contrast the ramp is so steep that a sample is either plain background or plain noise
// colour. That is why the colours are compared exactly. The rows also show that PerlinNoise2 and
// Cells2 keep a channel of 2.0 in an HDR sample, while PerlinNoise and Cells limit it to 1 even
// there.
TEST(NoiseComponents, HdrNoiseColourOverBlackWithFullContrast)
{
    struct Case
    {
        const wchar_t* name;
        Rgba hdr;
        Rgba clipped;
    };
    const Case cases[] = {
        {L"PerlinNoise2", {2, 2, 2, 1}, {1, 1, 1, 1}},
        {L"Cells2", {2, 2, 2, 1}, {1, 1, 1, 1}},
        {L"PerlinNoise", {1, 1, 1, 1}, {1, 1, 1, 1}},
        {L"Cells", {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    NoiseBench bench;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.name));
        Map& map = bench.create_map(c.name);
        bench.point(map, L"Noise").set_color_value({2.0, 2.0, 2.0, 1.0});
        bench.point(map, L"Contrast").set_real_value(1.0);
        bench.start_pass(map, 64, 64, 8.0);
        int lit = 0;
        int dark = 0;
        for (int k = 0; k < 64; ++k)
        {
            // The steps 0.71 and 0.43 spread the 64 samples over about 45 by 27 units, so that
            // both sides of the ramp are met.
            const double x = 0.37 + k * 0.71;
            const double y = 0.11 + k * 0.43;
            const Rgba hdr = rgba_of(bench.sample(map, x, y, true));
            const Rgba clipped = rgba_of(bench.sample(map, x, y, false));
            // An exact zero marks a background sample. A blend such as 0.5 goes on to the lit
            // branch and fails the comparison there, so no half-way value slips through.
            if (hdr[0] == 0.0)
            {
                ++dark;
                EXPECT_EQ(hdr, (Rgba{0, 0, 0, 1}));
                continue;
            }
            ++lit;
            EXPECT_EQ(hdr, c.hdr);
            EXPECT_EQ(clipped, c.clipped);
        }
        // Without these counts a noise that came out as one flat colour would pass the loop above.
        EXPECT_GT(lit, 5);
        EXPECT_GT(dark, 5);
        bench.end_pass();
    }
}

// Compares the noise just before the right and bottom edges with the noise at coordinate 0, where
// the next tile begins. Both pairs are neighbours in a tiled picture, so their difference must be
// as small as between any two points that close.
TEST(NoiseComponents, SeamlessNoisesJoinAtTheWrap)
{
    NoiseBench bench;
    for (const wchar_t* name : {L"PerlinNoise2", L"Cells2", L"Stones2", L"Techno2", L"DebugNoise"})
    {
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        bench.point(map, L"Scale").set_real_value(2.0);
        // 40 x 30 pixels at 40 pixels per unit: the region is 1 x 0.75 units, a dozen cells across.
        bench.start_pass(map, 40, 30, 40.0, true);
        double largest = 0.0;
        for (int k = 0; k < 30; ++k)
        {
            // Runs over the pixel centres from 0.0125 to 0.7375. This stays within the height of
            // 0.75 and so also within the width of 1, which lets one value serve as y for the
            // right edge and as x for the bottom edge.
            const double t = (k + 0.5) / 40.0;
            // A thousandth of a pixel apart across the right edge and across the bottom edge.
            largest =
                std::max(largest, std::abs(bench.sample(map, 1.0 - 2.5e-5, t).red - bench.sample(map, 0.0, t).red));
            largest =
                std::max(largest, std::abs(bench.sample(map, t, 0.75 - 2.5e-5).red - bench.sample(map, t, 0.0).red));
        }
        // The largest jump over both edges is bounded rather than required to be zero, since the
        // two points of a pair are still a small distance apart.
        EXPECT_LT(largest, 0.02);
        bench.end_pass();
    }
}

// Gives Roughness first as a plain value and then as a connected map of the same value. The
// weights for the octaves must come out alike on both ways, so the two samples at one point agree
// but for rounding.
TEST(NoiseComponents, MappedRoughnessWeighsPerSample)
{
    NoiseBench bench;
    for (const wchar_t* name : {L"PerlinNoise2", L"Cells2", L"DebugNoise"})
    {
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        bench.point(map, L"Roughness").set_real_value(0.6);
        bench.start_pass(map, 32, 32, 4.0);
        const Rgba constant = rgba_of(bench.sample(map, 3.3, 2.2));
        // The first pass is closed before the input is connected; the new connection is then
        // picked up by the next start_pass.
        bench.end_pass();
        bench.connect_constant(map, L"Roughness", {0.6, 0.6, 0.6, 1.0});
        bench.start_pass(map, 32, 32, 4.0);
        const Rgba mapped = rgba_of(bench.sample(map, 3.3, 2.2));
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(mapped[c], constant[c], 1e-12);
        bench.end_pass();
    }
}

// Feeds each hostile number to the mapped inputs, to two channels of the noise colour and to the
// coordinate itself, with and without seamless blending. Clipped samples must still lie in 0..1.
TEST(NoiseComponents, HostileValuesGiveDefinedColours)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    NoiseBench bench;
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        Map& map = bench.create_map(row.name);
        for (double v : hostile)
        {
            for (const wchar_t* input : {L"Roughness", L"Contrast"})
            {
                // The table mixes classes with different inputs, so an input is connected just
                // where the class has it.
                if (!map.get_interface().has_connection_point(input))
                    continue;
                bench.connect_constant(map, input, {v, v, v, 1.0});
            }
            // Green stays at an ordinary 0.5, so one colour mixes hostile and usual channels.
            bench.connect_constant(map, L"Noise", {v, 0.5, v, 1.0});
            for (bool seamless : {false, true})
            {
                bench.start_pass(map, 16, 16, 2.0, seamless);
                // At 1e14 neighbouring doubles are 1/64 apart and the value is far beyond a 32-bit
                // integer, which tries the step from coordinate to lattice cell.
                for (double x : {v, 0.5, 1e14})
                {
                    const Rgba clipped = rgba_of(bench.sample(map, x, 0.25));
                    // NaN fails both comparisons, so this range check rejects NaN as well as
                    // values outside 0..1.
                    for (double channel : clipped)
                        EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << v << " " << x;
                }
                bench.end_pass();
            }
        }
    }
}

TEST(NoiseComponents, SolidFillTakesOneColourPerCell)
{
    NoiseBench bench;
    Map& map = bench.create_map(L"Cells2");
    bench.point(map, L"SolidFill").set_bool_value(true);
    // Details 0 leaves a single octave, so a sample takes its colour from one cell and not from a
    // sum over several cell sizes.
    bench.point(map, L"Details").set_real_value(0.0);
    bench.point(map, L"Flat").set_bool_value(true);
    bench.connect_probe(map, L"Noise");
    bench.start_pass(map, 64, 64, 1.0);
    // Every sample shows the probe read at some feature point: the noise colour's blue is 0, red and green are
    // the point's coordinates; nearby samples mostly share a cell.
    const Rgba a = rgba_of(bench.sample(map, 10.0, 10.0, true));
    const Rgba b = rgba_of(bench.sample(map, 10.01, 10.0, true));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[2], 0.0);
    bench.end_pass();
}

// Moves the settings off their defaults before the round trip, because a setting dropped on saving
// would come back as its default and go unnoticed. Each class gets a bench of its own, so no
// component of another class is present.
TEST(NoiseComponents, EveryClassLoadsAndSavesByteForByte)
{
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        NoiseBench bench;
        Map& map = bench.create_map(row.name);
        set_off_defaults(bench, map);
        expect_round_trip(bench, row.name);
    }
}

} // namespace

namespace
{

// The built-in "Linear" profile is applied inline; a connected identity curve goes through the curve's cache.
// Both shape alike.
TEST(NoiseComponents, LinearProfileMatchesAnIdentityCurve)
{
    NoiseBench bench;
    for (const wchar_t* name : {L"PerlinNoise2", L"Cells2"})
    {
        SCOPED_TRACE(narrow(name));
        Map& map = bench.create_map(name);
        bench.start_pass(map, 32, 32, 8.0);
        Rgba inline_profile[16];
        // The samples are kept because the two profiles are compared across two passes. They are
        // taken unclipped, so a difference above 1 would not be hidden.
        for (int k = 0; k < 16; ++k)
            inline_profile[k] = rgba_of(bench.sample(map, 0.3 + k * 0.37, 0.2 + k * 0.21, true));
        bench.end_pass();
        // Connecting the curve between the passes changes nothing else, so any difference beyond
        // rounding comes from how the profile is evaluated.
        bench.connect_identity_curve(map, L"OctaveCurve");
        bench.start_pass(map, 32, 32, 8.0);
        for (int k = 0; k < 16; ++k)
        {
            const Rgba cached = rgba_of(bench.sample(map, 0.3 + k * 0.37, 0.2 + k * 0.21, true));
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(cached[c], inline_profile[k][c], 1e-12);
        }
        bench.end_pass();
    }
}

} // namespace

namespace
{

// Every real and angle setting at hostile values: the setter refuses the value, or the pass fails with the
// octave check ("invalid octaves count"), or the colours are defined.
TEST(NoiseComponents, HostileSettings)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0,
                              3.0};
    NoiseBench bench;
    for (const ClassRow& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.name));
        for (const wchar_t* setting : {L"Scale", L"Stretch", L"Details", L"Angle", L"Roughness", L"Contrast"})
        {
            // A new component for each setting keeps a hostile value of one setting from spilling
            // into the next; within one setting the values follow each other on the same
            // component.
            Map& map = bench.create_map(row.name);
            if (!map.get_interface().has_connection_point(setting))
                continue;
            for (double v : hostile)
            {
                try
                {
                    bench.point(map, setting).set_real_value(v);
                }
                catch (const Zelk::Exception&)
                {
                    // A refused value leaves nothing to render, so the test goes on to the next
                    // one.
                    continue;
                }
                for (bool seamless : {false, true})
                {
                    try
                    {
                        bench.start_pass(map, 16, 16, 2.0, seamless);
                    }
                    catch (const Zelk::Helpers::CheckFailed& error)
                    {
                        // A failed check counts as a proper outcome just for the octave count; a
                        // check with another message fails here.
                        EXPECT_NE(error.get_message().find(L"invalid octaves count"), std::wstring::npos);
                        // The pass is ended after a failed start as well, so that the next
                        // start_pass does not meet a pass still open.
                        bench.end_pass();
                        continue;
                    }
                    for (double x : {0.5, 7.9, 1e14})
                        for (double channel : rgba_of(bench.sample(map, x, 0.25)))
                            EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(setting) << " " << v;
                    bench.end_pass();
                }
            }
        }
    }
}

} // namespace

namespace
{

// More octaves than the engine holds fail the octave check, whose report names the place of the check; so
// does a Details that is not a number (its count, truncated toward zero, is the integer-indefinite value).
TEST(NoiseComponents, TooManyOctavesFailTheCheckNamingItsPlace)
{
    // PerlinNoise2 and DebugNoise report different places for the same condition, so each row
    // holds its own.
    const struct
    {
        const wchar_t* name;
        const wchar_t* place;
    } rows[] = {{L"PerlinNoise2", L"PVN/Source/PVNLibComponents/BasicNoise(93)"},
                {L"DebugNoise", L"PVN/Source/PVNLibComponents/DebugNoise(204)"}};
    NoiseBench bench;
    for (const auto& row : rows)
        for (const double value : {2.0, std::numeric_limits<double>::quiet_NaN()})
        {
            SCOPED_TRACE(narrow(row.name));
            SCOPED_TRACE(value);
            Map& map = bench.create_map(row.name);
            // The inputs keep Details within one to eleven octaves; a wider range lets the count pass eleven.
            ConnectionPoint& details = bench.point(map, L"Details");
            // The range is widened before the value is set. Details 2.0 then gives 10 * 2.0 = 20
            // steps and 21 octaves, well over eleven.
            details.set_real_range(0.0, 2.0);
            details.set_real_ui_range(0.0, 2.0);
            details.set_real_value(value);
            try
            {
                bench.start_pass(map, 16, 16, 2.0, false);
                // Records the failure without leaving the test, so end_pass below still runs.
                ADD_FAILURE() << "no check failed";
            }
            catch (const Zelk::Helpers::CheckFailed& error)
            {
                // The whole message is compared, condition and place included, so a change to
                // either needs a change here.
                EXPECT_EQ(error.get_message(),
                          std::wstring(L"Check failed (m_octaves_count <= OCTAVES_COUNT): invalid octaves count - ") +
                              row.place + L" : initialize().");
            }
            bench.end_pass();
        }
}

// The octave sums other components sample: noise along one axis ignores the other coordinate and stays in
// -1..1; the plain sum gives every octave the same lattice offset, so it differs from the shaped sum.
TEST(NoiseComponents, AxisAndPlainOctaveSums)
{
    NoiseBench bench;
    Map& map = bench.create_map(L"PerlinNoise2");
    bench.point(map, L"Details").set_real_value(0.3);
    bench.start_pass(map, 64, 64, 16.0);
    BasicNoise& noise = dynamic_cast<BasicNoise&>(map);
    SamplingContext& context = bench.scope->get_context();
    bool differs = false;
    for (int k = 0; k < 20; ++k)
    {
        // Points a and b share x and differ in y (0.4 and 3.7). The sums along x must be equal to
        // the last bit, as y has no part in them.
        SampleRecord a;
        a.x = 0.13 + k * 0.29;
        a.y = 0.4;
        SampleRecord b = a;
        b.y = 3.7;
        const double along_x = noise.sum_axis_octaves(a, context, nullptr, 0, noise.m_gradient_octaves, true, 0);
        EXPECT_EQ(along_x, noise.sum_axis_octaves(b, context, nullptr, 0, noise.m_gradient_octaves, true, 0));
        EXPECT_GE(along_x, -1.0);
        EXPECT_LE(along_x, 1.0);
        const double shaped = noise.sum_octaves(a, context, nullptr, 0, noise.m_gradient_octaves, 0);
        const double plain = noise.sum_plain_octaves(a, noise.m_gradient_octaves, 0);
        // A single differing sample is enough, since the two sums may meet at some point by
        // chance.
        differs = differs || shaped != plain;
        // A second call with the same arguments must give the same number, so the sum may not
        // depend on the call before it.
        EXPECT_EQ(plain, noise.sum_plain_octaves(a, noise.m_gradient_octaves, 0));
    }
    EXPECT_TRUE(differs);
    bench.end_pass();
}

} // namespace

namespace
{

// With Stretch 1 the x frequency is 0 and the band along x would be infinite: the debug noise blends over the
// region's side instead, so the noise still varies (along y) rather than vanishing.
TEST(NoiseComponents, DebugNoiseWithZeroFrequencyStaysVisible)
{
    NoiseBench bench;
    Map& map = bench.create_map(L"DebugNoise");
    // White over black makes the red channel show the strength of the noise directly.
    bench.point(map, L"Noise").set_color_value({1.0, 1.0, 1.0, 1.0});
    bench.point(map, L"Background").set_color_value({0.0, 0.0, 0.0, 1.0});
    bench.point(map, L"Stretch").set_real_value(1.0);
    bench.start_pass(map, 32, 32, 8.0, true);
    // The extremes start at the opposite ends of 0..1, so the first sample replaces them and the
    // spread is that of the samples alone.
    double low = 1.0;
    double high = 0.0;
    for (int k = 0; k < 32; ++k)
    {
        // y runs from 0.02 to 3.74, which stays inside the region of 32 / 8 = 4 units.
        const double v = bench.sample(map, 0.05, 0.02 + k * 0.12).red;
        low = std::min(low, v);
        high = std::max(high, v);
        // Constant along x.
        EXPECT_NEAR(bench.sample(map, 2.9, 0.02 + k * 0.12).red, v, 1e-12);
    }
    EXPECT_GT(high - low, 0.05);
    bench.end_pass();
}

} // namespace
