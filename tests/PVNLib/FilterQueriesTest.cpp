/*
 * Builds small graphs of test maps and checks what a component manager reports about them. Calling
 * connect on a point makes the given component its source, so data runs from the connected
 * component to the point's owner. The first test changes the maps' perks and watches the answers
 * and the filter type follow. The second treats part of a chain as a selection and looks at what
 * enters and leaves it, and the third covers counterpart names and group captions.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Map.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Starts from all zeros and sets the base perk and the one asked for, so a query can react to that
// single difference.
Perks perks_with(size_t index)
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    perks[index] = 1;
    return perks;
}

TEST(FilterQueriesTest, PerkQueriesLookAtOutputsOrTheGivenComponent)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& inner = fixture.create_map(L"inner");
    TestMap& output = fixture.create_map(L"output");
    output.point(L"Source").connect(&inner);
    EXPECT_EQ(manager.get_filter_type(), FILTER_TYPE_TEXTURE);

    inner.set_own_perks(perks_with(PERK_INPUT_IMAGE_LOADED));
    EXPECT_TRUE(manager.has_image_source_components());  // reaches the output through its perks
    // The same graph was a texture before; an image source that reaches the output makes it an
    // effect.
    EXPECT_EQ(manager.get_filter_type(), FILTER_TYPE_EFFECT);

    TestMap& side = fixture.create_map(L"side");
    output.point(L"Amount").connect(&side);
    side.set_own_perks(perks_with(PERK_DISCRETE));
    EXPECT_TRUE(manager.has_discrete_components());
    EXPECT_TRUE(manager.has_discrete_components(&side));  // feeds another component, still examined
    EXPECT_FALSE(manager.has_sizable_components(&side));
    EXPECT_FALSE(manager.has_randomizable_components());
    EXPECT_EQ(manager.count_components_of_class(L"TestMap"), 3u);
    // The old entry shows that the set is emptied before it is filled.
    ComponentManager::NameSet names{L"stale"};
    manager.get_component_names_of_class(L"TestMap", names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"inner", L"output", L"side"}));
}

TEST(FilterQueriesTest, SelectionAnalysis)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& outside = fixture.create_map(L"outside");
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    TestMap& target = fixture.create_map(L"target");
    // The chain is outside -> a -> b -> target, with b feeding two points of target.
    a.point(L"Source").connect(&outside);
    b.point(L"Source").connect(&a);
    target.point(L"Source").connect(&b);
    target.point(L"Amount").connect(&b);

    const ComponentManager::ComponentSet members{&a, &b};
    uint32_t maps = 0;
    uint32_t curves = 0;
    manager.count_selection_outputs(members, maps, curves);
    // Only b leaves the selection, and it counts once although it feeds two points.
    EXPECT_EQ(maps, 1u);
    EXPECT_EQ(curves, 0u);
    EXPECT_FALSE(ComponentManager::feeds_no_member(members, &a));
    EXPECT_TRUE(ComponentManager::feeds_no_member(members, &b));

    ComponentManager::PointsByComponent sources;
    manager.collect_external_sources(members, sources);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.begin()->first, &outside);
    ComponentManager::PointsByComponent targets;
    manager.collect_external_targets(members, targets);
    ASSERT_EQ(targets.size(), 1u);
    // Points are kept separately under the member that feeds them, Source and Amount here, while
    // the next check counts the fed component once.
    EXPECT_EQ(targets[&b].size(), 2u);
    EXPECT_EQ(ComponentManager::count_fed_components(&b), 1u);

    ComponentManager::PointSet points;
    manager.collect_downstream_points(&outside, points, true);
    // The points are Source of a, Source of b, and Source and Amount of target, so the search goes
    // on through the whole chain.
    EXPECT_EQ(points.size(), 4u);
}

TEST(FilterQueriesTest, CounterpartsAndCaptions)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    fixture.create_map(L"single");
    ComponentManager::NameSet names;
    // Neither an empty list nor one with the extra entry g is accepted for this component; a
    // single empty name is, and yields the component itself.
    EXPECT_THROW(manager.get_counterpart_names(L"single", {}, names), Zelk::ArgumentError);
    EXPECT_THROW(manager.get_counterpart_names(L"single", {L"", L"g"}, names), Zelk::ArgumentError);
    manager.get_counterpart_names(L"single", {L""}, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"single"}));
    manager.get_related_component_names(L"single", 2, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"single"}));
    // With 7 the result is empty, and the name left from the previous call is gone too.
    manager.get_related_component_names(L"single", 7, names);
    EXPECT_TRUE(names.empty());

    const Zelk::LocalizedString caption(L"Group");
    // The number is added even to the first group of that name, while an empty caption stays
    // empty.
    EXPECT_EQ(manager.make_unique_group_caption(caption).get_value(), L"Group 01");
    EXPECT_EQ(manager.make_unique_group_caption(Zelk::LocalizedString()).get_values().size(), 0u);
    // The root has no required input yet, so a filter-level root source cannot be chosen.
    EXPECT_THROW(manager.get_group_root_input(L""), Zelk::LogicError);
    EXPECT_TRUE(ComponentManager::is_root_like(&manager.get_root_map()));
}

} // namespace
