/*
 * Checks how the component dispatcher names, stores, updates and serialises custom classes derived
 * from registered bases. A definition is built by create_custom_class and takes effect once
 * add_custom_class stores it. Saving writes the stored definitions into an item tree, taking the
 * content of group classes from a live instance in the manager, and loading rebuilds them in a
 * separate dispatcher. Refusals are compared by their full text, with the dispatcher's address
 * formatted into the expected message where the text contains it. A dispatcher declared directly
 * in a test is released by hand before it goes out of scope.
 */
#include "ComponentTestClasses.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Returns the message of an Error thrown by the call. Other exception types are not caught and
// fail the test; the placeholder at the end makes a call that throws nothing fail the comparison.
template <class Error, class Call>
std::wstring message_of(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"<no exception>";
}

// Formats the pointer with the same kind of text the dispatcher puts into its messages. The
// address changes from run to run, so the expected strings are put together at run time.
std::wstring address(const void* pointer)
{
    return Zelk::Strings::format(L"%p", pointer);
}

} // namespace

// With 01, 02 and 03 taken and 02 unloaded, the next name fills the gap with 02 instead of going
// on to 04. A name without numbered subclasses starts at 01.
TEST(DispatcherTest, SubclassNamesReuseTheLowestFreeNumber)
{
    TheComponentDispatcher dispatcher;
    dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestScriptBase"));
    dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestScriptBase"));
    dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestScriptBase"));
    dispatcher.unload_custom_class(L"TestScriptBase02");
    EXPECT_EQ(dispatcher.make_subclass_name(L"TestScriptBase"), L"TestScriptBase02");
    EXPECT_EQ(dispatcher.make_subclass_name(L"Other"), L"Other01");
    dispatcher.release();

    // Numbers 01 to 99 are used up here, so the next one has three digits: two digits are the
    // minimum width, not a limit.
    TheComponentDispatcher many;
    for (int i = 0; i < 99; ++i)
        many.add_custom_class(many.create_custom_class(L"TestScriptBase"));
    EXPECT_EQ(many.make_subclass_name(L"TestScriptBase"), L"TestScriptBase100");
    many.release();
}

// The new definition gets its own numbered name, while its category and visibility are those of a
// custom class: "CustomInstances" and not public. Its change counter starts at 0.
TEST(DispatcherTest, DefinitionFromTheBase)
{
    TheComponentDispatcher dispatcher;
    CustomClassDefinition definition = dispatcher.create_custom_class(L"TestGroupBase");
    const ClassInfo& info = definition.get_class_info();
    EXPECT_EQ(info.get_class_name(), L"TestGroupBase01");
    EXPECT_EQ(info.get_display_name(), L"Group");
    EXPECT_EQ(info.get_category(), L"CustomInstances");
    EXPECT_EQ(info.get_class_domain(), CLASS_DOMAIN_GROUP);
    EXPECT_FALSE(info.is_public());
    EXPECT_EQ(definition.get_change_counter(), 0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.create_custom_class(L"NoBase"); }),
              L"Missing base class definition (class name 'NoBase').");
    dispatcher.release();
}

// Walks one definition through its life: added, refused a second time, counted, updated and
// unloaded, with the refusal for an unknown class at each step that has one.
TEST(DispatcherTest, AddUpdateUnloadAndRefusals)
{
    TheComponentDispatcher dispatcher;
    const std::wstring self = address(&dispatcher);
    CustomClassDefinition definition = dispatcher.create_custom_class(L"TestScriptBase");
    dispatcher.add_custom_class(definition);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.add_custom_class(definition); }),
              L"Component dispatcher " + self + L" already contains definition for custom class 'TestScriptBase01'.");

    // The name in the first argument is what matters here. It belongs to a built-in class, so
    // adding is refused although the rest of the definition was borrowed from a valid one.
    CustomClassDefinition builtin(L"TestMap", L"TestScriptBase", definition.get_class_info(),
                                  ComponentInterfaceDescription(), Zelk::LocalizedString());
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.add_custom_class(builtin); }),
              L"Failed to add custom definition for class 'TestMap' because component dispatcher has the definition "
              L"for build-in class with the same name.");

    // The flag chooses the direction: two steps up and one down take the counter from 0 to 1.
    dispatcher.change_custom_class_counter(L"TestScriptBase01", true);
    dispatcher.change_custom_class_counter(L"TestScriptBase01", true);
    dispatcher.change_custom_class_counter(L"TestScriptBase01", false);
    EXPECT_EQ(dispatcher.get_custom_class(L"TestScriptBase01").get_change_counter(), 1);

    ensure_test_point_type();
    ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"In", L"In", TEST_POINT_TYPE, 0);
    // Same class name with other inputs and another display name, built from scratch, so it
    // carries neither the counter nor the creation time of the stored definition.
    CustomClassDefinition changed(L"TestScriptBase01", L"TestScriptBase", definition.get_class_info(), inputs,
                                  Zelk::LocalizedString(L"New name"));
    // The update replaces the content but keeps what belongs to the stored entry: the counter
    // stays at 1 and the creation time is that of the definition first added.
    dispatcher.update_custom_class(changed);
    const CustomClassDefinition& stored = dispatcher.get_custom_class(L"TestScriptBase01");
    EXPECT_EQ(stored.get_interface_description().size(), 1u);
    EXPECT_EQ(stored.get_change_counter(), 1);
    EXPECT_EQ(stored.get_creation_time(), definition.get_creation_time());
    // The two comparisons differ. same_content matches the new inputs and name, while equals still
    // holds against the definition first added, whose content has been replaced since.
    EXPECT_TRUE(stored.same_content(changed));
    EXPECT_TRUE(stored.equals(definition));

    EXPECT_EQ(dispatcher.get_custom_class_base(L"TestScriptBase01"), L"TestScriptBase");
    EXPECT_THROW(dispatcher.get_custom_class_base(L"Missing"), Zelk::StateError);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.unload_custom_class(L"Missing"); }),
              L"Unable to unload missing custom class 'Missing' definition in component dispatcher " + self + L".");
    // An update does not add: builtin was refused above, so there is no stored class of that name
    // to replace.
    EXPECT_THROW(dispatcher.update_custom_class(builtin), Zelk::RuntimeError);
    EXPECT_THROW(dispatcher.change_custom_class_counter(L"Missing", true), Zelk::RuntimeError);

    dispatcher.unload_custom_classes();
    EXPECT_FALSE(dispatcher.has_custom_classes());
    dispatcher.release();
}

// The custom definition stored under "TestNote" decides both the class information and the type
// that the manager creates. Its base is "TestScriptBase", so the component is a TestScript.
TEST(DispatcherTest, CustomClassesTakePrecedence)
{
    ModelFixture fixture;
    CustomClassDefinition definition = fixture.dispatcher.create_custom_class(L"TestScriptBase");
    CustomClassDefinition shadow(L"TestNote", L"TestScriptBase", definition.get_class_info(),
                                 ComponentInterfaceDescription(), Zelk::LocalizedString());
    fixture.dispatcher.add_custom_class(shadow);
    EXPECT_EQ(fixture.dispatcher.get_class_info(L"TestNote").get_category(), L"CustomInstances");
    FilterComponent* component = fixture.manager->create_component(L"TestNote", L"hidden note");
    EXPECT_NE(dynamic_cast<TestScript*>(component), nullptr);
}

// Saves one script class and one group class, then loads them into a new dispatcher. The tree in
// root is the one thing that outlives the first block, so whatever is read back must have come
// through it.
TEST(DispatcherTest, SaveAndLoadRoundTrip)
{
    DataItem root(L"Filter");
    Zelk::LocalizedString script_name;
    {
        ModelFixture fixture;
        TheComponentDispatcher& dispatcher = fixture.dispatcher;
        ensure_test_point_type();

        CustomClassDefinition script = dispatcher.create_custom_class(L"TestScriptBase");
        ComponentInterfaceDescription inputs;
        inputs.add_connection_point(L"Input", L"Input caption", TEST_POINT_TYPE, 0);
        // Inputs and display name are set before the class is added, since the dispatcher is given
        // the finished definition.
        script.set_interface_description(inputs);
        script.set_display_name(Zelk::LocalizedString(L"My script"));
        dispatcher.add_custom_class(script);

        dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestGroupBase"));
        auto& group = dynamic_cast<TestGroup&>(*fixture.manager->create_component(L"TestGroupBase01", L"group"));
        TestMap& inner = fixture.create_map(L"inner");
        inner.point(L"Amount").set_value(0.5);
        // Putting the map into the group by name is what makes it part of the group's saved
        // content further down.
        inner.set_group_name(L"group");
        // The input is added to the instance and not to the class definition, which learns of it
        // through the refresh below.
        group.get_interface().add_connection_point(
            ConnectionPointDescriptor(L"Proxy", L"Proxy", TEST_POINT_TYPE, 0, 1, 0));

        // Carries the inputs of the group instance over into its class. The script class has no
        // instance here and must keep the one input it was defined with.
        dispatcher.refresh_custom_class_interfaces(*fixture.manager);
        EXPECT_EQ(dispatcher.get_custom_class(L"TestGroupBase01").get_interface_description().size(), 1u);
        EXPECT_EQ(dispatcher.get_custom_class(L"TestScriptBase01").get_interface_description().size(), 1u);

        // Saving marks the dispatcher as serialising and must clear the mark again. The group
        // content goes into root alone; the stored definition gets no group descriptor from it.
        dispatcher.save_custom_classes(root, *fixture.manager);
        EXPECT_FALSE(dispatcher.is_serializing());
        EXPECT_EQ(dispatcher.get_custom_class(L"TestGroupBase01").get_group_descriptor(), nullptr);
    }

    const DataItem& custom_classes = root.get_item(L"CustomClasses");
    ASSERT_EQ(custom_classes.get_items().size(), 2u);
    const DataItem& group_item = *root.get_item(L"Groups").get_items().begin();
    EXPECT_EQ(group_item.get_parameter(L"id").get_id(), L"TestGroupBase01");
    const DataItem& stored_inner = *group_item.get_item(L"Components").get_items().begin();
    EXPECT_EQ(stored_inner.get_name(), L"TestMap");
    // The component was created as "inner", but inside the group it is stored under an id made
    // from its class name and a number.
    EXPECT_EQ(stored_inner.get_parameter(L"id").get_id(), L"groupped_testmap_01");
    EXPECT_EQ(stored_inner.get_item(L"Amount").get_parameter(L"value").get_real(), 0.5);

    TheComponentDispatcher loaded;
    // Class definitions and group contents are separate items, so both are passed. The groups are
    // attached to classes by id after the definitions have been read.
    loaded.load_custom_classes(custom_classes, &root.get_item(L"Groups"));
    const CustomClassDefinition& script = loaded.get_custom_class(L"TestScriptBase01");
    EXPECT_EQ(script.get_display_name().get_value(), L"My script");
    ASSERT_EQ(script.get_interface_description().size(), 1u);
    EXPECT_EQ(script.get_interface_description().begin()->get_caption(), L"Input caption");
    EXPECT_EQ(script.get_interface_description().begin()->get_group_interface(), 0u);
    const CustomClassDefinition& group = loaded.get_custom_class(L"TestGroupBase01");
    // After loading, unlike after saving, the group class carries a descriptor, whose item equals
    // the saved one as a whole.
    ASSERT_NE(group.get_group_descriptor(), nullptr);
    EXPECT_EQ(group.get_group_descriptor()->get_item(), group_item);
    EXPECT_EQ(group.get_interface_description().begin()->get_group_interface(), 1u);
    loaded.release();
}

// A group class needs an instance to take its content from, so saving throws without one. The
// serialising flag must be cleared on that path too; otherwise the start below would throw.
TEST(DispatcherTest, SaveWithoutInstancesFailsAndClearsTheFlag)
{
    ModelFixture fixture;
    fixture.dispatcher.add_custom_class(fixture.dispatcher.create_custom_class(L"TestGroupBase"));
    DataItem root(L"Filter");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { fixture.dispatcher.save_custom_classes(root, *fixture.manager); }),
              L"Component manager has no instances of the class 'TestGroupBase01'");
    EXPECT_FALSE(fixture.dispatcher.is_serializing());
    // Start and stop must alternate: stopping while idle and starting twice are both refused.
    EXPECT_THROW(fixture.dispatcher.stop_serialization(), Zelk::StateError);
    fixture.dispatcher.start_serialization();
    EXPECT_THROW(fixture.dispatcher.start_serialization(), Zelk::StateError);
    fixture.dispatcher.stop_serialization();

    // Without custom classes nothing is written, not even empty "CustomClasses" or "Groups" items.
    TheComponentDispatcher empty;
    DataItem untouched(L"Filter");
    empty.save_custom_classes(untouched, *fixture.manager);
    EXPECT_FALSE(untouched.has_item(L"CustomClasses"));
    EXPECT_FALSE(untouched.has_item(L"Groups"));
    empty.release();
}

// One dispatcher goes through several failing loads, which also shows what each failure leaves
// behind.
TEST(DispatcherTest, LoadRefusals)
{
    TheComponentDispatcher dispatcher;
    const std::wstring self = address(&dispatcher);
    DataItem custom_classes(L"CustomClasses");
    custom_classes.add_item(L"TestScriptBase").add_parameter(TYPE_ID, L"name").set_id(L"TestScriptBase07");

    // The class list is valid, so its definition is read first; the load then fails on the
    // misspelt group item.
    DataItem wrong_groups(L"Groups");
    wrong_groups.add_item(L"Grup");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { dispatcher.load_custom_classes(custom_classes, &wrong_groups); }),
              L"Incorrect group serialization item name = 'Grup'");
    // Definitions read before the failure stay.
    EXPECT_TRUE(dispatcher.has_custom_class(L"TestScriptBase07"));

    DataItem unknown_group(L"Groups");
    unknown_group.add_item(L"Group").add_parameter(TYPE_ID, L"id").set_id(L"Nope");
    // The class list is the same as in the first load, yet there is no complaint about a
    // duplicate: a load drops the earlier definitions before reading.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.load_custom_classes(custom_classes, &unknown_group); }),
              L"Unable to get missing group class 'Nope' definition in component dispatcher " + self + L".");

    DataItem unknown_base(L"CustomClasses");
    unknown_base.add_item(L"NoBase").add_parameter(TYPE_ID, L"name").set_id(L"X01");
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { dispatcher.load_custom_classes(unknown_base, nullptr); }),
              L"Missing base class definition (class name 'NoBase').");
    // "TestScriptBase07" from the load before is gone as well, because the old definitions are
    // dropped before the unknown base is found.
    EXPECT_FALSE(dispatcher.has_custom_classes());

    // The name parameter exists but is left without a value.
    DataItem empty_name(L"CustomClasses");
    empty_name.add_item(L"TestScriptBase").add_parameter(TYPE_ID, L"name");
    // An empty name ends the process instead of throwing. The death test runs the call in a child
    // process, so the dispatcher here is unchanged; the pattern is a regular expression, hence the
    // escaped dot.
    EXPECT_DEATH(dispatcher.load_custom_classes(empty_name, nullptr), "Class name could not be empty\\.");
    dispatcher.release();
}

// Differs from the round trip above in that refresh_custom_class_interfaces is not called: saving
// has to bring the class inputs up to date itself.
TEST(DispatcherTest, SavingWritesTheGroupsCurrentInputsWithoutAnExplicitRefresh)
{
    DataItem root(L"Filter");
    {
        ModelFixture fixture;
        ensure_test_point_type();
        TheComponentDispatcher& dispatcher = fixture.dispatcher;
        dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestGroupBase"));
        auto& group = dynamic_cast<TestGroup&>(*fixture.manager->create_component(L"TestGroupBase01", L"group"));
        group.get_interface().add_connection_point(
            ConnectionPointDescriptor(L"Proxy", L"Proxy", TEST_POINT_TYPE, 0, 1, 0));
        dispatcher.save_custom_classes(root, *fixture.manager);
        // The stored definition has the input too, so saving updated the class and not just the
        // written tree.
        EXPECT_EQ(dispatcher.get_custom_class(L"TestGroupBase01").get_interface_description().size(), 1u);
    }

    TheComponentDispatcher loaded;
    loaded.load_custom_classes(root.get_item(L"CustomClasses"), &root.get_item(L"Groups"));
    // Refers into the dispatcher, so it must not be used after loaded.release().
    const ComponentInterfaceDescription& inputs =
        loaded.get_custom_class(L"TestGroupBase01").get_interface_description();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs.begin()->get_name(), L"Proxy");
    EXPECT_EQ(inputs.begin()->get_group_interface(), 1u);
    loaded.release();
}
