/*
 * Exercises the component manager's graph through its public calls: naming, creation, lookup,
 * removal, curve presets, release and the notification lock. Most tests build a ModelFixture,
 * change its graph and then check both the result and that a refused call left the graph as it
 * was. Two map classes defined here support the release tests: one takes a service curve and a
 * preset reference and gives them back, the other throws on its first release. Tests that need the
 * preset "Pair" replace the fixture's manager with one built on a preset list made here, or build
 * a manager of their own on it. That list must outlive the manager that points to it.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/ServiceComponents.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Components that are not service components: the root keeps service placeholders for its inputs.
size_t count_own_components(const ComponentManager& manager)
{
    size_t count = 0;
    // A service component adds 0 and any other adds 1, so a fresh manager gives 1 for its root
    // alone.
    for (const auto& entry : manager.get_components())
        count += entry.second->is_service_component() ? 0 : 1;
    return count;
}

// A map that keeps a service "DefaultCurve" of its own and uses the curve preset "Pair", as curve inputs and
// curve controls do: it creates both when it is built and gives both back when it is released.
class CurveUser : public SamplableComponent
{
public:
    CurveUser(ComponentManager* manager, const ComponentCreateParams& params)
        : SamplableComponent(manager, params, ComponentInterfaceDescription())
    {
        // The manager chooses the name, so it is kept here: release has no other way to say which
        // curve to remove.
        m_default_curve = manager->create_service_component(L"DefaultCurve")->get_name();
        // Takes one reference to the preset, matched by the one unreference_curve_preset call in
        // release. Two live users therefore show a count of 2.
        manager->get_curve_preset(L"Pair");
    }
    // Called from this destructor and not left to a base one: once this body ends, virtual calls
    // no longer reach the overrides of this class.
    ~CurveUser() override { prepare_destruction(); }

    void release() override
    {
        // Each step runs on its own, so a failure to give back the preset does not keep the curve
        // or the base class from being released. The failure is raised at the end, after the steps
        // have run. The base release comes last because the steps before it still go through the
        // manager.
        Zelk::DeferredException deferred;
        deferred.run([&] { get_component_manager()->unreference_curve_preset(L"Pair"); });
        deferred.run([&] { get_component_manager()->remove_component(m_default_curve); });
        deferred.run([&] { SamplableComponent::release(); });
        deferred.raise_if_any();
    }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"ManagerTestCurveUser", L"Curve User", L"Test", 1, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item)
    {
        RenderableComponent::create_component_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema&) {}

private:
    std::wstring m_default_curve;
};

// Initialising this constant does the registration, which lets the manager create the class by its
// name. The value itself carries nothing; the test that needs the class only mentions it.
const bool curve_user_registered = ComponentRegistrar<CurveUser>::register_class();

// A map whose first release fails before it gives anything back; a later one succeeds.
class FailingOnce : public SamplableComponent
{
public:
    FailingOnce(ComponentManager* manager, const ComponentCreateParams& params)
        : SamplableComponent(manager, params, ComponentInterfaceDescription())
    {
    }
    ~FailingOnce() override { prepare_destruction(); }

    void release() override
    {
        if (m_fail)
        {
            // Must come before the throw, since nothing after it runs. With the flag cleared, the
            // next release goes straight to the base class.
            m_fail = false;
            throw Zelk::RuntimeError(L"release failed");
        }
        SamplableComponent::release();
    }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"ManagerTestFailingOnce", L"Failing Once", L"Test", 1, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item)
    {
        RenderableComponent::create_component_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema&) {}

private:
    // Belongs to the instance, so each new component of this class fails once.
    bool m_fail = true;
};

const bool failing_once_registered = ComponentRegistrar<FailingOnce>::register_class();

// The preset "Pair": a map fed by another map.
Serialization::DataItem make_pair_preset()
{
    using namespace Serialization;
    DataItem presets(L"CurvePresets");
    // The index entry makes "Pair" known and points to "pair_out" as the map that gives its
    // result. Each reference into the list is finished with before the next item is added to the
    // same parent.
    DataItem& entry = presets.add_unique_item(L"Index").add_item(L"CurvePreset");
    entry.add_parameter(TYPE_ID, L"id").set_id(L"Pair");
    entry.add_parameter(TYPE_ID, L"source").set_id(L"pair_out");
    entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(L"Pair"));
    DataItem& out = presets.add_item(L"TestMap");
    out.add_parameter(TYPE_ID, L"id").set_id(L"pair_out");
    // Names "pair_in" before that item is added below, so the reader of the list has to resolve
    // ids that appear later.
    out.add_unique_item(L"Source").add_parameter(TYPE_ID, L"source").set_id(L"pair_in");
    presets.add_item(L"TestMap").add_parameter(TYPE_ID, L"id").set_id(L"pair_in");
    return presets;
}

TEST(ComponentManagerTest, NewManagerHoldsOnlyItsRoot)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    // Service placeholders may be stored as well, so the plain size of the component map would not
    // do here.
    EXPECT_EQ(count_own_components(manager), 1u);
    EXPECT_EQ(manager.get_root_map().get_name(), L"result");
    EXPECT_NE(dynamic_cast<const RootComponent*>(&manager.get_root_map()), nullptr);
    // A second root is refused and the graph stays as it was.
    const size_t all = manager.get_components().size();
    // The name "other" is free, so the refusal comes from the class being a second root and not
    // from a name clash.
    EXPECT_THROW(manager.create_component(L"Result", L"other"), Zelk::StateError);
    EXPECT_EQ(manager.get_components().size(), all);
}

TEST(ComponentManagerTest, GeneratedNames)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    // The name is the class name in lower case, a space and a number of at least two digits.
    // Generating a name does not reserve it; only a stored component takes it.
    EXPECT_EQ(manager.generate_component_name(L"Perlin"), L"perlin 01");
    // The second argument asks for a service name, which puts "service_" in front.
    EXPECT_EQ(manager.generate_component_name(L"DefaultCurve", true), L"service_defaultcurve 01");
    manager.create_component(L"TestMap", L"testmap 01");
    // Number 01 was taken by the explicit name above, so the generated one moves on to 02.
    EXPECT_EQ(manager.create_component(L"TestMap")->get_name(), L"testmap 02");
    // Fills 03 to 99, which with 01 and 02 uses up the two-digit numbers. The next name grows to
    // three digits.
    for (int i = 3; i <= 99; ++i)
        manager.create_component(L"TestMap");
    EXPECT_EQ(manager.generate_component_name(L"TestMap"), L"testmap 100");

    // The set is both input and output: names already in it count as taken. "testmap 100" is free
    // in the manager but is in the set, so the two names asked for become 101 and 102 and join it.
    ComponentManager::NameSet names{L"testmap 100"};
    manager.generate_component_names(L"TestMap", false, 2, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"testmap 100", L"testmap 101", L"testmap 102"}));
    // A request for zero names is an error, not an empty result.
    EXPECT_THROW(manager.generate_component_names(L"TestMap", false, 0, names), Zelk::ArgumentError);
}

TEST(ComponentManagerTest, FailedCreationsAndLookups)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    fixture.create_map(L"taken");
    EXPECT_THROW(manager.create_component(L"TestMap", L"taken"), ItemAlreadyExists);
    EXPECT_THROW(manager.create_component(L"TestMap", L"bad-name"), InvalidItemName);
    // The root and "taken" make 2, so neither failed creation left a component behind.
    EXPECT_EQ(count_own_components(manager), 2u);
    try
    {
        // The error text has to contain the manager's address, which tells apart managers that
        // live side by side.
        manager.get_component(L"missing");
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_NE(error.get_message().find(Zelk::Strings::format(L"%p", static_cast<const void*>(&manager))),
                  std::wstring::npos);
    }
    // No "note" exists yet at this point. The same error type is expected below, when it exists
    // but is not renderable.
    EXPECT_THROW(manager.get_renderable_component(L"note"), Zelk::ArgumentError);
    manager.create_component(L"TestNote", L"note");
    EXPECT_THROW(manager.get_renderable_component(L"note"), Zelk::ArgumentError);
    EXPECT_THROW(manager.create_renderable_component(L"TestNote", L"note 2", false), Zelk::ArgumentError);
    EXPECT_NE(manager.find_component(L"note 2"), nullptr); // stays stored after the kind mismatch
    // Compares the addresses of the name strings, not their text, so it holds only if both calls
    // lead to the same component object.
    EXPECT_EQ(&manager.get_connection_point(L"taken", L"Amount")->get_component()->get_name(),
              &manager.get_component(L"taken")->get_name());
    // The component exists and only the point is unknown, which gives a StateError where a missing
    // component gives an ArgumentError.
    EXPECT_THROW(manager.get_connection_point(L"taken", L"Nothing"), Zelk::StateError);
}

TEST(ComponentManagerTest, RemovalDisconnectsOrTakesTheSources)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    TestMap& c = fixture.create_map(L"c");
    TestMap& d = fixture.create_map(L"d");
    // Builds a to b, with b feeding both c and d, so b has 2 outgoing connections.
    b.point(L"Source").connect(&a);
    c.point(L"Source").connect(&b);
    d.point(L"Source").connect(&b);

    manager.remove_component(L"c");
    EXPECT_FALSE(manager.has_component(L"c"));
    // Removing "c" cut its input from "b", which leaves the one connection to "d".
    EXPECT_EQ(b.get_outgoing_connections().size(), 1u);

    // "d" goes with its sources, even "b" and "a" that nothing else needs now.
    auto next = manager.remove_component_with_sources(L"d");
    // The iterator must still be valid although three entries, "d", "b" and "a", were erased; a
    // caller walking the map continues from it.
    ASSERT_NE(next, manager.get_components().end());
    EXPECT_EQ(next->first, L"result");
    EXPECT_EQ(count_own_components(manager), 1u);
    EXPECT_THROW(manager.remove_component(L"d"), Zelk::ArgumentError);
}

TEST(ComponentManagerTest, ServiceComponentsGoWithTheirOwnersAndUnusedPresetsAtRelease)
{
    (void)curve_user_registered;
    (void)DefaultCurve::get_class_info_static();
    // Declared before the fixture: locals are destroyed in reverse order, and the manager made
    // below is given a pointer to this list.
    const Serialization::DataItem presets = make_pair_preset();
    ModelFixture fixture;
    // The old manager is released first because the assignment below destroys it. The new one is
    // already constructed by then, so for a moment both exist on the same dispatcher.
    fixture.manager->release();
    fixture.manager = std::make_unique<ComponentManager>(fixture.dispatcher, &presets);
    ComponentManager& manager = *fixture.manager;
    manager.create_component(L"ManagerTestCurveUser", L"user a");
    manager.create_component(L"ManagerTestCurveUser", L"user b");
    fixture.create_map(L"plain");
    // "Linear" is used and given back: its graph stays cached until the release.
    manager.get_curve_preset(L"Linear");
    manager.unreference_curve_preset(L"Linear");
    // One reference for each user. The "Linear" reference taken and returned above does not enter
    // this count.
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), 2);
    // Two of the three are the service curves that the users create in their constructors.
    EXPECT_EQ(manager.count_components_of_class(L"DefaultCurve"), 3u);

    // Removing the users gives their service curves and preset references back; the release then removes
    // the unused preset graphs and ends with an empty graph.
    EXPECT_NO_THROW(manager.release());
    // The fixture's destructor calls release on this manager once more, so release also has to
    // work on a graph that is already empty.
    EXPECT_TRUE(manager.get_components().empty());
    // The answer is -1 for a preset that has left the cache.
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), -1);
    EXPECT_EQ(manager.get_curve_preset_references(L"Linear"), -1);
}

// A component whose removal fails ends the component walk of the release, not its preset walk: every unused
// preset graph is still removed and leaves the cache.
TEST(ComponentManagerTest, AFailedRemovalAtReleaseStillRemovesTheUnusedPresets)
{
    (void)failing_once_registered;
    const Serialization::DataItem presets = make_pair_preset();
    ModelFixture fixture;
    fixture.manager->release();
    fixture.manager = std::make_unique<ComponentManager>(fixture.dispatcher, &presets);
    ComponentManager& manager = *fixture.manager;
    // Takes and returns one reference to each preset, so both graphs are cached with no user when
    // the release begins.
    for (const wchar_t* preset : {L"Linear", L"Pair"})
    {
        manager.get_curve_preset(preset);
        manager.unreference_curve_preset(preset);
    }
    manager.create_component(L"ManagerTestFailingOnce", L"a failing");

    // The error comes from the first release of "a failing", which throws before its base class is
    // released.
    EXPECT_THROW(manager.release(), Zelk::RuntimeError);
    EXPECT_EQ(manager.get_curve_preset_references(L"Linear"), -1);
    EXPECT_EQ(manager.get_curve_preset_references(L"Pair"), -1);
    EXPECT_FALSE(manager.has_component(L"pair_out"));
    // The fixture's destructor releases the manager again. By then the component's fail flag is
    // cleared, so this second attempt can remove it.
    EXPECT_TRUE(manager.has_component(L"a failing")); // a failed removal leaves the component stored
}

// A load that fails and whose clean-up fails as well reports the load's own failure, and the process goes on.
TEST(ComponentManagerTest, AFailedLoadReportsItsOwnErrorWhenItsCleanUpFailsToo)
{
    (void)failing_once_registered;
    const Serialization::DataItem presets = make_pair_preset();
    // Lists one component and no root, so the load must fail after there is something to clean up,
    // and that component then throws in its first release.
    Serialization::DataItem filter(L"Filter");
    filter.add_unique_item(L"Components")
        .add_item(L"ManagerTestFailingOnce")
        .add_parameter(Serialization::TYPE_ID, L"id")
        .set_id(L"a failing");
    ModelFixture fixture;
    try
    {
        // When a constructor throws, the object's destructor does not run, so the clean-up has to
        // happen inside the constructor itself.
        ComponentManager manager(fixture.dispatcher, &presets, filter);
        ADD_FAILURE() << "a filter without a root loaded";
    }
    catch (const Zelk::StateError& error)
    {
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // beginning of the message and ignores what follows.
        EXPECT_EQ(error.get_message().rfind(L"Cannot find root component in component manager", 0), 0u);
    }
}

TEST(ComponentManagerTest, NotificationLock)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    // An unlock without a lock is refused and must not push the count below zero, or a later lock
    // would have no effect.
    EXPECT_THROW(manager.unlock_notifications(), Zelk::StateError);
    EXPECT_FALSE(manager.are_notifications_locked());
    try
    {
        // The guard's destructor runs while the exception leaves the block, so the lock is gone
        // before the check after the handler.
        ComponentManager::NotificationGuard guard(manager);
        EXPECT_TRUE(manager.are_notifications_locked());
        throw Zelk::RuntimeError(L"step failed");
    }
    catch (const Zelk::RuntimeError&)
    {
    }
    EXPECT_FALSE(manager.are_notifications_locked());
    manager.lock_notifications();
    manager.lock_notifications();
    // Locks are counted and unlocking returns how many remain: two locks give 1 and then 0.
    EXPECT_EQ(manager.unlock_notifications(), 1);
    EXPECT_EQ(manager.unlock_notifications(), 0);
}

TEST(ComponentManagerTest, SourceKinds)
{
    struct Case
    {
        uint32_t type;
        uint32_t flags;
        SourceKind kind;
    };
    // Type 4 appears with two different flags and gives a map once and a value once, so the type
    // alone does not settle the kind.
    for (const Case& c :
         {Case{3, 0, SOURCE_KIND_MAP}, Case{5, 0, SOURCE_KIND_CURVE}, Case{4, 0x10, SOURCE_KIND_MAP},
          Case{4, 0x8, SOURCE_KIND_VALUE}, Case{0, 0, SOURCE_KIND_VALUE}, Case{6, 0x10, SOURCE_KIND_MAP}})
        EXPECT_EQ(get_source_kind(c.type, c.flags), c.kind) << c.type << " " << c.flags;
    // A type outside the known ones is an error and does not fall back to a value.
    EXPECT_THROW(get_source_kind(7, 0), Zelk::ArgumentError);
}

} // namespace
