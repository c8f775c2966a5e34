// The editor's property change over a real graph: the grouped example with its class instanced three times,
// a form that carries each change into the graph and can fail any one of them.
#include "Application/Editor/PropertyChangeCommand.h"

#include "../Actions/RecordingForm.h"
#include "../Documents/DocumentTestServices.h"
#include "GroupedFilterText.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Editor/PropertyAttributes.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using PVN::PropertyChangeCommand;

// Carries property changes and connections into the graph; the call numbered fail_at fails before it changes
// anything.
class GraphForm : public ParvaneTest::RecordingForm
{
public:
    // Not owned. SetUp sets it once the rendering manager exists, and the overrides that reach the
    // graph dereference it without a check.
    PVNLib::ComponentManager* manager = nullptr;
    // The number of writing calls since a test last set it to 0. Reads such as
    // get_connection_point_property take no step, so they are neither counted nor made to fail.
    int calls = 0;
    // With 0 nothing fails, because step() raises the count to at least 1 before it compares.
    int fail_at = 0;

    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool presets,
                                bool check, const GroupSet* groups) override
    {
        // The step comes before the recording and the write, so a call that fails leaves no line
        // in the record and no instance changed.
        step();
        RecordingForm::set_component_property(component, property, presets, check, groups);
        for (const std::wstring& name : instances(component, groups))
            manager->get_component(name)->set_property(property);
    }
    void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                       const PVNLib::Property& property, bool presets, bool check,
                                       const GroupSet* groups) override
    {
        step();
        RecordingForm::set_connection_point_property(component, point, property, presets, check, groups);
        // The record above gets one entry for the call, while the graph gets the value once for
        // each name instances() returns.
        for (const std::wstring& name : instances(component, groups))
            manager->get_connection_point(name, point)->set_property(property);
    }
    std::unique_ptr<PVNLib::Property> get_connection_point_property(const std::wstring& component,
                                                                    const std::wstring& point, const std::wstring& name,
                                                                    uint32_t interface_id) override
    {
        return manager->get_connection_point(component, point)->try_get_property(name, interface_id);
    }
    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet* groups) override
    {
        step();
        // A false from the recorder ends the call before any input of the graph is touched.
        if (!RecordingForm::connect_in_instances(component, point, source, groups))
            return false;
        // An empty source name stands for a cut: it connects nullptr, which leaves the input
        // unconnected. Any other name is looked up once for each instance.
        for (const std::wstring& name : instances(component, groups))
            manager->get_connection_point(name, point)
                ->connect(source.empty() ? nullptr : manager->get_renderable_component(source));
        return true;
    }
    // Stands for the editor's channels settings. set_export_channels_settings writes it, and the
    // channels callback of filter_type_command() reads it back, so a command sees what an earlier
    // call has set.
    PVNLib::RenderingSettings::ChannelsSettings channels_settings;
    // The presets panel's copy of the filter: the one the command reads.
    PVNLib::FilterInfo* filter = nullptr;
    void update_preset(int32_t index, const PVNLib::Preset& preset) override
    {
        step();
        RecordingForm::update_preset(index, preset);
        // Overwrites the preset inside the fixture's own filter, since both pointers name the same
        // object. The tests can therefore check presets through filter directly.
        filter->get_preset(static_cast<std::uint32_t>(index)) = preset;
    }
    void set_export_channels_settings(int32_t type, int32_t set, int32_t variant) override
    {
        step();
        RecordingForm::set_export_channels_settings(type, set, variant);
        // Starts from the defaults of the type, then puts the given set and variant over them, so
        // all three values come from the call.
        channels_settings = PVNLib::RenderingSettings::ChannelsSettings(type);
        channels_settings.set = set;
        channels_settings.variant = variant;
    }
    void show_channels(uint64_t shown, uint64_t mask) override
    {
        step();
        RecordingForm::show_channels(shown, mask);
    }
    std::wstring get_component_class_name(const std::wstring& group) override
    {
        return manager->get_component(group)->get_class_info().get_class_name();
    }
    void set_controls_order(bool automatic, const std::vector<std::wstring>& order) override
    {
        step();
        RecordingForm::set_controls_order(automatic, order);
    }

private:
    void step()
    {
        // The count goes up first, so the first call is number 1. The test is for equality: with
        // fail_at 3, calls 1 and 2 pass, the third throws and a fourth passes again. Calls that
        // put things back after the failure therefore still reach the graph.
        if (++calls == fail_at)
            throw Zelk::RuntimeError(L"injected");
    }
    std::set<std::wstring> instances(const std::wstring& component, const GroupSet* groups) const
    {
        // Null groups and a set holding just the empty name both mean the top level, where the
        // component has no counterparts. For {g1, g2, g3} the manager instead finds the names that
        // match the component in those groups.
        if (groups == nullptr || (groups->size() == 1 && groups->begin()->empty()))
            return {component};
        PVNLib::ComponentManager::NameSet names;
        manager->get_counterpart_names(component, std::vector<std::wstring>(groups->begin(), groups->end()), names);
        return names;
    }
};

// Every component's properties and the sources of its inputs.
struct GraphState
{
    // Holds two kinds of key: a component's name for its own properties, and "component.point" for
    // those of an input, such as "blend.Foreground".
    std::map<std::wstring, PVNLib::PropertiesList> properties;
    std::map<std::wstring, std::wstring> sources;

    explicit GraphState(const PVNLib::ComponentManager& manager)
    {
        for (const auto& [name, component] : manager.get_components())
        {
            component->get_properties(properties[name], PVNLib::PROPERTY_INTERFACE_ALL);
            // Components that are not renderable have no inputs to read, so they add their own
            // properties and nothing to sources.
            if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component))
                for (PVNLib::ConnectionPoint* point : renderable->get_interface())
                {
                    point->get_properties(properties[name + L"." + point->get_name()], PVNLib::PROPERTY_INTERFACE_ALL);
                    // An unconnected input still gets an entry, "-", so cutting a connection shows
                    // up as a changed value.
                    sources[name + L"." + point->get_name()] =
                        point->is_connected() ? point->get_connected_component()->get_name() : L"-";
                }
        }
    }
    bool operator==(const GraphState& other) const
    {
        // The sizes must be compared as well as the names: the loop below walks this side's names,
        // and a component found only in the other state would otherwise go unnoticed.
        if (sources != other.sources || properties.size() != other.properties.size())
            return false;
        for (const auto& [name, list] : properties)
            if (other.properties.count(name) == 0 || !PVNLib::properties_equal(list, other.properties.at(name)))
                return false;
        return true;
    }
};

// Loads the example filter into a rendering manager and points the form at both. Each command is
// built afresh over the same form, graph and undo list, so what one command did is visible to the
// next, and undo and redo go through the same form as the change did.
class PropertyChangeCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = ParvaneApplicationTest::three_instance_filter();
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        // Writing leaves the position behind the text, so the stream goes back to its start before
        // the filter is read from it.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        rendering = services.create_rendering_manager(nullptr, nullptr);
        rendering->reload_filter(filter.get());
        // Must follow the creation of rendering, which manager() dereferences.
        form.manager = &manager();
        form.filter = filter.get();
    }
    void TearDown() override
    {
        // The undo list goes first, while the graph its steps act on still exists.
        undo.release();
        // The test framework calls TearDown even when SetUp threw, and then rendering may still be
        // null.
        if (rendering)
            rendering->release();
    }
    PVNLib::ComponentManager& manager() { return rendering->get_component_manager(); }
    PropertyChangeCommand command(bool with_filter = false)
    {
        PropertyChangeCommand::Context context;
        context.form = &form;
        context.manager = &manager();
        context.undo = &undo;
        // By default the command gets no filter. The interface change tests ask for one.
        context.filter = with_filter ? filter.get() : nullptr;
        context.presets = &form;
        return PropertyChangeCommand(context);
    }
    // With the filter, the presets and the editor's channels, as the form builds it.
    PropertyChangeCommand filter_type_command()
    {
        PropertyChangeCommand::Context context;
        context.form = &form;
        context.manager = &manager();
        context.undo = &undo;
        context.filter = filter.get();
        context.presets = &form;
        // Read at the time of the call, not when the command is built, so it gives the form's
        // settings as they are by then.
        context.channels = [this] { return PropertyChangeCommand::Channels{form.channels_settings, 1, 1}; };
        context.export_channels = [](const PVNLib::RenderingSettings::ChannelsSettings& settings) {
            PVNLib::ExportRenderingInfo::ChannelList list;
            const std::uint64_t first = PVNLib::ExportRenderingInfo::list_export_channels(settings, list);
            std::uint64_t all = 0;
            for (const auto& entry : list)
                all |= entry.first;
            // The first value keeps just the lowest set bit: a mask of 12 (binary 1100) gives 4,
            // and 0 stays 0. The second is the union of every listed channel.
            return std::pair<std::uint64_t, std::uint64_t>(first & (~first + 1), all);
        };
        return PropertyChangeCommand(context);
    }
    PVNLib::ConnectionPoint& point(const std::wstring& component, const std::wstring& name)
    {
        return *manager().get_connection_point(component, name);
    }
    std::vector<double> roughness()
    {
        std::vector<double> values;
        for (const wchar_t* name : {L"cool 1", L"cool 2", L"cool 3"})
            values.push_back(point(name, L"Roughness").get_real_value());
        return values;
    }
    // The noise's roughness of the first instance set to 0.8, with these attributes.
    void change_roughness(std::uint32_t attributes)
    {
        PVNLib::ConnectionPoint& item = point(L"cool 1", L"Roughness");
        // The attributes are added before the copy is made, so the old and the new value both
        // carry them and differ in the number alone.
        PVNLib::Property before = item.get_property(L"Roughness", PVNLib::PROPERTY_INTERFACE_ORDINARY);
        before.set_attributes(before.get_attributes() | attributes);
        PVNLib::Property after = before;
        after.set_real(0.8);
        command().set_filter_item_property(item, before, after, true);
    }

    // Members are destroyed in reverse order, so the undo list, the form and the rendering manager
    // go before the filter and the services they were built on.
    ParvaneTest::DocumentTestServices services{1};
    std::unique_ptr<PVNLib::FilterInfo> filter;
    std::unique_ptr<PVNLib::RenderingManager> rendering;
    GraphForm form;
    PVN::UndoRedoList undo;
};

TEST_F(PropertyChangeCommandTest, AChangeInsideAGroupReachesEveryInstanceAndOneUndoTakesItBack)
{
    // A precondition: had the instances started at different values, a changed one could not be
    // told from one that was skipped.
    ASSERT_EQ(roughness(), std::vector<double>(3, 0.5));
    change_roughness(0);
    EXPECT_EQ(roughness(), std::vector<double>(3, 0.8));
    // Three instances changed, yet the list holds one step, which is why a single undo below takes
    // back all three.
    EXPECT_EQ(undo.get_count(), 1u);
    undo.undo();
    EXPECT_EQ(roughness(), std::vector<double>(3, 0.5));
    undo.redo();
    EXPECT_EQ(roughness(), std::vector<double>(3, 0.8));
}

TEST_F(PropertyChangeCommandTest, AnInstanceOnlyPropertyChangesTheEditedInstanceAlone)
{
    change_roughness(PVN::INSTANCE_ONLY);
    // The edit names "cool 1", so that instance alone moves to 0.8 and the other two stay at 0.5.
    EXPECT_EQ(roughness(), (std::vector<double>{0.8, 0.5, 0.5}));
    undo.undo();
    EXPECT_EQ(roughness(), std::vector<double>(3, 0.5));

    // The rule itself: the top level alone, the group alone, every instance of the class.
    EXPECT_EQ(PVN::change_instances(manager(), L"", 0), PVN::FilterEditorOperations::GroupSet{L""});
    EXPECT_EQ(PVN::change_instances(manager(), L"g2", PVN::INSTANCE_ONLY),
              PVN::FilterEditorOperations::GroupSet{L"g2"});
    // AFFECT_PRESETS does not narrow the set: an edit made in g2 still returns g2 and its two
    // sister groups.
    EXPECT_EQ(PVN::change_instances(manager(), L"g2", PVN::AFFECT_PRESETS),
              (PVN::FilterEditorOperations::GroupSet{L"g1", L"g2", L"g3"}));
}

// The blend's two inputs (the first instance and the warm noise) are cut before the change; its unconnected
// opacity input is left alone. A hidden input is never connected here: hiding one disconnects it.
TEST_F(PropertyChangeCommandTest, AnInterfaceChangeCutsTheConnectedInputsAndUndoRestoresThem)
{
    const GraphState before(manager());
    PVNLib::FilterComponent& blend = *manager().get_component(L"blend");
    PVNLib::PropertiesList list;
    blend.get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    ASSERT_FALSE(list.empty());
    PVNLib::Property old_value = list.front();
    // Any ordinary property serves here, as it is the added attribute that makes the command treat
    // the change as one of the interface.
    old_value.set_attributes(old_value.get_attributes() | PVN::AFFECT_COMPONENT_INTERFACE);
    // Empties the record, so the lines read below come from the command alone.
    form.take();
    // The old and the new value are the same object. The inputs are still cut, so the attribute
    // decides and not a difference in value.
    command(true).set_filter_item_property(blend, old_value, old_value, false);

    EXPECT_FALSE(point(L"blend", L"Foreground").is_connected());
    EXPECT_FALSE(point(L"blend", L"Background").is_connected());
    std::vector<std::wstring> cuts;
    for (const std::wstring& line : form.take())
        if (line.rfind(L"connect ", 0) == 0)
            cuts.push_back(line);
    // The exact list also shows that the unconnected input caused no connect call, and it fixes
    // the order of the cuts.
    EXPECT_EQ(cuts, (std::vector<std::wstring>{L"connect blend.Foreground <- -", L"connect blend.Background <- -"}));
    ASSERT_EQ(undo.get_count(), 1u);
    undo.undo();
    EXPECT_TRUE(GraphState(manager()) == before);

    // Only a renderable component's interface can change.
    PVNLib::FilterComponent& note = *manager().get_component(L"note 01");
    PVNLib::PropertiesList note_list;
    note.get_properties(note_list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    ASSERT_FALSE(note_list.empty());
    PVNLib::Property note_value = note_list.front();
    note_value.set_attributes(PVN::AFFECT_COMPONENT_INTERFACE);
    EXPECT_THROW(command(true).set_filter_item_property(note, note_value, note_value, false), Zelk::LogicError);
    // The one step is the blend's, which stays in the list after its undo so that it can be
    // redone. The refused change added none.
    EXPECT_EQ(undo.get_count(), 1u);
}

// Each case first runs without a failure to learn how many form calls it makes, is undone, and
// then runs again once for each of those calls with that call failing. A case of 4 calls thus gets
// 4 failing runs, each of which must leave everything as it was before it.
TEST_F(PropertyChangeCommandTest, AFailureAtAnyStepLeavesTheGraphAndTheUndoListAsTheyWere)
{
    PVNLib::FilterComponent& blend = *manager().get_component(L"blend");
    PVNLib::PropertiesList list;
    blend.get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    ASSERT_FALSE(list.empty());
    PVNLib::Property old_value = list.front();
    old_value.set_attributes(old_value.get_attributes() | PVN::AFFECT_COMPONENT_INTERFACE);
    PVNLib::ConnectionPoint& roughness_point = point(L"cool 1", L"Roughness");
    PVNLib::Property roughness_before = roughness_point.get_property(L"Roughness", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    PVNLib::Property roughness_after = roughness_before;
    roughness_after.set_real(0.9);

    struct Case
    {
        const char* name;
        // Builds a new command on every call, so a case can run many times. It captures locals of
        // the test by reference and must not outlive them.
        std::function<void()> run;
    };
    PVNLib::FilterComponent& root = *manager().get_component(L"result");
    const PVNLib::Property type_before = root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    PVNLib::Property type_after = type_before;
    // Has to differ from the present type: an equal one makes no calls, and the check on steps
    // below would fail.
    type_after.set_list_index(1);
    const std::vector<Case> cases = {
        {"filter type change",
         [&] { filter_type_command().set_filter_item_property(root, type_before, type_after, true); }},
        {"interface change", [&] { command(true).set_filter_item_property(blend, old_value, old_value, false); }},
        {"group change",
         [&] { command().set_filter_item_property(roughness_point, roughness_before, roughness_after, true); }},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.name);
        form.calls = 0;
        form.fail_at = 0;
        one.run();
        // Read before the undo, which also goes through the form and would raise the count.
        const int steps = form.calls;
        ASSERT_GT(steps, 0);
        // Takes the trial run back but leaves its step to be redone, so the states saved next
        // include a pending redo that a failed run must not lose.
        undo.undo();
        const GraphState before(manager());
        // A copy by value: a reference would follow the filter and compare equal to itself.
        const PVNLib::Preset preset = filter->get_preset(0);
        const PVNLib::RenderingSettings::ChannelsSettings channels = form.channels_settings;
        const std::uint64_t count = undo.get_count();
        const bool can_redo = undo.can_redo();
        for (int failing = 1; failing <= steps; ++failing)
        {
            SCOPED_TRACE(failing);
            form.calls = 0;
            form.fail_at = failing;
            EXPECT_THROW(one.run(), Zelk::RuntimeError);
            form.fail_at = 0;
            EXPECT_TRUE(GraphState(manager()) == before);
            EXPECT_TRUE(filter->get_preset(0) == preset);
            EXPECT_EQ(form.channels_settings, channels);
            // A completed filter type change also ends with 0 here, so a failure must not leave
            // the count at another value.
            EXPECT_EQ(form.rendering_allowed, 0);
            EXPECT_EQ(undo.get_count(), count);
            EXPECT_EQ(undo.can_redo(), can_redo);
        }
    }
}

TEST_F(PropertyChangeCommandTest, AFilterTypeChangeIsOneStepThatUndoRestoresInReverse)
{
    PVNLib::FilterComponent& root = *manager().get_component(L"result");
    const PVNLib::Property before = root.get_property(L"FilterType", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // The same type again: nothing runs, no step.
    form.take();
    filter_type_command().set_filter_item_property(root, before, before, true);
    // Equal values end the command before its first form call, unlike the interface change, which
    // acts on equal values too.
    EXPECT_TRUE(form.take().empty());
    EXPECT_EQ(undo.get_count(), 0u);

    const GraphState graph(manager());
    const PVNLib::Preset preset = filter->get_preset(0);
    PVNLib::Property after = before;
    after.set_list_index(1);
    filter_type_command().set_filter_item_property(root, before, after, true);
    // A cast to a reference throws if the component is not the root, so a wrong lookup cannot pass
    // as a type of 1.
    EXPECT_EQ(dynamic_cast<PVNLib::RootComponent&>(root).get_filter_type(), 1);
    EXPECT_FALSE(point(L"result", L"Source").is_connected());
    ASSERT_EQ(undo.get_count(), 1u);
    EXPECT_EQ(form.rendering_allowed, 0);
    EXPECT_EQ(filter->get_preset(0).get_settings().m_channels.type, 1);

    // Drops the lines of the change itself, leaving the undo's lines to be checked.
    form.take();
    undo.undo();
    EXPECT_TRUE(GraphState(manager()) == graph);
    // The filter type, the channels, the root's connection and the presets, in this order (the filter has no
    // controls, so its controls order stays and adds nothing).
    std::vector<std::wstring> kinds;
    // Reduces the record to its kinds in order. Neighbouring lines of one kind give one entry, so
    // several preset updates count once, but a kind that returns after another is listed again and
    // fails the check. The space in "channels " keeps it apart from "channel settings".
    for (const std::wstring& line : form.take())
        for (const wchar_t* word : {L"set result.FilterType", L"channel settings", L"channels ", L"connect result",
                                    L"update preset", L"order "})
            if (line.rfind(word, 0) == 0 && (kinds.empty() || kinds.back() != word))
                kinds.push_back(word);
    EXPECT_EQ(kinds, (std::vector<std::wstring>{L"set result.FilterType", L"channel settings", L"channels ",
                                                L"connect result", L"update preset"}));
    EXPECT_TRUE(filter->get_preset(0) == preset);
}

TEST_F(PropertyChangeCommandTest, PresetChannelsFollowTheEditorsChannelsSettings)
{
    using Info = PVNLib::ExportRenderingInfo::ExportChannelInfo;
    const PVNLib::RenderingSettings::ChannelsSettings simple(0);
    const PVNLib::RenderingSettings::ChannelsSettings lit(1);
    const Info::ExportChannelsMask lit_channels =
        PVNLib::ExportRenderingInfo::get_allowed_export_channels(lit, lit.set);
    ASSERT_NE(lit_channels, 0u);
    // The lowest set bit of the mask, turned into a channel number: a mask of 12 (binary 1100)
    // would pass on the bit 4.
    const auto lowest = static_cast<std::uint32_t>(Info::get_map_type(lit_channels & (~lit_channels + 1)));
    struct Case
    {
        const char* name;
        PVNLib::RenderingSettings::ChannelsSettings from;
        std::uint32_t map_type;
        PVNLib::RenderingSettings::ChannelsSettings editor;
        std::uint32_t expected;
        bool changed;
    };
    // A channel number no set of the lit type holds: the preset moves to the set's lowest channel.
    std::uint32_t missing = 2;
    // Starts at 2 because 1 is read as the final image, which has its own case. If every number
    // below the bound is allowed, the assertion stops the test instead of running a meaningless
    // case.
    while (missing < 18 && (Info::get_channel_mask(static_cast<std::int32_t>(missing)) & lit_channels) != 0)
        ++missing;
    ASSERT_LT(missing, 18u);
    // The third value of a row is the preset's channel before and the fifth the one expected
    // after. In the second row the type stays 0 and the number goes from 1 to 0, which alone is
    // enough to report a change.
    const std::vector<Case> cases = {
        {"same type keeps its channel", simple, 0, simple, 0, false},
        {"channel 1 reads as the final image", simple, 1, simple, 0, true},
        {"to a simple filter shows the final image", lit, lowest, simple, 0, true},
        {"a dropped channel moves to the lowest", simple, missing, lit, lowest, true},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.name);
        PVNLib::PresetSettings settings;
        settings.m_channels = one.from;
        settings.m_map_type = one.map_type;
        // Adjusts the settings in place and returns whether anything changed, so the checks after
        // it read the same object.
        EXPECT_EQ(PropertyChangeCommand::adjust_preset_channels(settings, one.editor), one.changed);
        EXPECT_EQ(settings.m_map_type, one.expected);
        EXPECT_EQ(settings.m_channels.type, one.editor.type);
    }
}

} // namespace
