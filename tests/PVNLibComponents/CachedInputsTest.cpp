// Cached inputs: a connected map is sampled and its checksum merged, a constant overwrites the record's
// colour, the key reaches the map mixed with the point unless the perks say otherwise, and the rounding of
// map-driven indices.
#include "ExchangeInputFixture.h"

#include "PVNLib/CachedInputs.h"

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/SampleFlowMap.h"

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
