// Cached inputs: a connected map is sampled and its checksum merged, a constant overwrites the record's
// colour, the key reaches the map mixed with the point unless the perks say otherwise, the range and the
// map-driven indices of integer inputs, and what update reports.
#include "ExchangeInputFixture.h"

#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/Curve.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using CachedInputsFixture = ExchangeFixture;

std::array<double, 4> grey(int32_t, int32_t)
{
    return {0.5, 0.5, 0.5, 1.0};
}

} // namespace

TEST_F(CachedInputsFixture, ColourInputReadsItsMapOrItsConstant)
{
    set_image(PictureFormat::PNG8, 2, 2, grey);
    Map& selection = create(L"Selection3", L"selection");
    ConnectionPoint& point = *root().get_interface().get_connection_point(L"Source");
    point.connect(&selection);
    start_pass(root(), 2, 2);

    ColorInput constant(*root().get_interface().get_connection_point(L"PBRAlbedo"));
    constant.apply_default(nullptr, RGBAColor{0.25, 0.5, 0.75, 1.0});
    constant.update();
    EXPECT_EQ(constant.map, nullptr);
    EXPECT_EQ(constant.color[2], 0.75);
    SampleRecord record;
    record.red = 9.0;
    record.checksum = 5;
    constant.sample(record, scope->get_context(), nullptr, 0, false);
    EXPECT_EQ(record.red, 0.25);
    EXPECT_EQ(record.checksum, 5u);

    // Connected: the map is sampled under the key mixed with the point (default perks 5), or the key
    // itself with perks 1; an invalid point shows the map's own checksum in the record.
    ColorInput input(point);
    input.update();
    ASSERT_EQ(input.map, &selection);
    point.set_perks(5);
    EXPECT_EQ(input_sample_key(point, 40), mix_sample_key(40, &point));
    record = SampleRecord{};
    record.x = 1e9;
    input.sample(record, scope->get_context(), nullptr, 0, true);
    EXPECT_EQ(record.green, 0.0);
    EXPECT_EQ(record.checksum, merge_sample_checksum(0, merge_sample_checksum(0, selection.get_checksum_salt() ^ 1u)));
    point.set_perks(1);
    EXPECT_EQ(input_sample_key(point, 40), 40u);
}

TEST_F(CachedInputsFixture, ValueInputGivesTheGreyLevel)
{
    set_image(PictureFormat::PNG8, 2, 2, grey);
    ConnectionPoint& point = *root().get_interface().get_connection_point(L"Source");
    ValueInput input(point);
    Map& selection = create(L"Selection3", L"selection");
    point.connect(&selection);
    start_pass(root(), 2, 2);
    EXPECT_TRUE(input.update());
    SampleRecord record;
    record.x = 0.5;
    record.y = 0.5;
    EXPECT_EQ(input.sample(record, scope->get_context(), nullptr, 0, false), 1.0);
}

TEST(CachedInputs, IntegerInputRangeConstantAndMap)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"FrameTestCurve");
    Map& map = bench.create_map(L"FrameTestMap");
    bench.start_pass(curve, 2, 2);

    // A samplable list of three items with nothing connected: range 0..2, the constant, nothing merged.
    IntegerInput steps(bench.point(curve, L"Steps"));
    EXPECT_TRUE(steps.update());
    EXPECT_EQ(steps.minimum, 0u);
    EXPECT_EQ(steps.maximum, 2u);
    EXPECT_EQ(steps.value, 1u);
    EXPECT_FALSE(steps.update());
    SampleRecord record;
    record.checksum = 9;
    EXPECT_EQ(steps.sample(record, bench.scope->get_context(), nullptr, 0), 1u);
    EXPECT_EQ(record.checksum, 9u);

    // Without the samplable flag the range is never read.
    IntegerInput mode(bench.point(map, L"Mode"));
    mode.update();
    EXPECT_EQ(mode.maximum, 0u);

    // Map-driven: the grey's index within the range, and index + 1 merged after the map's checksum.
    struct Case
    {
        Rgba color;
        uint32_t index;
        uint32_t word;
    };
    const Case cases[] = {
        {{0.4, 0.4, 0.4, 1.0}, 0, 1},  {{1.0, 1.0, 1.0, 0.5}, 1, 2},       {{9.0, 9.0, 9.0, 1.0}, 2, 10},
        {{-3.0, 0.0, 0.0, 1.0}, 0, 1}, {{1e300, 1e300, 1e300, 1.0}, 0, 1},
    };
    for (const Case& c : cases)
    {
        bench.connect_constant(curve, L"Steps", c.color, 5);
        bench.start_pass(curve, 2, 2);
        EXPECT_TRUE(steps.update());
        SampleRecord sampled;
        const uint32_t index = steps.sample(sampled, bench.scope->get_context(), nullptr, 0);
        EXPECT_EQ(index, c.index);
        const uint32_t map_word = merge_sample_checksum(0, merge_sample_checksum(0, 5));
        EXPECT_EQ(sampled.checksum, merge_sample_checksum(merge_sample_checksum(0, map_word), c.word));
        EXPECT_EQ(rgba_of(sampled), (Rgba{0.0, 0.0, 0.0, 0.0}));
    }
    // Disconnected between passes: back to the constant.
    bench.disconnect(curve, L"Steps");
    bench.start_pass(curve, 2, 2);
    steps.update();
    EXPECT_EQ(steps.map, nullptr);
}

TEST(CachedInputs, UpdateReportsChanges)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"FrameTestCurve");
    ValueInput gain(bench.point(curve, L"Gain"));
    BoolInput invert(bench.point(curve, L"Invert"));
    EXPECT_TRUE(gain.update());
    EXPECT_FALSE(gain.update());
    bench.point(curve, L"Gain").set_real_value(0.75);
    EXPECT_TRUE(gain.update());
    EXPECT_EQ(gain.constant, 0.75);
    EXPECT_FALSE(invert.update());
    // A map-fed input reports a change at every refresh.
    bench.connect_probe(curve, L"Invert");
    EXPECT_TRUE(invert.update());
    EXPECT_TRUE(invert.update());
}
