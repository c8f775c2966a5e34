// The Dovazu Rere family: the neighbourhood and layer tables of the engine, the classes and their files, the HDR
// mode, masters and slaves, the warnings, the particles as rendered (with the values they publish to the
// particle value inputs), the generations' equivalence and hostile input.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/DovazuRere/DovazuRere.h"
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"
#include "PVNLibComponents/ExchangeInputFixture.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ParvaneTests
{

// A source whose bound is the unit square moved by Left: the content is 1 x 1, so its placement is always
// invertible, while a Left that is no finite number makes the rectangle none.
class BoundTestMap : public PVNLib::MapFrame<BoundTestMap>
{
public:
    BoundTestMap(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params)
        : MapFrame(manager, params)
    {
    }
    // Called from the most derived destructor body, where the object is still a BoundTestMap and
    // virtual calls still reach the overrides below. In a base destructor they no longer would.
    ~BoundTestMap() override { prepare_destruction(); }

    // Both answers are unconditional: the class accepts the bound it is asked about and says it
    // produces one. Whether that bound is usable is decided by left alone, so the adapter's own
    // check is what the test meets.
    bool can_generate_bounds(const PVNLib::MapBound&) const override { return true; }
    bool generate_bound() const override { return true; }

    // The base class initialises first, then the bound is built afresh from the current left.
    // Width and height stay 1 while the edges move: left = 0 gives the edges 0 and 1, left =
    // infinity gives infinity for both, and left = NaN gives NaN for both. The size therefore
    // never reveals the bad rectangle; the edges must be looked at.
    void initialize(PVNLib::Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        PVNLib::MapBound bound;
        bound.left = left;
        bound.right = left + 1.0;
        bound.bottom = 1.0;
        bound.width = 1.0;
        bound.height = 1.0;
        bound.second[0] = 1;
        bound.second[1] = 1;
        set_bound(bound);
    }

    // The colour is the position at which the map was read, unclamped, so a test can tell where
    // the adapter sent its sample. A read at x = 1.25 gives red 1.25 when passed through and 0.25
    // when the adapter mapped it onto the unit square.
    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext&, const PVNLib::MetadataStack*,
                        uint64_t) override
    {
        record.red = record.x;
        record.green = record.y;
        record.blue = 0.0;
        record.alpha = 1.0;
    }

    // The function-local static is built once, on the first call, and lives until the program
    // ends, so the returned reference can be kept.
    static const PVNLib::ClassInfo& get_class_info_static()
    {
        static const PVNLib::ClassInfo info(L"BoundTestMap", L"Bound Test Map", L"Test", PVNLib::PLACEMENT_MAPS, true,
                                            PVNLib::CLASS_TYPE_MAP);
        return info;
    }
    // Empty, as the map declares no connection points of its own; its one setting is the plain
    // field below, which tests write directly.
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }

    // Read in initialize and nowhere else. Writing it notifies nobody, so a test has to mark a
    // component changed before the next pass will pick the new value up.
    double left = 0.0;
};

} // namespace ParvaneTests

namespace PVNLib
{
using ParvaneTests::BoundTestMap;
// The class lives in ParvaneTests; the using-declaration above makes it nameable here without
// qualification. The adapter test creates it by the class name it is registered with.
PVN_REGISTER_COMPONENT(BoundTestMap)
} // namespace PVNLib

using namespace PVNLib;
using namespace PVNLib::DovazuRereMaths;
using namespace ParvaneTests;

namespace
{

// Runs the action once and turns its outcome into text: the narrowed message of a Zelk::Exception,
// or "no error" when it returns normally. Exceptions of another type are not caught and fail the
// calling test. Side effects made before a throw remain.
std::string message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Zelk::Exception& error)
    {
        return narrow(error.get_message());
    }
    return "no error";
}

// Chooses an entry of a list input by its index. For LayerOrder, for example, 0 puts the small
// particles on top and 1 the big ones.
void set_list(ComponentBench& bench, FilterComponent& component, const wchar_t* name, uint32_t index)
{
    bench.point(component, name).set_unsigned_value(index);
}

// The slave gets its master by name, so the master must already exist under that name. A pair that
// does not fit is reported by a Zelk::Exception, which the tests read through message_of; a slave
// that is no RenderableComponent throws std::bad_cast instead.
void link(FilterComponent& slave, const FilterComponent& master)
{
    dynamic_cast<RenderableComponent&>(slave).set_master_by_name(master.get_name());
}

// NaN compares unequal even to itself, so results that should be NaN are checked with std::isnan
// and not with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// ---- Engine tables ----

TEST(DovazuRereMaths, NeighbourhoodHoldsTheCellsThatReachTheCentreCell)
{
    // Both tables are indexed by d - 1. A neighbourhood has 2 * radius + 1 rows and its particle
    // count is the sum of the row widths. For d = 3 the radius is 4, which gives 9 rows: 5 + 7 + 5
    // * 9 + 7 + 5 = 69, the third entry below.
    const int32_t radius[20] = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
    const uint32_t particles[20] = {9,   25,  69,  109,  157,  213,  277,  393,  489,  585,
                                    689, 801, 989, 1133, 1277, 1429, 1665, 1849, 2049, 2241};
    for (uint32_t d = 1; d <= 20; ++d)
    {
        // A fresh object for each distance, so that no rows of a smaller neighbourhood can be left
        // over in a larger one.
        Neighbourhood n;
        build_neighbourhood(n, d);
        EXPECT_EQ(n.radius, radius[d - 1]) << d;
        EXPECT_EQ(n.particles, particles[d - 1]) << d;
        for (const uint32_t width : n.row_widths)
            EXPECT_GE(width, 3u) << d;
    }
    Neighbourhood three;
    build_neighbourhood(three, 3);
    // The full shape is checked for two distances, because different row widths could add up to
    // the same count. The corners are cut: the outer rows are 5 wide where the middle ones are 9.
    EXPECT_EQ(three.row_widths, (std::vector<uint32_t>{5, 7, 9, 9, 9, 9, 9, 7, 5}));
    Neighbourhood four;
    build_neighbourhood(four, 4);
    EXPECT_EQ(four.row_widths, (std::vector<uint32_t>{7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7}));
}

TEST(DovazuRereMaths, LayerTablesWeighTheLayers)
{
    LayerTable t;
    // At most four layers are asked for, but at roughness 0.1 just two remain. Each layer's cells
    // are half as wide as those of the layer before; halving is exact in binary, so the cell sizes
    // can be compared with EXPECT_EQ while the computed weights need a tolerance.
    build_layer_table(t, LAYERS_SIMPLE, 0.1, 0.1, 4, 0.0);
    ASSERT_EQ(t.count, 2u);
    EXPECT_EQ(t.entries[0].weight, 1.0);
    EXPECT_NEAR(t.entries[1].weight, 0.3686, 1e-4);
    EXPECT_EQ(t.entries[1].cell_size, 0.05);

    // The same table object is filled again and grows from two layers to four, so a build must
    // replace both the count and the entries of the one before. At roughness 0.5 the weights fall
    // in even steps: 1, 0.9, 0.8, 0.7.
    build_layer_table(t, LAYERS_SIMPLE, 0.5, 0.1, 4, 0.0);
    ASSERT_EQ(t.count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(t.entries[i].weight, 1.0 - 0.1 * i, 1e-6);

    // Details 2.5: four layers, the last at half weight.
    build_layer_table(t, LAYERS_SIMPLE, 1.0, 0.1, 4, 0.5);
    ASSERT_EQ(t.count, 4u);
    EXPECT_NEAR(t.entries[3].weight, 0.5, 1e-6);

    // Balanced layers are scaled so that the squares of their weights add up to 1, not the weights
    // themselves. The fifth layer has been halved four times, hence a cell of 0.1 / 16.
    build_layer_table(t, LAYERS_BALANCED, 0.7, 0.1, 5, 0.0);
    double sum = 0.0;
    for (uint32_t i = 0; i < t.count; ++i)
        sum += t.entries[i].weight * t.entries[i].weight;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(t.entries[4].cell_size, 0.1 / 16);

    // With no roughness nothing below the first layer carries weight, so the table shrinks to one
    // entry although eleven were allowed.
    build_layer_table(t, LAYERS_SIMPLE, 0.0, 0.1, 11, 0.0);
    EXPECT_EQ(t.count, 1u);
    // A roughness that is no number counts as 0; beyond the ends as the ends.
    LayerTable hostile;
    // Each mode gets one bad roughness: NaN acts like 0 and leaves one layer, 1e300 acts like the
    // upper end and keeps all eleven. The weights are then checked to be finite, since an
    // unclamped 1e300 could overflow while they are computed.
    build_layer_table(hostile, LAYERS_SIMPLE_NORMALIZED, NaN, 0.1, 11, 0.0);
    EXPECT_EQ(hostile.count, 1u);
    build_layer_table(hostile, LAYERS_BALANCED, 1e300, 0.1, 11, 0.0);
    EXPECT_EQ(hostile.count, 11u);
    for (uint32_t i = 0; i < hostile.count; ++i)
        EXPECT_TRUE(std::isfinite(hostile.entries[i].weight));
}

TEST(DovazuRereMaths, PointsOnTheRightAndBottomEdgesAreInside)
{
    // Centred on 0.5, this particle spans 0 to 1 in both directions. Both ends count as inside, so
    // x = 1 is accepted with u = 1 exactly, while 1 + 1e-12 is already out. A NaN coordinate fails
    // every ordered comparison and has to end up outside.
    Particle p;
    p.centre_x = 0.5;
    p.centre_y = 0.5;
    double u = 0;
    double v = 0;
    EXPECT_TRUE(map_to_particle(1.0, 1.0, p, u, v));
    EXPECT_EQ(u, 1.0);
    EXPECT_TRUE(map_to_particle(0.0, 0.5, p, u, v));
    EXPECT_FALSE(map_to_particle(1.0 + 1e-12, 0.5, p, u, v));
    EXPECT_FALSE(map_to_particle(NaN, 0.5, p, u, v));
}

TEST(DovazuRereMaths, RotationFoldsAndRandomizerHashes)
{
    // Pairs of rotation and folded result. Fractions wrap into 0 to 1, as -0.25 to 0.75 and 2.5 to
    // 0.5, but whole numbers depend on the side they come from: 2 and 3 stop at 1, while -1 stops
    // at 0. The last result is written as 1.15 - 1.0 because that double is not the one nearest
    // 0.15, and the comparison is exact.
    const double cases[][2] = {{1.0, 1.0}, {-1.0, 0.0}, {3.0, 1.0}, {-0.25, 0.75},
                               {2.5, 0.5}, {0.0, 0.0},  {2.0, 1.0}, {1.15, 1.15 - 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParticleValueInput::fold_rotation(c[0]), c[1]) << c[0];
    EXPECT_TRUE(std::isnan(ParticleValueInput::fold_rotation(NaN)));
    // Huge and infinite rotations end at once.
    EXPECT_GE(ParticleValueInput::fold_rotation(-1e300), 0.0);
    // No result is asserted for infinity; the point is that the call returns. Folding by repeated
    // subtraction would never finish here, since infinity minus 1 is still infinity.
    ParticleValueInput::fold_rotation(std::numeric_limits<double>::infinity());
    // The hash is pinned to one exact double. Any change in how it mixes its arguments would give
    // particles other random values and so alter the pictures of existing filters.
    EXPECT_EQ(ParticleValueInput::random_fraction(0, 1, 1), 0.4352999231778085);
}

// ---- Classes and files ----

namespace
{

// What a class of the family is expected to say about itself. The table is walked by the
// registration test and by the round-trip test, so a new row is covered by both.
struct FamilyClass
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    const wchar_t* category;
    uint32_t placement;
    // In the round-trip test this also serves as the mark of a slave: in this family the classes
    // that are not public are the ones that need a master and have a Preview.
    bool is_public;
};

const FamilyClass FAMILY[] = {
    {L"BomberPlus3", L"Dovazu Rere", L"Patterns", PLACEMENT_MAPS, true},
    {L"BomberPlus2", L"Dovazu Rere 6.003", L"Obsolete", PLACEMENT_OTHERS, true},
    {L"BomberPlus", L"Dovazu Rere 5.006", L"Obsolete", PLACEMENT_OTHERS, true},
    {L"ParticleAdapter", L"Particle Adapter", L"Patterns", PLACEMENT_MAPS, true},
    {L"BomberPlusParticleRandomizer2", L"Randomizer", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusNormalizedLayer", L"Normalized Layer", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusLayer", L"Layer", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCenterX", L"Center X", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCenterY", L"Center Y", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleRotation2", L"Rotation", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleSize", L"Size", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleSquash", L"Squash", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCornerX2", L"Corner X", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCornerY2", L"Corner Y", L"Slaves", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCornerX", L"Corner X 6.003", L"Obsolete", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleCornerY", L"Corner Y 6.003", L"Obsolete", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleRandomizer", L"Randomizer 5.006", L"Obsolete", PLACEMENT_OTHERS, false},
    {L"BomberPlusParticleRotation", L"Rotation 5.006", L"Obsolete", PLACEMENT_OTHERS, false},
};

} // namespace

TEST(DovazuRereClasses, RegisteredWithTheirInformation)
{
    ComponentBench bench;
    for (const FamilyClass& row : FAMILY)
    {
        SCOPED_TRACE(narrow(row.class_name));
        const ClassInfo& info = bench.create_map(row.class_name).get_class_info();
        EXPECT_EQ(info.get_class_name(), row.class_name);
        EXPECT_EQ(info.get_display_name(), row.display_name);
        EXPECT_EQ(info.get_category(), row.category);
        EXPECT_EQ(info.get_placement(), row.placement);
        EXPECT_EQ(info.is_public(), row.is_public);
        EXPECT_EQ(info.get_class_type(), CLASS_TYPE_MAP);
    }
}

// Each class is moved off its defaults before saving, because a value lost on the way would
// otherwise come back as the default and go unnoticed.
TEST(DovazuRereClasses, EveryClassRoundTripsOffItsDefaults)
{
    for (const FamilyClass& row : FAMILY)
    {
        SCOPED_TRACE(narrow(row.class_name));
        const std::wstring name = row.class_name;

        ComponentBench bench;
        Map& subject = bench.create_map(name);
        const bool slave = !row.is_public;
        if (slave)
        {
            // The master has to be of a generation the slave accepts. The 5.006 randomizer and
            // rotation go with BomberPlus, the current corner inputs with BomberPlus3, and the
            // rest, the 6.003 corners among them, with BomberPlus2.
            const wchar_t* master =
                name == L"BomberPlusParticleRandomizer" || name == L"BomberPlusParticleRotation" ? L"BomberPlus"
                : name == L"BomberPlusParticleCornerX2" || name == L"BomberPlusParticleCornerY2" ? L"BomberPlus3"
                                                                                                 : L"BomberPlus2";
            link(subject, bench.create_map(master, L"master"));
        }
        set_off_defaults(bench, subject);
        // True for the Dovazu Rere classes, which have two sets of inputs; the adapter's input is
        // called Source. HDR mode is switched on before the HDR input is connected, since a change
        // of mode can disconnect inputs.
        if (subject.get_interface().has_connection_point(L"ParticleInput"))
        {
            // The Property is a separate object: changing it has no effect on the component until
            // it is handed back through set_property.
            Property hdr = subject.get_property(L"HDRMode", 1);
            hdr.set_bool(true);
            subject.set_property(hdr);
            bench.connect_constant(subject, L"HDRParticleInput", {2, 1, 0.5, 1});
        }
        if (slave)
        {
            // Preview has no single type across the slaves: some hold an index, some a real number
            // and the rest a value that may be negative. The setter is therefore chosen from the
            // type the component reports.
            Property preview = subject.get_property(L"Preview", 1);
            if (preview.get_type() == PROPERTY_UNSIGNED)
                preview.set_unsigned(3);
            else if (preview.get_type() == PROPERTY_REAL)
                preview.set_real(0.75);
            else
                preview.set_value(-2.5);
            subject.set_property(preview);
        }
        expect_round_trip(bench, name);
        if (slave)
        {
            // A master link lost on saving would be missing from both texts and the round trip
            // would still match, so the saved text is searched for it.
            EXPECT_NE(bench.save_filter_text().find("master="), std::string::npos);
        }
    }
}

// ---- HDR mode ----

TEST(DovazuRereHdr, ModeSwitchesTheInputsAndCarriesTheBlendModeOver)
{
    ComponentBench bench;
    Map& rere = bench.create_map(L"BomberPlus3");
    auto& engine = dynamic_cast<DovazuRere&>(rere);
    for (const wchar_t* shown : {L"ParticleInput", L"Background", L"ParticleMode"})
        EXPECT_TRUE(bench.point(rere, shown).is_visible());
    for (const wchar_t* hidden : {L"HDRParticleInput", L"HDRBackground", L"HDRParticleMode"})
        EXPECT_FALSE(bench.point(rere, hidden).is_visible());

    // (mode before, HDR mode after)
    const uint32_t into[][2] = {{6, 0}, {8, 4}, {5, 3}, {14, 5}, {18, 9}, {9, 0}};
    // Dropping back to plain mode makes every round a real switch into HDR mode. That step also
    // carries the previous HDR choice back into ParticleMode, which is why the list is set after
    // it and not before.
    for (const auto& c : into)
    {
        engine.set_hdr_mode(false, false);
        set_list(bench, rere, L"ParticleMode", c[0]);
        engine.set_hdr_mode(true, false);
        EXPECT_EQ(bench.point(rere, L"HDRParticleMode").get_unsigned_value(), c[1]) << c[0];
    }
    // The way back uses the same pairs reversed: HDR mode 5 returns as 14. Modes 6 and 9 both
    // become 0 on the way in, so not every choice can survive a round trip.
    set_list(bench, rere, L"HDRParticleMode", 5);
    engine.set_hdr_mode(false, false);
    EXPECT_EQ(bench.point(rere, L"ParticleMode").get_unsigned_value(), 14u);

    // Switching on disconnects what fed the plain inputs.
    bench.connect_constant(rere, L"ParticleInput", {1, 0, 0, 1});
    // Checked before the switch too, so that the later EXPECT_FALSE proves a disconnection and not
    // a connection that was never made.
    EXPECT_TRUE(bench.point(rere, L"ParticleInput").is_connected());
    engine.set_hdr_mode(true, false);
    EXPECT_FALSE(bench.point(rere, L"ParticleInput").is_connected());
    EXPECT_TRUE(rere.clamps_output());

    // The 5.006 generation carries the mode the same way: Lighten there and back.
    Map& old = bench.create_map(L"BomberPlus");
    set_list(bench, old, L"ParticleMode", 5);
    dynamic_cast<DovazuRere&>(old).set_hdr_mode(true, false);
    EXPECT_EQ(bench.point(old, L"HDRParticleMode").get_unsigned_value(), 3u);
    dynamic_cast<DovazuRere&>(old).set_hdr_mode(false, false);
    EXPECT_EQ(bench.point(old, L"ParticleMode").get_unsigned_value(), 5u);
}

// The mode has to be applied first while loading: a mode change rearranges the inputs and may drop
// connections. The loaded copy must therefore show both, HDR mode on and its HDR input still
// connected.
TEST(DovazuRereHdr, StoredModeIsInForceBeforeTheConnectionsAreMade)
{
    ComponentBench bench;
    Map& rere = bench.create_map(L"BomberPlus3", L"rere");
    dynamic_cast<DovazuRere&>(rere).set_hdr_mode(true, false);
    bench.connect_constant(rere, L"HDRParticleInput", {3, 2, 1, 1});
    const std::string text = bench.save_filter_text();
    const auto root = ComponentBench::load_filter_text(text);
    const auto loaded = bench.load_components(*root);
    auto& copy = dynamic_cast<DovazuRere&>(*loaded->get_renderable_component(L"rere"));
    EXPECT_TRUE(copy.is_hdr_mode());
    EXPECT_TRUE(copy.get_interface().get_connection_point(L"HDRParticleInput")->is_connected());
    // The loaded filter is released by hand once the checks are done; copy refers into it and must
    // not be used after this.
    loaded->release();
}

// Stored component defaults in HDR mode keep the HDR list as it was stored; its SDR list is not carried over
// into it (that would lose the saved choice).
TEST(DovazuRereHdr, StoredDefaultsKeepTheModeListInForce)
{
    using namespace PVNLib::Serialization;
    for (const wchar_t* name : {L"BomberPlus3", L"BomberPlus2", L"BomberPlus"})
    {
        SCOPED_TRACE(narrow(name));
        // The stored defaults mimic a saved component: one child per setting, each with a
        // parameter named value. The numbers are chosen to tell the cases apart: a plain mode of 6
        // would be carried over as HDR mode 0, so finding 5 afterwards shows that the stored HDR
        // choice was left alone.
        DataItem stored(name);
        stored.add_unique_item(L"ParticleMode").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(6);
        stored.add_unique_item(L"HDRParticleMode").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(5);
        stored.add_unique_item(L"HDRMode").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(true);
        ComponentBench bench;
        // Must come before create_map, as a component takes its stored defaults when it is
        // created.
        ComponentDefaults::get_instance().set_defaults(name, stored);
        Map& rere = bench.create_map(name);
        EXPECT_TRUE(rere.get_property(L"HDRMode", 1).get_bool());
        EXPECT_TRUE(bench.point(rere, L"HDRParticleInput").is_visible());
        EXPECT_EQ(bench.point(rere, L"HDRParticleMode").get_unsigned_value(), 5u);
        EXPECT_EQ(bench.point(rere, L"ParticleMode").get_unsigned_value(), 6u);
    }
}

TEST(DovazuRereProperties, ListsHdrModeAndTheActionsOfItsGeneration)
{
    ComponentBench bench;
    Map& rere = bench.create_map(L"BomberPlus3");
    PropertiesList list;
    rere.get_properties(list, 1);
    std::vector<std::wstring> names;
    for (const Property& property : list)
        names.push_back(property.get_name());
    const auto hdr = std::find(names.begin(), names.end(), L"HDRMode");
    ASSERT_NE(hdr, names.end());
    // Counts from HDRMode to the end of the list, itself included, so ten properties follow it and
    // the last is AddParticleNormalizedLayer. Adding or removing a property behind HDRMode changes
    // this number.
    EXPECT_EQ(names.end() - hdr, 11);
    EXPECT_EQ(names.back(), L"AddParticleNormalizedLayer");
    // Asked with 4 in place of 1, the component leaves HDRMode out of its list.
    PropertiesList none;
    rere.get_properties(none, 4);
    for (const Property& property : none)
        EXPECT_NE(property.get_name(), L"HDRMode");

    // Each action's target is accepted by its master; the other generations' corner inputs are refused.
    for (const wchar_t* master_class : {L"BomberPlus3", L"BomberPlus2", L"BomberPlus"})
    {
        Map& master = bench.create_map(master_class);
        PropertiesList properties;
        master.get_properties(properties, 1);
        for (const Property& property : properties)
        {
            if (property.get_type() != PROPERTY_ADD_COMPONENT_ACTION)
                continue;
            // The first part of an action's target is the class it would create. Making that
            // component and linking it here does what the action promises, so an action that
            // offers a class its own master refuses is caught.
            Map& slave = bench.create_map(property.get_action_target().first);
            EXPECT_NO_THROW(link(slave, master)) << narrow(property.get_action_target().first);
        }
    }
    Map& old_corner = bench.create_map(L"BomberPlusParticleCornerX", L"corner");
    Map& current = bench.create_map(L"BomberPlus3", L"current");
    // The expected text is put together from the live objects, because describe_object is part of
    // the message and differs from one component to the next. Here the complaint is that the
    // master does not suit the slave.
    EXPECT_EQ(message_of([&] { link(old_corner, current); }),
              "Component current ('" + narrow(Zelk::describe_object(&current)) +
                  "') cannot be a master for component corner ('" + narrow(Zelk::describe_object(&old_corner)) + "').");
    Map& rotation = bench.create_map(L"BomberPlusParticleRotation2", L"rotation");
    Map& first = bench.create_map(L"BomberPlus", L"first");
    // This pair is refused with the other wording, that the slave does not suit the master, so
    // just the tail that distinguishes the two is looked for.
    EXPECT_NE(message_of([&] { link(rotation, first); }).find("cannot be a slave for component first"),
              std::string::npos);
}

// ---- Warnings ----

TEST_F(ExchangeFixture, DovazuRereWarnsOfCroppedParticlesUnlessAnAdapterFitsThem)
{
    set_image(PictureFormat::PNG8, 4, 4, [](int32_t x, int32_t) -> Rgba { return {0.25 * x, 0.5, 0.0, 1.0}; });
    Map& rere = create_map(L"BomberPlus3");
    ConnectionPoint& particle = point(rere, L"ParticleInput");
    // Lists the properties anew on each call, so the answer follows whatever is connected at that
    // moment. The same lambda is used before, during and after the image is connected.
    const auto warns = [&] {
        PropertiesList list;
        particle.get_properties(list, 1);
        for (const Property& property : list)
            if (property.get_name() == L"CroppedBomberParticleWarning")
                return true;
        return false;
    };
    EXPECT_FALSE(warns());
    EXPECT_EQ(message_of([&] { particle.get_property(L"CroppedBomberParticleWarning", 1); }),
              "Connection point 'ParticleInput' is not samplable");
    Map& image = create_map(L"Image3");
    particle.connect(&image);
    EXPECT_TRUE(warns());
    EXPECT_NO_THROW(particle.get_property(L"CroppedBomberParticleWarning", 1));
    // The handlers are bound to the component for one event class each and refuse the other.
    PropertiesList listed;
    ConnectionPoint::GetPropertiesListEventArgs list_event(particle, listed, 1);
    ConnectionPoint::GetPropertyEventArgs property_event(particle, L"CroppedBomberParticleWarning", 1);
    EXPECT_THROW(particle.get_property_handler()->invoke(list_event), Zelk::TypeCastError);
    EXPECT_THROW(particle.get_properties_list_handler()->invoke(property_event), Zelk::TypeCastError);

    // Unconnected, the required source is fed by its warning placeholder, which has a bound: no warning is
    // listed, and asking for it is refused as for a bounded source.
    Map& lone = create_map(L"ParticleAdapter", L"lone");
    PropertiesList none;
    point(lone, L"Source").get_properties(none, 1);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(),
                             [](const Property& p) { return p.get_name() == L"ParticleAdapterWarning"; }));
    EXPECT_EQ(message_of([&] { point(lone, L"Source").get_property(L"ParticleAdapterWarning", 1); }),
              "Unable to get 'ParticleAdapterWarning' property when the source connection is correct in BoundSetter "
              "'lone'");

    Map& adapter = create_map(L"ParticleAdapter", L"adapter");
    point(adapter, L"Source").connect(&image);
    // Takes the place of the direct connection to the image. The image is the same in both cases;
    // only the adapter between them makes the warning go away.
    particle.connect(&adapter);
    EXPECT_FALSE(warns());
    EXPECT_EQ(message_of([&] { point(adapter, L"Source").get_property(L"ParticleAdapterWarning", 1); }),
              "Unable to get 'ParticleAdapterWarning' property when the source connection is correct in BoundSetter "
              "'adapter'");
    // The probe has no bound to fit, which is the one state in which the adapter lists its own
    // warning.
    connect_probe(adapter, L"Source");
    PropertiesList list;
    point(adapter, L"Source").get_properties(list, 1);
    EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                            [](const Property& p) { return p.get_name() == L"ParticleAdapterWarning"; }));
}

TEST_F(ExchangeFixture, ParticleAdapterMapsTheUnitSquareOntoTheBound)
{
    // Red and green rise with the column and row, so a wrong position shows in the colour. Blue is
    // 2.0, beyond the plain range, so that clamped and unclamped reads can be told apart below;
    // the floating-point format keeps it.
    set_image(PictureFormat::PFM, 4, 4, [](int32_t x, int32_t y) -> Rgba { return {0.25 * x, 0.25 * y, 2.0, 1.0}; });
    Map& image = create_map(L"Image3");
    Map& adapter = create_map(L"ParticleAdapter");
    point(adapter, L"Source").connect(&image);
    // The pass has to start before the bound is read, since maps set their bounds while they are
    // initialised.
    start_pass(adapter, 4, 4, 1.0);
    ASSERT_TRUE(image.has_bound());
    const MapBound& bound = image.get_bound();
    // The image stretches over the unit square and mirrors beyond it: u = 1.6 shows u = 0.4, v = 1.1 shows 0.9.
    ASSERT_EQ(bound.second[0], 1);
    ASSERT_EQ(bound.second[1], 2);
    // Gives the reference colour: a point of the unit square is stretched linearly over the
    // image's bound and the image is read there directly, in HDR so that blue stays 2.0. The
    // adapter must return the same colour for the same point.
    const auto on_bound = [&](double u, double v) {
        return rgba_of(sample(image, bound.left + u * (bound.right - bound.left),
                              bound.top + v * (bound.bottom - bound.top), true));
    };
    EXPECT_EQ(rgba_of(compute(adapter, 0.6, 0.1)), on_bound(0.6, 0.1));
    // Outside the unit square the point is brought back first: v = 1.25 is read at 0.75, folded at
    // the edge and not wrapped to 0.25.
    EXPECT_EQ(rgba_of(compute(adapter, 1.5, 1.25)), on_bound(0.5, 0.75));
    EXPECT_EQ(rgba_of(compute(adapter, -0.5, 0.25)), on_bound(0.5, 0.25));
    // Plain reads are clamped, HDR reads are not.
    EXPECT_EQ(sample(adapter, 0.6, 0.1, false).blue, 1.0);
    EXPECT_EQ(sample(adapter, 0.6, 0.1, true).blue, 2.0);

    // Without a bound the source passes through.
    Map& plain = create_map(L"ParticleAdapter");
    connect_probe(plain, L"Source");
    start_pass(plain, 4, 4);
    EXPECT_EQ(rgba_of(compute(plain, 0.3, -0.7)), (Rgba{0.3, -0.7, 0.0, 1.0}));
}

TEST_F(ExchangeFixture, ParticleAdapterRefusesABoundThatIsNoFiniteRectangle)
{
    // A bound whose rectangle is no finite one, though its placement can be inverted, is refused as one that
    // cannot be mapped onto (it would send the source NaN points), and the adapter passes its source through
    // until a pass reads a bound it can map; a finite one is taken again afterwards.
    Map& adapter = create_map(L"ParticleAdapter", L"adapter");
    auto& source = dynamic_cast<BoundTestMap&>(create_map(L"BoundTestMap"));
    point(adapter, L"Source").connect(&source);
    for (const double left : {std::numeric_limits<double>::infinity(), NaN})
    {
        source.left = left;
        // Needed because left is a plain field: without the mark the pass would find nothing
        // changed and would not read the new bound.
        adapter.mark_changed();
        EXPECT_EQ(message_of([&] { start_pass(adapter, 4, 4); }),
                  "Unable to invert bound-space tranform for the component 'adapter'(PVNLib::ParticleAdapter)")
            << left;
        // A pass that finds nothing changed keeps what the failed one left: the source, passed through.
        start_pass(adapter, 4, 4);
        EXPECT_EQ(rgba_of(compute(adapter, 1.25, 0.5)), (Rgba{1.25, 0.5, 0.0, 1.0})) << left;
    }
    source.left = 0.0;
    adapter.mark_changed();
    start_pass(adapter, 4, 4);
    // The same point that came back as 1.25 while the adapter passed its source through is now
    // wrapped into the unit square, 1.25 - 1 = 0.25, which shows that the mapping is in use again.
    EXPECT_EQ(rgba_of(compute(adapter, 1.25, 0.5)), (Rgba{0.25, 0.5, 0.0, 1.0}));
}

// ---- Rendering ----

namespace
{

// A Dovazu Rere with one layer of particles that each cover exactly their cell (size 1, no chaos, density 1).
Map& covering_rere(ComponentBench& bench, const wchar_t* class_name = L"BomberPlus3")
{
    // Details 0 leaves a single layer. With the size fixed at 1 and no chaos the particles neither
    // overlap nor leave gaps, so each pixel depends on exactly one particle and the tests can work
    // out its value by hand.
    Map& rere = bench.create_map(class_name, L"rere");
    bench.point(rere, L"Details").set_real_value(0.0);
    bench.point(rere, L"Size").set_real_value(1.0);
    bench.point(rere, L"SizeChaos").set_real_value(0.0);
    return rere;
}

} // namespace

TEST(DovazuRereRendering, CoveringParticlesShowTheParticleEverywhere)
{
    ComponentBench bench;
    Map& rere = covering_rere(bench);
    bench.point(rere, L"ParticleInput").set_color_value({1.0, 0.5, 0.25, 1.0});
    for (const Rgba& pixel : bench.render(rere, 16, 16, 8.0))
        EXPECT_EQ(pixel, (Rgba{1.0, 0.5, 0.25, 1.0}));
    // With the particles fully transparent the background is what remains; 0.4 is the blue of its
    // default colour.
    bench.point(rere, L"Opacity").set_real_value(0.0);
    for (const Rgba& pixel : bench.render(rere, 16, 16, 8.0))
        EXPECT_NEAR(pixel[2], 0.4, 1e-6);
}

TEST(DovazuRereRendering, AChangeOfModeAfterARenderIsRenderedNext)
{
    ComponentBench bench;
    Map& rere = covering_rere(bench);
    bench.point(rere, L"ParticleInput").set_color_value({1.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(bench.render(rere, 2, 2, 8.0)[0], (Rgba{1.0, 0.0, 0.0, 1.0}));
    Property hdr = rere.get_property(L"HDRMode", 1);
    hdr.set_bool(true);
    rere.set_property(hdr);
    // The red was set on the plain input, which HDR mode does not read, so the particles take the
    // colour the HDR input holds untouched. A picture that stayed red would mean the engine kept
    // what it prepared for the first render.
    EXPECT_EQ(bench.render(rere, 2, 2, 8.0)[0], (Rgba{0.6, 0.8, 1.0, 1.0}));
}

TEST(DovazuRereRendering, ParticlesPublishTheirCentreToTheCentreInputs)
{
    ComponentBench bench;
    Map& rere = covering_rere(bench);
    Map& centre = bench.create_map(L"BomberPlusParticleCenterX", L"centre");
    link(centre, rere);
    bench.point(rere, L"ParticleInput").connect(&centre);
    // 10 repeats: cells of 0.1 sample units; at 40 pixels per unit each pixel row of 4 pixels shares a cell.
    const std::vector<Rgba> pixels = bench.render(rere, 8, 1, 40.0);
    for (int32_t x = 0; x < 8; ++x)
    {
        // The centre of the cell under the middle of the pixel. For x = 5: 5.5 / 4 = 1.375,
        // rounded down to cell 1, whose centre is (1 + 0.5) * 0.1 = 0.15.
        const double expected = (std::floor((x + 0.5) / 4.0) + 0.5) * 0.1;
        EXPECT_NEAR(pixels[static_cast<std::size_t>(x)][0], expected, 1e-12) << x;
    }
    // Without a master the input shows its preview.
    Map& alone = bench.create_map(L"BomberPlusParticleCenterX");
    for (const Rgba& pixel : bench.render(alone, 4, 4))
        EXPECT_EQ(pixel, (Rgba{0.5, 0.5, 0.5, 1.0}));
}

TEST(DovazuRereRendering, SlavesWithoutMasterShowTheirPreview)
{
    ComponentBench bench;
    const struct
    {
        const wchar_t* class_name;
        double grey;
    } rows[] = {{L"BomberPlusParticleSize", 1.0},
                {L"BomberPlusParticleCenterY", 0.5},
                {L"BomberPlusParticleSquash", 0.5},
                {L"BomberPlusParticleRotation2", 0.0},
                {L"BomberPlusLayer", 0.0},
                {L"BomberPlusNormalizedLayer", 0.33},
                {L"BomberPlusParticleRandomizer2", 0},
                {L"BomberPlusParticleCornerX2", 0.0},
                {L"BomberPlusParticleCornerY", 0.0},
                {L"BomberPlusParticleRotation", 0.0}};
    for (const auto& row : rows)
    {
        Map& slave = bench.create_map(row.class_name);
        SCOPED_TRACE(narrow(row.class_name));
        for (const Rgba& pixel : bench.render(slave, 4, 4))
        {
            EXPECT_NEAR(pixel[0], row.grey, 1e-15);
            EXPECT_EQ(pixel[1], pixel[0]);
            EXPECT_EQ(pixel[3], 1.0);
        }
    }
    // Randomizer 5.006 with preview 3 tenths: 0.7 of the minimum and 0.3 of the maximum.
    Map& old = bench.create_map(L"BomberPlusParticleRandomizer");
    // The preview picks a point between Minimum and Maximum in tenths. With Minimum left at its
    // default, red is 0.3 * 1.0 = 0.3 and green 0.3 * 0.5 = 0.15.
    Property preview = old.get_property(L"Preview", 1);
    preview.set_unsigned(3);
    old.set_property(preview);
    bench.point(old, L"Maximum").set_color_value({1.0, 0.5, 0.0, 1.0});
    const Rgba pixel = bench.render(old, 1, 1)[0];
    EXPECT_NEAR(pixel[0], 0.3, 1e-15);
    EXPECT_NEAR(pixel[1], 0.15, 1e-15);
    EXPECT_EQ(pixel[3], 1.0);
}

TEST(DovazuRereRendering, OlderGenerationsRenderTheCurrentPicture)
{
    std::vector<std::vector<Rgba>> pictures;
    for (const wchar_t* class_name : {L"BomberPlus3", L"BomberPlus2", L"BomberPlus"})
    {
        ComponentBench bench;
        Map& rere = bench.create_map(class_name);
        // Several settings are moved at once so that the particles differ in place, angle and
        // opacity, and the probe shows where in the particle each pixel was read. A generation
        // that draws its random numbers in another order would give another picture.
        bench.point(rere, L"ParticlePerCell").set_unsigned_value(3);
        bench.point(rere, L"RotationChaos").set_real_value(0.7);
        bench.point(rere, L"OffsetChaosH").set_real_value(0.6);
        bench.point(rere, L"OpacityChaos").set_real_value(0.4);
        set_list(bench, rere, L"ParticleMode", 9);
        set_list(bench, rere, L"LayerOrder", 1);
        bench.connect_probe(rere, L"ParticleInput");
        pictures.push_back(bench.render(rere, 24, 24, 12.0));
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    // Guards against a comparison of blank pictures. Index 300 is row 12, column 12 of the 24 wide
    // picture, so a corner and the middle must differ.
    EXPECT_NE(pictures[0].front(), pictures[0][300]);
}

// The older generations take their blend mode and layer order once per pass: a change between two renders is in the
// next picture, as the current generation shows it.
TEST(DovazuRereRendering, OlderGenerationsTakeTheirListsAtEachPass)
{
    std::vector<std::vector<Rgba>> pictures;
    for (const wchar_t* class_name : {L"BomberPlus3", L"BomberPlus2", L"BomberPlus"})
    {
        ComponentBench bench;
        Map& rere = bench.create_map(class_name);
        bench.point(rere, L"Details").set_real_value(1.0);
        bench.point(rere, L"SizeChaos").set_real_value(0.5);
        bench.connect_probe(rere, L"ParticleInput");
        // The picture is thrown away; the render is there so that the older generations have
        // already taken their lists once before these are changed.
        bench.render(rere, 16, 16, 12.0);
        set_list(bench, rere, L"ParticleMode", 2);
        set_list(bench, rere, L"LayerOrder", 1);
        pictures.push_back(bench.render(rere, 16, 16, 12.0));
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
}

TEST(DovazuRereRendering, MapsOnTheOldListsAreRefused)
{
    ComponentBench bench;
    Map& old = bench.create_map(L"BomberPlus2");
    Map& grey = bench.create_map(L"BomberPlusParticleSize");
    // check_connection returns 0 for an acceptable map and something else for a refusal. The older
    // generations take these lists once per pass, so a map that varies from point to point has no
    // use there; the current generation accepts one.
    for (const wchar_t* list : {L"ParticleMode", L"LayerOrder"})
        EXPECT_NE(bench.point(old, list).check_connection(&grey), 0) << narrow(list);
    Map& corner = bench.create_map(L"BomberPlusParticleCornerY");
    EXPECT_NE(bench.point(corner, L"Corner").check_connection(&grey), 0);
    Map& current = bench.create_map(L"BomberPlus3");
    EXPECT_EQ(bench.point(current, L"ParticleMode").check_connection(&grey), 0);
}

TEST(DovazuRereRendering, HostileSettingsAndFarPoints)
{
    ComponentBench bench;
    Map& rere = bench.create_map(L"BomberPlus3");
    bench.connect_probe(rere, L"ParticleInput");
    // The bad values arrive through connected maps, so they reach the engine during sampling and
    // not as settings of the component.
    for (const wchar_t* name : {L"Size", L"Rotation", L"OffsetH", L"Squash", L"SizeChaos", L"Opacity"})
        bench.connect_grey(rere, name, NaN);
    bench.connect_grey(rere, L"DepthMap", NaN);
    bench.connect_grey(rere, L"Roughness", std::numeric_limits<double>::infinity());
    bench.connect_grey(rere, L"ParticleMode", 1e300);
    bench.start_pass(rere, 8, 8);
    for (const double x : {0.3, 1e6, -1e9, 1e300, NaN})
    {
        const SampleRecord r = bench.compute(rere, x, 0.5);
        EXPECT_FALSE(std::isnan(r.red)) << x;
    }
    // Far away only the background is drawn.
    bench.disconnect(rere, L"Size");
    bench.disconnect(rere, L"Opacity");
    bench.start_pass(rere, 8, 8);
    EXPECT_NEAR(bench.compute(rere, 1e8, 0.5).blue, 0.4, 1e-6);

    // Details between 10 and 11 would need a twelfth layer: refused.
    ComponentBench other;
    Map& deep = other.create_map(L"BomberPlus3");
    other.point(deep, L"Details").set_real_value(10.0);
    EXPECT_NO_THROW(other.start_pass(deep, 4, 4));
    // Whole details give one layer more than their number, so 10 gives 11. A fractional part adds
    // another at partial weight, as 2.5 gives four.
    EXPECT_EQ(dynamic_cast<DovazuRere&>(deep).get_octaves_count(), 11u);
}

namespace
{

// Two covering layers whose particles show their layer: layer 0 red, layer 1 blue.
Map& two_coloured_layers(ComponentBench& bench)
{
    // Details 1 gives two layers and roughness 1 lets both draw at full weight. The normalized
    // layer runs from 0 to 1 over the layers, so the first takes Minimum and the second Maximum,
    // and the colour of a pixel names the layer on top.
    Map& rere = covering_rere(bench);
    bench.point(rere, L"Details").set_real_value(1.0);
    bench.point(rere, L"Roughness").set_real_value(1.0);
    Map& layer = bench.create_map(L"BomberPlusNormalizedLayer", L"layer");
    link(layer, rere);
    bench.point(layer, L"Minimum").set_color_value({1.0, 0.0, 0.0, 1.0});
    bench.point(layer, L"Maximum").set_color_value({0.0, 0.0, 1.0, 1.0});
    bench.point(rere, L"ParticleInput").connect(&layer);
    return rere;
}

// Renders through the bench's root with the seamless setting on, borrowing the root's Source and
// freeing it again afterwards. Despite the height, only the first row is returned, width pixels in
// all. They come from the high precision bitmap, so callers can compare to 1e-12.
std::vector<Rgba> render_seamless(ComponentBench& bench, Map& map, int32_t width, int32_t height, double size)
{
    ConnectionPoint& source = bench.point(bench.root(), L"Source");
    source.connect(&map);
    const auto block = bench.render_root(width, height, true, size);
    source.connect(nullptr);
    std::vector<Rgba> pixels;
    for (int32_t x = 0; x < width; ++x)
    {
        const auto& pixel = block->get_high_precision_bitmap().get_row(0)[x];
        pixels.push_back({pixel.channels[0], pixel.channels[1], pixel.channels[2], pixel.channels[3]});
    }
    return pixels;
}

} // namespace

TEST(DovazuRereRendering, LayerOrderAndDepthSortingDecideWhatIsOnTop)
{
    ComponentBench bench;
    Map& rere = two_coloured_layers(bench);
    // Small on top: the second layer (blue) is drawn last.
    for (const Rgba& pixel : bench.render(rere, 4, 4, 40.0))
        EXPECT_NEAR(pixel[2], 1.0, 1e-6);
    set_list(bench, rere, L"LayerOrder", 1);
    for (const Rgba& pixel : bench.render(rere, 4, 4, 40.0))
        EXPECT_NEAR(pixel[0], 1.0, 1e-6);

    // Depth (x + y) / 3 at the particle centres, across layers: the small particle whose centre lies above and
    // left of the big one's is drawn under it, the one below and right over it. Within layers the draw layer
    // decides first (Big on top: red).
    set_list(bench, rere, L"LayerOrder", 0);
    bench.connect_probe(rere, L"DepthMap");
    std::vector<Rgba> pixels = bench.render(rere, 10, 10, 100.0);
    // At 100 pixels per unit a big cell is 10 pixels wide, centred on 0.05, and a small one 5.
    // Pixel (2, 2) lies in the small particle centred on 0.025, whose depth 0.05 / 3 is below the
    // big one's 0.1 / 3, so red covers it. Pixel (7, 7) belongs to the centre 0.075 with depth
    // 0.15 / 3, so blue is on top.
    EXPECT_NEAR(pixels[2 * 10 + 2][0], 1.0, 1e-6);
    EXPECT_NEAR(pixels[7 * 10 + 7][2], 1.0, 1e-6);
    // Depth now sorts particles within their own layer and no longer across layers. Layer order 0
    // then decides between the two layers, and the small blue particles are on top at both pixels.
    set_list(bench, rere, L"DepthSorting", 1);
    pixels = bench.render(rere, 10, 10, 100.0);
    EXPECT_NEAR(pixels[2 * 10 + 2][2], 1.0, 1e-6);
    EXPECT_NEAR(pixels[7 * 10 + 7][2], 1.0, 1e-6);
}

TEST(DovazuRereRendering, ALayerOrderMapIsTakenAtTheSampledPoint)
{
    // One cell of each layer holds both points; the order map is black (Small on top) at the first point and
    // white (Big on top) at the second. The second point shows its own order whether or not the first point
    // was sampled before it in the same cells.
    ComponentBench bench;
    bench.sample_flow = true;
    Map& rere = two_coloured_layers(bench);
    // With one repeat the cells are 1 and 0.5 wide, so (0.1, 0.1) and (0.4, 0.1) share a cell in
    // both layers, and anything kept per cell from the first point is at hand for the second.
    bench.point(rere, L"ParticleRepeats").set_unsigned_value(1);
    Map& order = bench.create_map(L"Checker5", L"order");
    bench.point(order, L"Color1").set_color_value({0.0, 0.0, 0.0, 1.0});
    bench.point(order, L"Color2").set_color_value({1.0, 1.0, 1.0, 1.0});
    bench.point(rere, L"LayerOrder").connect(&order);
    bench.start_pass(rere, 40, 40, 40.0);
    const SampleRecord alone = bench.compute(rere, 0.4, 0.1);
    EXPECT_NEAR(alone.red, 1.0, 1e-6);
    // A new pass puts the engine back to its start, so the first point is now really sampled
    // before the second. The result must equal the one taken alone exactly, not within a
    // tolerance.
    bench.start_pass(rere, 40, 40, 40.0);
    EXPECT_NEAR(bench.compute(rere, 0.1, 0.1).blue, 1.0, 1e-6);
    const SampleRecord after = bench.compute(rere, 0.4, 0.1);
    EXPECT_EQ(after.red, alone.red);
    EXPECT_EQ(after.blue, alone.blue);
}

TEST(DovazuRereRendering, PublishedValuesKeepAllTheirBytes)
{
    // Pixel centres on the centres of cells 0.5 wide: every particle is sampled at (0.5, 0.5) and only the
    // published centre tells them apart; 0.25 and 0.75 differ in their high bytes only.
    ComponentBench bench;
    Map& rere = covering_rere(bench);
    bench.point(rere, L"ParticleRepeats").set_unsigned_value(2);
    Map& centre = bench.create_map(L"BomberPlusParticleCenterX");
    link(centre, rere);
    bench.point(rere, L"ParticleInput").connect(&centre);
    const std::vector<Rgba> pixels = bench.render(rere, 2, 1, 2.0);
    // Both values are exact in binary, so no tolerance is needed. If the particle's colour were
    // reused whenever part of the published value matched, the second pixel would repeat 0.25.
    EXPECT_EQ(pixels[0][0], 0.25);
    EXPECT_EQ(pixels[1][0], 0.75);
}

TEST(DovazuRereRendering, LayerAndRandomizerInputsReadTheirParticle)
{
    ComponentBench bench;
    Map& rere = covering_rere(bench);
    bench.point(rere, L"Details").set_real_value(0.0);
    Map& layer = bench.create_map(L"BomberPlusLayer");
    link(layer, rere);
    bench.point(layer, L"Offset").set_big_value(0.25);
    bench.point(rere, L"ParticleInput").connect(&layer);
    for (const Rgba& pixel : bench.render(rere, 4, 4, 10.0))
        EXPECT_EQ(pixel[0], 0.25); // layer 0 x 0.2 + 0.25

    Map& random = bench.create_map(L"BomberPlusParticleRandomizer2");
    link(random, rere);
    bench.point(rere, L"ParticleInput").connect(&random);
    // At 10 pixels per unit each pixel falls into a cell of its own, so the row shows the random
    // values of 20 particles.
    const std::vector<Rgba> first = bench.render(rere, 20, 1, 10.0);
    EXPECT_NE(first[0][0], first[19][0]);
    for (const Rgba& pixel : first)
        EXPECT_GT(pixel[0], 0.0);
    // The variation feeds the random values, so the same component with the same settings has to
    // give another row.
    bench.variation = 7;
    EXPECT_NE(bench.render(rere, 20, 1, 10.0), first);
}

TEST(DovazuRereRendering, OnlyTheFirstGenerationPublishesItsCornersUnwrapped)
{
    // Seamless over one repeat of 10 cells; the top-right corner of the last cell's particle lies on the right
    // edge of the repeat, which the current generation wraps to 0.
    std::vector<double> last;
    for (const auto& pair : {std::pair{L"BomberPlus3", L"BomberPlusParticleCornerX2"},
                             std::pair{L"BomberPlus", L"BomberPlusParticleCornerX"}})
    {
        ComponentBench bench;
        Map& rere = covering_rere(bench, pair.first);
        Map& corner = bench.create_map(pair.second);
        link(corner, rere);
        bench.point(corner, L"Corner").set_unsigned_value(1);
        bench.point(rere, L"ParticleInput").connect(&corner);
        std::vector<Rgba> pixels;
        // A failing render is turned into text so that its message appears in the test output. The
        // ASSERT below then stops the test before the empty pixels are indexed.
        const std::string error = message_of([&] { pixels = render_seamless(bench, rere, 10, 10, 10.0); });
        ASSERT_EQ(error, "no error");
        EXPECT_NEAR(pixels[0][0], 0.1, 1e-12);
        // The last of ten cells of 0.1 ends at 1.0, the edge of the repeat. The current generation
        // publishes that corner as 0, the first one as 1. The first pixel's corner, 0.1, is away
        // from the edge and the same for both.
        last.push_back(pixels[9][0]);
    }
    EXPECT_NEAR(last[0], 0.0, 1e-12);
    EXPECT_NEAR(last[1], 1.0, 1e-12);
}

TEST(DovazuRereRendering, CornerInputsPickTheCornerAMapSelects)
{
    // (grey of the "Corner" map, expected corner: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left)
    const std::pair<double, int> rows[] = {{2.4, 2}, {2.5, 3}, {7.0, 3}, {-1.0, 0}, {0.6, 1}, {NaN, 0}, {1e300, 0}};
    // Corners of the first cell, 0.1 wide, in the order of the corner numbers. A grey is rounded
    // to the nearest number with halves going up, so 2.4 is corner 2 and 2.5 corner 3. Values past
    // the ends are held to the ends, 7 to 3 and -1 to 0, but NaN and the huge 1e300 both give
    // corner 0.
    const double x[4] = {0.0, 0.1, 0.1, 0.0};
    const double y[4] = {0.0, 0.0, 0.1, 0.1};
    for (const auto& [grey, corner] : rows)
    {
        SCOPED_TRACE(grey);
        for (const bool vertical : {false, true})
        {
            ComponentBench bench;
            Map& rere = covering_rere(bench);
            Map& slave = bench.create_map(vertical ? L"BomberPlusParticleCornerY2" : L"BomberPlusParticleCornerX2");
            link(slave, rere);
            bench.connect_grey(slave, L"Corner", grey);
            bench.point(rere, L"ParticleInput").connect(&slave);
            // One pixel at 20 pixels per unit has its centre at 0.025, inside the first cell, so
            // the published corner is one of that cell's. Grey 2.5 selects bottom-left: 0 for the
            // X input and 0.1 for the Y input.
            EXPECT_NEAR(bench.render(rere, 1, 1, 20.0)[0][0], vertical ? y[corner] : x[corner], 1e-12);
        }
    }
}
