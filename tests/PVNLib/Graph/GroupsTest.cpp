/*
 * These tests cover component groups: how members join and leave, which ids and proxy connection
 * points they get, how a group samples through its root component, and how nested groups are
 * saved. One fixture builds groups in memory, where a group class is registered first, then the
 * group is created, and members join it by its name. Sampling goes through a helper that
 * initialises the components below a top component and opens a sampling scope for them. A second
 * fixture loads a whole filter document, builds the manager from it and writes it out again for a
 * comparison byte by byte.
 */
#include "ComponentTestClasses.h"
#include "RenderTestMaps.h"

#include "support/FilterText.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CurveGroup.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/GroupRootComponents.h"
#include "PVNLib/Graph/MapGroup.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Initialises everything a component samples for one pass and binds it to the calling thread.
class Pass
{
public:
    Pass() : renderer(nullptr, nullptr, nullptr, nullptr) {}
    // The order matters: the scope was opened on the renderer, so it is closed and destroyed
    // before the renderer is released. A pass that never started has no scope, hence the check.
    ~Pass()
    {
        if (scope)
        {
            scope->close();
            scope.reset();
        }
        renderer.release();
    }

    // Each component found from the top one down is initialised before the scope is opened on the
    // same list, so that the scope starts with components ready to be sampled.
    void start(SamplableComponent& top)
    {
        std::vector<SamplableComponent*> components;
        top.collect_samplable_components(components);
        for (SamplableComponent* component : components)
            component->initialize(renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    // Valid only after start, because the scope does not exist before it.
    SamplingContext& context() { return scope->get_context(); }

    // Declared before the scope, so it is destroyed after it.
    Renderer renderer;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

class GroupsTest : public ::testing::Test, public ModelFixture
{
protected:
    // The results are dropped; the calls are made for their effect, and they run before a test
    // creates components by class name.
    void SetUp() override
    {
        (void)RenderTestMap::get_class_info_static();
        (void)RootComponent::get_class_info_static();
    }

    // Each call makes a separate custom class from the given base and returns its name. Tests that
    // need two instances of one class must therefore reuse the name and not call this twice.
    std::wstring add_group_class(const wchar_t* base)
    {
        CustomClassDefinition definition = dispatcher.create_custom_class(base);
        dispatcher.add_custom_class(definition);
        return definition.get_class_name();
    }

    template <class T>
    T& create(const std::wstring& class_name, const std::wstring& name, const std::wstring& group = L"")
    {
        // The component is created outside any group and joins afterwards by name, so the group
        // itself must have been created earlier.
        auto* component = dynamic_cast<T*>(manager->create_component(class_name, name));
        EXPECT_NE(component, nullptr);
        if (!group.empty())
            component->set_group_name(group);
        return *component;
    }

    static void connect(RenderableComponent& target, const wchar_t* point, RenderableComponent& source)
    {
        target.get_interface().get_connection_point(point)->connect(&source);
    }

    // A map group "group" whose root is fed by a gradient map inside it.
    MapGroup& make_map_group(const std::wstring& name = L"group")
    {
        // Every group built here gets its own class. The group comes first since the two members
        // name it when they join, and the connection is made last, once both ends exist.
        const std::wstring class_name = add_group_class(L"MapGroup");
        auto& group = create<MapGroup>(class_name, name);
        auto& inner = create<RenderTestMap>(L"TestRenderMap", name + L" gradient", name);
        auto& root = create<MapGroupRootComponent>(L"MapGroupResult", name + L" result", name);
        connect(root, L"Source", inner);
        return group;
    }
};

TEST_F(GroupsTest, MembersGetGeneratedIdsThatAreReusedFromTheLowestNumber)
{
    MapGroup& group = make_map_group();
    auto& a = create<RenderTestMap>(L"TestRenderMap", L"a", L"group");
    auto& b = create<RenderTestMap>(L"TestRenderMap", L"b", L"group");
    // Numbers run separately for each member class. The gradient made by the helper took 01 of its
    // class, so a and b get 02 and 03, while the root component starts again at 01.
    EXPECT_EQ(manager->get_component(L"group gradient")->get_name_in_group(), L"groupped_testrendermap_01");
    EXPECT_EQ(a.get_name_in_group(), L"groupped_testrendermap_02");
    EXPECT_EQ(b.get_name_in_group(), L"groupped_testrendermap_03");
    EXPECT_EQ(manager->get_component(L"group result")->get_name_in_group(), L"groupped_mapgroupresult_01");

    a.set_group_name(L"");
    EXPECT_EQ(a.get_name_in_group(), L"");
    // The id of a became free when it left, and c takes it: 02 is the lowest unused number,
    // although 03 is still held by b.
    auto& c = create<RenderTestMap>(L"TestRenderMap", L"c", L"group");
    EXPECT_EQ(c.get_name_in_group(), L"groupped_testrendermap_02");

    ComponentGroupNames names;
    // Fills the numbers 01 to 99. The next one is written as 100, so two digits are a minimum
    // width and not a limit.
    for (uint32_t i = 0; i < 99; ++i)
        names.add(L"m" + std::to_wstring(i), names.generate_group_id(L"Blend6"));
    EXPECT_EQ(names.generate_group_id(L"Blend6"), L"groupped_blend6_100");
    // Adding a name under an id that is taken throws, and the name must not stay behind in the
    // list.
    EXPECT_THROW(names.add(L"new", L"groupped_blend6_01"), Zelk::StateError);
    EXPECT_FALSE(names.has_component_name(L"new"));

    // A second root in one group is refused.
    auto& second = create<MapGroupRootComponent>(L"MapGroupResult", L"second");
    try
    {
        second.set_group_name(L"group");
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Root component is aready set for the group 'group'");
    }
    // The refused second root leaves the first one in place.
    EXPECT_TRUE(group.get_group_info().has_root_component());
}

TEST_F(GroupsTest, ControlsJoinWithProxyPointsAndLeaveWithoutThem)
{
    MapGroup& group = make_map_group();
    auto& slider = create<RenderableComponent>(L"SliderControl", L"slider", L"group");
    auto& curve = create<RenderableComponent>(L"CurveControl", L"curve", L"group");
    auto& colour = create<RenderableComponent>(L"ColorControl", L"colour", L"group");
    GroupInfo& info = group.get_group_info();

    // A slider or curve control that joins gives the group a proxy connection point, which is
    // named by the member's generated id and not by its component name. The point leads back to
    // the control itself.
    ConnectionPoint& slider_point = info.get_control_connection_point(L"slider");
    EXPECT_EQ(slider_point.get_name(), L"groupped_slidercontrol_01");
    EXPECT_EQ(static_cast<RenderableComponent*>(slider_point.get_proxy_control_component()), &slider);
    EXPECT_EQ(info.get_control_connection_point(L"curve").get_type(), CONNECTION_POINT_CURVE);
    EXPECT_TRUE(info.has_control_for_connection_point(L"groupped_slidercontrol_01"));
    EXPECT_EQ(info.get_control_component_name(L"groupped_curvecontrol_01"), L"curve");
    // The colour control is a member too, but it gets no proxy point, so looking one up fails.
    EXPECT_THROW(info.get_control_connection_point(colour.get_name()), Zelk::ArgumentError);
    EXPECT_THROW(info.get_control_component_name(L"Source"), Zelk::StateError);

    // The group's class description carries the proxy points in their order.
    const ComponentInterfaceDescription description = group.get_interface().create_interface_description();
    std::vector<std::wstring> names;
    for (const ConnectionPointDescriptor& descriptor : description)
        names.push_back(descriptor.get_name());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"groupped_slidercontrol_01", L"groupped_curvecontrol_01"}));

    // Leaving takes away only the slider's own proxy point; the curve's stays and keeps its name.
    slider.set_group_name(L"");
    EXPECT_FALSE(group.get_interface().has_connection_point(L"groupped_slidercontrol_01"));
    EXPECT_TRUE(group.get_interface().has_connection_point(L"groupped_curvecontrol_01"));

    // Emptying the group clears every member and every proxy point.
    group.get_group_info().release();
    EXPECT_EQ(curve.get_group_name(), L"");
    EXPECT_EQ(curve.get_name_in_group(), L"");
    EXPECT_EQ(group.get_interface().get_connection_points_count(), 0u);
    EXPECT_FALSE(group.get_group_info().has_root_component());
}

TEST_F(GroupsTest, MapGroupSamplesItsRootUnclampedAndClampsTheClampedForm)
{
    MapGroup& group = make_map_group();
    Pass pass;
    pass.start(group);
    SampleRecord record;
    record.x = 2.0;
    record.y = 0.5;
    // The expected values show the gradient writing x into red and y into green. With x = 2.0 the
    // HDR form passes 2.0 through the group unchanged, and the clamped form cuts it to 1.0.
    group.sample_hdr_cached(record, pass.context(), nullptr, 0);
    EXPECT_DOUBLE_EQ(record.red, 2.0);
    EXPECT_DOUBLE_EQ(record.green, 0.5);
    group.sample_cached(record, pass.context(), nullptr, 0);
    EXPECT_DOUBLE_EQ(record.red, 1.0);
}

TEST_F(GroupsTest, GroupWithoutRootFailsItsFirstInitialisation)
{
    auto& group = create<MapGroup>(add_group_class(L"MapGroup"), L"empty");
    Renderer renderer(nullptr, nullptr, nullptr, nullptr);
    try
    {
        // Creating a group with no members is allowed; the absence of a root is reported only when
        // the group is initialised.
        group.initialize(renderer, {});
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"The root component is not initialized for the group 'empty'");
    }
    renderer.release();
}

TEST_F(GroupsTest, CurveGroupReturnsItsInnerCurveAndFollowsItsPositionDependence)
{
    auto& group = create<CurveGroup>(add_group_class(L"CurveGroup"), L"curves");
    auto& inner = create<RenderTestCurve>(L"TestRenderCurve", L"line", L"curves");
    inner.slope = 2.0;
    inner.offset = 0.25;
    auto& root = create<CurveGroupRootComponent>(L"CurveGroupResult", L"curves result", L"curves");
    // The root component hands on whatever curve is connected to its source, so the group should
    // return exactly the values of the inner curve.
    connect(root, L"Source", inner);
    EXPECT_EQ(group.get_class_info().get_class_type(), static_cast<uint32_t>(CLASS_TYPE_CURVE));
    // Compared with the inner curve's own answer and not with a fixed value, because the group has
    // to pass on what its contents report.
    EXPECT_EQ(group.depends_on_position(), inner.depends_on_position());

    Pass pass;
    pass.start(group);
    for (double t : {0.0, 0.3, 1.0})
    {
        SampleRecord record;
        record.t = t;
        group.sample_cached(record, pass.context(), nullptr, 0);
        // For t = 0.3 this is 2.0 * 0.3 + 0.25 = 0.85. At t = 1.0 it is 2.25, so the curve's plain
        // sample keeps values above 1, unlike that of a map.
        EXPECT_DOUBLE_EQ(record.value, 2.0 * t + 0.25);
    }
}

TEST_F(GroupsTest, RenamingOneInstanceRenamesEveryInstanceOfTheClass)
{
    MapGroup& first = make_map_group(L"first");
    // Created from the class name of the first group, so the two share one custom class and with
    // it one display name.
    auto& second = create<MapGroup>(first.get_class_info().get_class_name(), L"second");
    EXPECT_EQ(first.get_display_name(), L"Group");

    Property name = first.get_property(L"Name", PROPERTY_INTERFACE_ORDINARY);
    EXPECT_EQ(name.get_type(), static_cast<uint32_t>(PROPERTY_LOCALIZED_STRING));
    EXPECT_EQ(name.get_attributes(), 0x200u);
    // Only this local property changes here; the class is renamed by the set_property call that
    // follows.
    name.set_localized_string(Zelk::LocalizedString(L"Bricks"));
    first.set_property(name);
    EXPECT_EQ(first.get_display_name(), L"Group 'Bricks'");
    EXPECT_EQ(second.get_display_name(), L"Group 'Bricks'");

    PropertiesList properties;
    // The new name must also appear in the property list of the instance that was not edited, and
    // as its first entry.
    second.get_properties(properties, PROPERTY_INTERFACE_ALL);
    ASSERT_FALSE(properties.empty());
    EXPECT_EQ(properties.front().get_name(), L"Name");
    EXPECT_EQ(properties.front().get_localized_string().get_value(), L"Bricks");

    name.set_localized_string(Zelk::LocalizedString(L""));
    // This time the change goes through the second instance, to show that neither of the two is
    // the owner of the name.
    second.set_property(name);
    EXPECT_EQ(first.get_display_name(), L"Group");
}

TEST_F(GroupsTest, ManagerTreatsGroupRootsAsRoots)
{
    make_map_group();
    // The component at the end of a group counts as a root just like the root of the whole filter,
    // while an ordinary member does not.
    EXPECT_TRUE(ComponentManager::is_root_like(manager->get_component(L"group result")));
    EXPECT_FALSE(ComponentManager::is_root_like(manager->get_component(L"group gradient")));
}

// ---- Files ----

TEST_F(GroupsTest, GroupingLoopsAreRefusedAndAFailedJoinLeavesNoGroup)
{
    // Two distinct classes are needed to tell the two kinds of loop apart. The outer group holds
    // the inner one, and the later groups reuse the inner class.
    const std::wstring outer_class = add_group_class(L"MapGroup");
    const std::wstring inner_class = add_group_class(L"MapGroup");
    auto& outer = create<MapGroup>(outer_class, L"outer");
    auto& inner = create<MapGroup>(inner_class, L"inner", L"outer");

    // A top-level group of the component's own class takes it.
    auto& top = create<MapGroup>(inner_class, L"top");
    auto& same_class = create<MapGroup>(inner_class, L"same class");
    same_class.set_group_name(L"top");
    EXPECT_EQ(same_class.get_group_name(), L"top");
    EXPECT_TRUE(top.get_group_info().get_names().has_component_name(L"same class"));

    // The first case puts an instance of the inner class into a group of that same class which is
    // itself nested. The second puts the outer group into a group it already contains.
    const struct
    {
        FilterComponent* component;
        const wchar_t* group;
        const wchar_t* message;
    } cases[] = {
        {&same_class, L"inner", L"There is a groupping loop of class types for the component 'same class'"},
        {&outer, L"inner", L"There is a groupping loop of instances for the component 'outer'"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.message);
        try
        {
            // The component leaves its present group before the new one refuses it, so a failed
            // move ends with no group at all and does not restore the old membership.
            entry.component->set_group_name(entry.group);
            FAIL();
        }
        catch (const Zelk::LogicError& error)
        {
            EXPECT_EQ(error.get_message(), entry.message);
        }
        // The component has left its former group and names no group that does not list it.
        EXPECT_EQ(entry.component->get_group_name(), L"");
        EXPECT_FALSE(inner.get_group_info().get_names().has_component_name(entry.component->get_name()));
    }
    // The former group must have dropped the component from its own list too, or the two sides
    // would disagree.
    EXPECT_FALSE(top.get_group_info().get_names().has_component_name(L"same class"));
}

class GroupFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensure_test_point_type();
        // The defaults instance is global to the process, so TearDown removes it again for the
        // tests that follow.
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        (void)RenderTestMap::get_class_info_static();
        (void)RootComponent::get_class_info_static();
    }
    void TearDown() override
    {
        // The manager is missing if loading failed before it was built. Otherwise it is released
        // first, while the dispatcher it was constructed with and the loaded document are still
        // alive.
        if (manager)
        {
            manager->release();
            manager.reset();
        }
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    void load(const std::string& text)
    {
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        // Writing leaves the position at the end of the stream, so it goes back to the start
        // before the serializer reads.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        XMLSerializer serializer(get_filter_schema());
        // The stream is released on both paths; a parse error is passed on afterwards so that the
        // test still sees it.
        try
        {
            root = serializer.read(stream, false);
        }
        catch (...)
        {
            stream.release();
            throw;
        }
        stream.release();
        // Custom classes must be known before the manager is built, because the components in the
        // document may be instances of them. The groups section is optional and is passed as null
        // when it is absent.
        if (root->has_item(L"CustomClasses"))
            dispatcher.load_custom_classes(root->get_item(L"CustomClasses"),
                                           root->has_item(L"Groups") ? &root->get_item(L"Groups") : nullptr);
        curve_presets.add_unique_item(L"Index");
        manager = std::make_unique<ComponentManager>(dispatcher, &curve_presets, *root);
    }

    std::string save()
    {
        // As a document saves: the group classes take their instances' current inputs first.
        dispatcher.refresh_custom_class_interfaces(*manager);
        DataItem saved(L"Filter");
        dispatcher.save_custom_classes(saved, *manager);
        manager->save(saved);
        // The information section is copied from the loaded document, as neither save call above
        // is given it and the output has to match the input.
        if (root->has_item(L"Information"))
            saved.add_unique_item(root->get_item(L"Information"));
        // Writing uses a schema built from the current classes and components, whereas reading
        // uses the general one.
        std::unique_ptr<Schema> schema = create_filter_schema(dispatcher, *manager);
        Zelk::IO::MemoryStream stream;
        XMLSerializer(*schema).write(stream, saved);
        // The size is taken before the rewind and read, so the text has exactly the length that
        // was written.
        std::string text(stream.get_size(), '\0');
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        stream.read(text.size(), text.data());
        stream.release();
        return text;
    }

    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    std::unique_ptr<DataItem> root;
    DataItem curve_presets{L"CurvePresets"};
};

TEST_F(GroupFilesTest, NestedGroupsWithProxyInputsRoundTripByteForByte)
{
    const std::string original = read_bytes(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/filters/groups_nested.pvxml");
    // An unreadable or empty file stops the test here, since an empty text could not be parsed
    // anyway.
    ASSERT_FALSE(original.empty());
    load(original);

    auto& outer = dynamic_cast<MapGroup&>(*manager->get_component(L"outer"));
    auto& inner = dynamic_cast<MapGroup&>(*manager->get_component(L"inner"));
    EXPECT_EQ(inner.get_group_name(), L"outer");
    EXPECT_TRUE(outer.get_group_info().has_root_component());
    EXPECT_TRUE(inner.get_group_info().has_root_component());
    EXPECT_EQ(manager->get_component(L"gradient")->get_group_name(), L"inner");
    // Both sides are brought to the same base type, so the comparison asks whether the proxy point
    // refers to the very component the manager holds.
    EXPECT_EQ(static_cast<FilterComponent*>(
                  outer.get_group_info().get_control_connection_point(L"slider").get_proxy_control_component()),
              manager->get_component(L"slider"));
    EXPECT_EQ(outer.get_display_name(), L"Group 'Bricks'");

    // Comparing the whole text also catches changes in order, ids and formatting that the checks
    // above would miss.
    EXPECT_EQ(save(), original);
}

} // namespace
