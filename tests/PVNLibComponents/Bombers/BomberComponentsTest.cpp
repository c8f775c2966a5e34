// The bomber classes through the component bench: class information and inputs, round trips, the HDR switch
// and its blend-mode transfer, the generations that must equal the current bomber, independence of the
// sample order, the depth read at cell generation, reused thread windows, mapped blend modes, the
// cropped-particle warning and hostile values.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLibComponents/Bombers/BomberGenerations.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentDefaults.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Each row holds the class name, display name, category and placement that expect_class_info
// checks. The loops over this table take the class name from it, so a new generation added here is
// also covered by the round-trip and empty-background tests.
const ExpectedClass CLASSES[] = {
    {L"Bomber4", L"Bomber", L"Patterns", PLACEMENT_MAPS},
    {L"Bomber3", L"Bomber 6.003", L"Obsolete", PLACEMENT_OTHERS},
    {L"Bomber2", L"Bomber 3.005", L"Obsolete", PLACEMENT_OTHERS},
    {L"Bomber", L"Bomber 2.009", L"Obsolete", PLACEMENT_OTHERS},
    {L"BomberHDR", L"Bomber (HDR) 2.009", L"Obsolete", PLACEMENT_OTHERS},
};

TEST(BomberComponents, ClassInformationAndInputs)
{
    // Entry i belongs to row i of CLASSES. The loop below is bounded by CLASSES alone, so a row
    // added there needs its count added here at the same position.
    const size_t input_counts[] = {45, 45, 43, 34, 34};
    ComponentBench bench;
    for (size_t i = 0; i < std::size(CLASSES); ++i)
    {
        SCOPED_TRACE(narrow(CLASSES[i].class_name));
        Map& map = bench.create_map(CLASSES[i].class_name);
        expect_class_info(map.get_class_info(), CLASSES[i], CLASS_TYPE_MAP);
        EXPECT_EQ(std::distance(map.get_interface().begin(), map.get_interface().end()),
                  static_cast<std::ptrdiff_t>(input_counts[i]));
        const Perks perks = map.get_own_perks();
        EXPECT_EQ(perks, (Perks{1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
        EXPECT_EQ(bench.point(map, L"Variation").get_unsigned_value(), 1u);
        EXPECT_EQ(bench.point(map, L"ParticleRepeats").get_unsigned_value(), 10u);
        EXPECT_NEAR(bench.point(map, L"Details").get_real_value(), 3.0, 1e-12);
    }
    Map& legacy = bench.create_map(L"Bomber");
    // Pins the order of the inputs, not just their names: "Frequency1" must be the second input of
    // the 2.009 class.
    EXPECT_EQ(legacy.get_interface().get_connection_point(L"Frequency1"), legacy.get_interface().begin()[1]);
    // The two defaults are indices into different lists: the HDR bomber numbers its blend modes
    // separately from the ordinary one, so 8 and 17 can't be compared with each other.
    EXPECT_EQ(bench.point(bench.create_map(L"BomberHDR"), L"TintMode").get_unsigned_value(), 8u);
    EXPECT_EQ(bench.point(bench.create_map(L"Bomber2"), L"TintMode").get_unsigned_value(), 17u);
}

TEST(BomberComponents, EveryClassLoadsAndSavesByteForByte)
{
    for (const ExpectedClass& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        for (ConnectionPoint* input : map.get_interface())
        {
            // Inputs hidden at this moment, such as "HDRParticle1" while HDR is off, keep their
            // defaults.
            if (!input->is_visible())
                continue;
            switch (input->get_type())
            {
            case CONNECTION_POINT_GRAYSCALE:
                if ((input->get_flags() & (CONNECTION_POINT_HDR | CONNECTION_POINT_EXTERNALLY_FED)) == 0)
                    input->set_real_value(0.3);
                break;
            case CONNECTION_POINT_UNSIGNED:
                // Neither value equals a default checked in the first test (1 for "Variation", 10
                // for "ParticleRepeats"), so those two inputs take part in the round trip with a
                // changed value.
                input->set_unsigned_value(input->get_name() == L"ParticlePerCell" ? 3 : 7);
                break;
            case CONNECTION_POINT_LIST:
                input->set_unsigned_value(1);
                break;
            case CONNECTION_POINT_COLOR:
                input->set_color_value({0.25, 0.5, 0.75, 1.0});
                break;
            default:
                break;
            }
        }
        if (std::wstring(row.class_name) != L"Bomber" && std::wstring(row.class_name) != L"BomberHDR")
        {
            // Writing the property back unchanged must be accepted as well as the real change that
            // follows it. The switch is left on, so the round trip at the end of the loop runs in
            // HDR mode for these three classes.
            map.set_property(map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY));
            Property hdr = map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY);
            hdr.set_bool(true);
            map.set_property(hdr);
            const std::string text = bench.save_filter_text();
            EXPECT_NE(text.find("HDRMode"), std::string::npos);
        }
        expect_round_trip(bench, row.class_name);
    }
}

TEST(BomberComponents, HdrSwitchTransfersBlendModes)
{
    for (const wchar_t* name : {L"Bomber4", L"Bomber3", L"Bomber2"})
    {
        SCOPED_TRACE(narrow(name));
        ComponentBench bench;
        Map& map = bench.create_map(name);
        EXPECT_TRUE(bench.point(map, L"Particle1").is_visible());
        // Each switched input exists as an ordinary and an HDR twin. Only the twin of the active
        // mode is visible, so the visibility checks before and after the switch are mirror images
        // of each other.
        EXPECT_FALSE(bench.point(map, L"HDRParticle1").is_visible());
        EXPECT_FALSE(bench.point(map, L"HDRBackground").is_visible());
        EXPECT_FALSE(map.clamps_output());
        // The two mode lists are numbered differently, so a transfer translates the index instead
        // of copying it: ordinary 9 must arrive as HDR 0, and ordinary 6 as HDR 8.
        bench.point(map, L"ParticleMode").set_unsigned_value(9);
        bench.point(map, L"TintMode").set_unsigned_value(6);
        Property hdr = map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY);
        EXPECT_FALSE(hdr.get_bool());
        hdr.set_bool(true);
        map.set_property(hdr);
        EXPECT_EQ(bench.point(map, L"HDRParticleMode").get_unsigned_value(), 0u);
        EXPECT_EQ(bench.point(map, L"HDRTintMode").get_unsigned_value(), 8u);
        EXPECT_TRUE(bench.point(map, L"HDRTint").is_visible());
        EXPECT_FALSE(bench.point(map, L"Tint").is_visible());
        EXPECT_TRUE(map.clamps_output());
        // New HDR values are chosen before switching back, so the way back can't pass by restoring
        // what the ordinary inputs held before. HDR 9 must become 18, not the earlier 9, and HDR 3
        // must become 5, not the earlier 6.
        bench.point(map, L"HDRParticleMode").set_unsigned_value(9);
        bench.point(map, L"HDRTintMode").set_unsigned_value(3);
        hdr.set_bool(false);
        map.set_property(hdr);
        EXPECT_EQ(bench.point(map, L"ParticleMode").get_unsigned_value(), 18u);
        EXPECT_EQ(bench.point(map, L"TintMode").get_unsigned_value(), 5u);
    }
    // A connected mode is disconnected by the switch and its own index carried over.
    ComponentBench bench;
    Map& map = bench.create_map(L"Bomber4");
    // The point stores 5 while the connected map supplies 2. The HDR index expected below, 3, is
    // the counterpart of the stored 5, as the way back above showed with HDR 3 giving ordinary 5.
    bench.point(map, L"ParticleMode").set_unsigned_value(5);
    bench.connect_grey(map, L"ParticleMode", 2.0);
    Property hdr = map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY);
    hdr.set_bool(true);
    map.set_property(hdr);
    EXPECT_FALSE(bench.point(map, L"ParticleMode").is_connected());
    EXPECT_EQ(bench.point(map, L"HDRParticleMode").get_unsigned_value(), 3u);
}

// Setting the mode the bomber already has changes nothing: no mode is carried across and, once a pass has
// taken the component's state, no change is told; a real switch is.
TEST(BomberComponents, TheSameHdrModeAgainChangesNothing)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Bomber4");
    Property hdr = map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY);
    hdr.set_bool(true);
    map.set_property(hdr);
    bench.point(map, L"HDRParticleMode").set_unsigned_value(4);
    // This sets the hidden list to a value that would betray a repeated transfer: ordinary 9
    // translates to HDR 0, so the HDR mode would no longer be 4 if the same setting carried it
    // across again.
    bench.point(map, L"ParticleMode").set_unsigned_value(9);
    // The setters above have marked the map as modified. A pass takes that state, and without it
    // the later check that nothing is reported would have no clean starting point.
    bench.start_pass(map, 8, 8);
    bench.end_pass();
    ASSERT_FALSE(map.is_modified());
    const uint32_t before = map.get_change_counter();
    map.set_property(hdr);
    EXPECT_EQ(map.get_change_counter(), before);
    EXPECT_FALSE(map.is_modified());
    EXPECT_EQ(bench.point(map, L"HDRParticleMode").get_unsigned_value(), 4u);
    EXPECT_TRUE(bench.point(map, L"HDRParticle1").is_visible());
    // The real switch translates HDR 4 to ordinary 8 and overwrites the 9 stored above.
    hdr.set_bool(false);
    map.set_property(hdr);
    EXPECT_GT(map.get_change_counter(), before);
    EXPECT_TRUE(map.is_modified());
    EXPECT_EQ(bench.point(map, L"ParticleMode").get_unsigned_value(), 8u);
}

// Stored component defaults hold both mode lists as they were saved: a new component keeps them, whatever
// the other list of the pair says (carrying one across would lose the saved choice).
TEST(BomberComponents, StoredDefaultsKeepBothModeLists)
{
    using namespace PVNLib::Serialization;
    // The second case stores a pair that a transfer would not produce: HDR 3 translates to
    // ordinary 5, yet the ordinary list holds 0. If creating the component carried a mode across,
    // one of the two values would be lost.
    const struct
    {
        bool hdr;
        uint32_t particle_mode;
        uint32_t hdr_particle_mode;
        uint32_t tint_mode;
        uint32_t hdr_tint_mode;
    } cases[] = {{false, 9, 0, 6, 8}, {true, 0, 3, 17, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hdr);
        DataItem stored(L"Bomber4");
        const auto list = [&stored](const wchar_t* name, uint32_t value) {
            stored.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
        };
        list(L"ParticleMode", c.particle_mode);
        list(L"HDRParticleMode", c.hdr_particle_mode);
        list(L"TintMode", c.tint_mode);
        list(L"HDRTintMode", c.hdr_tint_mode);
        stored.add_unique_item(L"HDRMode").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(c.hdr);
        ComponentBench bench;
        // The defaults live in a singleton and are used when the component is created, so they
        // have to be set before create_map is called.
        ComponentDefaults::get_instance().set_defaults(L"Bomber4", stored);
        Map& map = bench.create_map(L"Bomber4");
        EXPECT_EQ(map.get_property(L"HDRMode", PROPERTY_INTERFACE_ORDINARY).get_bool(), c.hdr);
        EXPECT_EQ(bench.point(map, L"ParticleMode").get_unsigned_value(), c.particle_mode);
        EXPECT_EQ(bench.point(map, L"HDRParticleMode").get_unsigned_value(), c.hdr_particle_mode);
        EXPECT_EQ(bench.point(map, L"TintMode").get_unsigned_value(), c.tint_mode);
        EXPECT_EQ(bench.point(map, L"HDRTintMode").get_unsigned_value(), c.hdr_tint_mode);
    }
}

// Samples a grid of points in a given order; colours and checksums by grid position.
struct Grid
{
    std::vector<Rgba> colours;
    std::vector<uint32_t> checksums;
};

// Index i stands for column i % n and row i / n, sampled at the centre of that grid square. With n
// = 48 and a step of 1/40, index 50 is column 2, row 1, at (0.0625, 0.0375). Results are stored by
// index, not by visiting order, so grids sampled in different orders compare directly. The order
// must be a permutation of 0 to size - 1, or entries stay unset or are written outside the
// vectors.
Grid sample_grid(ComponentBench& bench, Map& map, int32_t n, double step, const std::vector<int32_t>& order)
{
    Grid grid;
    grid.colours.resize(order.size());
    grid.checksums.resize(order.size());
    for (int32_t index : order)
    {
        const SampleRecord r = bench.compute(map, (index % n + 0.5) * step, (index / n + 0.5) * step);
        grid.colours[static_cast<size_t>(index)] = rgba_of(r);
        grid.checksums[static_cast<size_t>(index)] = r.checksum;
    }
    return grid;
}

using SceneSetup = std::function<void(ComponentBench&, Map&)>;

// Builds a new bench and map for each call, so two grids share no windows or settings and differ
// only by the arguments. The setup runs before start_pass, because the pass works from the inputs
// as they stand then. The same instance name is given to each class, so the name can't cause a
// difference between generations.
Grid render_grid(const wchar_t* class_name, const SceneSetup& setup, bool shuffled, bool seamless = false)
{
    ComponentBench bench;
    Map& map = bench.create_map(class_name, L"Bomber under test");
    setup(bench, map);
    bench.start_pass(map, 64, 64, 1.0, seamless);
    // 48 points at a step of 1/40 reach from 0.0125 to 1.1875, so the grid also covers points
    // beyond the unit square.
    const int32_t n = 48;
    std::vector<int32_t> order(static_cast<size_t>(n * n));
    for (int32_t i = 0; i < n * n; ++i)
        order[static_cast<size_t>(i)] = i;
    // The fixed seed gives the same shuffled order on each run, so a failure can be repeated.
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
    Grid grid = sample_grid(bench, map, n, 1.0 / 40.0, order);
    bench.end_pass();
    return grid;
}

// Compares exactly, with no tolerance. It counts the differing points and reports once, where a
// check per point could print 2304 failures. The ASSERT on the sizes leaves only this helper, not
// the calling test, but it does keep the loop from reading past the shorter grid.
void expect_same(const Grid& a, const Grid& b)
{
    ASSERT_EQ(a.colours.size(), b.colours.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.colours.size(); ++i)
        if (a.colours[i] != b.colours[i] || a.checksums[i] != b.checksums[i])
            ++differing;
    EXPECT_EQ(differing, 0u);
}

const std::vector<std::pair<const char*, SceneSetup>>& scenes()
{
    // The order of the entries matters: the comparison with the 2.009 generation picks "dense
    // chaotic" by its position, 1.
    static const std::vector<std::pair<const char*, SceneSetup>> list = {
        {"defaults", [](ComponentBench&, Map&) {}},
        {"dense chaotic",
         [](ComponentBench& bench, Map& map) {
             bench.point(map, L"ParticlePerCell").set_unsigned_value(3);
             bench.point(map, L"ParticleRepeats").set_unsigned_value(4);
             bench.point(map, L"Details").set_real_value(2.5);
             bench.point(map, L"Roughness").set_real_value(0.8);
             bench.point(map, L"OffsetChaosH").set_real_value(1.0);
             bench.point(map, L"OffsetChaosV").set_real_value(0.7);
             bench.point(map, L"RotationChaos").set_real_value(1.0);
             bench.point(map, L"OpacityChaos").set_real_value(0.5);
             bench.point(map, L"SquashChaos").set_real_value(0.5);
             bench.point(map, L"ParticleMode").set_unsigned_value(2);
         }},
        {"big on top, balanced, density 5",
         [](ComponentBench& bench, Map& map) {
             bench.point(map, L"ParticlePerCell").set_unsigned_value(5);
             bench.point(map, L"ParticleRepeats").set_unsigned_value(2);
             bench.point(map, L"Details").set_real_value(4.0);
             bench.point(map, L"LayerOrder").set_unsigned_value(1);
             bench.point(map, L"OctavesScaleMode").set_unsigned_value(2);
             bench.point(map, L"Roughness").set_real_value(0.7);
             bench.point(map, L"SizeChaos").set_real_value(1.0);
         }},
        {"mapped roughness and probe particle",
         [](ComponentBench& bench, Map& map) {
             bench.connect_grey(map, L"Roughness", 0.6, 0x51);
             bench.connect_probe(map, L"Particle2");
             bench.connect_constant(map, L"Size", {0.9, 0.9, 0.9, 1.0});
             bench.point(map, L"ParticleRepeats").set_unsigned_value(5);
         }},
    };
    return list;
}

// With no depth map and no map on the modes, the 6.003 and 3.005 generations give the colours and checksums
// of the current bomber, in scan order and in any other.
TEST(BomberComponents, GenerationsEqualTheCurrentBomber)
{
    for (const auto& [label, setup] : scenes())
        for (bool seamless : {false, true})
        {
            SCOPED_TRACE(std::string(label) + (seamless ? " seamless" : ""));
            // The scan-order render of the current bomber is the yardstick for this scene. It is
            // first compared with its own shuffled render, then with the older generations.
            const Grid current = render_grid(L"Bomber4", setup, false, seamless);
            expect_same(render_grid(L"Bomber4", setup, true, seamless), current);
            expect_same(render_grid(L"Bomber3", setup, false, seamless), current);
            expect_same(render_grid(L"Bomber2", setup, false, seamless), current);
            expect_same(render_grid(L"Bomber2", setup, true, seamless), current);
        }
    // The 2.009 generation keeps no position checksum but places the same particles.
    const SceneSetup plain = scenes()[1].second;
    const Grid current = render_grid(L"Bomber4", plain, false);
    const Grid oldest = render_grid(L"Bomber", plain, true);
    EXPECT_EQ(oldest.colours, current.colours);
    // The checksums of 2.009 are compared only with each other, in scan order against shuffled
    // order, while its colours are held against the current bomber.
    EXPECT_EQ(render_grid(L"Bomber", plain, false).checksums, oldest.checksums);
}

// The layer order fed by a map is read at every sample, so a list built under one order is never drawn under
// another: a constant order and one that flips across the picture (and within cells) in any sample order.
TEST(BomberComponents, DepthMapAndMappedModesDoNotDependOnOrder)
{
    const std::pair<const char*, SceneSetup> orders[] = {
        {"constant order", [](ComponentBench& bench, Map& map) { bench.connect_grey(map, L"LayerOrder", 1.0); }},
        {"order from the position",
         [](ComponentBench& bench, Map& map) {
             // Two octaves of large cells: many samples share each window, so the list is reused.
             bench.connect_probe(map, L"LayerOrder");
             // With one repeat and the two particles per cell set below, a cell side is 1/2 in
             // octave 0 and 1/4 in octave 1. At a sampling step of 1/40 that puts 20 and 10
             // consecutive samples of a row into one cell.
             bench.point(map, L"ParticleRepeats").set_unsigned_value(1);
             bench.point(map, L"Details").set_real_value(1.0);
             bench.point(map, L"Roughness").set_real_value(0.9);
         }},
    };
    for (const auto& [label, order] : orders)
    {
        SCOPED_TRACE(label);
        // The init capture is there because C++17 does not let a lambda capture a structured
        // binding by its plain name. The reference stays valid, since the setup is used only
        // within this turn of the loop.
        const SceneSetup setup = [&order = order](ComponentBench& bench, Map& map) {
            bench.connect_probe(map, L"DepthMap");
            bench.point(map, L"DepthSorting").set_unsigned_value(1);
            order(bench, map);
            // A second mapped mode, so the tint blend is also looked up from a map. Index 17 is
            // the function the placement reference further down uses for the tint.
            bench.connect_grey(map, L"TintMode", 17.0);
            bench.point(map, L"ParticlePerCell").set_unsigned_value(2);
            bench.point(map, L"SizeChaos").set_real_value(1.0);
            bench.point(map, L"OffsetChaosH").set_real_value(1.0);
        };
        expect_same(render_grid(L"Bomber4", setup, true), render_grid(L"Bomber4", setup, false));
    }
    // A mode fed by a map picks the same function as the same index set on the point; the index is mixed
    // into the checksum.
    const Grid mapped = render_grid(
        L"Bomber4", [](ComponentBench& bench, Map& map) { bench.connect_grey(map, L"ParticleMode", 2.0); }, false);
    const Grid fixed = render_grid(
        L"Bomber4", [](ComponentBench& bench, Map& map) { bench.point(map, L"ParticleMode").set_unsigned_value(2); },
        false);
    // Equal colours show that both ways pick the same blend function, and the unequal checksums
    // below show that feeding the mode by a map still leaves its trace.
    EXPECT_EQ(mapped.colours, fixed.colours);
    EXPECT_NE(mapped.checksums, fixed.checksums);
}

// A depth source that counts its reads.
class DepthReadCounter : public MapFrame<DepthReadCounter>
{
public:
    DepthReadCounter(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params) {}
    // prepare_destruction is called from this destructor, while the object is still a
    // DepthReadCounter. From a base destructor, virtual calls would no longer reach this class.
    ~DepthReadCounter() override { prepare_destruction(); }

    bool clamps_output() const override { return false; }
    // Counts the call and returns the x coordinate as an opaque grey, so the value changes with
    // the position. The counter is a plain integer without synchronisation and is right only if
    // samples are taken by one thread at a time.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        ++reads;
        record.red = record.green = record.blue = record.x;
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        // The tests below create the counter by this class name, so the string must stay the same
        // in both places.
        static const ClassInfo info(L"BomberTestDepthReadCounter", L"Depth Read Counter", L"Test", PLACEMENT_NOT_LISTED,
                                    false, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

    // Never reset: the tests take the difference between the values before and after one sample.
    uint32_t reads = 0;
};

} // namespace

namespace PVNLib
{
using ::DepthReadCounter;
// The using-declaration makes the class a name of PVNLib, where the macro is expanded. The tests
// rely on this registration to create the counter through create_map.
PVN_REGISTER_COMPONENT(DepthReadCounter)
} // namespace PVNLib

namespace
{

// The depth map is read for every cell a window generates, whether or not its particle reaches a sample:
// a whole 3 x 3 window, nothing within the same cell, one column one cell to the right, a whole window
// again one cell down.
TEST(BomberComponents, DepthMapIsReadWhenACellIsGenerated)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Bomber4");
    // The cast gives access to the read counter. It is a reference cast, so a component of another
    // type would throw instead of leaving a null pointer.
    auto& depth = dynamic_cast<DepthReadCounter&>(bench.create_map(L"BomberTestDepthReadCounter"));
    bench.point(map, L"DepthMap").connect(&depth);
    // One particle per cell gives the 3 x 3 window whose nine cells the expected counts are built
    // on.
    bench.point(map, L"ParticlePerCell").set_unsigned_value(1);
    bench.point(map, L"ParticleRepeats").set_unsigned_value(4);
    // Details 0 leaves a single octave. With more octaves each would have its own window, and the
    // counts below would no longer be those of one.
    bench.point(map, L"Details").set_real_value(0.0);
    bench.point(map, L"Size").set_real_value(0.2);
    bench.start_pass(map, 16, 16);
    // With 4 repeats and one particle per cell, a cell side is 0.25. The points fall into cells
    // (1,1), (1,1), (2,1) and (2,2): nine new cells, none, the three of the right column, then
    // nine again, as a step down reuses nothing here.
    const struct
    {
        double x, y;
        uint32_t reads;
    } steps[] = {{0.375, 0.375, 9}, {0.3, 0.3, 0}, {0.625, 0.375, 3}, {0.625, 0.625, 9}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
        const uint32_t before = depth.reads;
        bench.compute(map, step.x, step.y);
        EXPECT_EQ(depth.reads - before, step.reads);
    }
    bench.end_pass();
}

// The cells a window generates as the sample point moves, counted through the reads of "OffsetH" (read once
// per generated cell). The 6.003 generation keeps one window: a whole 3 x 3 window, nothing within the same
// cell, one column one cell to the right, a whole window otherwise. The 3.005 generation also keeps the
// run-start window: back in its cell nothing is generated, one cell below it only the bottom row.
TEST(BomberComponents, WindowMovesGenerateOnlyTheNewCells)
{
    struct Step
    {
        double x, y;
        uint32_t reads;
    };
    // Cells again have a side of 0.25. For Bomber3 the points fall into cells (1,1), (1,1), (2,1),
    // (1,1) and (1,2). Going back from (2,1) to (1,1) costs a whole window, because the only one
    // kept has moved on to the right.
    const struct
    {
        const wchar_t* name;
        // For Bomber2 the run starts at cell (1,1). After moving to (2,1), returning to (1,1)
        // costs nothing, and (1,2) needs only its bottom row and becomes the new run start. Then
        // (2,2) adds a right column, and (1,3) adds a bottom row to the run-start window of (1,2),
        // although the last window stood at (2,2). Cell (3,0) continues neither window and costs
        // nine.
        std::vector<Step> steps;
    } cases[] = {
        {L"Bomber3", {{0.375, 0.375, 9}, {0.3, 0.3, 0}, {0.625, 0.375, 3}, {0.375, 0.4, 9}, {0.375, 0.625, 9}}},
        {L"Bomber2",
         {{0.375, 0.375, 9},
          {0.3, 0.3, 0},
          {0.625, 0.375, 3},
          {0.375, 0.4, 0},
          {0.375, 0.625, 3},
          {0.625, 0.625, 3},
          {0.375, 0.875, 3},
          {0.875, 0.125, 9}}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.name);
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        auto& counter = dynamic_cast<DepthReadCounter&>(bench.create_map(L"BomberTestDepthReadCounter"));
        // The counter takes the place of the horizontal offset, so it also moves the particles.
        // That does not disturb the counts, which depend only on which cells are generated.
        bench.point(map, L"OffsetH").connect(&counter);
        bench.point(map, L"ParticlePerCell").set_unsigned_value(1);
        bench.point(map, L"ParticleRepeats").set_unsigned_value(4);
        bench.point(map, L"Details").set_real_value(0.0);
        bench.point(map, L"Size").set_real_value(0.2);
        bench.start_pass(map, 16, 16);
        for (const Step& step : row.steps)
        {
            SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
            const uint32_t before = counter.reads;
            bench.compute(map, step.x, step.y);
            EXPECT_EQ(counter.reads - before, step.reads);
        }
        bench.end_pass();
    }
}

// The particles of constant inputs computed from the placement rules alone: cell hash and seeds, the random
// offsets, rotation, size, squash and opacity, the chance choice, the octave weights, the window of nine cells
// in row order, the rotated square with its borders, tint and compositing over the background.
struct ReferenceBomber
{
    uint32_t repeats = 4;
    // Only 1 and 3 are supported, since at() knows the window rows of just these two densities.
    uint32_t density = 1;
    uint32_t octave_mode = 0; // "Simple" or "Balanced" (2)
    uint32_t layer_order = 0;
    uint32_t seed = 0;
    double details = 1.0;
    double roughness = 0.1;
    // Cell periods of octave 0 of a seamless render, 0 without one.
    int64_t period_x = 0;
    int64_t period_y = 0;
    // Offsets are centred on 0.5: draw_cell uses 2 * offset - 1, so 0.5 means no shift and 0.3 a
    // shift of -0.4 before the random part is added.
    double offset_h = 0.3, offset_v = 0.6, chaos_h = 0.7, chaos_v = 0.4;
    double rotation = 0.1, rotation_chaos = 0.3, size = 0.8, size_chaos = 0.5, squash = 0.5, squash_chaos = 0.6;
    double opacity = 0.9, opacity_chaos = 0.4, tint_amount = 0.2;
    // Relative chances of the five particles. The largest one also decides how many cells stay
    // empty, as draw_cell shows.
    double chances[5] = {1.0, 0.8, 0.6, 0.4, 0.2};
    // "OffsetChaosH" (read at the cell's centre) and "Size" (read at the particle's position) fed by the probe.
    bool probed = false;

    // The coordinates are clamped because window cells can lie outside the picture: with a side of
    // 0.25, the centre of cell -1 is at -0.125 and is read at 0.
    static double probe_grey(double x, double y) { return gray_value(unit(x), unit(y), 0.0, 1.0); }

    // Writes the settings to the map so that both sides compute from the same numbers. The tint
    // amount, the colours and the blend modes are not written: the values used here must therefore
    // equal the component's defaults. The seed and the periods are not written either and have to
    // be set by the caller.
    void apply(ComponentBench& bench, Map& map) const
    {
        bench.point(map, L"ParticleRepeats").set_unsigned_value(repeats);
        bench.point(map, L"ParticlePerCell").set_unsigned_value(density);
        bench.point(map, L"OctavesScaleMode").set_unsigned_value(octave_mode);
        bench.point(map, L"LayerOrder").set_unsigned_value(layer_order);
        bench.point(map, L"Details").set_real_value(details);
        const std::pair<const wchar_t*, double> values[] = {
            {L"OffsetH", offset_h},
            {L"OffsetV", offset_v},
            {L"OffsetChaosH", chaos_h},
            {L"OffsetChaosV", chaos_v},
            {L"Rotation", rotation},
            {L"RotationChaos", rotation_chaos},
            {L"Size", size},
            {L"SizeChaos", size_chaos},
            {L"Squash", squash},
            {L"SquashChaos", squash_chaos},
            {L"Opacity", opacity},
            {L"OpacityChaos", opacity_chaos},
            {L"Roughness", roughness},
        };
        for (const auto& [name, value] : values)
            bench.point(map, name).set_real_value(value);
        // The inputs are named from 1, the array is indexed from 0.
        for (int n = 0; n < 5; ++n)
            bench.point(map, Zelk::Strings::format(L"Frequency%d", n + 1)).set_real_value(chances[n]);
        // Comes after the constants, because the probe has to replace the values set above. For
        // these two inputs the reference then reads probe_grey instead of chaos_h and size.
        if (probed)
        {
            bench.connect_probe(map, L"OffsetChaosH");
            bench.connect_probe(map, L"Size");
        }
    }

    static double unit(double v) { return std::min(std::max(v, 0.0), 1.0); }

    // The octave weights of "Simple" or "Balanced" for the roughness; empty entries past a cut.
    std::vector<double> weights() const
    {
        // The fraction is dropped: details 1.0 gives two octaves, 2.0 gives three and 0.0 still
        // gives one.
        const uint32_t octaves = static_cast<uint32_t>(details + 1.0);
        // Squeezes a roughness of 0 to 1 into 1e-7 to 0.9999999. At exactly 0 the tangent below
        // would be taken at a right angle; this keeps it finite.
        const double r = roughness * 0.9999998000000001 + 1e-7;
        const double t = std::tan((1.0 - r) * 1.5707963267948966);
        std::vector<double> w;
        double balanced = r;
        for (uint32_t o = 0; o < octaves; ++o, balanced *= r)
        {
            // "Simple" falls linearly, by t / 10 per octave. A roughness of 0.1 gives t of about
            // 6.314, so octave 0 weighs 1, octave 1 about 0.369, and octave 2 would fall below
            // zero. "Balanced" uses the powers r, r * r and so on.
            const double weight = octave_mode == 2 ? balanced : (o == 0 ? 1.0 : o * t / -10.0 + 1.0);
            // The cut ends the list, not just this octave. Its length is then the number of layers
            // that at() draws, which may be fewer than the details ask for.
            if (weight < 1e-7)
                break;
            w.push_back(weight);
        }
        if (octave_mode == 2)
        {
            // Scales the balanced weights so that their squares add up to 1. For a roughness of
            // 0.7 and three octaves, 0.7, 0.49 and 0.343 become about 0.760, 0.532 and 0.373.
            double sum = 0.0;
            for (double weight : w)
                sum += weight * weight;
            for (double& weight : w)
                weight /= std::sqrt(sum);
        }
        return w;
    }

    // Draws the particle of grid cell (gx, gy) of octave o (cell side s) over the record when it covers the point.
    void draw_cell(BlendColor& record, double px, double py, int64_t gx, int64_t gy, uint32_t o, double s,
                   double weight) const
    {
        static const double particle_colours[5][3] = {
            {0, 40, 100}, {0, 130, 255}, {255, 245, 160}, {255, 170, 0}, {160, 75, 0}};
        const BlendColor tint{1.0, 180.0 / 255.0, 0.0, 1.0};
        const double p = density;
        // The wrapped indices a and b only feed the hash. The position is computed from gx and gy,
        // so a cell beyond the seam gets the particle of its counterpart but is drawn where the
        // cell really is.
        int64_t a = gx;
        int64_t b = gy;
        if (period_x > 0)
        {
            // Each octave halves the cell side, so the number of cells in a period doubles. A
            // period of 4 in octave 0 is 8 in octave 1.
            const int64_t qx = period_x << o;
            const int64_t qy = period_y << o;
            // Moves an index by one period at most. With a period of 8, cell -1 becomes 7 and cell
            // 8 becomes 0. That is enough for windows around points inside the seamless region,
            // but an index more than one period away would stay outside.
            a += a < 0 ? qx : (a >= qx ? -qx : 0);
            b += b < 0 ? qy : (b >= qy ? -qy : 0);
        }
        // The seed goes into both halves of the word and the octave number into the upper half, so
        // that equal cell indices in different octaves hash differently. For seed 4, octave 0
        // gives 0x40004 and octave 1 gives 0x50004.
        const uint32_t octave_seed = (seed | (seed << 16)) ^ (o << 16);
        // The casts make the products wrap modulo 2^32, which is defined for unsigned numbers and
        // also covers negative cell indices.
        const uint32_t hash =
            ((static_cast<uint32_t>(a) * 702395077u) ^ (static_cast<uint32_t>(b) * 915488749u) ^ octave_seed) + 1u;
        const uint32_t cell_seed = hash ^ seed;
        // The argument k numbers the random values of a cell: 0 and 1 the offsets, 2 the rotation,
        // 3 the size, 4 the squash, 5 the opacity and 6 the choice of particle. These numbers are
        // part of the placement rules; exchanging two of them gives other pictures.
        const auto random = [&](uint32_t k) { return Zelk::Math::integer_noise(static_cast<int32_t>(cell_seed + k)); };
        const double chaos_x = probed ? probe_grey((gx + 0.5) * s, (gy + 0.5) * s) : chaos_h;
        // The shift is clamped to -1 to 1 and then scaled by density * s / 2. A particle centre
        // therefore stays within half a cell of its cell's centre at density 1, and within one and
        // a half cells at density 3. The window sizes in at() depend on this limit.
        const double x =
            (gx + 0.5) * s +
            std::clamp(2.0 * offset_h - 1.0 + chaos_x * (2.0 * random(0) - 1.0), -1.0, 1.0) * (p * (s * 0.5));
        const double y =
            (gy + 0.5) * s +
            std::clamp(2.0 * offset_v - 1.0 + chaos_v * (2.0 * random(1) - 1.0), -1.0, 1.0) * (p * (s * 0.5));
        // Rotation is counted in full turns, and its chaos spans half its value to either side:
        // 0.1 with chaos 0.3 gives -0.05 to 0.25 turns.
        const double angle = (rotation + rotation_chaos * (random(2) - 0.5)) * 6.283185307179586;
        // The probe is read at the particle's final position, so x and y must be known before the
        // size.
        const double z = unit((probed ? probe_grey(x, y) : size) + size_chaos * (2.0 * random(3) - 1.0));
        const double g = unit(squash + squash_chaos * (2.0 * random(4) - 1.0));
        // A squash of 0.5 leaves a square. Above it the width shrinks and below it the height:
        // 0.75 halves the width, 0.25 the height. Neither side can exceed s * p.
        const double width = ((z * (g < 0.5 ? 1.0 : 2.0 * (1.0 - g))) * s) * p;
        const double height = ((z * (g > 0.5 ? 1.0 : 2.0 * g)) * s) * p;
        const double alpha = unit(opacity + opacity_chaos * (2.0 * random(5) - 1.0));
        double total = 0.0;
        double largest = 0.0;
        double sums[5];
        for (int n = 0; n < 5; ++n)
        {
            total += chances[n];
            sums[n] = total;
            largest = std::max(largest, chances[n]);
        }
        // Index 5 stands for no particle and stays if no sum exceeds the limit.
        int index = 5;
        if (total > 2.220446049250313e-16)
        {
            // Scaling the sums by the largest chance leaves cells empty when that chance is below
            // 1. For chances 0.5, 0.5, 0, 0, 0 the total is 1 and the scaled sums are 0.25 and
            // then 0.5: a limit below 0.25 picks the first particle, below 0.5 the second, and the
            // upper half none. The cap just under the total lets a random value of 1 still find
            // the last particle when the largest chance is 1.
            const double limit = std::min(total - 2.220446049250313e-16, random(6) * total);
            for (int n = 0; n < 5 && index == 5; ++n)
                if (sums[n] * largest > limit)
                    index = n;
        }
        // Written as negated comparisons so that NaN is rejected too. It also keeps the divisions
        // by width and height below away from zero.
        if (index == 5 || !(alpha > 1e-7) || !(width > 0.0) || !(height > 0.0))
            return;
        const double dx = px - x;
        const double dy = py - y;
        // Quick rejection by the circle around the rectangle, whose squared radius is a quarter of
        // width² + height². The small tolerance keeps points at the corners for the exact test
        // below.
        if (dx * dx + dy * dy > (width * width + height * height) * 0.25 + 1e-10)
            return;
        // Turns the offset back by the particle's angle and scales it so that the rectangle spans
        // 0 to 1 in u and v, with its centre at 0.5.
        const double u = (std::cos(angle) * dx + std::sin(angle) * dy) / width + 0.5;
        const double v = (std::cos(angle) * dy - std::sin(angle) * dx) / height + 0.5;
        // Both borders belong to the particle, with a rounding allowance of one epsilon on the
        // lower side only.
        if (!(u >= -2.220446049250313e-16 && u <= 1.0 && v >= -2.220446049250313e-16 && v <= 1.0))
            return;
        BlendColor particle{particle_colours[index][0] / 255.0, particle_colours[index][1] / 255.0,
                            particle_colours[index][2] / 255.0, 1.0};
        // The tint is blended into the particle's colour first, and only the result is laid over
        // the record. The octave weight belongs to the second step, so it fades the particle and
        // not its tint. Opacity and weight are both at most 1 here, so their product needs no cap.
        get_blend_function(17)(particle, particle, tint, tint_amount);
        get_blend_function(0)(record, record, particle, alpha * weight);
    }

    Rgba at(double px, double py) const
    {
        // The window rows, top to bottom, for densities 1 and 3.
        static const std::vector<int64_t> rows_1 = {3, 3, 3};
        // These rows hold the cells that can reach the point. At density 3 a centre moves up to
        // 1.5 cells per axis, and a particle reaches 1.5 * sqrt(2), about 2.12 cells, from it.
        // Four rows up and two columns across leaves a gap of at least 2 cells, which is within
        // reach; three columns across leaves sqrt(1 + 4), about 2.24, which is not. So the
        // outermost row has five cells.
        static const std::vector<int64_t> rows_3 = {5, 7, 9, 9, 9, 9, 9, 7, 5};
        const std::vector<int64_t>& rows = density == 3 ? rows_3 : rows_1;
        const int64_t radius = static_cast<int64_t>(rows.size() / 2);
        const std::vector<double> w = weights();
        const uint32_t n = static_cast<uint32_t>(w.size());
        // Drawing starts from the default background and paints over it. Layers, rows and cells
        // must therefore be visited in exactly this order, or overlapping particles would cover
        // each other differently.
        BlendColor record{0.0, 20.0 / 255.0, 40.0 / 255.0, 1.0};
        // "Small on top" draws octave 0 (the largest cells) first, "Big on top" last.
        for (uint32_t layer = 0; layer < n; ++layer)
        {
            // Counts from the octaves that survived the cut. With three left, "Big on top" draws
            // 2, 1, 0.
            const uint32_t o = layer_order == 0 ? layer : n - 1 - layer;
            const double s = (1.0 / density) * (1.0 / repeats) / static_cast<double>(1u << o);
            // floor, not truncation, so that a point just below 0 falls into cell -1 and not into
            // cell 0.
            const int64_t x0 = static_cast<int64_t>(std::floor(px / s));
            const int64_t y0 = static_cast<int64_t>(std::floor(py / s));
            for (int64_t r = -radius; r <= radius; ++r)
            {
                // Turns a row's length into its reach to either side: 7 cells become -3 to 3.
                const int64_t h = (rows[static_cast<size_t>(r + radius)] - 1) / 2;
                for (int64_t c = -h; c <= h; ++c)
                    draw_cell(record, px, py, x0 + c, y0 + r, o, s, w[o]);
            }
        }
        return {record.red, record.green, record.blue, record.alpha};
    }
};

TEST(BomberComponents, ParticlesFollowThePlacementRules)
{
    struct Scene
    {
        const char* label;
        uint32_t density;
        uint32_t octave_mode;
        uint32_t layer_order;
        double details;
        double roughness;
        double chances[5];
        // Exclusive lower limit for how many of the 529 sample points must show a particle.
        int covered;
        bool probed = false;
    };
    // With the largest chance below 1 some cells hold no particle.
    const Scene scenes[] = {
        {"simple, small on top", 1, 0, 0, 1.0, 0.1, {1.0, 0.8, 0.6, 0.4, 0.2}, 200},
        {"balanced, big on top, density 3", 3, 2, 1, 2.0, 0.7, {1.0, 0.8, 0.6, 0.4, 0.2}, 200},
        {"half the cells empty", 1, 0, 0, 1.0, 0.1, {0.5, 0.5, 0.0, 0.0, 0.0}, 100},
        {"mapped chaos and size", 1, 0, 0, 1.0, 0.1, {1.0, 0.8, 0.6, 0.4, 0.2}, 40, true},
    };
    for (const Scene& scene : scenes)
        for (bool seamless : {false, true})
        {
            SCOPED_TRACE(std::string(scene.label) + (seamless ? ", seamless" : ""));
            ComponentBench bench;
            bench.variation = 7;
            Map& map = bench.create_map(L"Bomber4");
            ReferenceBomber reference;
            reference.density = scene.density;
            reference.octave_mode = scene.octave_mode;
            reference.layer_order = scene.layer_order;
            reference.details = scene.details;
            reference.roughness = scene.roughness;
            std::copy(std::begin(scene.chances), std::end(scene.chances), reference.chances);
            reference.probed = scene.probed;
            reference.apply(bench, map);
            bench.point(map, L"Variation").set_unsigned_value(3);
            // The bench's variation and the component's own are combined by XOR: 3 ^ 7 = 4.
            reference.seed = 3 ^ 7;
            bench.start_pass(map, 32, 32, 32.0, seamless);
            // At least two octaves must survive, or the octave weights and the layer order would
            // not be tested.
            ASSERT_GT(reference.weights().size(), 1u);
            if (seamless)
            {
                // Has to follow start_pass, since the seamless region is read from the running
                // map. One unit holds repeats * density cells of octave 0: 4 at density 1 and 12
                // at density 3.
                const int64_t cells = reference.repeats * reference.density;
                reference.period_x = cells * static_cast<int64_t>(std::lround(map.get_seamless_region_x()));
                reference.period_y = cells * static_cast<int64_t>(std::lround(map.get_seamless_region_y()));
                ASSERT_GT(reference.period_x, 0);
            }
            int covered = 0;
            for (int j = 0; j < 23; ++j)
                for (int i = 0; i < 23; ++i)
                {
                    // The odd fractions keep the points off the cell borders. The finest cells
                    // here have a side of 1/48, and neither 0.37 nor 0.61 is a multiple of that,
                    // so rounding can't put a point into a different cell on the two sides.
                    const double x = (i + 0.37) / 23.0;
                    const double y = (j + 0.61) / 23.0;
                    const Rgba expected = reference.at(x, y);
                    const Rgba got = rgba_of(bench.compute(map, x, y));
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(got[static_cast<size_t>(c)], expected[static_cast<size_t>(c)], 1e-12)
                            << "at " << x << ", " << y << " channel " << c;
                    // The background has no red, so any red must come from a particle. The count
                    // is a lower bound, as a particle without red would not be noticed.
                    covered += expected[0] > 1e-9 ? 1 : 0;
                }
            // Many points lie under a particle: the scene is not the background alone.
            EXPECT_GT(covered, scene.covered);
            bench.end_pass();
        }
}

TEST(BomberComponents, NoChanceLeavesTheBackground)
{
    for (const ExpectedClass& row : CLASSES)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        // With all chances at zero the total is zero, and no cell can choose a particle.
        for (int n = 1; n <= 5; ++n)
            bench.point(map, Zelk::Strings::format(L"Frequency%d", n)).set_real_value(0.0);
        bench.start_pass(map, 16, 16);
        for (double x : {0.01, 0.37, 0.5})
        {
            const SampleRecord r = bench.compute(map, x, 0.3);
            EXPECT_NEAR(r.red, 0.0, 1e-15);
            EXPECT_NEAR(r.green, 20.0 / 255.0, 1e-15);
            EXPECT_NEAR(r.blue, 40.0 / 255.0, 1e-15);
            // Only the map's own salt may have entered the checksum; empty cells add nothing to
            // it.
            EXPECT_EQ(r.checksum, merge_sample_checksum(0, map.get_checksum_salt()));
        }
    }
}

// Details 0, no tint, full opacity: the centre of a cell shows its own particle only, unclamped for HDR reads.
TEST(BomberComponents, HdrBomberKeepsColoursBeyondOne)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"BomberHDR");
    bench.point(map, L"Details").set_real_value(0.0);
    bench.point(map, L"TintAmount").set_real_value(0.0);
    bench.point(map, L"Size").set_real_value(1.0);
    bench.point(map, L"SizeChaos").set_real_value(0.0);
    // All five particles have the same colour, so it does not matter which one a cell chooses.
    for (int n = 1; n <= 5; ++n)
        bench.connect_constant(map, Zelk::Strings::format(L"Particle%d", n), {2.0, 2.0, 2.0, 1.0});
    bench.start_pass(map, 16, 16);
    // With the default of 10 repeats the two points are the centres of neighbouring cells. The
    // last argument asks for HDR: with it the 2.0 comes through, without it the sample is clipped
    // to 1.0.
    EXPECT_EQ(rgba_of(bench.sample(map, 0.05, 0.05, true)), (Rgba{2.0, 2.0, 2.0, 1.0}));
    EXPECT_EQ(rgba_of(bench.sample(map, 0.15, 0.05, false)), (Rgba{1.0, 1.0, 1.0, 1.0}));
}

// A roughness above 1 gives "Simple" weights above 1; the opacity handed to the blend stays at most 1, so an
// HDR particle never overshoots its own colour (here black over white: never below 0).
TEST(BomberComponents, OctaveWeightsAboveOneDoNotOvershoot)
{
    for (const wchar_t* name : {L"BomberHDR", L"Bomber4"})
    {
        SCOPED_TRACE(narrow(name));
        ComponentBench bench;
        Map& map = bench.create_map(name);
        bench.connect_grey(map, L"Roughness", 3.0);
        bench.point(map, L"TintAmount").set_real_value(0.0);
        bench.point(map, L"Details").set_real_value(2.0);
        bench.connect_constant(map, L"Background", {1.0, 1.0, 1.0, 1.0});
        for (int n = 1; n <= 5; ++n)
            bench.connect_constant(map, Zelk::Strings::format(L"Particle%d", n), {0.0, 0.0, 0.0, 1.0});
        bench.start_pass(map, 16, 16);
        size_t black = 0;
        for (int i = 0; i < 400; ++i)
        {
            // A grid of 20 x 20 points at a spacing of 1/40, covering the first half of the
            // picture in both directions.
            const Rgba c = rgba_of(bench.sample(map, (i % 20 + 0.5) / 40.0, (i / 20 + 0.5) / 40.0, true));
            for (int k = 0; k < 3; ++k)
                EXPECT_GE(c[k], 0.0);
            // Counts the points that turned completely black. Without at least one, the checks for
            // negative values could pass on the background alone.
            black += c[0] == 0.0 ? 1 : 0;
        }
        EXPECT_GT(black, 0u);
    }
}

TEST(BomberComponents, StoredModeOutsideItsListFailsThePass)
{
    // The 2.009 bombers refuse an index past their list when the pass starts.
    ComponentBench bench;
    bench.create_map(L"BomberHDR");
    const std::string text = bench.save_filter_text();
    const std::string from = "<TintMode value=\"8\"";
    // Guards the replacement below, which would otherwise start from a position that was not
    // found.
    ASSERT_NE(text.find(from), std::string::npos) << text;
    std::string damaged = text;
    damaged.replace(damaged.find(from), from.size(), "<TintMode value=\"10\"");
    try
    {
        // The exception has to come from this call. If loading succeeds, the next line reports the
        // failure.
        auto manager = bench.load_components(*ComponentBench::load_filter_text(damaged));
        ADD_FAILURE() << "index 10 loaded";
    }
    catch (const Zelk::Exception&)
    {
        // The list point refuses the index already at loading; either way it never renders.
    }
}

TEST(BomberComponents, ReusedThreadWindowsFollowTheNewSettings)
{
    // Each change is made between two passes that share one sampling context, so the second pass
    // finds the windows of the first still bound to it.
    const struct
    {
        const char* label;
        std::function<void(ComponentBench&, Map&)> change;
    } changes[] = {
        // Denser and more octaves: the windows bound to this context no longer fit.
        {"denser",
         [](ComponentBench& bench, Map& map) {
             bench.point(map, L"ParticlePerCell").set_unsigned_value(5);
             bench.point(map, L"Details").set_real_value(10.0);
         }},
        // The same shape of windows, other particles: the cells of the last pass are not reused.
        {"larger",
         [](ComponentBench& bench, Map& map) {
             bench.point(map, L"Size").set_real_value(0.9);
             bench.point(map, L"SizeChaos").set_real_value(0.0);
         }},
    };
    for (const wchar_t* name : {L"Bomber4", L"Bomber3", L"Bomber2"})
        for (const auto& change : changes)
        {
            SCOPED_TRACE(narrow(name) + " " + change.label);
            ComponentBench bench;
            Map& map = bench.create_map(name, L"B");
            bench.start_pass(map, 32, 32);
            // Created by hand and kept across both passes, with its size taken from the renderer
            // once the first pass has started.
            SamplingContext context(bench.renderer->get_sampling_context_slot_count() + 4);
            map.bind_sampling_context(context);
            // The first two points lie close together and the third far off, so windows are both
            // filled and moved before the settings change.
            for (double x : {0.3, 0.31, 0.7})
            {
                SampleRecord r;
                r.x = x;
                r.y = 0.4;
                map.compute_sample(r, context, nullptr, 0);
            }
            change.change(bench, map);
            bench.start_pass(map, 32, 32);
            map.bind_sampling_context(context);
            // Begins at 0.7, where the first pass ended. Windows kept by mistake would be hit at
            // once, because the point has not left their cells.
            for (double x : {0.7, 0.3, 0.31, 0.7})
            {
                SampleRecord reused;
                reused.x = x;
                reused.y = 0.4;
                map.compute_sample(reused, context, nullptr, 0);
                // The bench's own sample at the same point is the yardstick. Colour and checksum
                // must match exactly, so even a stale cell that does not show in the colour can be
                // noticed through the checksum.
                const SampleRecord fresh = bench.compute(map, x, 0.4);
                EXPECT_EQ(rgba_of(reused), rgba_of(fresh));
                EXPECT_EQ(reused.checksum, fresh.checksum);
            }
            // The context is destroyed at the end of this turn of the loop, so the map has to let
            // go of it first.
            map.unbind_sampling_context(context);
        }
}

// A particle source with a curve input left on its preset: the position bit asks the preset curve too.
TEST(BomberComponents, GradientParticleSource)
{
    GradientBench bench;
    Map& map = bench.create_map(L"Bomber4");
    bench.point(map, L"Particle1").connect(&bench.create_map(L"Color3Gradient3"));
    bench.point(map, L"Size").set_real_value(1.0);
    bench.point(map, L"SizeChaos").set_real_value(0.0);
    bench.point(map, L"TintAmount").set_real_value(0.0);
    bench.point(map, L"Details").set_real_value(0.0);
    // Leaves "Particle1" as the only particle that can be chosen, so the sample shows the
    // gradient.
    for (int n = 2; n <= 5; ++n)
        bench.point(map, Zelk::Strings::format(L"Frequency%d", n)).set_real_value(0.0);
    bench.start_pass(map, 16, 16);
    // The cell's centre maps to the middle of the particle's square, where the gradient shows Color2.
    const Rgba colour = rgba_of(bench.sample(map, 0.05, 0.05));
    const Rgba expected = {1.0, 250 / 255.0, 214 / 255.0, 1.0};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(colour[c], expected[c], 1e-12);
}

TEST(BomberComponents, CroppedParticleWarning)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Bomber4");
    ConnectionPoint& particle = bench.point(map, L"Particle1");
    PropertiesList properties;
    particle.get_properties(properties, PROPERTY_INTERFACE_ALL);
    // An unconnected particle input must not list the warning at all, and asking for it by name
    // must throw.
    for (const Property& property : properties)
        EXPECT_NE(property.get_name(), L"CroppedBomberParticleWarning");
    try
    {
        (void)particle.get_property(L"CroppedBomberParticleWarning", PROPERTY_INTERFACE_ORDINARY);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Connection point 'Particle1' is not samplable");
    }
    // The probe gets past the first condition, that something samplable is connected, and fails
    // the second, that it be size-independent. The different message shows which condition
    // refused.
    bench.connect_probe(map, L"Particle1");
    try
    {
        (void)particle.get_property(L"CroppedBomberParticleWarning", PROPERTY_INTERFACE_ORDINARY);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unable to get 'CroppedBomberParticleWarning' property when the component "
                                       L"connected to the particle input 'Particle1' is not size-independent");
    }
    // The image replaces the probe and meets both conditions, so the property is now listed and
    // can be read.
    particle.connect(&bench.create_map(L"Image3"));
    // Emptied so that the search below sees only what the input lists now.
    properties.clear();
    particle.get_properties(properties, PROPERTY_INTERFACE_ALL);
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [](const Property& p) { return p.get_name() == L"CroppedBomberParticleWarning"; });
    // An ASSERT, because the lines below dereference the iterator.
    ASSERT_NE(found, properties.end());
    EXPECT_EQ(found->get_type(), PROPERTY_FLAGGED_STRING);
    EXPECT_EQ(found->get_kind(), 6u);
    EXPECT_EQ(particle.get_property(L"CroppedBomberParticleWarning", PROPERTY_INTERFACE_ORDINARY).get_display_name(),
              L"Cropped Bomber Particle Warning");
}

// Hostile values on every greyscale input and far points: defined colours, no report under the sanitizers.
TEST(BomberComponents, HostileValues)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : {L"Bomber4", L"Bomber2", L"BomberHDR"})
        for (double v : hostile)
        {
            SCOPED_TRACE(narrow(name) + " " + std::to_string(v));
            ComponentBench bench;
            Map& map = bench.create_map(name);
            // Reads the visible inputs that accept a map and feeds them the value through a
            // connection, so it reaches the component as a sampled value and not as one set on the
            // point.
            for (ConnectionPoint* input : map.get_interface())
                if (input->get_type() == CONNECTION_POINT_GRAYSCALE && input->is_visible() &&
                    (input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    bench.connect_grey(map, input->get_name(), v);
            // Heavy settings on purpose. By the placement rules above, 5 particles per cell, 100
            // repeats and 11 octaves give a finest cell side of 1/512000. At x = 1e14 the cell
            // index would be about 5.1e19, more than a signed 64-bit integer can hold, so the cell
            // arithmetic is driven past its range.
            bench.point(map, L"ParticlePerCell").set_unsigned_value(5);
            bench.point(map, L"ParticleRepeats").set_unsigned_value(100);
            bench.point(map, L"Details").set_real_value(10.0);
            for (bool seamless : {false, true})
            {
                bench.start_pass(map, 16, 16, 2.0, seamless);
                // The hostile value also serves as a coordinate, so NaN and the infinities reach
                // the position arithmetic as well as the inputs.
                for (double x : {v, 0.5, -4300.0, 1e14})
                {
                    // Sampled without asking for HDR, so the channels are expected within 0 to 1.
                    // NaN is accepted as a result, an infinity is not.
                    const Rgba clipped = rgba_of(bench.sample(map, x, 0.25));
                    for (double channel : clipped)
                        EXPECT_TRUE(std::isnan(channel) || (channel >= 0.0 && channel <= 1.0));
                }
                bench.end_pass();
            }
        }
}

} // namespace
