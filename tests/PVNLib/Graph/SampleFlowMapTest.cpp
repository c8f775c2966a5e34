/*
 * Checks what SampleFlowMap derives from a set of flows: depths, sample key counts, and the
 * metadata that has to be handed through components. DeclaringMap lets a test state which values a
 * component provides and requires; the tests then add flows, run compute() and read the results.
 * Depth counts up from the sampled components, so a source has depth 0 and its consumers lie above
 * it. Keys travel the other way: they begin as key 0 at a component that nothing consumes and
 * change at the connection points on their way down to the sources.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A test map that declares the metadata it is given.
class DeclaringMap : public TestMap
{
public:
    DeclaringMap(ComponentManager* manager, const ComponentCreateParams& params) : TestMap(manager, params) {}
    // Once this body ends, virtual calls on the object resolve to the base class, so
    // prepare_destruction() runs here while the overrides and vectors of this class still exist.
    ~DeclaringMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static()
    {
        // A function-local static is built once and lives until the program ends, so the returned
        // reference stays valid. Its first name is the one FlowFixture::create() asks the manager
        // for.
        static const ClassInfo info(L"FlowDeclaringMap", L"Flow Declaring Map", L"Test", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }

    // Only inserts, so whatever the caller's sets already hold stays in them.
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override
    {
        provided.insert(m_provides.begin(), m_provides.end());
        required.insert(m_requires.begin(), m_requires.end());
    }

    // Declares a value of its own (index, size) that it publishes to what it samples.
    void provide(uint32_t index, uint64_t size)
    {
        m_provides.push_back(
            MetadataDeclaration{this, index, Map::get_shared_value_key(this, index), METADATA_PROVIDES, size});
    }
    // The owner is the component whose value is wanted, not the one that declares the need. The
    // key is therefore built from the owner, so that it matches the key under which the owner
    // provides the value.
    void require(const SamplableComponent* owner, uint32_t index, uint64_t size)
    {
        m_requires.push_back(
            MetadataDeclaration{owner, index, SampleFlowMap::get_metadata_key(owner, index), METADATA_REQUIRES, size});
    }

private:
    std::vector<MetadataDeclaration> m_provides;
    std::vector<MetadataDeclaration> m_requires;
};

// Runs during static initialisation, so the class can be created by name before the first test
// body starts.
const bool declaring_map_registered = ComponentRegistrar<DeclaringMap>::register_class();

struct FlowFixture : ModelFixture
{
    DeclaringMap& create(const std::wstring& name)
    {
        // A dynamic_cast to a reference throws std::bad_cast on a wrong type, so a mismatched
        // class fails the test at once.
        return dynamic_cast<DeclaringMap&>(*manager->create_component(L"FlowDeclaringMap", name));
    }
};

// The address of the point is its key. It differs between points that are alive together and can
// change from run to run, so expectations have to be computed and not written as constants.
uint64_t key_of(const ConnectionPoint& point)
{
    return reinterpret_cast<uintptr_t>(&point);
}

// Folds a point into a key. For key 0 and address 0x1000 this gives 0x80000 ^ 0x200 = 0x80200. As
// the last step is an exclusive or, the order of the points on a path does not affect the result,
// and folding in the same point twice restores the key.
uint64_t mixed(uint64_t key, const ConnectionPoint& point)
{
    const uint64_t value = key_of(point);
    return key ^ ((value << 7) ^ (value >> 3));
}

TEST(SampleFlowMapTest, SingleComponentHasDepthZeroNoKeysAndThePixelEntries)
{
    ASSERT_TRUE(declaring_map_registered);
    FlowFixture fixture;
    DeclaringMap& a = fixture.create(L"a");
    SampleFlowMap map;
    EXPECT_DOUBLE_EQ(map.get_time_budget(), 1.0);
    map.add_vertex(&a);
    map.compute();
    EXPECT_EQ(map.get_depth(&a), 0u);
    EXPECT_TRUE(map.get_key_counts(&a).empty());
    EXPECT_TRUE(map.get_pass_through_keys(&a).empty());

    const SamplableComponent* owner = SampleFlowMap::get_pixel_metadata_owner();
    const auto& provided = map.get_vertex_data(&a).m_provided;
    ASSERT_EQ(provided.size(), 2u);
    // The two entries are expected in index order: 2 is the pixel column and 3 the pixel row.
    uint32_t index = 2;
    for (const MetadataDeclaration& declaration : provided)
    {
        EXPECT_EQ(declaration.component, owner);
        EXPECT_EQ(declaration.index, index);
        EXPECT_EQ(declaration.kind, uint32_t(METADATA_PROVIDES));
        EXPECT_EQ(declaration.size, 4u);
        // The keys under which the render passes push the pixel column and row.
        EXPECT_EQ(declaration.key, index == 2 ? PIXEL_COLUMN_METADATA_KEY : PIXEL_ROW_METADATA_KEY);
        // The upper half holds the index with its 32 bits reversed: 2 (binary 10) becomes
        // 0x40000000 and 3 (binary 11) becomes 0xC0000000. Small indices thus land in the top
        // bits, away from the low bits of the owner's address.
        EXPECT_EQ(declaration.key,
                  (uint64_t(index == 2 ? 0x40000000u : 0xC0000000u) << 32) | (reinterpret_cast<uintptr_t>(owner) >> 2));
        ++index;
    }
    // The new component exists in the manager but was not added to the map, so asking for its
    // depth throws instead of returning 0.
    EXPECT_THROW(map.get_depth(&fixture.create(L"b")), Zelk::RuntimeError);
}

TEST(SampleFlowMapTest, ChainGivesDepthsRequiredSetsAndPassThrough)
{
    FlowFixture fixture;
    DeclaringMap& a = fixture.create(L"a"); // samples b
    DeclaringMap& b = fixture.create(L"b"); // samples c
    DeclaringMap& c = fixture.create(L"c");
    a.provide(1, 8); // a loop-like value handed down
    c.require(&a, 1, 8);
    c.require(SampleFlowMap::get_pixel_metadata_owner(), 3, 4);
    b.require(&b, 5, 2); // its own value: never passes through

    SampleFlowMap map;
    map.add_flow(&b, &a.point(L"Source"));
    map.add_flow(&c, &b.point(L"Source"));
    map.compute();

    EXPECT_EQ(map.get_depth(&c), 0u);
    EXPECT_EQ(map.get_depth(&b), 1u);
    EXPECT_EQ(map.get_depth(&a), 2u);
    // Requirements gather on the way up from the sources: c has its own two, and a sees those plus
    // the one of b, 2 + 1 = 3.
    EXPECT_EQ(map.get_required_declarations(&a).size(), 3u);
    EXPECT_EQ(map.get_required_declarations(&c).size(), 2u);

    // c gets a's value and the pixel row (not the column): both pass through it.
    const auto& through = map.get_vertex_data(&c).m_pass_through;
    ASSERT_EQ(through.size(), 2u);
    // The loop count leaves out the pixel row, while the size covers both values: 8 + 4 = 12.
    EXPECT_EQ(map.count_loop_pass_through(&c), 1u);
    EXPECT_EQ(map.get_pass_through_size(&c), 12u);
    EXPECT_EQ(map.get_pass_through_keys(&c),
              (std::set<uint64_t>{Map::get_shared_value_key(&a, 1),
                                  SampleFlowMap::get_metadata_key(SampleFlowMap::get_pixel_metadata_owner(), 3)}));
    // b passes a's value on for c; a's own value never passes through a.
    EXPECT_EQ(map.count_loop_pass_through(&b), 1u);
    EXPECT_EQ(map.count_loop_pass_through(&a), 0u);

    SamplableComponent::SampleFlowValues values = map.get_flow_values(&c);
    EXPECT_EQ(values.loop_pass_through_count, 1);
    EXPECT_EQ(values.pass_through_size, 12u);
    EXPECT_EQ(values.depth, 0u);
    // Key 0 starts at a, is mixed with the point of a on the way to b and with the point of b on
    // the way to c. There is one path, so the count is 1.
    EXPECT_EQ(values.key_counts,
              (std::map<uint64_t, uint64_t>{{mixed(mixed(0, a.point(L"Source")), b.point(L"Source")), 1}}));

    // The consumer records that reach a component name the indices of its own values read below it: a
    // master publishes those and no others.
    EXPECT_EQ(map.get_read_indices(&a), (std::set<uint32_t>{1}));
    EXPECT_EQ(map.get_flow_values(&a).read_indices, (std::set<uint32_t>{1}));
    // A component that requires its own value counts as a reader of it, so index 5 appears
    // although nothing else asks for it.
    EXPECT_EQ(map.get_read_indices(&b), (std::set<uint32_t>{5}));
    EXPECT_TRUE(map.get_read_indices(&c).empty());
}

TEST(SampleFlowMapTest, KeyCountingFollowsThePointPerks)
{
    struct Case
    {
        uint32_t perks;
        // Expected keys of the source: 0 stands for the consumer's key 0, 1 for the point's own address.
        std::map<uint64_t, uint64_t> expected(const ConnectionPoint& point) const
        {
            // Bit 1 forwards the consumer's key, bit 4 mixes the point into that forwarded key,
            // bit 2 adds the point's own address as a key, and bit 8 doubles the weight. Perks 13
            // (8 + 4 + 1) expect one mixed key with weight 2, perks 3 expect key 0 and the address
            // once each, and perks 0 expect an empty map.
            const uint64_t weight = (perks & 8) ? 2 : 1;
            std::map<uint64_t, uint64_t> keys;
            if (perks & 2)
                keys[key_of(point)] += weight;
            if (perks & 1)
                keys[(perks & 4) ? mixed(0, point) : 0] += weight;
            return keys;
        }
    };
    for (const Case& test : {Case{5}, Case{1}, Case{2}, Case{3}, Case{0}, Case{9}, Case{13}})
    {
        FlowFixture fixture;
        DeclaringMap& consumer = fixture.create(L"consumer");
        DeclaringMap& source = fixture.create(L"source");
        TestPoint& point = consumer.point(L"Source");
        point.set_perks(test.perks);
        SampleFlowMap map;
        map.add_flow(&source, &point);
        map.compute();
        EXPECT_EQ(map.get_key_counts(&source), test.expected(point)) << "perks " << test.perks;
        // A consumer that nothing consumes keeps no keys until it has sources: it got key 0 once.
        EXPECT_EQ(map.get_key_counts(&consumer), (std::map<uint64_t, uint64_t>{{0, 1}}));
    }
}

TEST(SampleFlowMapTest, KeysAddUpOverPathsAndExplicitTargets)
{
    FlowFixture fixture;
    DeclaringMap& root = fixture.create(L"root");
    DeclaringMap& middle = fixture.create(L"middle");
    DeclaringMap& leaf = fixture.create(L"leaf");
    TestPoint& source = root.point(L"Source");
    TestPoint& amount = root.point(L"Amount");
    source.set_perks(1); // forwards keys unchanged
    amount.set_perks(1);
    SampleFlowMap map;
    map.add_flow(&middle, &source);
    map.add_flow(&middle, &amount); // a second path through another point stays apart
    map.add_flow(&middle, &source); // an identical flow adds nothing
    map.add_flow(&leaf, nullptr, &middle);
    map.compute();
    // Both points forward key 0 with weight 1, so the two flows meet in one entry: 1 + 1 = 2. If
    // the repeated flow were stored as well, the count would be 3.
    EXPECT_EQ(map.get_key_counts(&middle), (std::map<uint64_t, uint64_t>{{0, 2}}));
    // Without a point the keys pass unchanged with weight 1, once per key.
    EXPECT_EQ(map.get_key_counts(&leaf), (std::map<uint64_t, uint64_t>{{0, 1}}));
    // A flow without a point still adds a level: leaf is 0, middle 1 and root 2.
    EXPECT_EQ(map.get_depth(&root), 2u);
}

TEST(SampleFlowMapTest, ExhaustedTimeBudgetLeavesKeyMapsEmptyButPropagatesMetadata)
{
    FlowFixture fixture;
    DeclaringMap& a = fixture.create(L"a");
    DeclaringMap& b = fixture.create(L"b");
    DeclaringMap& c = fixture.create(L"c");
    a.provide(1, 8);
    c.require(&a, 1, 8);
    SampleFlowMap map;
    // Elapsed time cannot be below zero, so a negative budget is used up from the start and the
    // outcome does not depend on the speed of the machine.
    map.set_time_budget(-1.0);
    map.add_flow(&b, &a.point(L"Source"));
    map.add_flow(&c, &b.point(L"Source"));
    map.compute();
    for (const DeclaringMap* component : {&a, &b, &c})
        EXPECT_TRUE(map.get_key_counts(component).empty());
    // Metadata is not bound by the budget: the value of a still passes through c, although even a
    // has lost its starting key 0.
    EXPECT_EQ(map.count_loop_pass_through(&c), 1u);
}

TEST(SampleFlowMapTest, CycleAndFlowErrors)
{
    FlowFixture fixture;
    DeclaringMap& a = fixture.create(L"a");
    DeclaringMap& b = fixture.create(L"b");
    SampleFlowMap map;
    try
    {
        map.add_flow(&a, &b.point(L"Source"), &b);
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid flow path, target component can be provided only if there is no "
                                       L"real connection point between source and target components.");
    }
    EXPECT_TRUE(map.get_vertices().empty());
    // Either flow is accepted when it is added; the cycle they form together is reported only by
    // compute().
    map.add_flow(&a, &b.point(L"Source"));
    map.add_flow(&b, &a.point(L"Source"));
    try
    {
        map.compute();
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Found a cycle in the sample flow map.");
    }
    try
    {
        // A null component is treated as one that has no vertex and gives the lookup error.
        map.get_key_counts(nullptr);
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_NE(error.get_message().find(L"is missing in the graph representation."), std::wstring::npos);
    }
}

TEST(SampleFlowMapTest, SampleKeyForCacheType)
{
    EXPECT_EQ(sample_key_for_cache_type(0), 0u);
    // The two valid types map to the lowest and the highest 64-bit key; the loop below tries the
    // nearest value on either side, -1 and 2.
    EXPECT_EQ(sample_key_for_cache_type(1), ~uint64_t(0));
    for (int32_t type : {-1, 2})
    {
        try
        {
            sample_key_for_cache_type(type);
            ADD_FAILURE();
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Unexpected sample cache type value %d.", type));
        }
    }
}

} // namespace
