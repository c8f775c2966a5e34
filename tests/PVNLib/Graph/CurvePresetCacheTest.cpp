/*
 * Checks how the component manager shares curve presets: a preset's graph is built once, handed
 * out by reference count, and kept after the count drops to zero. References are taken by name or
 * attached to a connection point, and each must be given back before the manager is released, or
 * the release reports leftover components. The setup replaces the fixture's manager with one that
 * reads a presets item holding a single entry, Pair. The last test damages copies of that item to
 * show that a faulty graph already fails the manager's construction.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ServiceComponents.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Presets "Pair" (two maps, one feeding the other) and "Loop" (a map that names itself as its source).
DataItem make_presets()
{
    DataItem presets(L"CurvePresets");
    DataItem& index = presets.add_unique_item(L"Index");
    auto add_entry = [&](const wchar_t* id, const wchar_t* source) {
        DataItem& entry = index.add_item(L"CurvePreset");
        entry.add_parameter(TYPE_ID, L"id").set_id(id);
        entry.add_parameter(TYPE_ID, L"source").set_id(source);
        entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(id));
    };
    // Pair names pair_out as its curve, and pair_out in turn names pair_in as its source, so
    // resolving this one entry brings in both maps.
    add_entry(L"Pair", L"pair_out");
    DataItem& out = presets.add_item(L"TestMap");
    out.add_parameter(TYPE_ID, L"id").set_id(L"pair_out");
    out.add_unique_item(L"Source").add_parameter(TYPE_ID, L"source").set_id(L"pair_in");
    presets.add_item(L"TestMap").add_parameter(TYPE_ID, L"id").set_id(L"pair_in");
    return presets;
}

class CurvePresetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)DefaultCurve::get_class_info_static();
        // The manager made by the fixture knows no presets, so it is released and replaced before
        // the test body runs.
        fixture.manager->release();
        fixture.manager = std::make_unique<ComponentManager>(fixture.dispatcher, &presets);
    }

    // Declared before the fixture so that it is destroyed after it; the fixture's manager was
    // given this item's address.
    DataItem presets = make_presets();
    ModelFixture fixture;
};

TEST_F(CurvePresetCacheTest, LinearIsOneSharedDefaultCurve)
{
    ComponentManager& manager = *fixture.manager;
    EXPECT_TRUE(manager.is_curve_preset(L"Linear"));
    EXPECT_FALSE(manager.is_curve_preset(L"Other"));
    SamplableComponent* first = manager.get_curve_preset(L"Linear");
    EXPECT_EQ(first->get_class_info().get_class_name(), L"DefaultCurve");
    EXPECT_EQ(first->get_name(), L"service_defaultcurve 01");
    EXPECT_EQ(manager.get_curve_preset(L"Linear"), first);
    // Each get_curve_preset() call takes its own reference, even when it returns the same object:
    // two calls make 2. Two unreference calls bring it to 0, and a third throws instead of going
    // negative.
    EXPECT_EQ(manager.get_curve_preset_references(L"Linear"), 2);
    manager.unreference_curve_preset(L"Linear");
    manager.unreference_curve_preset(L"Linear");
    EXPECT_THROW(manager.unreference_curve_preset(L"Linear"), Zelk::StateError);
    EXPECT_EQ(manager.get_curve_preset_name(L"Linear"), L"Linear");
    EXPECT_EQ(manager.get_curve_preset_name(L"Pair"), L"Pair");
    EXPECT_THROW(manager.get_curve_preset_name(L"Other"), Zelk::StateError);
}

TEST_F(CurvePresetCacheTest, AttachMovesReferencesBetweenPresets)
{
    ComponentManager& manager = *fixture.manager;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    ConnectionPoint* point_a = &a.point(L"Amount");
    ConnectionPoint* point_b = &b.point(L"Amount");

    SamplableComponent* pair = manager.attach_curve_preset(L"Pair", point_a);
    EXPECT_EQ(manager.attach_curve_preset(L"Pair", point_b), pair);
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), 2);
    // Attaching a point to the preset it already holds must not count twice, so Pair stays at 2,
    // one for each point.
    EXPECT_EQ(manager.attach_curve_preset(L"Pair", point_a), pair);
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), 2);
    EXPECT_TRUE(pair->is_connected_to(point_a));

    // Attaching a point to another preset first gives up the old one: Pair falls from 2 to 1,
    // Linear rises to 1, and the point is no longer connected to Pair's curve.
    manager.attach_curve_preset(L"Linear", point_a);
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), 1);
    EXPECT_EQ(manager.get_curve_preset_references(L"Linear"), 1);
    EXPECT_FALSE(pair->is_connected_to(point_a));

    manager.release_curve_preset(point_a);
    manager.release_curve_preset(point_b);
    EXPECT_FALSE(manager.has_curve_preset(point_a));
    // The point gave up its preset two lines earlier, so a second release is an error, not a
    // silent no-op.
    EXPECT_THROW(manager.release_curve_preset(point_a), Zelk::StateError);
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), 0);
    // Unreferenced graphs stay cached until the manager is released.
    EXPECT_TRUE(manager.has_component(L"service_testmap 01"));
}

TEST_F(CurvePresetCacheTest, ReleaseReportsAReferencedPresetButCompletes)
{
    ComponentManager& manager = *fixture.manager;
    fixture.create_map(L"plain");
    // This reference is left open on purpose, so that the release below finds a preset still in
    // use.
    manager.get_curve_preset(L"Pair");
    try
    {
        manager.release();
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"Components storage still has components", 0), 0u);
    }
    // The error comes after the work is done: the ordinary map is gone and the release has been
    // counted.
    EXPECT_FALSE(manager.has_component(L"plain"));
    EXPECT_EQ(manager.get_release_count(), 1u);
    // The fixture releases again; give the preset back so that this release empties the graph.
    manager.unreference_curve_preset(L"Pair");
}

// Every construction that is given the presets builds each preset's graph once and removes it again: a broken
// definition fails the construction itself, and a good one leaves no graph and no component behind.
TEST_F(CurvePresetCacheTest, BrokenPresetGraphsFailTheManagerConstruction)
{
    DataItem looped = make_presets();
    DataItem& entry = *looped.get_item(L"Index").get_items().begin();
    // Points the entry straight at pair_in, the name the added Source item uses too, so that
    // following the sources never reaches an end.
    entry.get_parameter(L"source").set_id(L"pair_in");
    std::next(looped.get_items().begin())
        ->add_unique_item(L"Source")
        .add_parameter(TYPE_ID, L"source")
        .set_id(L"pair_in");
    DataItem missing = make_presets();
    // No item has this id, so the lookup itself fails, with a different exception type than the
    // loop.
    missing.get_item(L"Index").get_items().begin()->get_parameter(L"source").set_id(L"nowhere");

    EXPECT_THROW(ComponentManager(fixture.dispatcher, &looped), Zelk::RuntimeError);
    EXPECT_THROW(ComponentManager(fixture.dispatcher, &missing), DataItemNotFound);

    ComponentManager& manager = *fixture.manager;
    EXPECT_TRUE(manager.is_curve_preset(L"Pair"));
    // -1 means that no graph is held for the preset, unlike 0, which a built but unreferenced
    // preset reports.
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), -1);
    for (const auto& [name, component] : manager.get_components())
        EXPECT_NE(component->get_class_info().get_class_name(), L"TestMap") << Zelk::Strings::narrow(name);
}

} // namespace
