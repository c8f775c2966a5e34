// The component frame: classes built on it find their inputs by name, take their defaults, refresh their
// cached inputs once per changed pass and sample them; the schemas come from the interface description; a
// failing constructor leaves nothing behind. Shown through the component bench as tables of
// (settings, point, expected value).
#include "ComponentBench.h"

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace ParvaneTests
{

// value = (Shape(t) * Gain + Steps index), negated when Invert is on; the salt XOR 1 is merged when negated.
class FrameTestCurve : public CurveFrame<FrameTestCurve>
{
public:
    // Binds each cached input to its connection point, then sets the class defaults: Gain 0.5,
    // Invert off, Steps index 1 and the Shape preset at index 0. An untouched curve at t = 0.5
    // therefore gives 0.5 * 0.5 + 1 = 1.25.
    FrameTestCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        // The names looked up here must match those in get_class_interface_description. A name
        // missing there makes input() throw, which is what FrameBrokenMap relies on.
        construct([&] {
            m_gain = ValueInput(input(L"Gain"));
            m_invert = BoolInput(input(L"Invert"));
            m_steps = IntegerInput(input(L"Steps"));
            m_shape = CurveInput(input(L"Shape"));
            m_gain.apply_default(params.get_defaults(), 0.5);
            m_gain.point->set_perks(1);
            m_invert.apply_default(params.get_defaults(), false);
            // The three items fix the range of the index at 0 to 2. An index read from a map is
            // cut to this range, so a grey of 9 selects item 2.
            for (const wchar_t* item : {L"One", L"Two", L"Three"})
                m_steps.point->add_string(item);
            m_steps.apply_default(params.get_defaults(), 1);
            m_shape.apply_default(params.get_defaults(), 0);
        });
    }
    // The call stands in the most derived destructor because the input members still exist while
    // this body runs; they are destroyed right after it.
    ~FrameTestCurve() override { prepare_destruction(); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        // The base class runs first, before is_changed() is asked whether this pass has anything
        // new to read.
        CurveFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        // The inputs read their settings and connections here and sampling then works from what
        // they hold, so an input left out of this list would keep stale data after a change.
        m_gain.update();
        m_invert.update();
        m_steps.update();
        m_shape.update();
        // Counts the calls that got past the change check, so a test can tell a refreshed pass
        // from a skipped one.
        ++updates;
    }

    // Reads Shape, Gain, Steps and Invert in that order. The order is part of the result: each
    // read can merge a word into the record's checksum, and the checksum test rebuilds the same
    // sequence by hand.
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const double shaped = m_shape.sample(record, context, states, key, record.t);
        // Gain is read into a record of its own, which keeps its sample apart from the caller's
        // record. Its checksum does not reach the caller by itself, hence the explicit merge
        // below.
        SampleRecord gain_record = fresh_sample_record(record);
        const double gain = m_gain.sample(gain_record, context, states, key, false);
        record.checksum = merge_sample_checksum(record.checksum, gain_record.checksum);
        double value = shaped * gain + m_steps.sample(record, context, states, key);
        if (m_invert.sample(record, context, states, key))
        {
            value = -value;
            // Only the negated branch merges a choice, so a negated sample and a plain one differ
            // in checksum as well as in value.
            merge_choice(record, 1);
        }
        // Stored last, after all the inputs have used the same record for their reads, so the
        // final value is the one that stays.
        record.value = value;
    }

    static const ClassInfo& get_class_info_static()
    {
        // A function-local static is built once, on the first call, and the language makes that
        // safe across threads. Returning a reference to it is valid for the rest of the program.
        static const ClassInfo info(L"FrameTestCurve", L"Frame Test Curve", L"Test", PLACEMENT_CURVES, true,
                                    CLASS_TYPE_CURVE);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Gain", L"Gain", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Invert", L"Invert", CONNECTION_POINT_BOOL, CONNECTION_POINT_SAMPLABLE},
                                {L"Steps", L"Steps", CONNECTION_POINT_LIST, CONNECTION_POINT_SAMPLABLE},
                                {L"Shape", L"Shape", CONNECTION_POINT_CURVE, 0}},
                               L"Gain");
    }

    // Opens the frame's randomize() to the tests. With a render variation of 77, seed(5, true) is
    // 5 XOR 77 = 72, while seed(5, false) stays 5.
    uint32_t seed(uint32_t variation, bool randomizable) const { return randomize(variation, randomizable); }

    int updates = 0;

private:
    ValueInput m_gain;
    BoolInput m_invert;
    IntegerInput m_steps;
    CurveInput m_shape;
};

// The source colour times Amount (HDR): colour channels scaled, alpha kept.
class FrameTestMap : public MapFrame<FrameTestMap>
{
public:
    // With both defaults in place the map gives (1, 0.5, 0.25) * 2 = (2, 1, 0.5) with alpha 1, the
    // values the first table rows expect.
    FrameTestMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            m_source = ColorInput(input(L"Source"));
            m_amount = ValueInput(input(L"Amount"));
            m_source.apply_default(params.get_defaults(), RGBAColor{1.0, 0.5, 0.25, 1.0});
            m_amount.apply_default(params.get_defaults(), 2.0);
            // Mode gets its items first and then index 0, Plain, as its default. It is set through
            // its connection point alone and does not enter the colour.
            for (const wchar_t* item : {L"Plain", L"Fancy"})
                input(L"Mode").add_string(item);
            input(L"Mode").apply_default_unsigned_value(params.get_defaults(), 0);
        });
    }
    ~FrameTestMap() override { prepare_destruction(); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        m_amount.update();
    }

    // Amount goes into a local before Source is read, because both reads share one record and the
    // colour left in it has to be the source's when the scaling starts.
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // The last argument asks for the unclamped read, so an Amount map of grey 3 multiplies by
        // 3. It is fixed here, so a plain read of this map can also exceed 1.
        const double amount = m_amount.sample(record, context, states, key, true);
        m_source.sample(record, context, states, key, true);
        record.red *= amount;
        record.green *= amount;
        record.blue *= amount;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"FrameTestMap", L"Frame Test Map", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, 0},
             {L"Amount", L"Amount", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR},
             {L"Mode", L"Mode", CONNECTION_POINT_LIST, 0}},
            L"Source");
    }

private:
    ColorInput m_source;
    ValueInput m_amount;
};

// Looks up an input its description lacks.
class FrameBrokenMap : public MapFrame<FrameBrokenMap>
{
public:
    FrameBrokenMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        // The lookup throws inside the constructor, so the object is never completed and the
        // language does not run ~FrameBrokenMap for it.
        construct([&] { m_missing = ValueInput(input(L"Missing")); });
    }
    ~FrameBrokenMap() override { prepare_destruction(); }

    // Has nothing to compute, since no instance gets past the constructor.
    void compute_sample(SampleRecord&, SamplingContext&, const MetadataStack*, uint64_t) override {}

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"FrameBrokenMap", L"Frame Broken Map", L"Test", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    // An empty description, so that any name looked up in it is missing.
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

private:
    ValueInput m_missing;
};

} // namespace ParvaneTests

namespace PVNLib
{
using ParvaneTests::FrameBrokenMap;
using ParvaneTests::FrameTestCurve;
using ParvaneTests::FrameTestMap;
// The macro is given unqualified names, which the using declarations above bring into PVNLib.
// Registration is what lets the bench create these classes by name.
PVN_REGISTER_COMPONENT(FrameTestCurve)
PVN_REGISTER_COMPONENT(FrameTestMap)
PVN_REGISTER_COMPONENT(FrameBrokenMap)
} // namespace PVNLib

namespace
{

// Being inside the unnamed namespace, this constant hides the global function nan that <cmath> may
// declare.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ComponentFrame, CurveTable)
{
    // Settings are applied to a fresh curve; the curve is sampled at (t, x, y).
    struct Case
    {
        const char* what;
        std::function<void(ComponentBench&, Curve&)> settings;
        double t, x, y;
        double expected;
    };
    // The values follow from shape * gain + index. A gain of 0.25 at t = 0.4 gives 0.1 + 1 = 1.1;
    // a shape of 0.8 gives 0.4 + 1 = 1.4; the probe at (0.3, 0.6) has grey 0.3, so t = 1 gives
    // 1.3.
    const Case cases[] = {
        {"defaults: Linear shape, gain 0.5, index 1", [](ComponentBench&, Curve&) {}, 0.5, 0, 0, 1.25},
        {"gain setting", [](ComponentBench& b, Curve& c) { b.point(c, L"Gain").set_real_value(0.25); }, 0.4, 0, 0, 1.1},
        {"invert setting", [](ComponentBench& b, Curve& c) { b.point(c, L"Invert").set_bool_value(true); }, 0.5, 0, 0,
         -1.25},
        {"list index", [](ComponentBench& b, Curve& c) { b.point(c, L"Steps").set_unsigned_value(2); }, 0.0, 0, 0, 2.0},
        {"constant shape curve", [](ComponentBench& b, Curve& c) { b.connect_constant_curve(c, L"Shape", 0.8); }, 0.1,
         0, 0, 1.4},
        {"identity shape curve", [](ComponentBench& b, Curve& c) { b.connect_identity_curve(c, L"Shape"); }, 0.3, 0, 0,
         1.15},
        // Map-driven inputs read at the curve's point: the probe's grey is (x + y) / 3.
        {"gain from a probe", [](ComponentBench& b, Curve& c) { b.connect_probe(c, L"Gain"); }, 1.0, 0.3, 0.6, 1.3},
        {"index from a map: grey 0.5 rounds up",
         [](ComponentBench& b, Curve& c) {
             // At t = 0 the Linear shape is 0 and the gain term vanishes, so this row and the
             // other index rows see the index alone.
             b.connect_constant(c, L"Steps", {0.5, 0.5, 0.5, 1});
         },
         0.0, 0, 0, 1.0},
        {"index from a map: 0.4 rounds down",
         [](ComponentBench& b, Curve& c) {
             b.connect_constant(c, L"Steps", {0.4, 0.4, 0.4, 1});
         },
         0.0, 0, 0, 0.0},
        {"index from an HDR map is cut to the last item",
         [](ComponentBench& b, Curve& c) {
             b.connect_constant(c, L"Steps", {9, 9, 9, 1});
         },
         0.0, 0, 0, 2.0},
        {"index from a NaN map is the first item",
         [](ComponentBench& b, Curve& c) {
             // One NaN channel is enough: the grey is a mean of the channels, so it becomes NaN as
             // a whole.
             b.connect_constant(c, L"Steps", {nan, 0, 0, 1});
         },
         0.0, 0, 0, 0.0},
        {"flag from a map above 0.5",
         [](ComponentBench& b, Curve& c) {
             b.connect_constant(c, L"Invert", {0.6, 0.6, 0.6, 1});
         },
         0.5, 0, 0, -1.25},
        {"flag from a map at exactly 0.5 is off",
         [](ComponentBench& b, Curve& c) {
             // The flag needs a grey strictly above 0.5, unlike the index, where 0.5 already
             // rounds up to 1.
             b.connect_constant(c, L"Invert", {0.5, 0.5, 0.5, 1});
         },
         0.5, 0, 0, 1.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets a new bench and curve, so no connection or setting carries over from the
        // row before.
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"FrameTestCurve");
        c.settings(bench, curve);
        // The pass starts after the settings, because this is when the inputs are prepared and
        // refreshed.
        bench.start_pass(curve, 4, 4);
        // Sums such as 0.4 * 0.25 + 1 are not exact in binary. Doubles between 1 and 2 lie about
        // 2.2e-16 apart, so the tolerance allows a few rounding steps.
        EXPECT_NEAR(bench.curve_value(curve, c.t, c.x, c.y), c.expected, 1e-15);
    }
}

TEST(ComponentFrame, MapReadsItsInputsAndRendersThroughTheRoot)
{
    struct Case
    {
        const char* what;
        std::function<void(ComponentBench&, Map&)> settings;
        double x, y;
        bool hdr;
        Rgba expected;
    };
    const Case cases[] = {
        {"defaults, HDR", [](ComponentBench&, Map&) {}, 0.5, 0.5, true, {2.0, 1.0, 0.5, 1.0}},
        {"defaults, clamped by nothing: the map does not clamp",
         [](ComponentBench&, Map&) {},
         0.5,
         0.5,
         false,
         {2.0, 1.0, 0.5, 1.0}},
        {"probe source",
         [](ComponentBench& b, Map& m) { b.connect_probe(m, L"Source"); },
         0.25,
         3.0,
         true,
         {0.5, 6.0, 0.0, 1.0}},
        {"constant source, amount from a constant map",
         [](ComponentBench& b, Map& m) {
             // The source's alpha of 0.5 has to come through unscaled, while the three colour
             // channels are multiplied by 3.
             b.connect_constant(m, L"Source", {0.1, 0.2, 0.3, 0.5});
             b.connect_constant(m, L"Amount", {3, 3, 3, 1});
         },
         0.5,
         0.5,
         true,
         {0.1 * 3, 0.2 * 3, 0.3 * 3, 0.5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComponentBench bench;
        Map& map = bench.create_map(L"FrameTestMap");
        c.settings(bench, map);
        bench.start_pass(map, 4, 4);
        // Exact comparison works because the expected values are written as the same double
        // products the map computes, such as 0.1 * 3.
        EXPECT_EQ(rgba_of(bench.sample(map, c.x, c.y, c.hdr)), c.expected);
    }

    // A real render samples pixel centres in units: at 2 pixels per unit pixel (i, j) is ((i + 0.5) / 2, ...).
    ComponentBench bench;
    Map& map = bench.create_map(L"FrameTestMap");
    bench.connect_probe(map, L"Source");
    // Replaces the default factor of 2, so the pixels hold the probe's coordinates themselves.
    bench.point(map, L"Amount").set_big_value(1.0);
    const std::vector<Rgba> pixels = bench.render(map, 4, 2, 2.0);
    EXPECT_EQ(pixels[0], (Rgba{0.25, 0.25, 0.0, 1.0}));
    // Pixels come row by row with 4 to a row, so index 4 + 3 is column 3 of row 1: (3.5 / 2, 1.5 /
    // 2) = (1.75, 0.75).
    EXPECT_EQ(pixels[4 + 3], (Rgba{1.75, 0.75, 0.0, 1.0}));
}

TEST(ComponentFrame, ChecksumsOfMapDrivenInputsAndKeys)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"FrameTestCurve");
    // The three maps carry different words, 7, 11 and 13, so a read that is missing or out of
    // order changes the final checksum.
    bench.connect_constant(curve, L"Gain", {1, 1, 1, 1}, 7);
    bench.connect_constant(curve, L"Steps", {1, 1, 1, 1}, 11);
    bench.connect_constant(curve, L"Invert", {0, 0, 0, 1}, 13);
    // The identity curve has checksum word 0, which merges nothing, so Shape has no term in the
    // expected chain.
    bench.connect_identity_curve(curve, L"Shape");
    bench.start_pass(curve, 4, 4);
    // A source's sample carries the checksum its map computed (the word merged into 0); each input read into
    // a fresh record hands that on. Gain's, then Steps' and index + 1 = 2, then Invert's and the word 2 (off).
    const auto read = [](uint32_t word) { return merge_sample_checksum(0, merge_sample_checksum(0, word)); };
    uint32_t expected = merge_sample_checksum(0, read(7));
    expected = merge_sample_checksum(expected, read(11));
    expected = merge_sample_checksum(expected, 2);
    expected = merge_sample_checksum(expected, read(13));
    expected = merge_sample_checksum(expected, 2);
    // The curve's own cached read hands its sample's checksum on the same way.
    EXPECT_EQ(bench.sample_curve(curve, 0.5).checksum, merge_sample_checksum(0, expected));

    // Inverted: the word 1 for the flag, then the class's choice 1 XOR its salt.
    bench.disconnect(curve, L"Invert");
    bench.connect_constant(curve, L"Invert", {1, 1, 1, 1}, 13);
    bench.start_pass(curve, 4, 4);
    expected = merge_sample_checksum(0, read(7));
    expected = merge_sample_checksum(expected, read(11));
    expected = merge_sample_checksum(expected, 2);
    expected = merge_sample_checksum(expected, read(13));
    expected = merge_sample_checksum(expected, 1);
    // This extra term appears only when negated; it is the merge_choice call at the end of
    // compute_sample.
    expected = merge_sample_checksum(expected, curve.get_checksum_salt() ^ 1u);
    EXPECT_EQ(bench.sample_curve(curve, 0.5).checksum, merge_sample_checksum(0, expected));
}

TEST(ComponentFrame, InitializeRefreshesOnlyChangedPassesAndDefaultsComeFromTheClass)
{
    ComponentBench bench;
    // A cast to a reference throws std::bad_cast on a wrong type, so the test cannot go on with a
    // null pointer.
    auto& curve = dynamic_cast<FrameTestCurve&>(bench.create_curve(L"FrameTestCurve"));
    EXPECT_EQ(bench.point(curve, L"Gain").get_real_value(), 0.5);
    EXPECT_FALSE(bench.point(curve, L"Invert").get_bool_value());
    EXPECT_EQ(bench.point(curve, L"Steps").get_unsigned_value(), 1u);
    bench.start_pass(curve, 4, 4);
    EXPECT_EQ(curve.updates, 1);
    // Nothing changed since the last pass, so initialize returns early and the count stays at 1.
    bench.start_pass(curve, 4, 4);
    EXPECT_EQ(curve.updates, 1);
    // A changed setting marks the component changed: the next pass reads it.
    bench.point(curve, L"Gain").set_real_value(1.0);
    bench.start_pass(curve, 4, 4);
    EXPECT_EQ(curve.updates, 2);
    // Shows that the new gain is really used: 0.5 * 1 + 1 = 1.5, exact in binary.
    EXPECT_EQ(bench.curve_value(curve, 0.5), 1.5);

    // The render's variation reaches a class's seed unless the class is switched off randomizing.
    bench.variation = 77;
    // The bench hands its variation over when a pass starts, so the new value needs a new pass
    // before seed() can see it.
    bench.start_pass(curve, 4, 4);
    EXPECT_EQ(curve.seed(5, true), 5u ^ 77u);
    EXPECT_EQ(curve.seed(5, false), 5u);
}

TEST(ComponentFrame, SchemasFollowTheInterfaceDescription)
{
    Serialization::Schema components(L"Components", Serialization::ITEM_NORMAL);
    ComponentRegistrar<FrameTestCurve>::create_component_schema(components);
    const Serialization::Schema& item = components.get_item(L"FrameTestCurve");
    for (const wchar_t* child : {L"Name", L"Gain", L"Invert", L"Steps", L"Shape"})
        EXPECT_TRUE(item.has_item(child));
    EXPECT_TRUE(item.has_parameter(L"id"));

    Serialization::Schema defaults(L"Defaults", Serialization::ITEM_NORMAL);
    ComponentRegistrar<FrameTestCurve>::create_defaults_schema(defaults);
    // The defaults schema describes a class and not one component, so it has the inputs but no
    // Name.
    EXPECT_FALSE(defaults.get_item(L"FrameTestCurve").has_item(L"Name"));
    EXPECT_TRUE(defaults.get_item(L"FrameTestCurve").has_item(L"Gain"));

    // Preset kind 0: no preset item.
    Serialization::Schema presets(L"Controls", Serialization::ITEM_NORMAL);
    ComponentRegistrar<FrameTestCurve>::create_preset_schema(presets);
    EXPECT_FALSE(presets.has_item(L"FrameTestCurve"));

    const ComponentInterfaceDescription description = FrameTestMap::get_class_interface_description();
    EXPECT_EQ(description.get_descriptors().size(), 3u);
    // Samplable and HDR combined, as a number; this also pins the numeric values of the two flags.
    EXPECT_EQ(description.get_descriptor(L"Amount").get_flags(), 0x14u);
}

TEST(ComponentFrame, AFailingConstructorReachesTheCaller)
{
    ComponentBench bench;
    try
    {
        bench.create_map(L"FrameBrokenMap");
        // Reached only if creation did not throw. An exception of another type passes the handler
        // and is reported by the test framework as a failure.
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_NE(error.get_message().find(L"Connection point 'Missing' not found in component interface"),
                  std::wstring::npos);
    }
    // An unnamed component is named after its class and a counter, so this is the name the failed
    // map would have taken in the manager.
    EXPECT_FALSE(bench.manager->has_component(L"FrameBrokenMap1"));
}

} // namespace

namespace
{

TEST(ComponentFrame, HostileMapValuesGiveDefinedChoices)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double v;
        uint32_t index;
        bool inverted;
    };
    // The index reads the map unclamped, the flag clamped (a NaN channel clamps to 0).
    const Case cases[] = {{nan, 0, false},    {inf, 0, true},  {-inf, 0, false}, {1e300, 0, true},
                          {-1e300, 0, false}, {0.0, 0, false}, {2.6, 2, true},   {4294967296.0 + 1.0, 1, true}};
    // The index rows show two different limits: 2.6 rounds to 3 and is cut to 2, while 2^32 + 1
    // gives 1, its low 32 bits. Infinities and NaN give index 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"FrameTestCurve");
        bench.connect_constant(curve, L"Steps", {c.v, c.v, c.v, 1.0});
        bench.connect_constant(curve, L"Invert", {c.v, c.v, c.v, 1.0});
        // A shape of 0 removes the gain term, which leaves plus or minus the index as the whole
        // value.
        bench.connect_constant_curve(curve, L"Shape", 0.0);
        bench.start_pass(curve, 2, 2);
        const double value = bench.curve_value(curve, 0.5);
        // For an inverted row with index 0 the expected value is -0.0, which compares equal to
        // 0.0.
        EXPECT_EQ(value, c.inverted ? -double(c.index) : double(c.index));
    }
}

} // namespace

namespace
{

TEST(ComponentFrame, CurveInputAtTheCallersOwnArgument)
{
    // Unconnected, the curve is the identity and the record keeps its checksum; connected, the curve's value
    // lands in the caller's record at the caller's argument.
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"FrameTestCurve");
    // A second input object on the curve's own connection point. The curve's initialize does not
    // refresh it, so the test calls update() itself after each start_pass.
    CurveInput shape(bench.point(curve, L"Shape"));
    bench.start_pass(curve, 4, 4);
    shape.update();
    SampleRecord record;
    record.t = 0.3;
    record.checksum = 5;
    // The sampling context comes from the scope, which start_pass sets up, so a pass must be
    // running here.
    EXPECT_EQ(shape.sample_here(record, bench.scope->get_context(), nullptr, 0), 0.3);
    EXPECT_EQ(record.value, 0.3);
    EXPECT_EQ(record.checksum, 5u);

    bench.connect_constant_curve(curve, L"Shape", 0.8);
    bench.start_pass(curve, 4, 4);
    shape.update();
    // A fatal check, so the test stops here if the new connection was not picked up.
    ASSERT_NE(shape.curve, nullptr);
    // Clears the value 0.3 and checksum 5 of the first read, so the checks below see only what the
    // connected curve writes. The argument has to be set again for the same reason.
    record = SampleRecord{};
    record.t = 0.3;
    EXPECT_EQ(shape.sample_here(record, bench.scope->get_context(), nullptr, 0), 0.8);
    EXPECT_EQ(record.value, 0.8);
    EXPECT_EQ(record.t, 0.3);
}

} // namespace
