// Presets of a filter: applying, storing and updating the values of its controls.
#include "../Graph/ComponentTestClasses.h"

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Updates a preset holding a copy of the controls and answers the preset's new "Controls" item.
std::unique_ptr<DataItem> update_controls(ComponentManager& manager, const DataItem& controls)
{
    Preset preset;
    preset.set_controls(std::make_unique<DataItem>(controls));
    manager.update_preset(preset);
    return std::make_unique<DataItem>(preset.get_controls());
}

// Connects the component to the first free input of the root that takes it; false when the root has none.
bool connect_to_root(ComponentManager& manager, RenderableComponent& component)
{
    for (ConnectionPoint* point : manager.get_root_map().get_interface())
    {
        if (point->is_visible() && !point->is_connected() && point->check_connection(&component) == 0)
        {
            point->connect(&component);
            return true;
        }
    }
    return false;
}

DataItem& add_entry(DataItem& controls, const wchar_t* class_name, const wchar_t* id)
{
    DataItem& entry = controls.add_item(class_name);
    entry.add_parameter(TYPE_ID, L"id").set_id(id);
    return entry;
}

void add_unsigned_value(DataItem& entry, uint32_t value)
{
    entry.add_unique_item(L"Value").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
}

std::vector<std::wstring> entry_ids(const DataItem& controls)
{
    std::vector<std::wstring> ids;
    for (const DataItem& entry : controls.get_items())
        ids.push_back(entry.get_parameter(L"id").get_id());
    return ids;
}

uint32_t entry_value(const DataItem& controls, const wchar_t* id)
{
    DataParameter parameter(TYPE_ID, L"id");
    parameter.set_id(id);
    return controls.get_item_with_parameter(parameter).get_item(L"Value").get_parameter(L"value").get_unsigned();
}

class PresetsTest : public ::testing::Test
{
protected:
    template <class T>
    T& create(const wchar_t* class_name, const std::wstring& name)
    {
        return dynamic_cast<T&>(*fixture.manager->create_component(class_name, name));
    }

    ModelFixture fixture;
};

TEST_F(PresetsTest, EntriesOfUnconnectedUnknownOrOtherComponents)
{
    ComponentManager& manager = *fixture.manager;
    auto& loose = create<IntSliderControlComponent>(L"IntSliderControl", L"loose");
    fixture.create_map(L"map");
    manager.create_component(L"TestNote", L"note");

    // Applying passes over an unconnected control, a component that is no control and a deleted control.
    DataItem controls(L"Controls");
    add_unsigned_value(add_entry(controls, L"IntSliderControl", L"loose"), 4);
    add_unsigned_value(add_entry(controls, L"IntSliderControl", L"map"), 4);
    add_unsigned_value(add_entry(controls, L"IntSliderControl", L"deleted"), 4);
    manager.apply_preset(controls, LightingSettings());
    EXPECT_EQ(loose.get_unsigned(), 3u);
    EXPECT_FALSE(manager.are_notifications_locked());

    // A non-renderable component under an entry's id is refused by the lookup.
    DataItem note_entry(L"Controls");
    add_entry(note_entry, L"IntSliderControl", L"note");
    EXPECT_THROW(manager.apply_preset(note_entry, LightingSettings()), Zelk::ArgumentError);
    EXPECT_FALSE(manager.are_notifications_locked());

    // Updating keeps and adjusts the entry of every existing control and drops the others.
    DataItem stale(L"Controls");
    add_unsigned_value(add_entry(stale, L"IntSliderControl", L"deleted"), 2);
    add_unsigned_value(add_entry(stale, L"IntSliderControl", L"loose"), 12);
    const std::unique_ptr<DataItem> updated = update_controls(manager, stale);
    EXPECT_EQ(entry_ids(*updated), (std::vector<std::wstring>{L"loose"}));
    EXPECT_EQ(entry_value(*updated, L"loose"), 5u); // lowered to the slider's maximum

    DataItem without_value(L"Controls");
    add_entry(without_value, L"IntSliderControl", L"loose");
    try
    {
        update_controls(manager, without_value);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        const std::wstring expected = L"Value subitem not found in the preset entry for control component 'loose'(";
        EXPECT_EQ(error.get_message().rfind(expected, 0), 0u);
    }
    DataItem without_id(L"Controls");
    without_id.add_item(L"IntSliderControl");
    EXPECT_THROW(update_controls(manager, without_id), DataParameterNotFound);

    // With no root component under "result", the lighting cannot be applied or stored.
    manager.remove_component(L"result");
    LightingSettings lighting;
    try
    {
        manager.store_preset(controls, lighting);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"Unexpected root component type 'result'(", 0), 0u);
    }
    EXPECT_THROW(manager.apply_preset(DataItem(L"Controls"), lighting), Zelk::StateError);
}

TEST_F(PresetsTest, ConnectedControlsRoundTripThroughAPreset)
{
    ComponentManager& manager = *fixture.manager;
    auto& target = create<PresetTarget>(L"PresetTestTarget", L"target");
    if (!connect_to_root(manager, target))
        GTEST_SKIP() << "the root component offers no input";
    auto& count = create<IntSliderControlComponent>(L"IntSliderControl", L"count");
    auto& flag = create<CheckboxControlComponent>(L"CheckboxControl", L"flag");
    auto& turn = create<AngleControlComponent>(L"AngleControl", L"turn");
    auto& loose = create<IntSliderControlComponent>(L"IntSliderControl", L"loose");
    target.point(L"Count").connect(&count);
    target.point(L"Flag").connect(&flag);
    target.point(L"Direction").connect(&turn);
    count.set_unsigned(4);
    flag.set_bool(true);
    turn.set_real(90.0);

    DataItem controls(L"Controls");
    LightingSettings lighting;
    manager.store_preset(controls, lighting);
    EXPECT_EQ(entry_ids(controls), (std::vector<std::wstring>{L"count", L"flag", L"turn"}));
    EXPECT_EQ(entry_value(controls, L"count"), 4u);

    count.set_unsigned(2);
    flag.set_bool(false);
    turn.set_real(10.0);
    add_unsigned_value(add_entry(controls, L"IntSliderControl", L"loose"), 5);
    manager.apply_preset(controls, lighting);
    EXPECT_EQ(count.get_unsigned(), 4u);
    EXPECT_TRUE(flag.get_bool());
    EXPECT_DOUBLE_EQ(turn.get_real(), 90.0);
    EXPECT_EQ(loose.get_unsigned(), 3u); // not connected: passed over

    // A preset written before "turn" existed and after "gone" was deleted: the connected control joins
    // at the end with its current value, the unconnected one keeps its entry.
    DataItem older(L"Controls");
    add_unsigned_value(add_entry(older, L"IntSliderControl", L"gone"), 1);
    add_unsigned_value(add_entry(older, L"IntSliderControl", L"count"), 9);
    add_unsigned_value(add_entry(older, L"IntSliderControl", L"loose"), 2);
    const std::unique_ptr<DataItem> updated = update_controls(manager, older);
    EXPECT_EQ(entry_ids(*updated), (std::vector<std::wstring>{L"count", L"loose", L"flag", L"turn"}));
    EXPECT_EQ(entry_value(*updated, L"count"), 5u);
}

} // namespace
