/*
 * Checks the process-wide class registries through the functions that fill and read them: lookup
 * by name, refusal of a second registration, the schema functions stored per class, and creation
 * by manager or dispatcher. TestMap, TestNote and TestGroupBase must be registered before the
 * first test body runs, since no test here registers them successfully. The registries and the
 * ComponentDefaults instance outlive each test, so a test that changes them has to undo the change
 * or tolerate finding it already made. The helpers in the unnamed namespace let a create function
 * report which registry mutexes are held while it runs.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"

#include "Zelk_Core/Threading.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <thread>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

TEST(RegistryTest, ClassesRegisteredAtStaticInitialisation)
{
    std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(L"TestMap");
    ASSERT_TRUE(functions.has_value());
    EXPECT_EQ(functions->get_class_info_static().get_class_name(), L"TestMap");
    EXPECT_TRUE(get_nonrenderable_class_registry().contains(L"TestNote"));
    EXPECT_TRUE(TheComponentDispatcher::is_custom_base_class(L"TestGroupBase"));
    EXPECT_FALSE(TheComponentDispatcher::is_custom_base_class(L"TestMap"));

    auto entries = get_component_class_registry().get_entries();
    // Strictly ascending neighbours prove both that the entries are sorted by name and that no
    // name occurs twice.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].first, entries[i].first);
}

TEST(RegistryTest, DuplicateRegistrationKeepsTheFirstAndEndsTheProcess)
{
    // The add functions report a taken name by throwing; the lookup after the throw checks that
    // TestMap's entry still has its create function.
    ComponentClassFunctions other;
    EXPECT_THROW(add_component_class(L"TestMap", other), Zelk::ArgumentError);
    EXPECT_NE(get_component_class_registry().find(L"TestMap")->create_component, nullptr);
    EXPECT_THROW(add_nonrenderable_component_class(L"TestNote", NonRenderableClassFunctions()), Zelk::ArgumentError);

    // register_class ends the process where add_component_class throws. EXPECT_DEATH runs the
    // statement in a child process, so this process keeps its registries; the expected text is a
    // regular expression, hence the escaped full stop.
    EXPECT_DEATH(ComponentRegistrar<TestMap>::register_class(), "Component class 'TestMap' already registered\\.");
    EXPECT_DEATH(CustomComponentRegistrar<TestGroup>::register_class(),
                 "Custom component class 'TestGroupBase' already registered\\.");
}

TEST(RegistryTest, RegistrarSchemaFollowsTheSerializationKind)
{
    ensure_test_point_type();
    Schema components(L"Components", ITEM_REQUIRED_UNIQUE);
    ComponentRegistrar<TestMap>::create_component_schema(components);
    ASSERT_TRUE(components.has_item(L"TestMap"));
    const Schema& item = components.get_item(L"TestMap");
    EXPECT_EQ(item.get_mode(), ITEM_NORMAL);
    EXPECT_TRUE(item.has_parameter(L"id"));
    EXPECT_TRUE(item.has_parameter(L"master"));
    EXPECT_TRUE(item.has_item(L"Name"));
    EXPECT_TRUE(item.get_item(L"Amount").has_parameter(L"source"));

    // TestMap adds nothing to a preset schema, unlike the control classes in the next test, which
    // add an item under their own name.
    Schema controls(L"Controls", ITEM_UNIQUE);
    ComponentRegistrar<TestMap>::create_preset_schema(controls);
    EXPECT_FALSE(controls.has_item(L"TestMap"));

    Schema defaults(L"Defaults", ITEM_UNIQUE);
    ComponentRegistrar<TestMap>::create_defaults_schema(defaults);
    EXPECT_EQ(defaults.get_item(L"TestMap").get_mode(), ITEM_UNIQUE);

    Schema scripts(L"Components", ITEM_REQUIRED_UNIQUE);
    // For a custom class the caller passes the item's name, and the item is unique where TestMap's
    // is normal.
    CustomComponentRegistrar<TestScript>::create_component_schema(L"TestScriptBase01", scripts);
    EXPECT_EQ(scripts.get_item(L"TestScriptBase01").get_mode(), ITEM_UNIQUE);

    // 4 is not a serialization kind the function accepts; it throws instead of adding an item of
    // some default mode.
    Schema bad(L"X", ITEM_UNIQUE);
    EXPECT_THROW(add_class_schema_item(bad, L"Y", 4), Zelk::StateError);
}

TEST(RegistryTest, ControlClassesHaveNormalItemsNoInputsAndNoDefaults)
{
    // Has to come before the loop, whose lookups need these classes to be registered.
    register_builtin_control_components();
    const wchar_t* const names[] = {L"ColorMapControl", L"GrayscaleMapControl", L"ColorControl",
                                    L"SliderControl",   L"AngleControl",        L"IntSliderControl",
                                    L"CheckboxControl", L"ValueControl",        L"CurveControl"};
    for (const wchar_t* name : names)
    {
        // Names the class in each failure message of this round. Copying the wide characters one
        // by one into a narrow string works because the names are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(name, name + std::wcslen(name)));
        const std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(name);
        ASSERT_TRUE(functions.has_value());
        EXPECT_EQ(functions->get_class_info_static().get_class_name(), name);
        EXPECT_TRUE(functions->get_class_interface_description().get_descriptors().empty());

        Schema defaults(L"Defaults", ITEM_UNIQUE);
        functions->create_defaults_schema(defaults);
        EXPECT_TRUE(defaults.get_items().empty());
        EXPECT_TRUE(defaults.get_parameters().empty());

        // Filter files and presets may hold any number of items of a control class.
        Schema components(L"Components", ITEM_REQUIRED_UNIQUE);
        functions->create_component_schema(components);
        ASSERT_TRUE(components.has_item(name));
        EXPECT_EQ(components.get_item(name).get_mode(), ITEM_NORMAL);
        Schema controls(L"Controls", ITEM_UNIQUE);
        functions->create_preset_schema(controls);
        ASSERT_TRUE(controls.has_item(name));
        EXPECT_EQ(controls.get_item(name).get_mode(), ITEM_NORMAL);
    }
}

TEST(RegistryTest, CreationPassesFlagsDefaultsAndLocksNotifications)
{
    ModelFixture fixture;
    DataItem defaults(L"TestMap");
    // The defaults mirror the component's own layout: an item Amount with a real parameter value.
    // The map created next must pick up 0.75 from it.
    defaults.add_unique_item(L"Amount").add_parameter(TYPE_REAL, L"value").set_real(0.75);
    ComponentDefaults::get_instance().set_defaults(L"TestMap", defaults);

    TestMap& with_defaults = fixture.create_map(L"with");
    EXPECT_EQ(with_defaults.defaults_amount(), 0.75);
    EXPECT_FALSE(with_defaults.is_service_component());
    EXPECT_FALSE(fixture.manager->are_notifications_locked());

    // The defaults belong to a process-wide instance, so they are removed for later tests too. The
    // map created after this sees none and reports -1.
    ComponentDefaults::get_instance().remove_defaults(L"TestMap");
    TestMap& without = dynamic_cast<TestMap&>(*fixture.manager->create_component(L"TestMap", L"without", true));
    EXPECT_EQ(without.defaults_amount(), -1.0);
    EXPECT_TRUE(without.is_service_component());
    // The constructor's own change notification ran under the creation lock.
    EXPECT_EQ(without.get_change_counter(), 0u);
    // The manager's release leaves service components to their owners.
    fixture.manager->remove_component(L"without");
}

namespace
{

// Whether another thread finds a registry's mutex taken.
template <class Registry>
bool held_elsewhere(const Registry& registry)
{
    // The mutex is recursive, so try_lock on the thread that holds it would succeed and prove
    // nothing; only a second thread can see it as taken. The join comes before the result is read,
    // so the plain bool needs no synchronisation.
    bool taken = false;
    std::thread probe([&] {
        Zelk::Threading::RecursiveMutex& mutex = registry.get_mutex();
        taken = !mutex.try_lock();
        // Unlocks only what this probe itself locked; otherwise the registry would stay blocked
        // once the thread has ended.
        if (!taken)
            mutex.unlock();
    });
    probe.join();
    return taken;
}

// Each flag starts as the opposite of what the test expects, so the test fails if the create
// function never runs.
struct RegistryLocksSeen
{
    bool nonrenderable = false;
    bool components = true;
};

RegistryLocksSeen locks_seen;

// Stored as a plain function pointer, which can carry no state, so the findings go to locks_seen.
// The null result is passed through by the dispatcher, and the test checks that as well.
FilterComponent* create_lock_probe(ComponentManager*)
{
    locks_seen.nonrenderable = held_elsewhere(get_nonrenderable_class_registry());
    locks_seen.components = held_elsewhere(get_component_class_registry());
    return nullptr;
}

} // namespace

// A non-renderable class is created with its registry locked; a renderable one with no registry locked.
TEST(RegistryTest, NonRenderableCreationHoldsItsRegistryLock)
{
    NonRenderableClassFunctions probe;
    probe.create_component = &create_lock_probe;
    // The probe class stays registered for the rest of the process. A repeated run of the test in
    // the same process would otherwise throw on the duplicate name.
    if (!get_nonrenderable_class_registry().contains(L"TestLockProbe"))
        add_nonrenderable_component_class(L"TestLockProbe", probe);
    ModelFixture fixture;
    EXPECT_EQ(fixture.dispatcher.create_component(*fixture.manager, L"TestLockProbe", 0), nullptr);
    EXPECT_TRUE(locks_seen.nonrenderable);
    EXPECT_FALSE(locks_seen.components);
    // The lock must be gone once creation has returned, even though nothing was created.
    EXPECT_FALSE(held_elsewhere(get_nonrenderable_class_registry()));
}

TEST(RegistryTest, LookupFailures)
{
    ModelFixture fixture;
    TheComponentDispatcher& dispatcher = fixture.dispatcher;
    // The exception type depends on the question asked about an unknown class: ArgumentError for
    // creation and class info, RuntimeError for the interface description, and StateError for
    // default connections in the next test.
    EXPECT_THROW(dispatcher.create_component(*fixture.manager, L"Nothing", 0), Zelk::ArgumentError);
    EXPECT_THROW(dispatcher.get_class_info(L"Nothing"), Zelk::ArgumentError);
    EXPECT_THROW(dispatcher.get_interface_description(L"Nothing"), Zelk::RuntimeError);
    EXPECT_EQ(dispatcher.get_class_info(L"TestNote").get_class_type(), CLASS_TYPE_NON_RENDERABLE);
    EXPECT_EQ(dispatcher.get_interface_description(L"TestMap").size(), 2u);
}

TEST(RegistryTest, DefaultConnections)
{
    TheComponentDispatcher dispatcher;
    const ClassInfo& map_info = TestMap::get_class_info_static();
    EXPECT_EQ(dispatcher.get_default_connection(L"TestMap", map_info), L"Source");
    ClassInfo curve(L"Curvy", L"Curvy", L"Test", 2, true, CLASS_TYPE_CURVE);
    // An empty name means that no input of TestMap takes such a source; this is an ordinary
    // answer, not an error.
    EXPECT_EQ(dispatcher.get_default_connection(L"TestMap", curve), L"");
    EXPECT_EQ(dispatcher.get_default_connection(L"TestMap", TestNote::get_class_info_static()), L"");
    // The map type alone does not earn a connection: this service component is CLASS_TYPE_MAP like
    // TestMap, yet the answer is empty.
    ClassInfo result(L"Result", L"Result", L"ServiceComponents", 0, true, CLASS_TYPE_MAP, 0, 3, 0, 1, false);
    EXPECT_EQ(dispatcher.get_default_connection(L"TestMap", result), L"");
    EXPECT_THROW(dispatcher.get_default_connection(L"Nothing", map_info), Zelk::StateError);
    // 7 is no known class type. It raises an error, unlike a known type that merely does not fit.
    ClassInfo odd(L"Odd", L"Odd", L"Test", 1, true, 7);
    EXPECT_THROW(dispatcher.get_default_connection(L"TestMap", odd), Zelk::ArgumentError);
    dispatcher.release();
}
