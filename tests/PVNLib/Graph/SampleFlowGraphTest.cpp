/*
 * Checks the ordering, the errors and the seamless suppression that rest on the sample flow graph,
 * using small component networks built by hand. The first two tests add flows straight to a graph,
 * from a source component to the component that owns the receiving point. The last two work
 * through connected points instead and ask the component manager, whose answer depends on what its
 * output components reach upstream. Each test creates its own fixture, so neither components nor
 * graph state carry over.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/GraphRepresentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using SeamlessGraph = GraphRepresentation<SamplableComponent::SeamlessSuppressVertex>;

Perks not_seamless()
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    perks[PERK_NOT_SEAMLESS] = 1;
    return perks;
}

TEST(SampleFlowGraphTest, OrderPutsSourcesFirstAndFindsCycles)
{
    ModelFixture fixture;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    TestMap& c = fixture.create_map(L"c");
    SeamlessGraph graph;
    // The first argument is the source and the owner of the point is the target: a feeds b and c,
    // and b feeds c. Only a, b, c respects all three flows.
    graph.add_flow(&a, &b.point(L"Source"));
    graph.add_flow(&b, &c.point(L"Source"));
    graph.add_flow(&a, &c.point(L"Amount"));
    const auto order = graph.get_topological_order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->data.m_component, &a);
    EXPECT_EQ(order[1]->data.m_component, &b);
    EXPECT_EQ(order[2]->data.m_component, &c);
    // The traversal marks must be back at 0, because the same graph is ordered again below with
    // one more flow.
    for (const auto& entry : graph.get_vertices())
        EXPECT_EQ(entry.second->visit_state, 0);

    // Without a point the target has to be named explicitly. This flow closes the loop a, b, c, a.
    graph.add_flow(&c, nullptr, &a);
    try
    {
        graph.get_topological_order();
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Found a cycle in the sample flow map.");
    }
}

TEST(SampleFlowGraphTest, FlowAndVertexErrors)
{
    ModelFixture fixture;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    SeamlessGraph graph;
    // A point already settles the target, so passing both is refused, and this must happen before
    // a vertex is created: the graph is still empty afterwards.
    EXPECT_THROW(graph.add_flow(&a, &b.point(L"Source"), &b), Zelk::RuntimeError);
    EXPECT_TRUE(graph.get_vertices().empty());
    EXPECT_THROW(graph.get_vertex_data(&a), Zelk::RuntimeError);
    // A second identical flow adds nothing; a flow through another point stays apart.
    graph.add_flow(&a, &b.point(L"Source"));
    graph.add_flow(&a, &b.point(L"Source"));
    graph.add_flow(&a, &b.point(L"Amount"));
    EXPECT_EQ(graph.find_vertex(&b)->sources.size(), 2u);
    EXPECT_EQ(graph.find_vertex(&a)->targets.size(), 2u);
}

TEST(SampleFlowGraphTest, SeamlessSuppression)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& source = fixture.create_map(L"source");
    TestMap& output = fixture.create_map(L"output");
    EXPECT_FALSE(manager.is_seamless_suppressed());

    source.set_own_perks(not_seamless());
    EXPECT_TRUE(manager.is_seamless_suppressed()); // an output that is itself not seamless

    // The source is now sampled and no longer an output, yet its perk still reaches the answer
    // through the connection.
    output.point(L"Source").connect(&source);
    EXPECT_TRUE(manager.is_seamless_suppressed());
    // Blocking the point cuts the only path from output to source, so the perk stops counting.
    output.point(L"Source").set_propagation_blocked();
    EXPECT_FALSE(manager.is_seamless_suppressed());
}

// A chain whose links read the one before on both inputs has 2^n paths from its head to its end: each link is
// collected once, so the check ends (walking every path would not).
TEST(SampleFlowGraphTest, SharedPathsAreCollectedOnce)
{
    ModelFixture fixture;
    constexpr int LINKS = 64;
    const std::vector<TestMap*> chain = fixture.create_shared_path_chain(LINKS);
    EXPECT_FALSE(fixture.manager->is_seamless_suppressed());
    chain.front()->set_own_perks(not_seamless());
    EXPECT_TRUE(fixture.manager->is_seamless_suppressed());

    std::vector<SamplableComponent*> upstream;
    chain.back()->collect_samplable_components(upstream);
    // One entry per link despite the doubled inputs, with the head of the chain first and the
    // collecting component itself last.
    ASSERT_EQ(upstream.size(), static_cast<size_t>(LINKS));
    EXPECT_EQ(upstream.front(), chain.front());
    EXPECT_EQ(upstream.back(), chain.back());
}

} // namespace
