/*
 * Tests the Loop component and its slaves by building small component graphs and sampling them. A
 * test creates components through the fixture, adds slaves to their loop and connects inputs;
 * start then prepares and initialises what lies under the given maps and opens the sampling scope
 * that sample needs. The pass number travels from a loop to its slaves on the metadata stack,
 * under a key belonging to the loop. Deep recursions run on a framework thread with a scope of
 * their own. Other tests read the warnings at connection points, which need the connections but no
 * sampling.
 */
#include "ComponentTestClasses.h"
#include "RenderTestMaps.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/LoopSlaves.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A map with one colour input that, as the bitmap-based components do, suppresses the metadata of its input 1.
class SuppressorTestMap : public Map
{
public:
    SuppressorTestMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, get_class_interface_description())
    {
    }
    // Called here while the object is still a SuppressorTestMap: once this destructor has
    // finished, virtual calls would no longer reach the overrides of this class.
    ~SuppressorTestMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    // Kind 1 is the input kind of a colour point such as Source, so the answer is true for the
    // single input this class has.
    bool is_metadata_suppressor(uint32_t kind) const override { return kind == 1; }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        // The result ignores position and stack. The tests that use this class look at warnings
        // and do not sample it.
        record.red = record.green = record.blue = record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        // A local static is built on the first call and lives until the program ends, so the
        // returned reference stays valid for every caller.
        static const ClassInfo info(L"SuppressorTestMap", L"Suppressor Test Map", L"Test", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        description.add_descriptor(
            ConnectionPointDescriptor(L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR, 0, 0));
        return description;
    }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}
};

// The constant exists for its initialiser, which registers the class during static initialisation.
// Without it, create_component could not find "SuppressorTestMap" by name.
const bool suppressor_test_map_registered = [] {
    ComponentRegistrar<SuppressorTestMap>::register_class();
    return true;
}();

// Fixture with one renderer and, after start, one sampling scope on the test thread. The graph has
// to be complete before start, since the components are collected, prepared and initialised there
// once.
class LoopsTest : public ::testing::Test, public ModelFixture
{
protected:
    LoopsTest() : renderer(nullptr, nullptr, nullptr, nullptr)
    {
        (void)RenderTestMap::get_class_info_static();
        renderer.get_execution_context().activate();
    }
    // The scope works on the renderer, so it is closed and destroyed before the renderer is
    // released. The pointer is null in tests that do not call start.
    ~LoopsTest() override
    {
        if (scope)
        {
            scope->close();
            scope.reset();
        }
        renderer.release();
    }

    // Creates a component by its registered class name. The cast is to a reference, so a class
    // name that does not fit T throws std::bad_cast instead of yielding a null pointer.
    template <class T>
    T& create(const std::wstring& class_name, const std::wstring& name, Loop* loop = nullptr)
    {
        auto& component = dynamic_cast<T&>(*manager->create_component(class_name, name));
        // Belonging to a loop is separate from being connected: a slave added here is known to the
        // loop but reaches its body only through connect.
        if (loop != nullptr)
            loop->add_slave(&component);
        return component;
    }

    Loop& create_loop(const std::wstring& name, uint32_t iterations)
    {
        auto& loop = create<Loop>(L"Loop", name);
        loop.get_interface().get_connection_point(L"Iterations")->set_unsigned_value(iterations);
        return loop;
    }

    static void connect(RenderableComponent& target, const wchar_t* point, RenderableComponent& source)
    {
        target.get_interface().get_connection_point(point)->connect(&source);
    }

    // Initialises the components under top for a pass in which every cached sample depends on the loops'
    // pass counts, as the sample flow map records for loop bodies.
    void start(std::initializer_list<Map*> tops, std::initializer_list<const Loop*> loops)
    {
        std::vector<SamplableComponent*> components;
        // The results for all tops go into one list, which then serves preparation, initialisation
        // and the scope alike.
        for (Map* top : tops)
            top->collect_samplable_components(components);
        SamplableComponent::SampleFlowValues flow;
        for (const Loop* loop : loops)
        {
            // Each loop contributes its pass key and 4 bytes, the size of the uint32_t pass
            // number. An outer and an inner loop together give two keys and 8 bytes.
            flow.pass_through_keys.insert(loop->get_shared_value_key(1));
            flow.pass_through_size += 4;
        }
        // Two separate passes over the list, so that every component is prepared before the first
        // one is initialised.
        for (SamplableComponent* component : components)
            component->prepare(renderer);
        for (SamplableComponent* component : components)
            component->initialize(renderer, flow);
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    // Samples at the fixed position (0.25, 0.5) through the caching call. start must have run,
    // because the scope is dereferenced without a check. A test passes its own stack to play the
    // part of a loop at a given pass; by default there is none.
    SampleRecord sample(Map& map, const MetadataStack* states = nullptr)
    {
        SampleRecord record;
        record.x = 0.25;
        record.y = 0.5;
        map.sample_hdr_cached(record, scope->get_context(), states, 0);
        return record;
    }

    // Runs the call on a framework thread, whose stack is as large as a rendering worker's.
    static void run_on_render_thread(const std::function<void()>& call)
    {
        // The job and the function it points to live on the caller's stack. That works because
        // this method waits for the thread before it returns; without the wait the thread could
        // read a dead frame.
        struct Job
        {
            const std::function<void()>* call;
        } job{&call};
        // The lambda captures nothing, so that it converts to a plain function pointer; the call
        // reaches it through the parameter.
        Zelk::Threading::ThreadHandle thread = Zelk::Threading::create_thread(
            [](void* parameter) { (*static_cast<Job*>(parameter)->call)(); }, &job, 2, "loop test");
        Zelk::Threading::wait_thread(thread);
    }

    // The names of the warnings that the point lists for an ordinary request.
    static std::vector<std::wstring> warnings_of(const ConnectionPoint& point)
    {
        PropertiesList properties;
        point.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
        std::vector<std::wstring> names;
        // Properties whose name ends in "Warning" are picked in the order of the list, so
        // comparisons with expected names also check that order.
        for (const Property& property : properties)
            if (property.get_name().ends_with(L"Warning"))
                names.push_back(property.get_name());
        return names;
    }

    Renderer renderer;
    // Declared after the renderer, so it would also be destroyed before it by the language's
    // reverse order of members.
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

TEST_F(LoopsTest, PositionIterationAndRandomizerGiveTheValuesOfEachPass)
{
    Loop& loop = create_loop(L"loop", 5);
    auto& position = create<LoopPosition>(L"LoopPosition", L"position", &loop);
    auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration", &loop);
    connect(loop, L"Accumulator", position);
    // The iteration slave is not connected under the loop, so it is given as a top of its own;
    // otherwise it would not be initialised.
    start({&loop, &iteration}, {&loop});

    // A body without an Accumulated slave is evaluated once, at pass N.
    EXPECT_DOUBLE_EQ(sample(loop).red, 1.0);

    const uint64_t key = loop.get_shared_value_key(1);
    for (uint32_t pass = 1; pass <= 5; ++pass)
    {
        // A fresh stack for each pass holds one entry, the pass number under the loop's key, which
        // is what the slaves look up.
        MetadataStack stack{};
        push_metadata(stack, key, &pass);
        // The factor 0.25 is 1 / (5 - 1), not the sampled x. The position runs from 0 at pass 1 to
        // 1 at pass 5, which is also why the loop above gives 1.0 at its last pass.
        EXPECT_DOUBLE_EQ(sample(position, &stack).red, 0.25 * (pass - 1)) << pass;
        EXPECT_DOUBLE_EQ(sample(iteration, &stack).green, static_cast<double>(pass)) << pass;
    }
    Property preview = iteration.get_property(L"IterationPreview", PROPERTY_INTERFACE_ORDINARY);
    preview.set_unsigned(3);
    // The preview is set on one slave and read from another, so it has to be held in common by the
    // slaves of the loop.
    iteration.set_property(preview);
    EXPECT_EQ(position.get_iteration_preview(), 3u);

    // Fixed results pin the sequence: the same arguments must keep giving the same fraction, and a
    // change of the first one alone gives a different fraction.
    EXPECT_DOUBLE_EQ(LoopRandomizer::random_fraction(1, 1, 1), 0.3474611989222467);
    EXPECT_DOUBLE_EQ(LoopRandomizer::random_fraction(2, 1, 1), 0.060089373495429754);
}

TEST_F(LoopsTest, SlavesWithoutLoopShowMagentaAndRefuseThePreview)
{
    // No loop is passed, so the slave has no pass number to show and falls back to opaque magenta.
    auto& position = create<LoopPosition>(L"LoopPosition", L"lonely");
    std::vector<SamplableComponent*> components{&position};
    position.prepare(renderer);
    // The empty sample flow fits a component without a loop: there is no pass key to record.
    position.initialize(renderer, {});
    scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    const SampleRecord record = sample(position);
    EXPECT_EQ(std::vector<double>({record.red, record.green, record.blue, record.alpha}),
              std::vector<double>({1.0, 0.0, 1.0, 1.0}));
    try
    {
        position.get_property(L"IterationPreview", PROPERTY_INTERFACE_ORDINARY);
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        // A result of 0 from find means the text begins with this phrase; whatever follows it is
        // left open.
        EXPECT_EQ(error.get_message().find(L"Missing loop component in percentage component lonely"), 0u);
    }
}

// Each pass asks the Accumulated slave for the previous one, so the calls nest about a thousand
// deep. That is why the sampling runs on a thread with a rendering worker's stack.
TEST_F(LoopsTest, ThousandPassesAccumulateOnARenderingThread)
{
    // Body: Iteration with the Accumulated slave as its offset, so pass c adds c.
    Loop& loop = create_loop(L"loop", 1000);
    auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"accumulated", &loop);
    auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration", &loop);
    connect(iteration, L"Offset", accumulated);
    connect(loop, L"Accumulator", iteration);
    start({&loop}, {&loop});
    double result = 0.0;
    run_on_render_thread([&] {
        // The scope made by start belongs to the test thread, so this thread opens its own for the
        // same components. It samples the loop directly because the fixture's sample method would
        // use the other scope.
        Renderer::ThreadSamplingScope thread_scope(renderer, {&loop, &accumulated, &iteration});
        SampleRecord record;
        record.x = 0.25;
        loop.sample_hdr_cached(record, thread_scope.get_context(), nullptr, 0);
        // The value is handed out by reference and checked after the thread has been waited for,
        // so the read cannot overlap with this write.
        result = record.red;
        thread_scope.close();
    });
    // Pass c adds c to the grey of the previous pass, which starts from Initial (0, 0, 0, 0): 1 + 2 + ... + 1000.
    EXPECT_DOUBLE_EQ(result, 500500.0);
}

TEST_F(LoopsTest, MisuseRaisesTheLoopErrors)
{
    // A slave in the Initial subtree of its own loop's Accumulated slave.
    Loop& loop = create_loop(L"loop", 3);
    auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"accumulated", &loop);
    auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration", &loop);
    connect(accumulated, L"Initial", iteration);
    connect(loop, L"Accumulator", accumulated);
    EXPECT_TRUE(loop.has_direct_slave_connection());
    EXPECT_TRUE(accumulated.is_fed_by_sibling_slave());
    // The Accumulated slave is connected to the loop, so it does not count as missing even though
    // its own input is misused.
    EXPECT_FALSE(loop.is_missing_required_slave());
    const Property single =
        loop.get_interface().get_connection_point(L"Accumulator")->get_property(L"DirectSlaveConnectWarning", 1);
    EXPECT_EQ(single.get_display_name(), L"Direct slave connection");
    EXPECT_NE(single.get_string().find(L"slave components (such as"), std::wstring::npos);
    start({&loop}, {&loop});
    try
    {
        // The loop samples Accumulated, which asks its Initial input for the starting value and
        // meets Iteration there. The error names that slave, not the loop or the Accumulated
        // component.
        sample(loop);
        FAIL();
    }
    catch (const IncorrectInitialLoopError& error)
    {
        EXPECT_EQ(error.get_message(), L"Bla bla bla");
        EXPECT_EQ(error.get_component_name(), L"iteration");
    }

    // 32 entries of other components leave no room for the loop's own.
    MetadataStack full{};
    uint32_t value = 1;
    // The keys 1 to 32 take up all entries. The graph is still the faulty one from above, so an
    // overflow here shows that the loop adds its own entry before it evaluates the body.
    for (uint64_t key = 1; key <= METADATA_STACK_SIZE; ++key)
        push_metadata(full, key, &value);
    try
    {
        sample(loop, &full);
        FAIL();
    }
    catch (const MetadataStackOverflow& error)
    {
        EXPECT_EQ(error.get_message(), L"Metadata stack overflow.");
        EXPECT_EQ(error.get_capacity(), 32u);
    }
}

// The warnings of the Accumulator point for the layouts of a loop body (a body that is an Iteration slave itself is
// also a direct slave connection).
TEST_F(LoopsTest, AccumulatorWarningsFollowTheLayoutOfTheBody)
{
    using Names = std::vector<std::wstring>;
    const std::wstring direct = L"DirectSlaveConnectWarning";
    const std::wstring missing = L"MissingRequiredSlaveWarning";
    const std::wstring suppressors = L"MetadataSuppressorsWarning";
    // A layout is a function that builds the body below a given loop. The expected names are in
    // the order in which the point lists them, so the direct connection comes before the missing
    // slave.
    struct Case
    {
        const char* layout;
        // Builds the body; the tag keeps the names of the components unique.
        std::function<void(Loop&, const std::wstring&)> build;
        Names expected;
    };
    const Case cases[] = {
        {"nothing connected",
         [&](Loop& loop, const std::wstring& tag) { create<LoopAccumulated>(L"LoopAccumulated", L"acc" + tag, &loop); },
         {}},
        {"straight from the Position slave, Accumulated left out",
         [&](Loop& loop, const std::wstring& tag) {
             // The Accumulated slave belongs to the loop but is not connected to the body, so it
             // still counts as missing.
             create<LoopAccumulated>(L"LoopAccumulated", L"acc" + tag, &loop);
             connect(loop, L"Accumulator", create<LoopPosition>(L"LoopPosition", L"position" + tag, &loop));
         },
         {direct, missing}},
        {"a body without an Accumulated slave",
         [&](Loop& loop, const std::wstring& tag) {
             // The body is an ordinary map, so the connection is not a direct one and only the
             // missing slave is reported.
             connect(loop, L"Accumulator", create<Map>(L"TestRenderMap", L"body" + tag));
         },
         {missing}},
        {"a suppressor between the slaves and the loop",
         [&](Loop& loop, const std::wstring& tag) {
             auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"acc" + tag, &loop);
             auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration" + tag, &loop);
             connect(iteration, L"Offset", accumulated);
             auto& blur = create<Map>(L"SuppressorTestMap", L"blur" + tag);
             // Both slaves reach the loop only through the suppressor, which would cut off the
             // pass number they need. The suppressor also stands between Iteration and the loop,
             // so the direct warning does not apply.
             connect(blur, L"Source", iteration);
             connect(loop, L"Accumulator", blur);
         },
         {suppressors}},
        {"a suppressor in the body fed only from outside the loop",
         [&](Loop& loop, const std::wstring& tag) {
             auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"acc" + tag, &loop);
             auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration" + tag, &loop);
             connect(iteration, L"Offset", accumulated);
             auto& blur = create<Map>(L"SuppressorTestMap", L"blur" + tag);
             // This suppressor is part of the body, but what it cuts off contains no slave and
             // needs no pass number, so it causes no warning.
             connect(blur, L"Source", create<Map>(L"TestRenderMap", L"outside" + tag));
             connect(iteration, L"Multiplier", blur);
             connect(loop, L"Accumulator", iteration);
         },
         {direct}},
        {"a suppressor fed by a slave but not reaching the loop",
         [&](Loop& loop, const std::wstring& tag) {
             auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"acc" + tag, &loop);
             auto& randomizer = create<LoopRandomizer>(L"LoopRandomizer", L"randomizer" + tag, &loop);
             // Nothing takes its input from this suppressor, so it is not part of the subtree
             // below the Accumulator point, although a slave feeds it.
             connect(create<Map>(L"SuppressorTestMap", L"blur" + tag), L"Source", randomizer);
             auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration" + tag, &loop);
             connect(iteration, L"Offset", accumulated);
             connect(loop, L"Accumulator", iteration);
         },
         {direct}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The components of all cases live in the same manager, so the index goes into the loop's
        // name and, as the tag, into the names of its body.
        ++index;
        Loop& loop = create_loop(L"loop " + std::to_wstring(index), 3);
        c.build(loop, std::to_wstring(index));
        EXPECT_EQ(warnings_of(*loop.get_interface().get_connection_point(L"Accumulator")), c.expected) << c.layout;
    }
}

// A single request answers the longer text of the direct-connection warning, a list the shorter; the Initial
// point of an Accumulated slave fed by a sibling slave lists its own warning; a handler handed an event of the
// other class refuses it.
TEST_F(LoopsTest, WarningTextsAndTheInitialWarning)
{
    Loop& loop = create_loop(L"loop", 3);
    auto& accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"accumulated", &loop);
    auto& iteration = create<LoopIteration>(L"LoopIteration", L"iteration", &loop);
    ConnectionPoint& initial = *accumulated.get_interface().get_connection_point(L"Initial");
    // Checked before the connection is made, so the warning found later is due to the sibling
    // slave.
    EXPECT_TRUE(warnings_of(initial).empty());
    connect(accumulated, L"Initial", iteration);
    connect(loop, L"Accumulator", accumulated);

    ConnectionPoint& body = *loop.get_interface().get_connection_point(L"Accumulator");
    PropertiesList listed;
    body.get_properties(listed, PROPERTY_INTERFACE_ORDINARY);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [](const Property& p) { return p.get_name() == L"DirectSlaveConnectWarning"; });
    // An assertion that ends the test, because the iterator is dereferenced next.
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->get_string(), L"In order to produce results, Accumulated, Iteration, Position and Randomizer "
                                   L"should be connected here through a subtree of components, not directly.");
    EXPECT_EQ(body.get_property(L"DirectSlaveConnectWarning", 1).get_string(),
              L"In order to produce results, slave components (such as Accumulated, Iteration, Position and "
              L"Randomizer) should be connected here through a subtree of components, not directly.");

    // Exactly one warning is expected, so the Initial point must not repeat those of the loop's
    // Accumulator point.
    EXPECT_EQ(warnings_of(initial), (std::vector<std::wstring>{L"SlaveInAccumulatedWarning"}));
    const Property warning = initial.get_property(L"SlaveInAccumulatedWarning", 1);
    EXPECT_EQ(warning.get_display_name(), L"Slave in Initial Input Warning");
    EXPECT_EQ(warning.get_type(), PROPERTY_FLAGGED_STRING);
    EXPECT_FALSE(warning.get_string_flag());

    PropertiesList list;
    // The events are built by hand to call the handlers directly, since the regular property calls
    // would each pick the matching event class.
    ConnectionPoint::GetPropertiesListEventArgs list_event(body, list, PROPERTY_INTERFACE_ORDINARY);
    ConnectionPoint::GetPropertyEventArgs property_event(body, L"DirectSlaveConnectWarning", 1);
    try
    {
        body.get_property_handler()->invoke(list_event);
        FAIL();
    }
    catch (const Zelk::TypeCastError& error)
    {
        EXPECT_TRUE(error.get_message().starts_with(L"Cannot cast from <"))
            << Zelk::Strings::to_utf8(error.get_message());
        // The end of the message names the class the handler wanted, while the start is only
        // checked for its fixed words.
        EXPECT_NE(error.get_message().find(L"GetPropertyEventArgs>."), std::wstring::npos);
    }
    EXPECT_THROW(body.get_properties_list_handler()->invoke(property_event), Zelk::TypeCastError);
    // The event refused by the list handler is accepted by the handler meant for it and receives
    // its result, so the refusal was a matter of class and not of content.
    body.get_property_handler()->invoke(property_event);
    ASSERT_NE(property_event.result, nullptr);
    EXPECT_EQ(property_event.result->get_display_name(), L"Direct slave connection");
}

// The same wiring as a sibling slave in Initial, but with a second Accumulated of the same loop in
// place of Iteration. This case has an error class of its own.
TEST_F(LoopsTest, AccumulatedInsideItsOwnInitialBreaksTheNestingOrder)
{
    Loop& loop = create_loop(L"loop", 2);
    auto& first = create<LoopAccumulated>(L"LoopAccumulated", L"first", &loop);
    auto& second = create<LoopAccumulated>(L"LoopAccumulated", L"second", &loop);
    connect(first, L"Initial", second);
    connect(loop, L"Accumulator", first);
    start({&loop}, {&loop});
    EXPECT_THROW(sample(loop), IncorrectLoopOrderError);
}

TEST_F(LoopsTest, NestedRestartsStopAtTheNestingLimit)
{
    // The inner loop's Initial is the outer loop's Accumulated: every outer pass restarts the inner loop,
    // whose Accumulated nests four times per outer pass.
    Loop& outer = create_loop(L"outer", 800);
    Loop& inner = create_loop(L"inner", 4);
    auto& outer_accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"outer acc", &outer);
    auto& inner_accumulated = create<LoopAccumulated>(L"LoopAccumulated", L"inner acc", &inner);
    connect(inner_accumulated, L"Initial", outer_accumulated);
    auto& step = create<LoopIteration>(L"LoopIteration", L"step", &inner);
    connect(step, L"Offset", inner_accumulated);
    connect(inner, L"Accumulator", step);
    connect(outer, L"Accumulator", inner);
    // The outer loop alone is enough as a top because the inner one lies below it, but both loops
    // must contribute their pass keys to the sample flow.
    start({&outer}, {&outer, &inner});
    std::wstring failure;
    uint32_t limit = 0;
    run_on_render_thread([&] {
        Renderer::ThreadSamplingScope thread_scope(renderer,
                                                   {&outer, &inner, &outer_accumulated, &inner_accumulated, &step});
        // The error has to be caught on this thread, as an exception does not pass to the thread
        // that waits. Its text and limit are copied out and checked after the wait.
        try
        {
            SampleRecord record;
            outer.sample_hdr_cached(record, thread_scope.get_context(), nullptr, 0);
        }
        catch (const LoopRuntimeError& error)
        {
            failure = error.get_message();
            limit = error.get_limit();
        }
        // Placed after the catch so that the scope is closed whether or not the loop error was
        // raised.
        thread_scope.close();
    });
    EXPECT_EQ(failure, L"Accumulated component exceeded iteration limit.");
    EXPECT_EQ(limit, 3000u);
}

} // namespace

// A required input without a source is fed by the warning placeholder, the Loop's Accumulator too: the loop
// initialises and renders the warning sign in place of its body.
TEST_F(LoopsTest, UnconnectedAccumulatorRendersTheWarningPlaceholder)
{
    Loop& loop = create_loop(L"loop", 3);
    // No test code connected anything here: the point itself supplies the placeholder as its
    // connected component.
    RenderableComponent* placeholder =
        loop.get_interface().get_connection_point(L"Accumulator")->get_connected_component();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->get_class_info().get_class_name(), L"Warning");
    // The placeholder is not a slave, yet this body does not count as lacking one. The layout test
    // above likewise expects no warnings for an unconnected point.
    EXPECT_FALSE(loop.is_missing_required_slave());
    start({&loop}, {&loop});
    const SampleRecord looped = sample(loop);
    // The placeholder is sampled by itself at the same position. Its colour must come through the
    // loop unchanged, so the values are compared exactly and not with a tolerance.
    const SampleRecord warning = sample(dynamic_cast<Map&>(*placeholder));
    EXPECT_EQ(looped.red, warning.red);
    EXPECT_EQ(looped.alpha, warning.alpha);
}
