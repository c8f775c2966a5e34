// The pattern masters and their element inputs: classes and add actions, which values a master publishes to
// the inputs below its colour, mortar and bevel (wrapped in the current generation, unwrapped in 5.006), the
// Randomizer, the Preview value outside a master's sampling, the full stack and a round trip with slaves.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/Patterns/PatternBench.h"

#include "PVNLibComponents/Patterns/PatternsPlus.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/Renderer.h"

#include <gtest/gtest.h>

#include <set>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A bench whose passes carry the sample flow, so that masters learn which values their slaves read.
struct FlowBench : PatternBench
{
    FlowBench() { sample_flow = true; }
};

Map& add_slave(ComponentBench& bench, const std::wstring& class_name, Map& master)
{
    return dynamic_cast<Map&>(*bench.manager->create_slave_component(class_name, master.get_name()));
}

// A master whose elements show exactly their colour input: no bevel, no chaos, one repeat.
Map& plain_master(ComponentBench& bench, const std::wstring& class_name)
{
    Map& master = bench.create_map(class_name);
    bench.point(master, L"BevelWidth").set_real_value(0.0);
    bench.point(master, L"Chaos").set_real_value(0.0);
    if (class_name.find(L"Tiles") == std::wstring::npos)
        bench.point(master, L"Repeat").set_unsigned_value(1);
    return master;
}

double published(ComponentBench& bench, Map& master, const std::wstring& slave_class, double x, double y,
                 bool seamless = false)
{
    Map& slave = add_slave(bench, slave_class, master);
    bench.point(master, L"Color").connect(&slave);
    bench.start_pass(master, 2, 2, 1.0, seamless);
    const double value = bench.sample(master, x, y, true).red;
    bench.disconnect(master, L"Color");
    return value;
}

} // namespace

TEST(PatternsPlus, ClassesInputsAndAddActions)
{
    FlowBench bench;
    const ExpectedClass masters[] = {
        {L"BricksPlus2", L"Bricks Plus", L"Patterns", PLACEMENT_MAPS},
        {L"PavementsPlus2", L"Pavements Plus", L"Patterns", PLACEMENT_MAPS},
        {L"TilesPlus2", L"Tiles Plus", L"Patterns", PLACEMENT_MAPS},
        {L"BricksPlus", L"Bricks Plus 5.006", L"Obsolete", PLACEMENT_OTHERS},
        {L"PavementsPlus", L"Pavements Plus 5.006", L"Obsolete", PLACEMENT_OTHERS},
        {L"TilesPlus", L"Tiles Plus 5.006", L"Obsolete", PLACEMENT_OTHERS},
    };
    for (const ExpectedClass& row : masters)
    {
        SCOPED_TRACE(narrow(row.class_name));
        Map& master = bench.create_map(row.class_name);
        expect_class_info(master.get_class_info(), row, CLASS_TYPE_MAP);
        PropertiesList properties;
        master.get_properties(properties, PROPERTY_INTERFACE_ALL);
        std::set<std::wstring> actions;
        for (const Property& property : properties)
            if (property.get_type() == PROPERTY_ADD_COMPONENT_ACTION)
                actions.insert(property.get_name());
        EXPECT_EQ(actions.size(), ELEMENT_VALUE_COUNT);
        const Property action = master.get_property(L"AddPatternsPlusElementCellTop", 1);
        EXPECT_EQ(action.get_display_name(), L"Add Cell Top");
        EXPECT_EQ(action.get_action_target().first, L"PatternsPlusElementCellTop");
        EXPECT_EQ(action.get_action_target().second, master.get_name());
        set_off_defaults(bench, master);
    }
    expect_inputs(get_component_class_registry().find(L"BricksPlus2")->get_class_interface_description(),
                  {L"Color", L"Mortar", L"MortarWidth", L"BevelWidth", L"Corners", L"Bond", L"BrickType", L"Repeat",
                   L"Chaos", L"Variation", L"Bevel"});
    expect_inputs(get_component_class_registry().find(L"TilesPlus")->get_class_interface_description(),
                  {L"Color", L"Mortar", L"MortarWidth", L"BevelWidth", L"Corners", L"RowShift", L"RepeatH", L"RepeatV",
                   L"Chaos", L"Variation", L"Bevel"});

    for (const ElementInputClass& entry : ELEMENT_INPUT_CLASSES)
    {
        SCOPED_TRACE(narrow(entry.class_name));
        Map& slave = bench.create_map(entry.class_name);
        const ClassInfo& info = slave.get_class_info();
        EXPECT_EQ(info.get_display_name(), entry.display_name);
        EXPECT_EQ(info.get_category(), L"Slaves");
        EXPECT_FALSE(info.is_public());
        EXPECT_EQ(slave.get_slavery_type(), 1u);
        // Alone, an element input shows its Preview value.
        bench.start_pass(slave, 2, 2);
        EXPECT_EQ(bench.sample(slave, 0.3, 0.3).red, entry.preview);
        EXPECT_EQ(bench.sample(slave, 0.3, 0.3).alpha, 1.0);
        // Unlinked, it requires its index of no master.
        MetadataDeclarationSet provided;
        MetadataDeclarationSet required;
        slave.collect_shared_values(provided, required);
        EXPECT_TRUE(provided.empty());
        ASSERT_EQ(required.size(), 1u);
        EXPECT_EQ(required.begin()->component, nullptr);
        EXPECT_EQ(required.begin()->index, entry.index);
        EXPECT_EQ(required.begin()->kind, static_cast<uint32_t>(METADATA_REQUIRES));
        EXPECT_EQ(required.begin()->size, 0u);
    }
    // A slave cannot serve a master of another family.
    Map& checker = bench.create_map(L"Checker5");
    EXPECT_ANY_THROW(bench.manager->create_slave_component(L"PatternsPlusElementLeft", checker.get_name()));
}

TEST(PatternsPlus, ElementInputReadsTheTableUnderItsMasterAsLinkedNow)
{
    PatternBench bench;
    Map& master = plain_master(bench, L"BricksPlus2");
    Map& slave = bench.create_map(L"PatternsPlusElementRight");
    bench.start_pass(slave, 2, 2);
    const uint64_t own_key = Map::get_shared_value_key(&slave, 15);
    // Linked after the pass began: the key of the sample names the master, not the input itself.
    slave.set_master_by_name(master.get_name());
    const double right = 0.375;
    MetadataStack table(nullptr);
    const double other = 0.9;
    table.entries[0] = {own_key, &other, sizeof other};
    table.entries[1] = {Map::get_shared_value_key(&master, 15), &right, sizeof right};
    SampleRecord record;
    slave.compute_sample(record, bench.scope->get_context(), &table, 0);
    EXPECT_EQ(record.red, right);
    EXPECT_EQ(record.blue, right);
    EXPECT_EQ(record.alpha, 1.0);
    // A matching entry without a value address, or a free entry before the key, gives the Preview value.
    table.entries[1].value = nullptr;
    slave.compute_sample(record, bench.scope->get_context(), &table, 0);
    EXPECT_EQ(record.red, 1.0);
    table.entries[1] = {0, nullptr, 0};
    table.entries[2] = {Map::get_shared_value_key(&master, 15), &right, sizeof right};
    slave.compute_sample(record, bench.scope->get_context(), &table, 0);
    EXPECT_EQ(record.red, 1.0);
}

TEST(PatternsPlus, PublishedEdgesOfBricks)
{
    FlowBench bench;
    Map& master = plain_master(bench, L"BricksPlus2");
    // (0.3, 0.08) lies in brick 1 of course 0: cell 0 .. 0.5 by 0 .. 1/6, element inside a mortar of 1/240.
    const double d = 1.0 / 240.0;
    const struct
    {
        const wchar_t* slave;
        double value;
    } rows[] = {
        {L"PatternsPlusElementCellLeft", 0.0},
        {L"PatternsPlusElementCellRight", 0.5},
        {L"PatternsPlusElementCellTop", 0.0},
        {L"PatternsPlusElementCellBottom", 1.0 / 6.0},
        {L"PatternsPlusElementCellCenterX", 0.25},
        {L"PatternsPlusElementCellCenterY", 1.0 / 12.0},
        {L"PatternsPlusElementLeft", d},
        {L"PatternsPlusElementRight", 0.5 - d},
        {L"PatternsPlusElementTop", d},
        {L"PatternsPlusElementBottom", 1.0 / 6.0 - d},
        {L"PatternsPlusElementCenterX", 0.25},
        {L"PatternsPlusElementCenterY", 1.0 / 12.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(narrow(row.slave));
        EXPECT_NEAR(published(bench, master, row.slave, 0.3, 0.08), row.value, 1e-15);
    }
    EXPECT_TRUE(dynamic_cast<PatternsPlus2&>(master).publishes(12));
    EXPECT_FALSE(dynamic_cast<PatternsPlus2&>(master).publishes(4));
}

TEST(PatternsPlus, GenerationsPublishWrappedAndUnwrappedTiles)
{
    FlowBench bench;
    // Tiles of 0.1: the tile under x = 1.25 is published at its place by the current generation, within the
    // first repetition by the 5.006 one.
    Map& current = plain_master(bench, L"TilesPlus2");
    Map& old = plain_master(bench, L"TilesPlus");
    EXPECT_NEAR(published(bench, current, L"PatternsPlusElementCellLeft", 1.25, 0.05), 1.2, 1e-12);
    EXPECT_NEAR(published(bench, old, L"PatternsPlusElementCellLeft", 1.25, 0.05), 0.2, 1e-12);
    EXPECT_NEAR(published(bench, old, L"PatternsPlusElementCellLeft", 0.25, 0.05), 0.2, 1e-12);

    // Seamless, the current bricks wrap the cell's corner into the region; 5.006 leaves it.
    Map& bricks = plain_master(bench, L"BricksPlus2");
    bench.point(bricks, L"Bond").set_unsigned_value(5); // "Stack 1"
    Map& old_bricks = plain_master(bench, L"BricksPlus");
    bench.point(old_bricks, L"Bond").set_unsigned_value(1); // "Running 1/3"
    bench.point(bricks, L"Bond").set_unsigned_value(1);
    // Course 1 at x = 0.1: the brick starts a third of a brick left of 0.
    EXPECT_NEAR(published(bench, bricks, L"PatternsPlusElementCellLeft", 0.1, 0.25, true), 2.0 - 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(published(bench, old_bricks, L"PatternsPlusElementCellLeft", 0.1, 0.25, true), -1.0 / 6.0, 1e-12);
}

TEST(PatternsPlus, RandomizerIsOneValuePerElement)
{
    FlowBench bench;
    Map& master = plain_master(bench, L"BricksPlus2");
    Map& randomizer = add_slave(bench, L"PatternsPlusElementID", master);
    bench.point(master, L"Color").connect(&randomizer);
    bench.point(master, L"Mortar").set_color_value({0.0, 0.0, 0.0, 1.0});
    bench.start_pass(master, 2, 2);
    const double a = bench.sample(master, 0.1, 0.05, true).red;
    EXPECT_EQ(bench.sample(master, 0.4, 0.12, true).red, a);
    const double b = bench.sample(master, 0.6, 0.05, true).red;
    EXPECT_NE(a, b);
    EXPECT_GT(a, 0.0);
    EXPECT_LE(a, 1.0);
    bench.point(randomizer, L"Variation").set_unsigned_value(2);
    bench.start_pass(master, 2, 2);
    EXPECT_NE(bench.sample(master, 0.1, 0.05, true).red, a);
    // Element 1 (column 0, row 0), variation 2, render variation 1, as the hash gives it.
    uint32_t n = (2u * 521u) ^ ((1u << 16) + 1u);
    n = (n << 13) ^ n;
    const uint32_t m = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    EXPECT_DOUBLE_EQ(bench.sample(master, 0.1, 0.05, true).red, 1.0 - m / 2147483648.0);
}

TEST(PatternsPlus, MortarOnlyAndTheStack)
{
    FlowBench bench;
    // 5.006 with a mortar width of 1: nothing is published, the slave under Mortar shows its Preview.
    Map& old = plain_master(bench, L"BricksPlus");
    Map& right = add_slave(bench, L"PatternsPlusElementCellRight", old);
    bench.point(old, L"MortarWidth").set_real_value(1.0);
    bench.point(old, L"Mortar").connect(&right);
    bench.start_pass(old, 2, 2);
    EXPECT_EQ(bench.sample(old, 0.3, 0.08, true).red, 1.0);
    bench.point(old, L"MortarWidth").set_real_value(0.05);
    bench.start_pass(old, 2, 2);
    EXPECT_EQ(bench.sample(old, 0.499, 0.08, true).red, 0.5);

    // A stack already full of other keys cannot take the master's value.
    Map& master = plain_master(bench, L"BricksPlus2");
    Map& left = add_slave(bench, L"PatternsPlusElementLeft", master);
    bench.point(master, L"Color").connect(&left);
    bench.start_pass(master, 2, 2);
    MetadataStack full{};
    double other = 0.0;
    for (uint64_t k = 0; k < METADATA_STACK_SIZE; ++k)
        full.entries[k] = {k + 1, &other, 8};
    SampleRecord record;
    record.x = 0.3;
    record.y = 0.08;
    EXPECT_THROW(master.sample_hdr_cached(record, bench.scope->get_context(), &full, 0), MetadataStackOverflow);
    // With room left the caller's entries stay in front of the master's.
    full.entries[31] = {};
    EXPECT_NO_THROW(master.sample_hdr_cached(record, bench.scope->get_context(), &full, 0));
}

TEST(PatternsPlus, RoundTripWithSlaves)
{
    FlowBench bench;
    Map& master = plain_master(bench, L"PavementsPlus2");
    Map& slave = add_slave(bench, L"PatternsPlusElementCenterY", master);
    Property preview = slave.get_property(L"Preview", 1);
    preview.set_value(0.7);
    slave.set_property(preview);
    Map& randomizer = add_slave(bench, L"PatternsPlusElementID", master);
    set_off_defaults(bench, randomizer);
    bench.point(master, L"Color").connect(&slave);
    const std::string text = bench.save_filter_text();
    EXPECT_NE(text.find("<Preview value=\"0.69999999999999996\"/>"), std::string::npos) << text;
    EXPECT_EQ(bench.reloaded_filter_text(text), text);
}

// A master inside another master's colour: an element input of the outer master below the inner one still
// reads the outer master's value through the inner master's copy of the stack.
TEST(PatternsPlus, NestedMastersPassOuterValuesOn)
{
    FlowBench bench;
    Map& outer = plain_master(bench, L"BricksPlus2");
    Map& inner = plain_master(bench, L"TilesPlus2");
    bench.point(inner, L"MortarWidth").set_real_value(0.0);
    Map& right = add_slave(bench, L"PatternsPlusElementCellRight", outer);
    bench.point(inner, L"Color").connect(&right);
    bench.point(outer, L"Color").connect(&inner);
    bench.start_pass(outer, 2, 2);
    EXPECT_DOUBLE_EQ(bench.sample(outer, 0.3, 0.08, true).red, 0.5);
    EXPECT_DOUBLE_EQ(bench.sample(outer, 0.7, 0.08, true).red, 1.0);
    // Sampled on its own, the inner master has no outer values to pass on: the input shows its Preview.
    bench.start_pass(inner, 2, 2);
    EXPECT_DOUBLE_EQ(bench.sample(inner, 0.3, 0.08, true).red, 1.0);
}

TEST(PatternsPlus, ElementShapesFollowMortarChaosBevelAndCorners)
{
    // Chaos 0 centres the element in its cell; Chaos 1 moves it by the seed's draws (seed 0: 54236 and
    // 1401083493 over 2^31 - 1); MortarWidth 0 fills the cell.
    using Shape = PatternsPlus2::ElementShape;
    const Shape centred = PatternsPlus2::make_element_shape(0, 1.0, 0.5, 0.1, 0.2, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(centred.left, 0.025);
    EXPECT_DOUBLE_EQ(centred.top, 0.025);
    EXPECT_DOUBLE_EQ(centred.right, 0.975);
    EXPECT_DOUBLE_EQ(centred.bottom, 0.475);
    EXPECT_DOUBLE_EQ(centred.bevel, 0.2 * 0.225);
    EXPECT_EQ(centred.corner, 0.0);
    EXPECT_EQ(centred.cell_left, 0.0);
    EXPECT_EQ(centred.cell_top, 0.0);
    EXPECT_EQ(centred.cell_width, 1.0);
    EXPECT_EQ(centred.cell_height, 0.5);
    const Shape moved = PatternsPlus2::make_element_shape(0, 1.0, 0.5, 0.1, 0.2, 0.0, 1.0);
    EXPECT_EQ(moved.left, (54236 * 4.656612875245797e-10 * 0.05 - 0.025) * 1.0 + 0.025);
    EXPECT_EQ(moved.top, (1401083493 * 4.656612875245797e-10 * 0.05 - 0.025) * 1.0 + 0.025);
    const Shape full = PatternsPlus2::make_element_shape(7, 1.0, 0.5, 0.0, 0.2, 0.0, 1.0);
    EXPECT_EQ(full.left, 0.0);
    EXPECT_EQ(full.right, 1.0);

    PatternBench bench;
    auto& master = dynamic_cast<PatternsPlus2&>(bench.create_map(L"BricksPlus2"));
    bench.start_pass(master, 2, 2, 1.0, false);
    const Shape rounded = PatternsPlus2::make_element_shape(0, 1.0, 0.5, 0.1, 0.0, 0.5, 0.0);
    struct Case
    {
        const Shape& shape;
        double x;
        double y;
        int32_t id;
        double profile;
    };
    const Case cases[] = {
        {centred, 0.025 - 1e-17, 0.25, 5, 1e-17 / (0.2 * 0.225)}, // within eps of the edge: inside
        {centred, 0.024, 0.25, 0, 0.0},                           // in the mortar
        {centred, 0.5, 0.25, 5, 1.0},                             // past the bevel
        {rounded, 0.025, 0.025, 0, 0.0},                          // outside the rounded corner
        {rounded, 0.5, 0.03, 5, 1.0},                             // BevelWidth 0: profile 1 inside
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        PatternsPlus2::Result result;
        result.element_id = 5;
        result.local_x = c.x;
        result.local_y = c.y;
        master.apply_element_shape(c.shape, result);
        EXPECT_EQ(result.element_id, c.id);
        EXPECT_NEAR(result.profile, c.profile, 1e-12);
    }
}

TEST(PatternsPlus, TheObsoleteShapeKeepsTheCellCentreBeforeTheRepeatCounts)
{
    // Bricks Plus 5.006 repeats the pattern three times: the centre of a standard brick's cell at origin
    // (1, 2) is (1.25, 2 + 1/12) before the division and a third of it after, as in the current generation.
    PatternBench bench;
    auto& obsolete = dynamic_cast<PatternsPlus&>(bench.create_map(L"BricksPlus"));
    auto& current = dynamic_cast<PatternsPlus2&>(bench.create_map(L"BricksPlus2"));
    bench.start_pass(obsolete, 2, 2);
    bench.start_pass(current, 2, 2);
    const PatternsPlus::ElementShape shape = PatternsPlus::make_element_shape(0, 0.5, 1.0 / 6.0, 0.1, 0.2, 0.0, 0.0);
    PatternsPlus::Result old_result;
    PatternsPlus2::Result new_result;
    old_result.origin_x = new_result.origin_x = 1.0;
    old_result.origin_y = new_result.origin_y = 2.0;
    obsolete.apply_element_shape(shape, old_result);
    current.apply_element_shape(shape, new_result);
    EXPECT_EQ(old_result.unscaled_center_x, 1.25);
    EXPECT_EQ(old_result.unscaled_center_y, 2.0 + 1.0 / 12.0);
    EXPECT_EQ(old_result.center_x, 1.25 / 3.0);
    EXPECT_EQ(old_result.center_y, (2.0 + 1.0 / 12.0) / 3.0);
    EXPECT_EQ(new_result.center_x, old_result.center_x);
    EXPECT_EQ(new_result.center_y, old_result.center_y);
    EXPECT_EQ(old_result.shape.right, shape.right);
}
