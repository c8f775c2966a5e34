/*
 * Loads whole filter files into a component graph, saves the graph again and compares the text
 * byte for byte with the file. The fixture class registers a filter's custom classes with the
 * dispatcher, then builds the manager from the same item tree; saving goes through both again, and
 * teardown releases the manager before the dispatcher. Other tests apply presets to the graph,
 * damage the tree so that loading fails partway, use the curve presets, and carry control locks
 * between the graph and a separate record.
 */
#include "../Graph/ComponentTestClasses.h"

#include "support/FilterText.h"

#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/NoteComponent.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// The curve presets resource: "Soft" is built from two maps, the second feeding the first.
DataItem make_curve_presets()
{
    DataItem presets(L"CurvePresets");
    DataItem& entry = presets.add_unique_item(L"Index").add_item(L"CurvePreset");
    // The id is the name under which the preset is asked for, and the source is the id of the
    // component that delivers its curve; it has to match the id of the first map below.
    entry.add_parameter(TYPE_ID, L"id").set_id(L"Soft");
    entry.add_parameter(TYPE_ID, L"source").set_id(L"soft_out");
    entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(L"Soft"));
    DataItem& out = presets.add_item(L"TestMap");
    out.add_parameter(TYPE_ID, L"id").set_id(L"soft_out");
    out.add_unique_item(L"Source").add_parameter(TYPE_ID, L"source").set_id(L"soft_in");
    // Comes after the map that names it as its source, so the connection can only be made once
    // both maps exist.
    presets.add_item(L"TestMap").add_parameter(TYPE_ID, L"id").set_id(L"soft_in");
    return presets;
}

class FilterLoadSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list of languages is shared by the whole process and outlives a single test, so
        // German is added only when it is not there yet. The notes and control names of the
        // fixtures have German texts.
        if (!Zelk::Languages::is_language_supported("de"))
            Zelk::Languages::add_language("de");
        ensure_test_point_type();
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        (void)NoteComponent::get_class_info_static();
        (void)RootComponent::get_class_info_static();
    }
    void TearDown() override
    {
        // The manager works with the dispatcher it was built with, so it has to go first. A test
        // whose load failed, or that never built one, has no manager here.
        if (manager)
        {
            manager->release();
            manager.reset();
        }
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    // Registers the filter's custom classes, then builds the manager from the filter item.
    void load(const DataItem& root)
    {
        // The components of the filter may be of these classes, so the classes have to be known
        // before the manager creates the components. Both items are optional, and missing groups
        // are passed as a null pointer.
        if (root.has_item(L"CustomClasses"))
            dispatcher.load_custom_classes(root.get_item(L"CustomClasses"),
                                           root.has_item(L"Groups") ? &root.get_item(L"Groups") : nullptr);
        // If the constructor throws, the assignment does not take place and the manager stays as
        // it was, which is null in a test that has not loaded anything yet.
        manager = std::make_unique<ComponentManager>(dispatcher, &curve_presets, root);
    }

    std::string save(const DataItem& original)
    {
        DataItem root(L"Filter");
        dispatcher.save_custom_classes(root, *manager);
        manager->save(root);
        // The filter's information is not part of the graph, so it is copied from the original to
        // make the whole text comparable.
        root.add_unique_item(original.get_item(L"Information"));
        return ParvaneTests::write_filter_text(dispatcher, *manager, root);
    }

    // Saves the graph together with the presets of the original filter. Each preset is applied to the graph
    // and stored back from it; the default preset goes last, so that the graph ends with its values. The
    // settings and notes of a preset are no business of the graph and are copied.
    std::string save_with_presets(const DataItem& original)
    {
        const DataItem& stored = original.get_item(L"Presets");
        DataItem presets(L"Presets");
        // Sends one preset through the graph: its controls and lighting are applied, then read
        // back from the components into the target. A value that the graph drops or changes on the
        // way shows up as a difference in the saved text.
        auto rebuild = [&](const DataItem& preset, DataItem& target) {
            LightingSettings lighting;
            RootComponent::read_lighting_settings(preset, lighting);
            manager->apply_preset(preset.get_item(L"Controls"), lighting);
            for (const auto& entry : preset.get_parameters())
                target.add_parameter(entry.second);
            target.add_unique_item(preset.get_item(L"Settings"));
            LightingSettings applied;
            // Fills the new "Controls" item from the graph and hands the lighting back separately;
            // the lighting is written into the preset itself, beside the controls.
            manager->store_preset(target.add_unique_item(L"Controls"), applied);
            RootComponent::write_lighting_settings(target, applied);
        };
        for (const DataItem& preset : stored.get_items())
            rebuild(preset, presets.add_item(L"Preset"));
        rebuild(stored.get_item(L"DefaultPreset"), presets.add_unique_item(L"DefaultPreset"));

        DataItem root(L"Filter");
        dispatcher.save_custom_classes(root, *manager);
        // Runs after the presets have been rebuilt, so the components are saved with the values of
        // the preset applied last.
        manager->save(root);
        root.add_unique_item(std::move(presets));
        root.add_unique_item(original.get_item(L"Information"));
        return ParvaneTests::write_filter_text(dispatcher, *manager, root);
    }

    // The manager is given the address of the curve presets and a reference to the dispatcher.
    // Members are destroyed in reverse order, so it is declared last to go before both.
    DataItem curve_presets = make_curve_presets();
    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
};

TEST_F(FilterLoadSaveTest, FixtureRoundTripsByteForByte)
{
    const std::string original = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("round_trip.pvxml"));
    ASSERT_FALSE(original.empty());
    std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(original);
    load(*root);

    // The graph is complete: connections inside the group and at the top level, the note's two texts.
    EXPECT_EQ(manager->get_root_map().get_name(), L"result");
    auto& top = dynamic_cast<TestMap&>(*manager->get_component(L"blend top"));
    // The connection is held by the connection point, so checking the name of the component behind
    // it shows that the id in the file was resolved to the right object.
    EXPECT_EQ(top.point(L"Source").get_connected_component()->get_name(), L"zebra");
    EXPECT_DOUBLE_EQ(top.point(L"Amount").get_value(), 0.25);
    auto& inner = dynamic_cast<TestMap&>(*manager->get_component(L"inner b"));
    EXPECT_EQ(inner.get_group_name(), L"group 01");
    EXPECT_EQ(inner.get_name_in_group(), L"groupped_testmap_02");
    EXPECT_DOUBLE_EQ(inner.point(L"Amount").get_value(), 2.0);
    Property text = manager->get_component(L"note 01")->get_property(L"Text", 1);
    EXPECT_EQ(text.get_localized_text().get_exact_value("de"), L"Notiz");
    EXPECT_EQ(text.get_localized_text().get_exact_value("en"), L"Note");
    // Loading has to end the dispatcher's serializing state; if it stayed set, the dispatcher
    // would still count as being in the middle of a load.
    EXPECT_FALSE(dispatcher.is_serializing());

    // Comparing the raw text also covers the order of items, the indentation and the line ends,
    // which a comparison of trees could miss.
    EXPECT_EQ(save(*root), original);
}

TEST_F(FilterLoadSaveTest, FilterWithControlsAndPresetsRoundTripsByteForByte)
{
    const std::string original =
        ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("presets_round_trip.pvxml"));
    ASSERT_FALSE(original.empty());
    std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(original);
    load(*root);

    auto& count = dynamic_cast<IntSliderControlComponent&>(*manager->get_component(L"intslider 01"));
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    count.get_unsigned_range(minimum, maximum);
    EXPECT_EQ(maximum, 8u); // a filter saved once is not clamped again
    EXPECT_EQ(count.get_unsigned(), 3u);
    EXPECT_EQ(count.get_localized_name().get_exact_value("de"), L"Anzahl");
    EXPECT_TRUE(dynamic_cast<CheckboxControlComponent&>(*manager->get_component(L"checkbox 01")).get_bool());
    auto& target = dynamic_cast<RenderableComponent&>(*manager->get_component(L"target"));
    EXPECT_EQ(target.get_interface().get_connection_point(L"Direction")->get_connected_component()->get_name(),
              L"angle 01");
    EXPECT_EQ(manager->get_component(L"inner")->get_group_name(), L"group 01");
    Property text = manager->get_component(L"note 01")->get_property(L"Text", 1);
    EXPECT_EQ(text.get_localized_text().get_exact_value("de"), L"Erste Zeile\r\nZweite Zeile");
    EXPECT_EQ(manager->count_connected_controls(), 3u);

    // The second preset sets the controls and the lighting it holds.
    const DataItem& strong = *root->get_item(L"Presets").get_items().begin();
    LightingSettings lighting;
    ASSERT_TRUE(RootComponent::read_lighting_settings(strong, lighting));
    manager->apply_preset(strong.get_item(L"Controls"), lighting);
    // Goes from 3 to 8, which is possible only because the slider kept its maximum of 8.
    EXPECT_EQ(count.get_unsigned(), 8u);
    EXPECT_FALSE(dynamic_cast<CheckboxControlComponent&>(*manager->get_component(L"checkbox 01")).get_bool());
    EXPECT_EQ(dynamic_cast<const RootComponent&>(manager->get_root_map()).get_lighting_settings().m_environment.m_name,
              L"Sky");

    // The graph holds the values of the strong preset at this point. The call applies the default
    // preset last, which brings the components back to the values in the file before they are
    // saved.
    const std::string saved = save_with_presets(*root);
    EXPECT_EQ(saved, original);
    // On a mismatch the saved text is also written to a file, where it can be compared with the
    // fixture by other tools.
    if (saved != original)
        std::ofstream("/tmp/presets_round_trip.saved.pvxml", std::ios::binary) << saved;
}

TEST_F(FilterLoadSaveTest, LoadingClampsIntegerSlidersOfOlderFiltersAndPresetsFollow)
{
    // Without the clamp flag (a filter written before it existed) the slider's maximum of 8 is lowered to
    // the six choices of the input it drives once the filter is loaded; the presets follow when updated.
    std::string text = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("presets_round_trip.pvxml"));
    // Has to match the fixture's line exactly, with its tabs and line end, so that erasing it
    // leaves no trace of the element.
    const std::string flag = "\t\t\t<ClampRange value=\"false\"/>\r\n";
    ASSERT_NE(text.find(flag), std::string::npos);
    text.erase(text.find(flag), flag.size());
    std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(text);
    load(*root);
    auto& count = dynamic_cast<IntSliderControlComponent&>(*manager->get_component(L"intslider 01"));
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    count.get_unsigned_range(minimum, maximum);
    EXPECT_EQ(maximum, 6u);
    // The value of 3 already lies within the lowered maximum, so loading leaves it alone.
    EXPECT_EQ(count.get_unsigned(), 3u);

    const DataItem& strong = *root->get_item(L"Presets").get_items().begin();
    // A preset made from the tree still holds 8, as loading the graph does not touch it. Updating
    // it through the manager brings the value down to the new maximum of 6.
    Preset preset(strong);
    manager->update_preset(preset);
    const DataItem* controls = &preset.get_controls();
    // Serves as a search key: the control's entry is found by a parameter of the same type, name
    // and value.
    DataParameter id(TYPE_ID, L"id");
    id.set_id(L"intslider 01");
    EXPECT_EQ(controls->get_item_with_parameter(id).get_item(L"Value").get_parameter(L"value").get_unsigned(), 6u);
}

TEST_F(FilterLoadSaveTest, ClampFlagWithoutValueKeepsClamping)
{
    std::string text = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("presets_round_trip.pvxml"));
    const std::string flag = "\t\t\t<ClampRange value=\"false\"/>\r\n";
    ASSERT_NE(text.find(flag), std::string::npos);
    // The element stays but loses its value, and this has to act like a missing element, giving a
    // maximum of 6, not like an explicit false.
    text.replace(text.find(flag), flag.size(), "\t\t\t<ClampRange/>\r\n");
    // The tree is a temporary that is gone after this statement, so the manager may not rely on it
    // once it has been built.
    load(*ParvaneTests::read_filter_text(text));
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    dynamic_cast<IntSliderControlComponent&>(*manager->get_component(L"intslider 01"))
        .get_unsigned_range(minimum, maximum);
    EXPECT_EQ(maximum, 6u);
}

TEST_F(FilterLoadSaveTest, CurvePresetsOfTheManagerAreUsable)
{
    load(*ParvaneTests::read_filter_text(
        ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("round_trip.pvxml"))));
    EXPECT_TRUE(manager->is_curve_preset(L"Soft"));
    SamplableComponent* soft = manager->get_curve_preset(L"Soft");
    ASSERT_NE(soft, nullptr);
    // The components behind a curve preset are marked as service components, and this mark keeps
    // them out of a saved filter.
    EXPECT_TRUE(soft->is_service_component());
    EXPECT_TRUE(dynamic_cast<TestMap&>(*soft).point(L"Source").is_connected());
    // Gives back the reference taken by get_curve_preset.
    manager->unreference_curve_preset(L"Soft");
}

TEST_F(FilterLoadSaveTest, BadFilesLeaveNothingBuilt)
{
    // Half of the text ends before the root element is closed, so it cannot be well-formed XML.
    const std::string original = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("round_trip.pvxml"));
    // Malformed XML and a schema violation fail in the reader, before any component exists.
    EXPECT_THROW(ParvaneTests::read_filter_text(original.substr(0, original.size() / 2)), SerializationError);
    std::string unknown = original;
    unknown.replace(unknown.find("<Note "), 6, "<Nope ");
    EXPECT_THROW(ParvaneTests::read_filter_text(unknown), SerializationError);
}

// One way to break a filter: the damage is done to the tree after it has been read, so the error
// is met while the graph is being built and not in the reader. The message is compared by its
// start only.
struct LoadFailure
{
    const char* name;
    std::function<void(DataItem&)> damage;
    const wchar_t* message_start;
};

TEST_F(FilterLoadSaveTest, FailedLoadsReleaseTheHalfBuiltGraph)
{
    const std::string original = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("round_trip.pvxml"));
    const std::vector<LoadFailure> cases = {
        {"no root", [](DataItem& root) { root.get_item(L"Components").remove_unique_item(L"Result"); },
         L"Cannot find root component in component manager"},
        {"unknown input",
         [](DataItem& root) {
             // The source exists in the filter, so the name of the input is the only thing that
             // cannot be resolved.
             DataItem& map = *std::next(root.get_item(L"Components").get_items().begin(), 0);
             map.add_unique_item(L"Nothing").add_parameter(TYPE_ID, L"source").set_id(L"zebra");
         },
         L"Connection point 'Nothing' not found in component interface"},
        {"twice grouped",
         [](DataItem& root) {
             // Listing the same group a second time makes its name appear twice, which is refused.
             DataItem copy = *root.get_item(L"GroupNames").get_items().begin();
             root.get_item(L"GroupNames").add_item(copy);
         },
         L"Group with name group 01 already exists in the list of group names"},
    };
    for (const LoadFailure& failure : cases)
    {
        SCOPED_TRACE(failure.name);
        std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(original);
        failure.damage(*root);
        // The dispatcher is shared by all the cases and still has the classes registered by the
        // case before, so they are removed before load registers them again.
        dispatcher.unload_custom_classes();
        try
        {
            load(*root);
            ADD_FAILURE() << "load succeeded";
        }
        catch (const Zelk::Exception& error)
        {
            EXPECT_EQ(error.get_message().rfind(failure.message_start, 0), 0u)
                << Zelk::Strings::narrow(error.get_message());
        }
        // The exception came out of the constructor, so no manager may remain, and the dispatcher
        // has to be out of its serializing state for the next load.
        EXPECT_FALSE(manager);
        EXPECT_FALSE(dispatcher.is_serializing());
    }
}

TEST_F(FilterLoadSaveTest, PresetFileWithLinearOrDuplicateFailsEveryConstruction)
{
    DataItem linear = make_curve_presets();
    // Renames the "Soft" entry to "Linear", a name that a presets file may not use for an entry of
    // its own.
    linear.get_item(L"Index").get_items().begin()->get_parameter(L"id").set_id(L"Linear");
    DataItem duplicate = make_curve_presets();
    // Adds the only entry a second time, so two entries share the id "Soft".
    duplicate.get_item(L"Index").add_item(*duplicate.get_item(L"Index").get_items().begin());
    EXPECT_THROW(ComponentManager(dispatcher, &linear), Zelk::RuntimeError);
    EXPECT_THROW(ComponentManager(dispatcher, &duplicate), Zelk::RuntimeError);
    // A manager cannot be built without curve presets: null is refused with a different exception
    // type and not taken as an empty set.
    EXPECT_THROW(ComponentManager(dispatcher, nullptr), Zelk::StateError);
}

TEST_F(FilterLoadSaveTest, SavingWritesOnlyTopLevelNonServiceComponents)
{
    // Built without a filter item, the manager still has a root component, which is why "Result"
    // is expected in the saved tree.
    manager = std::make_unique<ComponentManager>(dispatcher, &curve_presets);
    manager->create_component(L"TestMap", L"plain");
    // Brings the two maps behind "Soft" into the manager, so that there are service components for
    // the save to leave out.
    manager->get_curve_preset(L"Soft");
    DataItem root(L"Filter");
    manager->save(root);
    const DataItem& components = root.get_item(L"Components");
    // Counts only the listed items: "plain" is one, while "Result" is a unique item and is checked
    // on its own.
    EXPECT_EQ(components.get_items().size(), 1u);
    EXPECT_EQ(components.get_items().begin()->get_parameter(L"id").get_id(), L"plain");
    EXPECT_TRUE(components.has_item(L"Result"));
    EXPECT_TRUE(root.has_item(L"GroupNames"));
    // Saving adds unique items, so each save needs a fresh root; a second one into the same root
    // meets the items of the first.
    EXPECT_THROW(manager->save(root), DataItemAlreadyPresent);
    manager->unreference_curve_preset(L"Soft");
}

} // namespace

TEST_F(FilterLoadSaveTest, LocksComeFromAndGoToTheConnectedControls)
{
    std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(
        ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("presets_round_trip.pvxml")));
    load(*root);
    auto& count = dynamic_cast<IntSliderControlComponent&>(*manager->get_component(L"intslider 01"));
    count.set_locked(true);

    // From an empty record the entries appear without a change; a different lock afterwards is one.
    LocksInfo locks;
    locks.take_from_components(*manager);
    ASSERT_EQ(locks.get_control_locks().count(L"intslider 01"), 1u);
    EXPECT_TRUE(locks.get_control_locks().at(L"intslider 01"));
    // The note is a component of the filter but not a control, so it gets no entry.
    EXPECT_EQ(locks.get_control_locks().count(L"note 01"), 0u);
    EXPECT_FALSE(locks.is_changed());
    locks.take_from_components(*manager);
    EXPECT_FALSE(locks.is_changed());
    count.set_locked(false);
    // The record already has this slider as locked, so taking the unlocked state changes an
    // existing entry, and that sets the changed mark.
    locks.take_from_components(*manager);
    EXPECT_TRUE(locks.is_changed());

    // Entries without a control of that name are passed over.
    LocksInfo applied;
    // The slider was unlocked above, so a lock found afterwards can come only from this record.
    // The note exists without being a control, and the third name belongs to no component.
    applied.get_control_locks() = {{L"intslider 01", true}, {L"note 01", true}, {L"missing", true}};
    applied.apply_locks(*manager);
    EXPECT_TRUE(count.is_locked());
}
