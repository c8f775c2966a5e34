// Map base: cached reads with their validity rules, clamping, checksums, row samplers, normals, bounds,
// shared-value keys; mask blocks and the bitmap and mask cache construction checks; the renderer's slots.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SamplingContext.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/MaskBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/ScratchFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// A map whose colour is (x, y, colour_value, 1) and whose checksum is the configured value; it counts its
// computations and can clamp its output.
class CountingMap : public Map
{
public:
    CountingMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, get_class_interface_description())
    {
    }
    // Called from the most derived destructor, while virtual calls still reach this class's
    // overrides; once a base destructor runs they no longer would.
    ~CountingMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool clamps_output() const override { return clamps; }
    // Ignores the bound and answers with the flag, so one test can see set_bound refuse first and
    // accept later.
    bool can_generate_bounds(const MapBound& bound) const override { return accepts_bounds; }

    // Writes the raw checksum over whatever the record held and leaves merging to the caller,
    // which lets the tests tell a merged checksum from a replaced one.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack* states, uint64_t) override
    {
        // Counted before the failure check, so a computation that throws is included in the number
        // the tests compare.
        ++computations;
        if (fail)
            throw Zelk::RuntimeError(L"failed sample");
        record.red = constant ? colour_value : record.x;
        record.green = constant ? colour_value : record.y;
        record.blue = colour_value;
        record.alpha = 1.0;
        record.checksum = checksum;
        // Keeps just the address, for comparison with the stack a test passed in; the stack
        // belongs to that test and must not be read through this pointer later.
        last_states = states;
    }

    static const ClassInfo& get_class_info_static()
    {
        // A function-local static is built on first use, so the class information exists even when
        // registration asks for it during static initialisation.
        static const ClassInfo info(L"TestCountingMap", L"Counting Map", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    int computations = 0;
    bool clamps = false;
    bool constant = false;
    bool accepts_bounds = false;
    bool fail = false;
    double colour_value = 0.5;
    uint32_t checksum = 7;
    const MetadataStack* last_states = nullptr;
};

// Its initialiser registers the class before the tests run, which is what lets create_component
// find it by the name TestCountingMap.
const bool counting_map_registered = ComponentRegistrar<CountingMap>::register_class();

// A renderer and a counting map initialised for one pass with the given flow values, bound to a sampling
// context of the calling thread.
class MapPass : public ModelFixture
{
public:
    // The map goes through creation, prepare and initialize before the sampling scope is opened on
    // it. The clamp flag is set ahead of prepare and initialize, so either step would already see
    // the requested answer from clamps_output.
    explicit MapPass(const SamplableComponent::SampleFlowValues& flow = {}, bool clamps = false)
        : renderer(nullptr, nullptr, nullptr, nullptr)
    {
        map = dynamic_cast<CountingMap*>(manager->create_component(L"TestCountingMap", L"counting"));
        map->clamps = clamps;
        map->prepare(renderer);
        map->initialize(renderer, flow);
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, std::vector<SamplableComponent*>{map});
    }
    // The scope refers to the renderer, so it is closed and destroyed before the renderer is
    // released. The map is not deleted here: it was created through the fixture's manager, and the
    // base fixture outlives this body.
    ~MapPass()
    {
        scope->close();
        scope.reset();
        renderer.release();
    }

    SamplingContext& context() { return scope->get_context(); }

    // Starts from a new record on each call, so the returned checksum holds this one read's
    // contribution merged into 0. With hdr set the read goes through the unclamped path; both
    // paths take the same states and key.
    SampleRecord read(double x, double y, const MetadataStack* states = nullptr, uint64_t key = 0, bool hdr = false)
    {
        SampleRecord record;
        record.x = x;
        record.y = y;
        if (hdr)
            map->sample_hdr_cached(record, context(), states, key);
        else
            map->sample_cached(record, context(), states, key);
        return record;
    }

    Renderer renderer;
    CountingMap* map = nullptr;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

// The entries point at the caller's values instead of copying them, so those variables must
// outlive the stack. The entries beyond the list stay zeroed, and the list must fit the array.
MetadataStack make_states(std::initializer_list<std::pair<uint64_t, const uint32_t*>> entries)
{
    MetadataStack stack{};
    std::size_t i = 0;
    for (const auto& [key, value] : entries)
        stack.entries[i++] = {key, value, sizeof(uint32_t)};
    return stack;
}

} // namespace

TEST(SampleChecksumTest, MergesTheAdlerStepWithOneReduction)
{
    // Reference: the Adler-32 step over the four bytes, least significant first, one reduction per half.
    auto reference = [](uint32_t c, uint32_t v) {
        // Zero is a special case, not what the byte loop would give: from checksum 1, four zero
        // bytes would still add a = 1 to b four times and turn 0x00000001 into 0x00040001.
        if (v == 0)
            return c;
        uint64_t a = c & 0xFFFF, b = c >> 16;
        for (int i = 0; i < 4; ++i)
        {
            a += (v >> (8 * i)) & 0xFF;
            b += a;
        }
        // One subtraction is enough here: a is at most 65535 + 4 x 255 = 66555, which leaves 1034.
        if (a > 65520)
            a -= 65521;
        if (b > 65520)
            b -= 65521;
        // After its single subtraction b can still need more than 16 bits, and the cast drops the
        // excess. For 0xFFFFFFFF and 0x80, a becomes 65663 and b 328187; reduced they are 142 and
        // 262666 (0x4020A), so the result is 0x020A008E. A full modulo for b would give another
        // value.
        return static_cast<uint32_t>(a | (b << 16));
    };
    EXPECT_EQ(merge_sample_checksum(0x12345678u, 0u), 0x12345678u);
    // 1 into 0: a = 1, b = 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(merge_sample_checksum(0u, 1u), 0x00040001u);
    // The starting values include both halves at 65520, the largest reduced value, and both at
    // 65535, which is already above the modulus.
    const uint32_t cases[][2] = {
        {0u, 0xFFFFFFFFu}, {0xFFF0FFF0u, 0x01020304u}, {0xFFFFFFFFu, 0x80u}, {1u, 0xDEADBEEFu}};
    for (const auto& c : cases)
        EXPECT_EQ(merge_sample_checksum(c[0], c[1]), reference(c[0], c[1])) << c[0] << " " << c[1];
}

TEST(SamplePointTest, BoundIsExclusive)
{
    EXPECT_FALSE(is_sample_point_valid(10000000.0, 0.0));
    EXPECT_FALSE(is_sample_point_valid(0.0, -10000000.0));
    EXPECT_TRUE(is_sample_point_valid(9999999.5, -9999999.5));
    // NaN compares false with everything, so a check written as "reject when beyond the bound"
    // would let it through; the point has to be proven inside.
    EXPECT_FALSE(is_sample_point_valid(std::numeric_limits<double>::quiet_NaN(), 0.0));
}

TEST(MapCacheTest, ComputesOncePerPointAndOnlyTheLastPointIsKept)
{
    MapPass pass;
    SampleRecord first = pass.read(1.0, 2.0);
    EXPECT_EQ(pass.map->computations, 1);
    EXPECT_EQ(first.red, 1.0);
    // The map wrote 7, but the record carries the merge of 7 into 0: a = 7 and b = 4 x 7 = 28,
    // which is 0x001C0007.
    EXPECT_EQ(first.checksum, merge_sample_checksum(0, 7));
    SampleRecord again = pass.read(1.0, 2.0);
    EXPECT_EQ(pass.map->computations, 1);
    // A hit merges the entry's checksum as well.
    EXPECT_EQ(again.checksum, first.checksum);
    pass.read(3.0, 2.0);
    EXPECT_EQ(pass.map->computations, 2);
    // The read at x = 3 replaced the single kept point, so going back to the first point costs a
    // third computation.
    pass.read(1.0, 2.0);
    EXPECT_EQ(pass.map->computations, 3);
}

TEST(MapCacheTest, ClampedAndUnclampedReads)
{
    MapPass pass({}, true);
    pass.map->colour_value = 1.5;
    // A NaN coordinate still gets its sample computed, and blue 1.5 is clamped to 1. It accounts
    // for the first of the two computations counted at the end.
    EXPECT_EQ(pass.read(-2.0, std::numeric_limits<double>::quiet_NaN()).blue, 1.0);
    const SampleRecord clamped = pass.read(-2.0, 0.25);
    EXPECT_EQ(clamped.red, 0.0);
    EXPECT_EQ(clamped.green, 0.25);
    EXPECT_EQ(clamped.blue, 1.0);
    // Answered from the entry that the clamped read just filled, since the count stays at 2. The
    // entry therefore keeps the unclamped values, and clamping is applied to what a normal read
    // hands out.
    const SampleRecord hdr = pass.read(-2.0, 0.25, nullptr, 0, true);
    EXPECT_EQ(hdr.red, -2.0);
    EXPECT_EQ(hdr.blue, 1.5);
    EXPECT_EQ(pass.map->computations, 2);
}

TEST(MapCacheTest, KeysWithSeveralPathsHaveEntriesOfTheirOwn)
{
    SamplableComponent::SampleFlowValues flow;
    // Each pair is a key and its number of paths. Keys 5 and 9 have more than one and get their
    // own entry; key 7 has a single path and falls back to the default entry, as does the unlisted
    // key 8.
    flow.key_counts = {{5, 2}, {7, 1}, {9, 3}};
    MapPass pass(flow);
    pass.read(1.0, 1.0, nullptr, 5);
    pass.read(1.0, 1.0, nullptr, 7);
    pass.read(1.0, 1.0, nullptr, 9);
    EXPECT_EQ(pass.map->computations, 3);
    pass.read(1.0, 1.0, nullptr, 5);
    pass.read(1.0, 1.0, nullptr, 9);
    pass.read(1.0, 1.0, nullptr, 7);
    EXPECT_EQ(pass.map->computations, 3);
    // Keys without an entry of their own share the default entry.
    pass.read(1.0, 1.0, nullptr, 8);
    EXPECT_EQ(pass.map->computations, 3);
    // Key 8 moves the default entry to x = 2, the fourth computation. Key 7 then finds its point
    // gone from that shared entry and makes the fifth.
    pass.read(2.0, 1.0, nullptr, 8);
    pass.read(1.0, 1.0, nullptr, 7);
    EXPECT_EQ(pass.map->computations, 5);
}

TEST(MapCacheTest, DependencyStatesValidateTheEntry)
{
    const uint64_t loop_key = 0x8000000000001000ull;
    const uint64_t other_key = 0x4000000000002000ull;
    SamplableComponent::SampleFlowValues flow;
    flow.pass_through_keys = {loop_key};
    // Four bytes, room for exactly the one uint32_t saved for the loop key.
    flow.pass_through_size = 4;
    MapPass pass(flow);
    uint32_t pass_one = 1, pass_two = 2, pixel = 99;

    MetadataStack first = make_states({{other_key, &pixel}, {loop_key, &pass_one}});
    pass.read(0.5, 0.5, &first);
    // The map receives the caller's whole stack, including the state under other_key that plays no
    // part in validating the entry.
    EXPECT_EQ(pass.map->last_states, &first);
    pass.read(0.5, 0.5, &first);
    EXPECT_EQ(pass.map->computations, 1);
    // Same value bytes in another stack: still valid.
    uint32_t pass_one_copy = 1;
    MetadataStack copy = make_states({{loop_key, &pass_one_copy}});
    pass.read(0.5, 0.5, &copy);
    EXPECT_EQ(pass.map->computations, 1);
    // Another loop pass recomputes.
    MetadataStack second = make_states({{loop_key, &pass_two}});
    pass.read(0.5, 0.5, &second);
    EXPECT_EQ(pass.map->computations, 2);
    // The state missing recomputes.
    pass.read(0.5, 0.5, nullptr);
    EXPECT_EQ(pass.map->computations, 3);
    // Computed without the state: states that do not matter keep the entry valid ...
    MetadataStack unrelated = make_states({{other_key, &pixel}});
    pass.read(0.5, 0.5, &unrelated);
    EXPECT_EQ(pass.map->computations, 3);
    // ... but a state that matters never reuses a sample computed without it.
    pass.read(0.5, 0.5, &first);
    EXPECT_EQ(pass.map->computations, 4);
}

// The saved states are matched against the dependency states among those passed, in order, wherever states that
// do not matter stand; a state that matters passed besides the saved ones was not there when the entry was
// computed.
TEST(MapCacheTest, SavedStatesMatchThePassedDependenciesWhereverTheyStand)
{
    const uint64_t loop_key = 0x8000000000001000ull;
    const uint64_t inner_key = 0x2000000000003000ull;
    const uint64_t other_key = 0x4000000000002000ull;
    SamplableComponent::SampleFlowValues flow;
    flow.pass_through_keys = {loop_key, inner_key};
    // Room for two uint32_t values, so the loop's and the inner state can be saved together.
    flow.pass_through_size = 8;
    uint32_t pass_one = 1, inner = 5, pixel = 99;

    // A state that does not matter ahead of the saved one.
    MapPass behind(flow);
    MetadataStack interleaved = make_states({{other_key, &pixel}, {loop_key, &pass_one}});
    behind.read(0.5, 0.5, &interleaved);
    behind.read(0.5, 0.5, &interleaved);
    EXPECT_EQ(behind.map->computations, 1);

    // Saved: the loop's state alone. A state that matters after it recomputes; one that does not keeps the entry.
    MapPass ahead(flow);
    MetadataStack loop_only = make_states({{loop_key, &pass_one}});
    ahead.read(0.5, 0.5, &loop_only);
    MetadataStack loop_then_other = make_states({{loop_key, &pass_one}, {other_key, &pixel}});
    ahead.read(0.5, 0.5, &loop_then_other);
    EXPECT_EQ(ahead.map->computations, 1);
    MetadataStack loop_then_inner = make_states({{loop_key, &pass_one}, {inner_key, &inner}});
    // The saved loop value matches, but the inner state has no saved counterpart, so the sample is
    // recomputed. Both states are then saved, and the same stack hits on the next read.
    ahead.read(0.5, 0.5, &loop_then_inner);
    EXPECT_EQ(ahead.map->computations, 2);
    ahead.read(0.5, 0.5, &loop_then_inner);
    EXPECT_EQ(ahead.map->computations, 2);
    // Fewer states passed than saved.
    ahead.read(0.5, 0.5, &loop_only);
    EXPECT_EQ(ahead.map->computations, 3);
}

TEST(MapCacheTest, OversizedStatesAreNeverSavedPastTheBuffer)
{
    const uint64_t key = 0x10;
    SamplableComponent::SampleFlowValues flow;
    flow.pass_through_keys = {key};
    flow.pass_through_size = 4;
    MapPass pass(flow);
    const double big[4] = {1, 2, 3, 4};
    MetadataStack stack{};
    // The value takes 32 bytes while the save buffer has 4. It cannot be kept for comparison, so
    // the second identical read must compute again; a hit would mean an entry had been accepted on
    // states it never recorded.
    stack.entries[0] = {key, big, sizeof(big)};
    pass.read(0.5, 0.5, &stack);
    pass.read(0.5, 0.5, &stack);
    EXPECT_EQ(pass.map->computations, 2);
}

TEST(MapCacheTest, AFailedComputationLeavesTheEntry)
{
    MapPass pass;
    pass.read(1.0, 1.0);
    pass.map->fail = true;
    // This attempt counts as the second computation although it throws. The entry must still
    // describe x = 1 afterwards, so the final read hits and the count stays at 2.
    EXPECT_THROW(pass.read(2.0, 1.0), Zelk::RuntimeError);
    pass.map->fail = false;
    pass.read(1.0, 1.0);
    EXPECT_EQ(pass.map->computations, 2);
}

TEST(MapTest, SharedValueKeys)
{
    ModelFixture fixture;
    auto* map = dynamic_cast<CountingMap*>(fixture.manager->create_component(L"TestCountingMap", L"keys"));
    // Converted to the RenderableComponent base before the address is taken, because a base
    // subobject may lie at a different address from the full object.
    const uint64_t address = reinterpret_cast<uintptr_t>(static_cast<const RenderableComponent*>(map)) >> 2;
    // The index is bit-reversed over 64 bits and combined with the shifted address: bit 0 goes to
    // bit 63, so 3 gives 0xC000000000000000, and bit 16 goes to bit 47.
    EXPECT_EQ(map->get_shared_value_key(1), address | 0x8000000000000000ull);
    EXPECT_EQ(map->get_shared_value_key(2), address | 0x4000000000000000ull);
    EXPECT_EQ(map->get_shared_value_key(3), address | 0xC000000000000000ull);
    // Indexes from 2^31 on count as negative and widen with their sign before the reversal.
    EXPECT_EQ(map->get_shared_value_key(0x80000000u), address | 0x00000001FFFFFFFFull);
    EXPECT_EQ(map->get_shared_value_key(0x00010000u), address | 0x0000800000000000ull);
}

TEST(MapTest, BoundsAndUnsupportedOperations)
{
    ModelFixture fixture;
    auto* map = dynamic_cast<CountingMap*>(fixture.manager->create_component(L"TestCountingMap", L"bounds"));
    EXPECT_FALSE(map->has_bound());
    // Written as try and catch because the message text is checked too. FAIL is reached when
    // nothing was thrown, and it ends the test at once.
    try
    {
        map->get_bound();
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Component TestCountingMap doesn't have a bound");
    }
    MapBound bound;
    bound.right = 3.0;
    try
    {
        map->set_bound(bound);
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Component TestCountingMap cannot generate bounds");
    }
    map->accepts_bounds = true;
    const MapBound& stored = map->set_bound(bound);
    // The map keeps a copy of its own and returns a reference to it, so changing the local bound
    // afterwards does not reach the map.
    EXPECT_NE(&stored, &bound);
    EXPECT_EQ(map->get_bound().right, 3.0);
    EXPECT_EQ(map->get_bound().first[0], 1);
    bound.right = 4.0;
    // A later set_bound overwrites the same stored object, so the reference obtained earlier stays
    // valid and shows the new 4.0.
    EXPECT_EQ(&map->set_bound(bound), &stored);
    EXPECT_EQ(stored.right, 4.0);

    ExportRenderingMultidata data;
    SamplingContext context(0);
    try
    {
        map->sample_export_multidata(data, context, nullptr, 0);
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Simple component doesn't support processing of export rendering multidata.");
    }
    try
    {
        map->sample_multichannel(data, context, nullptr, 0);
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Simple component doesn't support multi-channel data.");
    }
    EXPECT_FALSE(map->is_sampled_by_fellow_slave());
}

TEST(MapTest, ExportSamplingCopiesTheResultsBack)
{
    MapPass pass;
    SampleRecord record;
    record.x = 0.25;
    record.y = 0.75;
    // A nonzero start value shows that export sampling replaces the checksum: the record leaves
    // with the map's raw 7, where the cached reads merge.
    record.checksum = 123;
    pass.map->sample_export(record, pass.context(), nullptr, 0);
    EXPECT_EQ(record.red, 0.25);
    EXPECT_EQ(record.green, 0.75);
    EXPECT_EQ(record.checksum, 7u);
}

TEST(MapTest, NormalOfAConstantMapPointsUp)
{
    MapPass pass;
    // With the colour independent of the position the sampled heights are equal, so the slope is
    // exactly zero and the height scale of 4 has nothing to act on.
    pass.map->constant = true;
    SampleRecord record;
    Map::Normal normal{};
    pass.map->sample_normal(normal, record, pass.context(), 0, 4.0);
    EXPECT_DOUBLE_EQ(normal[0], 0.0);
    EXPECT_DOUBLE_EQ(normal[1], 0.0);
    EXPECT_DOUBLE_EQ(normal[2], 1.0);
    EXPECT_EQ(pass.map->computations, 3);
    // Each of the three height samples is merged into the record: a runs through 7, 14, 21 and b
    // through 28, 84, 168, giving 0x00A80015.
    EXPECT_EQ(record.checksum, merge_sample_checksum(merge_sample_checksum(merge_sample_checksum(0, 7), 7), 7));
    EXPECT_DOUBLE_EQ(pass.map->get_sampling_delta(), 5e-4);
}

TEST(MapTest, NormalFollowsTheSlope)
{
    // Height = (x + y + 0.5) / 3 clamped per channel: rising in x and y gives a normal leaning back.
    MapPass pass;
    pass.map->colour_value = 0.5;
    SampleRecord record;
    // At 0.3 each channel lies well inside 0 to 1, so clamping cannot flatten the slope; the
    // height here is 1.1 / 3, about 0.367.
    record.x = 0.3;
    record.y = 0.3;
    Map::Normal normal{};
    pass.map->sample_normal(normal, record, pass.context(), 0, 1.0);
    EXPECT_LT(normal[0], 0.0);
    EXPECT_LT(normal[1], 0.0);
    EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0, 1e-12);
}

TEST(MapRowTest, RowsVisitThePixelCentres)
{
    MapPass pass;
    std::vector<Map::RowColor> row(3);
    // The span's length sets how many pixels are sampled. Pixel i lies at ((2 + 0.5 + i) x scale,
    // (3 + 0.5) x scale), so with scale 1 x runs from 2.5 to 4.5 at y = 3.5.
    pass.map->sample_row(row, 0, 2, 3, 1.0);
    EXPECT_EQ(row[0][0], 2.5);
    EXPECT_EQ(row[2][0], 4.5);
    EXPECT_EQ(row[1][1], 3.5);

    // Same columns with y negated: at scale 2 the row centre 3.5 becomes -7, and x starts at 2.5 x
    // 2 = 5.
    pass.map->sample_row_flipped(row, 0, 2, 3, 2.0);
    EXPECT_EQ(row[0][0], 5.0);
    EXPECT_EQ(row[1][0], 7.0);
    EXPECT_EQ(row[0][1], -7.0);

    // Direction (0, 1): u = column + 0.5 + i, v = row + 0.5; point (-v, u).
    pass.map->sample_row_rotated(row, 0, 2, 3, 0.0, 1.0);
    EXPECT_EQ(row[0][0], -3.5);
    EXPECT_EQ(row[0][1], 2.5);
    EXPECT_EQ(row[2][1], 4.5);

    std::vector<float> grey(2);
    // The colour changes in mid-pass. The next point sampled, (0.5, 0.5), differs from the last
    // one, so no kept sample can answer with the old blue.
    pass.map->colour_value = 0.25;
    pass.map->sample_row_grey_float(grey, 0, 0, 0, 1.0);
    EXPECT_FLOAT_EQ(grey[0], static_cast<float>((0.5 + 0.5 + 0.25) / 3.0));
    std::vector<double> grey_double(1);
    // Direction (1, 0) leaves the point unrotated at (0.5, 0.5), so the result is the same channel
    // mean as in the float row above, here in double precision.
    pass.map->sample_row_rotated_grey(grey_double, 0, 0, 0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(grey_double[0], (0.5 + 0.5 + 0.25) / 3.0);
    std::vector<Map::RowColorFloat> floats(1);
    pass.map->sample_row_flipped_float(floats, 0, 0, 1, 1.0);
    EXPECT_FLOAT_EQ(floats[0][1], -1.5f);
}

TEST(MapRowTest, AnAbortEndsTheRun)
{
    MapPass pass;
    // Aborted before the run starts: the check has to come ahead of the first sample, or the count
    // below would not be 0.
    pass.renderer.get_execution_context().abort();
    std::vector<Map::RowColor> row(4);
    EXPECT_THROW(pass.map->sample_row(row, 0, 0, 0, 1.0), Zelk::Threading::ExecutionContext::Aborted);
    EXPECT_EQ(pass.map->computations, 0);
    // Activating the context again lifts the abort, and the same call then samples its four
    // pixels.
    pass.renderer.get_execution_context().activate();
    pass.map->sample_row(row, 0, 0, 0, 1.0);
    EXPECT_EQ(pass.map->computations, 4);
}

TEST(RendererTest, SlotsAndThreadContexts)
{
    Renderer renderer(nullptr, nullptr, nullptr, nullptr);
    try
    {
        renderer.get_sampling_context();
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        // rfind with position 0 can match at the very start alone, so this tests the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(error.get_message().rfind(L"Sampling context not available for renderer ", 0), 0u);
    }
    EXPECT_EQ(renderer.allocate_sampling_context_slot(), 0u);
    EXPECT_EQ(renderer.allocate_sampling_context_slot(), 1u);
    {
        // Opened after both slots were allocated, which is why its context has two of them; they
        // start out null, and index 2 is refused instead of growing the table.
        Renderer::ThreadSamplingScope outer(renderer, {});
        EXPECT_EQ(&renderer.get_sampling_context(), &outer.get_context());
        EXPECT_EQ(outer.get_context().get_slot_count(), 2u);
        EXPECT_EQ(outer.get_context().get_slot(1), nullptr);
        EXPECT_THROW(outer.get_context().set_slot(2, nullptr), Zelk::ArgumentError);
        // A nested render on the same thread shares the context.
        Renderer::ThreadSamplingScope nested(renderer, {});
        EXPECT_EQ(&nested.get_context(), &outer.get_context());
    }
    // Both scopes have ended with the block above, so the thread has no context for this renderer
    // any more.
    EXPECT_THROW(renderer.get_sampling_context(), Zelk::StateError);
    EXPECT_THROW(renderer.get_data_exchange(), Zelk::StateError);
    EXPECT_FALSE(renderer.has_input_data_storage());
    EXPECT_THROW(renderer.get_input_data_storage(), Zelk::StateError);
    renderer.release();
}

TEST(BitmapCacheTest, CellSizes)
{
    // Columns are image width and height, then the expected cell. Apart from 100, which gives 128,
    // the cases fit a division by 8 up to 1024 and by 16 above, rounded down and held within 32 to
    // 512: 300 gives 37, 200 gives 25 and so 32, 1025 gives 64, 9000 gives 562 and so 512.
    const int32_t cases[][4] = {{100, 100, 128, 128},    {2048, 300, 128, 37}, {1000, 200, 125, 32},
                                {10000, 9000, 512, 512}, {129, 263, 32, 32},   {1024, 1025, 128, 64}};
    for (const auto& c : cases)
    {
        const BitmapCache::Size size = BitmapCache::calculate_cell_size({c[0], c[1]});
        EXPECT_EQ(size.width, c[2]) << c[0];
        EXPECT_EQ(size.height, c[3]) << c[1];
    }
    const BitmapCache::Size clamped = BitmapCache::clamp_cell_size({1, 1000});
    EXPECT_EQ(clamped.width, 32);
    EXPECT_EQ(clamped.height, 512);
}

namespace
{
// Reports success without touching the block; the construction checks need no more than a callback
// that is not null.
bool fill_nothing(MaskBlock&, void*, void*)
{
    return true;
}
} // namespace

TEST(MaskBitmapCacheTest, ConstructionChecks)
{
    // Returns the message of the ArgumentError a construction raises. A construction that raises
    // nothing yields no text and so fails the comparison, while other exception types pass through
    // and fail the test.
    auto message_of = [](auto&& build) {
        try
        {
            build();
        }
        catch (const Zelk::ArgumentError& error)
        {
            return error.get_message();
        }
        return std::wstring();
    };
    // Spilling is requested with no storage at all, yet the channel format is what gets reported,
    // so that check comes first.
    EXPECT_EQ(message_of([] {
                  MaskBitmapCache cache(nullptr, &fill_nothing, nullptr, 6, {64, 64}, {}, true);
              }),
              L"Invalid mask bitmap cache channel format 6.");
    EXPECT_EQ(message_of([] {
                  MaskBitmapCache cache(nullptr, &fill_nothing, nullptr, 6, {64, 64}, {}, false);
              }),
              L"Invalid mask bitmap cache channel format 6.");
    EXPECT_EQ(message_of([] {
                  MaskBitmapCache cache(nullptr, nullptr, nullptr, 0, {64, 64}, {}, false);
              }),
              L"No callback specified for mask bitmap cache.");
    EXPECT_EQ(message_of([] {
                  MaskBitmapCache cache(nullptr, &fill_nothing, nullptr, 0, {0, 64}, {}, false);
              }),
              L"Invalid cell size (0;64).");
    // The 8 x 8 cell is let through although clamp_cell_size would raise it to 32; the negative
    // width of the wrapping region is what is refused.
    EXPECT_EQ(message_of([] {
                  MaskBitmapCache cache(nullptr, &fill_nothing, nullptr, 0, {8, 8}, {-5, 500}, false);
              }),
              L"Invalid wrapping region (-5;500).");

    // With spilling, the scratch file holds one full cell per block.
    CacheStorage storage(1u << 20, L"/tmp");
    EXPECT_EQ(message_of([&] {
                  MaskBitmapCache cache(&storage, nullptr, nullptr, 2, {64, 64}, {}, true);
              }),
              L"No callback specified for mask bitmap cache.");
    MaskBitmapCache spilled(&storage, &fill_nothing, nullptr, 5, {64, 32}, {1000, 700}, true);
    EXPECT_EQ(spilled.get_scratch_file().get_block_size(), 8 * 64 * 32);
    EXPECT_EQ(spilled.get_wrap_size().width, 1000);
    spilled.release();
    // A region with a zero side is accepted but counts as no wrapping, so asking for the wrap size
    // throws. Without spilling there is no scratch file to return either.
    MaskBitmapCache plain(&storage, &fill_nothing, nullptr, 0, {64, 32}, {0, 500}, false);
    EXPECT_THROW(plain.get_scratch_file(), Zelk::StateError);
    EXPECT_THROW(plain.get_wrap_size(), Zelk::StateError);
    plain.release();
    // Released last, after both caches that were built on it.
    storage.release();
}

TEST(MaskBlockTest, ValuesByChannelFormat)
{
    // Left, top, right and bottom with the far edges exclusive: a block two pixels wide and one
    // high. Values are read by position within the block, so the pixel at (10, 20) is (0, 0).
    const Zelk::Graphics::IntRect rect{10, 20, 12, 21};
    MaskBlock u16(rect, 2);
    uint16_t u16_row[2] = {65535, 0};
    u16.load_row(u16_row, Zelk::Graphics::PixelFormat::GREY_U16, 0, 1.0);
    EXPECT_EQ(u16.get_value(0, 0), 1.0);
    EXPECT_EQ(u16.get_value(1, 0), 0.0);

    MaskBlock u15(rect, 1);
    // Full scale for this format is 32768, not 32767: 32767 / 32768 = 0.999969482421875, and 32768
    // gives exactly 1.
    uint16_t u15_row[2] = {32767, 32768};
    u15.load_row(u15_row, Zelk::Graphics::PixelFormat::GREY_U15, 0, 1.0);
    EXPECT_EQ(u15.get_value(0, 0), 0.999969482421875);
    EXPECT_EQ(u15.get_value(1, 0), 1.0);

    uint8_t bytes[2] = {255, 51};
    MaskBlock u8(rect, 0, bytes);
    EXPECT_EQ(u8.get_value(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(u8.get_value(1, 0), 0.2);
    // Building a block over existing bytes does not mark it as modified; that takes an explicit
    // call.
    EXPECT_FALSE(u8.is_modified());
    u8.mark_modified();
    EXPECT_TRUE(u8.is_modified());

    // A factor other than 1 multiplies the loaded row: integers rounded and held inside the channel's range.
    MaskBlock scaled(rect, 0);
    uint8_t grey[2] = {100, 200};
    // 100 x 2 = 200 fits the channel, while 200 x 2 = 400 is held at 255 and reads as 1.
    scaled.load_row(grey, Zelk::Graphics::PixelFormat::GREY_U8, 0, 2.0);
    EXPECT_EQ(scaled.get_value(0, 0), 200.0 / 255.0);
    EXPECT_EQ(scaled.get_value(1, 0), 1.0);
    MaskBlock reals(rect, 5);
    double values[2] = {0.25, -3.0};
    // Real formats are scaled without a range limit, so -3 x 0.5 stays at -1.5.
    reals.load_row(values, Zelk::Graphics::PixelFormat::GREY_F64, 0, 0.5);
    EXPECT_EQ(reals.get_value(0, 0), 0.125);
    EXPECT_EQ(reals.get_value(1, 0), -1.5);

    EXPECT_EQ(get_mask_block_size(5, 64, 32), 8u * 64 * 32);
    EXPECT_EQ(get_mask_block_size(3, 3, 3), 18u);
    // For an unknown format the size function returns 0 where the constructor throws, so a caller
    // of the function has to test for 0 itself.
    EXPECT_EQ(get_mask_block_size(6, 3, 3), 0u);
    EXPECT_THROW(MaskBlock(rect, 6), Zelk::ArgumentError);
    // The format is checked from below as well, and also when the pixel data is supplied by the
    // caller.
    EXPECT_THROW(MaskBlock(rect, -1, bytes), Zelk::ArgumentError);
    // Left equals right, so the block would have no width; this raises the bitmap dimension error,
    // not the ArgumentError of a bad format.
    EXPECT_THROW(MaskBlock({0, 0, 0, 5}, 0), Zelk::Graphics::InvalidBitmapDimensions);
}
