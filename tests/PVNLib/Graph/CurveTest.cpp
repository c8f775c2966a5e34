// Curve base: the cached read per argument and point, incomplete curves, the optional curve input; and the
// samplable component's loop count and consumer-flag propagation.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PVNLib;
using ParvaneTests::ModelFixture;
using ParvaneTests::TEST_POINT_TYPE;

namespace
{

// value = 2 t + x; counts its computations. Input "Shape" is required; "Exempt" is required with flag value 2.
class CountingCurve : public Curve
{
public:
    // The interface description is built anew for each instance and handed to the base, which is
    // why ensure_test_point_type is called in there and not in the tests.
    CountingCurve(ComponentManager* manager, const ComponentCreateParams& params)
        : Curve(manager, params, get_class_interface_description())
    {
    }
    // Called here, while the object is still a CountingCurve. Once the base destructor runs,
    // virtual calls can no longer reach the overrides of this class.
    ~CountingCurve() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    // The result depends on t and x alone; context, metadata and the last argument are ignored. A
    // repeated read with the same t and x can therefore be answered from the cache without
    // changing the value.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        // Counts real computations, so a read answered from the cache leaves it as it was.
        ++computations;
        record.value = 2.0 * record.t + record.x;
        // A fixed value that differs from the 5 read() starts with, so the tests can tell whether
        // the curve's checksum was merged in.
        record.checksum = 11;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"TestCountingCurve", L"Counting Curve", L"Test", PLACEMENT_CURVES, true,
                                    CLASS_TYPE_CURVE);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ParvaneTests::ensure_test_point_type();
        ComponentInterfaceDescription description;
        // With 0x8 alone, an unconnected input makes the curve incomplete. "Exempt" adds 0x2 and
        // stays unconnected in every test here, yet the curve counts as complete once "Shape" is
        // connected.
        description.add_connection_point(L"Shape", L"Shape", TEST_POINT_TYPE, 0x8);
        description.add_connection_point(L"Exempt", L"Exempt", TEST_POINT_TYPE, 0x8 | 0x2);
        return description;
    }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    int computations = 0;
};

// The variable exists for its initialiser, which registers the class before the tests ask the
// manager for "TestCountingCurve" by name.
const bool counting_curve_registered = ComponentRegistrar<CountingCurve>::register_class();

// One curve with its possible source and the renderer state needed to read it. The order is
// start(), then any number of read() calls; a test that only looks at connections may skip both.
class CurvePass : public ModelFixture
{
public:
    CurvePass() : renderer(nullptr, nullptr, nullptr, nullptr)
    {
        curve = dynamic_cast<CountingCurve*>(manager->create_component(L"TestCountingCurve", L"curve"));
        source = &create_map(L"source");
    }
    // The scope refers to the renderer, so it is closed and destroyed before the renderer is
    // released. It is null when the test never called start().
    ~CurvePass()
    {
        if (scope)
            scope->close();
        scope.reset();
        renderer.release();
    }

    // The connection comes before prepare and initialize, so that the curve is set up with its
    // final inputs. Passing false leaves "Shape" open and gives an incomplete curve.
    void start(bool connect_shape)
    {
        if (connect_shape)
            curve->get_interface().get_connection_point(L"Shape")->connect(source);
        curve->prepare(renderer);
        curve->initialize(renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, std::vector<SamplableComponent*>{curve});
    }

    // Needs the scope made by start(). The checksum starts at 5, so a complete curve returns 5
    // merged with 11, while an incomplete one leaves the 5 visible.
    SampleRecord read(double t, double x = 0.0)
    {
        SampleRecord record;
        record.t = t;
        record.x = x;
        record.checksum = 5;
        curve->sample_cached(record, scope->get_context(), nullptr, 0);
        return record;
    }

    Renderer renderer;
    CountingCurve* curve = nullptr;
    ParvaneTests::TestMap* source = nullptr;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

} // namespace

// The cache holds one entry. Reading 0.25 twice computes once; 0.75 replaces the entry (2), so
// going back to 0.25 computes again (3), and the same t with x = 1 is a new key (4).
TEST(CurveCacheTest, OnlyTheLastArgumentAndPointAreKept)
{
    CurvePass pass;
    pass.start(true);
    EXPECT_FALSE(pass.curve->is_incomplete());
    EXPECT_EQ(pass.curve->get_sampling_context_slot(), 0u);
    const SampleRecord first = pass.read(0.25);
    EXPECT_EQ(first.value, 0.5);
    EXPECT_EQ(first.checksum, merge_sample_checksum(5, 11));
    pass.read(0.25);
    EXPECT_EQ(pass.curve->computations, 1);
    pass.read(0.75);
    pass.read(0.25);
    EXPECT_EQ(pass.curve->computations, 3);
    // The point counts too: curves with map inputs depend on it.
    EXPECT_EQ(pass.read(0.25, 1.0).value, 1.5);
    EXPECT_EQ(pass.curve->computations, 4);
}

// An incomplete curve takes no sampling slot and its compute_sample is not reached: the value is 0
// for each argument, also outside 0 to 1, and the caller's checksum stays as it was.
TEST(CurveCacheTest, AnUnconnectedRequiredInputMakesTheCurveAnswerZero)
{
    CurvePass pass;
    pass.start(false);
    EXPECT_TRUE(pass.curve->is_incomplete());
    EXPECT_EQ(pass.curve->get_sampling_context_slot(), 0xFFFFFFFFu);
    EXPECT_EQ(pass.renderer.get_sampling_context_slot_count(), 0u);
    for (double t : {-1.0, 0.0, 0.5, 3.0})
    {
        const SampleRecord record = pass.read(t);
        EXPECT_EQ(record.value, 0.0);
        EXPECT_EQ(record.checksum, 5u);
    }
    EXPECT_EQ(pass.curve->computations, 0);
}

// Without a curve the argument itself is the result and the checksum is left alone. With one, the
// point comes from the caller's record: 2 * 0.5 + 1 = 2.
TEST(CurveTest, OptionalCurveInput)
{
    CurvePass pass;
    pass.start(true);
    SampleRecord caller;
    caller.x = 1.0;
    caller.checksum = 3;
    EXPECT_EQ(sample_curve_input(caller, pass.scope->get_context(), nullptr, 0, nullptr, 0.3), 0.3);
    EXPECT_EQ(caller.checksum, 3u);
    EXPECT_EQ(sample_curve_input(caller, pass.scope->get_context(), nullptr, 0, pass.curve, 0.5), 2.0);
    // The nested merge shows two steps: the curve merges its 11 into a record starting at 0, and
    // that outcome is then merged into the caller's 3.
    EXPECT_EQ(caller.checksum, merge_sample_checksum(3, merge_sample_checksum(0, 11)));
}

// The answer follows the connected inputs, not the computation: CountingCurve adds x to its value,
// yet without a source it reports no dependence. No prepare or initialize is needed.
TEST(CurveTest, DependsOnPositionThroughConnectedSources)
{
    CurvePass pass;
    EXPECT_FALSE(pass.curve->depends_on_position());
    pass.curve->get_interface().get_connection_point(L"Shape")->connect(pass.source);
    EXPECT_TRUE(pass.curve->depends_on_position());
}

TEST(SamplableComponentTest, LoopsCountComesFromTheFlowValues)
{
    ModelFixture fixture;
    Renderer renderer(nullptr, nullptr, nullptr, nullptr);
    ParvaneTests::TestMap& map = fixture.create_map(L"looped");
    EXPECT_EQ(map.get_loops_count(), 0);
    EXPECT_FALSE(map.is_inside_loop());
    SamplableComponent::SampleFlowValues flow;
    flow.loop_pass_through_count = 2;
    map.prepare(renderer);
    map.initialize(renderer, flow);
    EXPECT_EQ(map.get_loops_count(), 2);
    EXPECT_TRUE(map.is_inside_loop());
    EXPECT_EQ(&map.get_renderer(), &renderer);
    renderer.release();
}

TEST(SamplableComponentTest, RendererIsAskedForBeforeAnyPass)
{
    ModelFixture fixture;
    ParvaneTests::TestMap& map = fixture.create_map(L"unbound");
    EXPECT_THROW(map.get_renderer(), Zelk::StateError);
    SampleRecord record;
    SamplingContext context(0);
    // EXPECT_THROW could check the type but not the text, so the exception is caught by hand;
    // FAIL() covers a call that returns normally.
    try
    {
        map.compute_sample(record, context, nullptr, 0);
        FAIL();
    }
    catch (const Zelk::LogicError& error)
    {
        EXPECT_EQ(error.get_message(), L"Specific implementation of compute_sample is required.");
    }
}

// The chain is a to b, with c and d as the two consumers of b. Needs set on a consumer's input
// travel against the data, through b to a, and are withdrawn when the consumers let go.
TEST(SamplableComponentTest, PrecisionNeedsSpreadUpstreamAndBack)
{
    ModelFixture fixture;
    ParvaneTests::TestMap& a = fixture.create_map(L"a");
    ParvaneTests::TestMap& b = fixture.create_map(L"b");
    ParvaneTests::TestMap& c = fixture.create_map(L"c");
    ParvaneTests::TestMap& d = fixture.create_map(L"d");
    b.point(L"Source").connect(&a);
    EXPECT_FALSE(a.needs_high_precision());

    // Unconnected inputs and inputs without a samplable source change nothing.
    c.update_source_flags(c.point(L"Amount"));
    EXPECT_FALSE(c.needs_high_precision());

    c.point(L"Source").set_high_precision(true);
    // "Amount" is still unconnected, so its derivative need reaches nobody; b gets just the
    // precision need of "Source".
    c.point(L"Amount").set_derivative(true);
    c.point(L"Source").connect(&b);
    EXPECT_TRUE(b.needs_high_precision());
    EXPECT_FALSE(b.needs_derivative());
    EXPECT_TRUE(a.needs_high_precision());

    // A second consumer asking for the same changes nothing upstream.
    const uint32_t a_changes = a.get_change_counter();
    d.point(L"Source").set_high_precision(true);
    d.point(L"Source").connect(&b);
    EXPECT_EQ(a.get_change_counter(), a_changes);

    // Both consumers asked for high precision, so both are disconnected before b, and through it
    // a, is expected to drop the need.
    d.point(L"Source").connect(nullptr);
    c.point(L"Source").connect(nullptr);
    EXPECT_FALSE(b.needs_high_precision());
    EXPECT_FALSE(a.needs_high_precision());

    // The need belongs to the input, not to the component: through "Amount" b now receives the
    // derivative need but not the precision that "Source" asks for.
    c.point(L"Amount").connect(&b);
    EXPECT_TRUE(b.needs_derivative());
    EXPECT_TRUE(a.needs_derivative());
    EXPECT_FALSE(a.needs_high_precision());
}
