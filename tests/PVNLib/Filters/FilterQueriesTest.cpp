#include "../Graph/ComponentTestClasses.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/AutomaticControlsOrder.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// A map with inputs for controls: "Flag" (boolean), "Count" (integer), "Direction" (angle), and the required
// curve input "Shape".
class QueriesTarget : public SamplableComponent
{
public:
    QueriesTarget(ComponentManager* manager, const ComponentCreateParams& params)
        : SamplableComponent(manager, params, get_class_interface_description())
    {
    }
    ~QueriesTarget() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"QueriesTestTarget", L"Queries Test Target", L"Test", 1, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Flag", L"Flag", CONNECTION_POINT_BOOL, 0);
        description.add_connection_point(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 10);
        description.add_connection_point(L"Direction", L"Direction", CONNECTION_POINT_ANGLE, 0);
        description.add_connection_point(L"Shape", L"Shape", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        return description;
    }
    static void create_component_schema(Serialization::Schema& item)
    {
        RenderableComponent::create_component_schema(item);
        get_class_interface_description().create_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        get_class_interface_description().create_schema(item);
    }

    ConnectionPoint& point(const std::wstring& name) { return *get_interface().get_connection_point(name); }
};

const bool target_registered = ComponentRegistrar<QueriesTarget>::register_class();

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

// Targets that all reach the root through a chain of test maps; empty when the root has no input.
std::vector<QueriesTarget*> create_targets(ModelFixture& fixture, int count)
{
    std::vector<QueriesTarget*> targets;
    TestMap* link = &fixture.create_map(L"chain 000");
    if (!connect_to_root(*fixture.manager, *link))
        return targets;
    for (int i = 1; i <= count; ++i)
    {
        auto& target = dynamic_cast<QueriesTarget&>(
            *fixture.manager->create_component(L"QueriesTestTarget", Zelk::Strings::format(L"target %03d", i)));
        link->point(L"Amount").connect(&target);
        TestMap& next = fixture.create_map(Zelk::Strings::format(L"chain %03d", i));
        link->point(L"Source").connect(&next);
        link = &next;
        targets.push_back(&target);
    }
    return targets;
}

template <class T>
T& create(ComponentManager& manager, const wchar_t* class_name, const std::wstring& name, const wchar_t* caption = L"")
{
    T& component = dynamic_cast<T&>(*manager.create_component(class_name, name));
    if (*caption != 0)
        component.set_localized_name(Zelk::LocalizedString(caption));
    return component;
}

bool contains(const std::vector<int32_t>& codes, int32_t code)
{
    return std::count(codes.begin(), codes.end(), code) == 1;
}

Perks perks_with(size_t index)
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    perks[index] = 1;
    return perks;
}

TEST(FilterQueriesTest, PerkQueriesLookAtOutputsOrTheGivenComponent)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& inner = fixture.create_map(L"inner");
    TestMap& output = fixture.create_map(L"output");
    output.point(L"Source").connect(&inner);
    EXPECT_EQ(manager.get_filter_type(), FilterType(FilterType::TEXTURE));

    inner.set_own_perks(perks_with(PERK_INPUT_IMAGE_LOADED));
    EXPECT_TRUE(manager.has_image_source_components()); // reaches the output through its perks
    EXPECT_EQ(manager.get_filter_type(), FilterType(FilterType::EFFECT));

    TestMap& side = fixture.create_map(L"side");
    output.point(L"Amount").connect(&side);
    side.set_own_perks(perks_with(PERK_DISCRETE));
    EXPECT_TRUE(manager.has_discrete_components());
    EXPECT_TRUE(manager.has_discrete_components(&side)); // feeds another component, still examined
    EXPECT_FALSE(manager.has_sizable_components(&side));
    EXPECT_FALSE(manager.has_randomizable_components());
    EXPECT_EQ(manager.count_components_of_class(L"TestMap"), 3u);
    ComponentManager::NameSet names{L"stale"};
    manager.get_component_names_of_class(L"TestMap", names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"inner", L"output", L"side"}));
}

TEST(FilterQueriesTest, SelectionAnalysis)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& outside = fixture.create_map(L"outside");
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    TestMap& target = fixture.create_map(L"target");
    a.point(L"Source").connect(&outside);
    b.point(L"Source").connect(&a);
    target.point(L"Source").connect(&b);
    target.point(L"Amount").connect(&b);

    const ComponentManager::ComponentSet members{&a, &b};
    uint32_t maps = 0;
    uint32_t curves = 0;
    manager.count_selection_outputs(members, maps, curves);
    EXPECT_EQ(maps, 1u);
    EXPECT_EQ(curves, 0u);
    EXPECT_FALSE(ComponentManager::feeds_no_member(members, &a));
    EXPECT_TRUE(ComponentManager::feeds_no_member(members, &b));

    ComponentManager::PointsByComponent sources;
    manager.collect_external_sources(members, sources);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.begin()->first, &outside);
    ComponentManager::PointsByComponent targets;
    manager.collect_external_targets(members, targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[&b].size(), 2u);
    EXPECT_EQ(ComponentManager::count_fed_components(&b), 1u);

    ComponentManager::PointSet points;
    manager.collect_downstream_points(&outside, points, true);
    EXPECT_EQ(points.size(), 4u);
}

TEST(FilterQueriesTest, CounterpartsAndCaptions)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    fixture.create_map(L"single");
    ComponentManager::NameSet names;
    EXPECT_THROW(manager.get_counterpart_names(L"single", {}, names), Zelk::ArgumentError);
    EXPECT_THROW(manager.get_counterpart_names(L"single", {L"", L"g"}, names), Zelk::ArgumentError);
    manager.get_counterpart_names(L"single", {L""}, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"single"}));
    manager.get_related_component_names(L"single", 2, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"single"}));
    manager.get_related_component_names(L"single", 7, names);
    EXPECT_TRUE(names.empty());

    const Zelk::LocalizedString caption(L"Group");
    EXPECT_EQ(manager.make_unique_group_caption(caption).get_value(), L"Group 01");
    EXPECT_EQ(manager.make_unique_group_caption(Zelk::LocalizedString()).get_values().size(), 0u);
    // At the filter level the root's first required input takes the map that feeds no other candidate.
    ConnectionPoint* input = manager.get_group_root_input(L"");
    EXPECT_EQ(input->get_component(), &manager.get_root_map());
    EXPECT_TRUE(input->is_required());
    EXPECT_FALSE(manager.is_group_root_connected(L""));
    EXPECT_EQ(manager.find_group_root_source(L""), L"single");
    EXPECT_TRUE(ComponentManager::is_root_like(&manager.get_root_map()));
}

TEST(FilterQueriesTest, ControlInputDescriptors)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    (void)target_registered;
    struct Case
    {
        const wchar_t* control_class;
        uint32_t type;
        uint32_t flags;
    };
    for (const Case& c :
         {Case{L"SliderControl", CONNECTION_POINT_GRAYSCALE, 0}, Case{L"AngleControl", CONNECTION_POINT_ANGLE, 0},
          Case{L"IntSliderControl", CONNECTION_POINT_UNSIGNED, 0},
          Case{L"ValueControl", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_HDR},
          Case{L"CheckboxControl", CONNECTION_POINT_BOOL, 0}})
    {
        SCOPED_TRACE(Zelk::Strings::narrow(c.control_class));
        auto& control = dynamic_cast<ControlComponent&>(*manager.create_component(c.control_class));
        const std::optional<ConnectionPointDescriptor> descriptor =
            ComponentManager::create_control_input_descriptor(L"Input", L"Caption", control);
        ASSERT_TRUE(descriptor.has_value());
        EXPECT_EQ(descriptor->get_name(), L"Input");
        EXPECT_EQ(descriptor->get_caption(), L"Caption");
        EXPECT_EQ(descriptor->get_type(), c.type);
        EXPECT_EQ(descriptor->get_flags(), c.flags);
        EXPECT_EQ(descriptor->get_group_interface(), 1u);
    }
    auto& slider = create<SliderControlComponent>(manager, L"SliderControl", L"ranged slider");
    double minimum = 0.0;
    double maximum = 0.0;
    slider.get_real_range(minimum, maximum);
    const auto real = ComponentManager::create_control_input_descriptor(L"Input", L"Caption", slider);
    EXPECT_EQ(real->get_double_minimum(), minimum);
    EXPECT_EQ(real->get_double_maximum(), maximum);
    auto& int_slider = create<IntSliderControlComponent>(manager, L"IntSliderControl", L"ranged int");
    int_slider.set_unsigned_range(8);
    const auto whole = ComponentManager::create_control_input_descriptor(L"Input", L"Caption", int_slider);
    EXPECT_EQ(whole->get_unsigned_minimum(), 1u);
    EXPECT_EQ(whole->get_unsigned_maximum(), 8u);
    // A colour control drives no group input.
    auto& color = create<ColorControlComponent>(manager, L"ColorControl", L"colour");
    EXPECT_FALSE(ComponentManager::create_control_input_descriptor(L"Input", L"Caption", color).has_value());
}

TEST(FilterQueriesTest, SubmissionWarningsWithoutConnectedControls)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    // Controls that drive nothing the root uses do not count.
    auto& target = create<QueriesTarget>(manager, L"QueriesTestTarget", L"target");
    auto& slider = create<IntSliderControlComponent>(manager, L"IntSliderControl", L"slider");
    target.point(L"Count").connect(&slider);
    EXPECT_EQ(manager.count_connected_controls(), 0u);
    const std::vector<int32_t> codes = manager.get_submission_warnings();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 1);
    EXPECT_FALSE(contains(codes, 10));
    EXPECT_FALSE(manager.has_unsafe_scripts());
    std::vector<std::wstring> names{L"slider"};
    manager.get_controls_order(names, false);
    EXPECT_TRUE(names.empty());
}

TEST(FilterQueriesTest, SubmissionWarningsOfConnectedControlsAndInputs)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    const std::vector<QueriesTarget*> targets = create_targets(fixture, 1);
    if (targets.empty())
        GTEST_SKIP() << "the root component offers no input";
    QueriesTarget& target = *targets.front();
    // "a" and "b" have no caption (codes 3 and 9); "a" has two positions (code 10); a slider drives the
    // boolean "Flag" (code 5); "Shape" is required and has only its default curve (code 4).
    auto& a = create<IntSliderControlComponent>(manager, L"IntSliderControl", L"a");
    a.set_unsigned_range(2);
    auto& b = create<AngleControlComponent>(manager, L"AngleControl", L"b");
    auto& c = create<SliderControlComponent>(manager, L"SliderControl", L"c", L"Slider");
    target.point(L"Count").connect(&a);
    target.point(L"Direction").connect(&b);
    target.point(L"Flag").connect(&c);
    const std::vector<int32_t> codes = manager.get_submission_warnings();
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.begin() + 3), (std::vector<int32_t>{3, 9, 10}));
    EXPECT_TRUE(contains(codes, 4));
    EXPECT_TRUE(contains(codes, 5));
    EXPECT_FALSE(contains(codes, 1));

    // Captions apart, three positions and a curve on "Shape": those codes go.
    a.set_localized_name(Zelk::LocalizedString(L"Count"));
    b.set_localized_name(Zelk::LocalizedString(L"Turn"));
    a.set_unsigned_range(3);
    RenderableComponent* curve = manager.create_service_component(L"DefaultCurve");
    target.point(L"Shape").connect(curve);
    const std::vector<int32_t> fewer = manager.get_submission_warnings();
    EXPECT_FALSE(contains(fewer, 3) || contains(fewer, 9) || contains(fewer, 10) || contains(fewer, 4));
    EXPECT_TRUE(contains(fewer, 5));
    EXPECT_EQ(manager.count_connected_controls(), 3u);
    // The curve has no owner that would remove it.
    manager.remove_component(curve);
}

TEST(FilterQueriesTest, AtMostOneHundredConnectedControls)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    const std::vector<QueriesTarget*> targets = create_targets(fixture, 34);
    if (targets.empty())
        GTEST_SKIP() << "the root component offers no input";
    for (size_t i = 0; i < targets.size(); ++i)
    {
        for (const wchar_t* input : {L"Flag", L"Count", L"Direction"})
        {
            const std::wstring name = Zelk::Strings::format(L"control %03zu %ls", i, input);
            targets[i]->point(input).connect(
                &create<CheckboxControlComponent>(manager, L"CheckboxControl", name, name.c_str()));
        }
    }
    EXPECT_EQ(manager.count_connected_controls(), 102u);
    EXPECT_TRUE(contains(manager.get_submission_warnings(), 2));
    manager.remove_component(L"control 000 Flag");
    manager.remove_component(L"control 001 Flag");
    EXPECT_EQ(manager.count_connected_controls(), 100u);
    EXPECT_FALSE(contains(manager.get_submission_warnings(), 2));
}

TEST(FilterQueriesTest, ControlsOrderAndText)
{
    if (!Zelk::Languages::is_language_supported("de"))
        Zelk::Languages::add_language("de");
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    const std::vector<QueriesTarget*> targets = create_targets(fixture, 3);
    if (targets.empty())
        GTEST_SKIP() << "the root component offers no input";
    // Type order: slider 3, angle 4, checkbox 7; equal captions (letter case aside) go by name.
    auto& b = create<CheckboxControlComponent>(manager, L"CheckboxControl", L"b", L"Zeta");
    auto& a = create<SliderControlComponent>(manager, L"SliderControl", L"a", L"beta");
    auto& c = create<SliderControlComponent>(manager, L"SliderControl", L"c", L"Alpha");
    auto& d = create<AngleControlComponent>(manager, L"AngleControl", L"d", L"alpha");
    auto& e = create<SliderControlComponent>(manager, L"SliderControl", L"e", L"alpha");
    create<CheckboxControlComponent>(manager, L"CheckboxControl", L"unconnected", L"Loose");
    targets[0]->point(L"Flag").connect(&b);
    targets[0]->point(L"Direction").connect(&d);
    targets[1]->point(L"Flag").connect(&e);
    targets[1]->point(L"Direction").connect(&a);
    targets[2]->point(L"Direction").connect(&c);
    EXPECT_EQ(manager.count_connected_controls(), 5u);

    std::vector<std::wstring> names{L"d", L"gone", L"b"};
    manager.get_controls_order(names, true);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"c", L"e", L"a", L"d", L"b"}));
    names = {L"d", L"gone", L"unconnected", L"b"};
    manager.get_controls_order(names, false);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"d", L"b", L"a", L"c", L"e"}));

    Zelk::LocalizedString german(L"Winkel", "de");
    german.set_value(L"Angle", "en");
    d.set_localized_name(german);
    FilterInfo info;
    info.get_controls_order() = {L"d", L"b"};
    info.set_controls_order_automatic(false);
    const Zelk::LocalizedString text = manager.get_controls_text(info);
    EXPECT_EQ(text.get_exact_value("en"), L"Angle\nZeta\nbeta\nAlpha\nalpha");
    EXPECT_EQ(text.get_exact_value("de"), L"Winkel");
}

} // namespace

namespace
{

// The automatic order's predicate on pairs: kind first, then the displayed name without letter case, then
// the name by code, a prefix first; never a control before itself.
TEST(FilterQueriesTest, AutomaticControlsOrderPredicate)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    auto& slider_b = create<SliderControlComponent>(manager, L"SliderControl", L"s1", L"b");
    auto& slider_a = create<SliderControlComponent>(manager, L"SliderControl", L"s2", L"A");
    auto& slider_a2 = create<SliderControlComponent>(manager, L"SliderControl", L"s2x", L"a");
    auto& slider_same = create<SliderControlComponent>(manager, L"SliderControl", L"S0", L"A");
    auto& angle = create<AngleControlComponent>(manager, L"AngleControl", L"a0", L"A");
    auto& checkbox = create<CheckboxControlComponent>(manager, L"CheckboxControl", L"c0", L"");
    const struct
    {
        const ControlComponent* first;
        const ControlComponent* second;
        bool before;
    } cases[] = {
        {&slider_a, &slider_b, true}, // "A" before "b": case is ignored
        {&slider_b, &slider_a, false},
        {&slider_a, &slider_a2, true}, // equal names aside from case: "s2" is a prefix of "s2x"
        {&slider_a2, &slider_a, false},
        {&slider_same, &slider_a, true}, // same kind and name: "S0" < "s2" by code
        {&slider_b, &angle, true},       // slider 3 before angle 4, whatever the names
        {&angle, &slider_a, false},
        {&angle, &checkbox, true}, // angle 4 before check box 7; an empty name does not matter
        {&checkbox, &slider_b, false},
        {&slider_a, &slider_a, false}, // never before itself
    };
    for (const auto& test : cases)
        EXPECT_EQ(is_before_in_automatic_controls_order(test.first, test.second, "en"), test.before)
            << Zelk::Strings::narrow(test.first->get_name()) << " / " << Zelk::Strings::narrow(test.second->get_name());
}

} // namespace
