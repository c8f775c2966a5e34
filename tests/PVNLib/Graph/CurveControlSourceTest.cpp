/*
 * Drives CurveControlSamplingSource, which evaluates its own control points or a curve connected
 * in their place. The fixture creates the source and a marked curve through the manager; start()
 * collects, prepares and initializes the components and opens a thread sampling scope, and
 * sample() evaluates the source in that scope. So start() has to come before sample(), and it is
 * called again once the connected curve has been cleared. The marked curve leaves a trace in the
 * checksum, which shows whether a sample came through it. Other tests check change counting, graph
 * flow, creation and schemas.
 */
#include "ComponentTestClasses.h"
#include "RenderTestMaps.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/CurveControlSamplingSource.h"
#include "PVNLib/Graph/GraphView.h"
#include "PVNLib/Graph/PointCurve.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A curve of slope 2 that leaves a mark in the checksum and may claim to read a raster.
class MarkedCurve : public Curve
{
public:
    MarkedCurve(ComponentManager* manager, const ComponentCreateParams& params)
        : Curve(manager, params, ComponentInterfaceDescription())
    {
    }
    // Runs in the most derived destructor because virtual calls made from a base destructor would
    // no longer reach this class's overrides.
    ~MarkedCurve() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool is_bitmap_based() const override { return bitmap; }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        // At t = 0.3 this gives 0.6, but at t = 0 it gives 0, as the diagonal default curve does;
        // there only the checksum can show which curve was sampled.
        record.value = 2.0 * record.t;
        record.checksum = merge_sample_checksum(record.checksum, 77);
    }

    static const ClassInfo& get_class_info_static()
    {
        // Built on the first call, so it is ready even when registration asks for it during static
        // initialization.
        static const ClassInfo info(L"SourceTestMarkedCurve", L"Marked Curve", L"Test", PLACEMENT_CURVES, true,
                                    CLASS_TYPE_CURVE);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    bool bitmap = false;
};

// The initializer registers the class before any test body runs, which lets the fixture create the
// curve by its class name.
const bool marked_curve_registered = ComponentRegistrar<MarkedCurve>::register_class();

// The two-argument overload records a source alone, so the three flow vectors share indices only
// while flows arrive through the three-argument one.
class FlowRecorder : public GraphView
{
public:
    void add_flow(SamplableComponent* source, ConnectionPoint*) override { sources.push_back(source); }
    void add_flow(SamplableComponent* source, ConnectionPoint* point, SamplableComponent* target) override
    {
        sources.push_back(source);
        points.push_back(point);
        targets.push_back(target);
    }
    void add_vertex(SamplableComponent* component) override { vertices.push_back(component); }

    std::vector<SamplableComponent*> sources;
    std::vector<ConnectionPoint*> points;
    std::vector<SamplableComponent*> targets;
    std::vector<SamplableComponent*> vertices;
};

class CurveSourceTest : public ModelFixture, public ::testing::Test
{
protected:
    CurveSourceTest()
    {
        source =
            dynamic_cast<CurveControlSamplingSource*>(manager->create_service_component(L"CurveControlSamplingSource"));
        curve = dynamic_cast<MarkedCurve*>(manager->create_component(L"SourceTestMarkedCurve", L"marked"));
    }
    ~CurveSourceTest() override
    {
        // The scope was opened over components the manager is about to remove, so it has to close
        // first.
        close();
        // Service components belong to whoever asked for them.
        manager->remove_component(source->get_name());
        manager->release();
        // The assignment destroys the old manager while the renderer, a member of this class,
        // still exists. ModelFixture is destroyed later and then finds a fresh, empty manager.
        manager = std::make_unique<ComponentManager>(dispatcher);
        renderer.release();
    }

    void start()
    {
        // Closing first makes start() repeatable. Without it, make_unique would build the new
        // scope while the old one was still open, because the assignment destroys the old object
        // only afterwards.
        close();
        std::vector<SamplableComponent*> components;
        source->collect_samplable_components(components);
        renderer.reset_sampling_context_slots();
        // Two passes: every component is prepared before the first one is initialized.
        for (SamplableComponent* component : components)
            component->prepare(renderer);
        for (SamplableComponent* component : components)
            component->initialize(renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    // Does nothing when no scope is open, so the destructor can call it for tests that never
    // sample.
    void close()
    {
        if (scope)
            scope->close();
        scope.reset();
    }

    // Dereferences the scope, so start() must have run. The checksum starts at 3 to allow
    // comparison with a direct evaluation that starts from the same value.
    SampleRecord sample(double t)
    {
        SampleRecord record;
        record.t = t;
        record.checksum = 3;
        source->compute_sample(record, scope->get_context(), nullptr, 0);
        return record;
    }

    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    // Declared after the renderer it refers to, so it is destroyed before it.
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
    CurveControlSamplingSource* source = nullptr;
    MarkedCurve* curve = nullptr;
};

} // namespace

TEST_F(CurveSourceTest, DefaultCurveLiesOnTheDiagonalAtItsPoints)
{
    const std::vector<ControlPoint>& points = source->get_control_points().get_control_points();
    ASSERT_EQ(points.size(), 3u);
    // The negative x shows that handles are stored as offsets from their point, not as positions.
    EXPECT_EQ(points[1].get_handle1().x, -0.125);
    EXPECT_EQ(points[1].get_handle2().y, 0.375);
    start();
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_NEAR(sample(t).value, t, 1e-6) << t;
    // The S-shaped handles bend the curve in between.
    EXPECT_GT(std::abs(sample(0.25).value - 0.25), 1e-3);
}

TEST_F(CurveSourceTest, AnEqualDefinitionNotifiesNobody)
{
    CurveDefinition definition = source->get_control_points();
    const uint32_t before = source->get_change_counter();
    source->set_control_points(definition);
    EXPECT_EQ(source->get_change_counter(), before);
    // The definition is a local copy, so this change reaches the source only with the next
    // set_control_points. The counter then rises once, and handing over the same periodic curve
    // again leaves it there.
    definition.set_periodic(true);
    source->set_control_points(definition);
    EXPECT_EQ(source->get_change_counter(), before + 1);
    source->set_control_points(definition);
    EXPECT_EQ(source->get_change_counter(), before + 1);
}

TEST_F(CurveSourceTest, AConnectedCurveReplacesTheOwnPointsUntilCleared)
{
    source->set_connected_curve(curve);
    start();
    for (double t : {0.0, 0.3, 0.9})
    {
        const SampleRecord record = sample(t);
        SampleRecord direct;
        direct.t = t;
        direct.checksum = 3;
        // Evaluates the curve without the source, from the same starting checksum and context.
        // Equal checksums mean that the source passes the curve's result on and merges nothing of
        // its own.
        curve->sample_cached(direct, scope->get_context(), nullptr, 0);
        EXPECT_EQ(record.value, 2.0 * t) << t;
        EXPECT_EQ(record.checksum, direct.checksum) << t;
        EXPECT_NE(record.checksum, 3u) << t;
    }

    // The connected curve is part of the source's flow and is collected before it.
    FlowRecorder graph;
    source->add_to_graph(graph);
    ASSERT_EQ(graph.sources.size(), 1u);
    EXPECT_EQ(graph.sources[0], curve);
    EXPECT_EQ(graph.points[0], nullptr);
    EXPECT_EQ(graph.targets[0], source);
    std::vector<SamplableComponent*> components;
    source->collect_samplable_components(components);
    // Order matters: start() initializes in this sequence, so the curve is ready before the source
    // that reads it.
    EXPECT_EQ(components, (std::vector<SamplableComponent*>{curve, source}));
    EXPECT_FALSE(source->is_bitmap_based_upstream());
    curve->bitmap = true;
    EXPECT_TRUE(source->is_bitmap_based_upstream());

    source->set_connected_curve(nullptr);
    EXPECT_FALSE(source->is_bitmap_based_upstream());
    components.clear();
    source->collect_samplable_components(components);
    EXPECT_EQ(components, std::vector<SamplableComponent*>{source});
    // The set of components has changed, so a new scope is needed. At t = 1 the own points give 1,
    // where the marked curve would give 2.
    start();
    EXPECT_NEAR(sample(1.0).value, 1.0, 1e-6);
}

TEST_F(CurveSourceTest, OnlyServiceInstancesCanBeCreated)
{
    try
    {
        manager->create_component(L"CurveControlSamplingSource", L"plain");
        ADD_FAILURE() << "created";
    }
    catch (const Zelk::ArgumentError& error)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the rest of the message open.
        EXPECT_EQ(error.get_message().rfind(L"Only service instance of component ", 0), 0u);
    }
}

TEST(CurveSourceSchemas, NothingIsStoredAndTheComponentSchemaIsRefused)
{
    Serialization::Schema components(L"Components", Serialization::ITEM_UNIQUE);
    // Going through the registrar adds nothing and raises no error, while calling the class's own
    // schema function below throws.
    ComponentRegistrar<CurveControlSamplingSource>::create_component_schema(components);
    ComponentRegistrar<CurveControlSamplingSource>::create_preset_schema(components);
    EXPECT_TRUE(components.get_items().empty());
    Serialization::Schema item(L"CurveControlSamplingSource", Serialization::ITEM_NORMAL);
    EXPECT_EQ(
        ParvaneTest::message_of<Zelk::RuntimeError>([&] { CurveControlSamplingSource::create_component_schema(item); }),
        L"Cannot create component schema for the non-serializable component.");
    Serialization::Schema defaults(L"Defaults", Serialization::ITEM_UNIQUE);
    EXPECT_EQ(ParvaneTest::message_of<Zelk::RuntimeError>(
                  [&] { ComponentRegistrar<CurveControlSamplingSource>::create_defaults_schema(defaults); }),
              L"Component defaults schema is not supported.");
}
