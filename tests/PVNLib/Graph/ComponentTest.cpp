/*
 * Checks components against each other inside small graphs: connections and loops, master links,
 * perks, change waves, properties, storing and groups. Most tests take a ModelFixture, join a few
 * TestMap components through their "Source" and "Amount" points and read the effect on the other
 * end. A refused call is checked twice, for its error and for the state it must leave untouched.
 * ClassInfo and the table of group names are tested on their own, without a graph. What a test
 * creates through the manager stays with the manager, which the fixture releases at the end.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Returns the text of the expected error so that a test can compare it whole. An exception that is
// not an Error passes through and fails the test, and a call that does not throw gives a text that
// matches no real message.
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

} // namespace

TEST(ComponentTest, ClassInfoFormsAndComparison)
{
    // Uses the short form; the three checks below pin what the arguments left out stand for.
    ClassInfo short_form(L"Perlin", L"Perlin", L"Noises", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    EXPECT_EQ(short_form.get_serialization_kind(), 1u);
    EXPECT_TRUE(short_form.has_defaults());
    EXPECT_FALSE(short_form.is_obsolete());
    // The category text alone makes a class obsolete, and its case counts: "obsolete" on the next
    // line does not.
    EXPECT_TRUE(ClassInfo(L"Old", L"Old 1.0", L"Obsolete", 3, true, 0).is_obsolete());
    EXPECT_FALSE(ClassInfo(L"Old", L"Old 1.0", L"obsolete", 3, true, 0).is_obsolete());

    ClassInfo renamed(L"Other", L"Other", L"Noises", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    // Only the names differ between the two, so the plain comparison fails and the one that
    // ignores names succeeds.
    EXPECT_FALSE(short_form.equals(renamed));
    EXPECT_TRUE(short_form.equals_ignoring_names(renamed));
    // The final false turns the defaults off, and equals still holds: that setting is not part of
    // the comparison.
    ClassInfo without_defaults(L"Perlin", L"Perlin", L"Noises", 1, true, 0, 0, 1, 0, 0, false);
    EXPECT_TRUE(short_form.equals(without_defaults));
}

TEST(ComponentTest, BrokenClassInfoBeforeKernelStartEndsTheProcess)
{
    // The death test runs the constructor in a child process and passes only if that process ends
    // with this text. The class is public but has 0 as its eighth argument, where the valid
    // classes here have 1.
    EXPECT_DEATH(ClassInfo(L"Broken", L"Broken", L"Test", 1, true, 0, 0, 0, 0, 0, false),
                 "Public class 'Broken' should be serializable.");
    // Here the class is not public and is valid in the eighth argument, but the 1 in the ninth is
    // reserved for public classes.
    EXPECT_DEATH(ClassInfo(L"Broken", L"Broken", L"Test", 1, false, 0, 0, 1, 1, 0, false),
                 "Non-public class 'Broken' should not affect presets.");
}

TEST(ComponentTest, ConnectionsAndLoopCheck)
{
    ModelFixture fixture;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    b.point(L"Source").connect(&a);
    EXPECT_TRUE(a.is_connected(true));
    // The question has a direction: it follows outputs from a to b, so the reverse on the next
    // line is false.
    EXPECT_TRUE(a.is_connected_to(&b, false));
    EXPECT_FALSE(b.is_connected_to(&a, false));
    EXPECT_TRUE(a.is_connected_to(&b.point(L"Source")));

    // b feeds a would close a loop; a component on its own input is looped too.
    EXPECT_EQ(a.point(L"Source").check_connection(&b), CONNECTION_LOOPED);
    EXPECT_EQ(a.point(L"Amount").check_connection(&a), CONNECTION_LOOPED);
    // Connecting applies the same check, and the refusal must come before the point is changed, as
    // the next line confirms.
    EXPECT_THROW(a.point(L"Source").connect(&b), Zelk::RuntimeError);
    EXPECT_FALSE(a.point(L"Source").is_connected());

    // The connection above already registered this point, so a second registration is refused. The
    // line below tries to take out a point that was never registered.
    EXPECT_THROW(a.register_outgoing_connection(&b.point(L"Source"), true), Zelk::StateError);
    EXPECT_THROW(a.register_outgoing_connection(&b.point(L"Amount"), false), Zelk::StateError);

    // A hidden point accepts no connection, even from a component that would be allowed otherwise.
    b.point(L"Amount").set_visible(false);
    EXPECT_THROW(b.point(L"Amount").connect(&a), Zelk::StateError);

    EXPECT_THROW(b.point(L"Source").set_high_precision(true), Zelk::StateError);
    // The refused setter must not have changed the flag.
    EXPECT_FALSE(b.point(L"Source").is_high_precision());

    // Called on the receiving end, yet it also clears the record that a keeps of its outgoing
    // connection.
    b.disconnect_all();
    EXPECT_FALSE(a.is_connected(false));
}

TEST(ComponentTest, ReleaseWithOutgoingConnectionCompletesAndReports)
{
    ModelFixture fixture;
    TestMap& a = fixture.create_map(L"a");
    TestMap& b = fixture.create_map(L"b");
    b.point(L"Source").connect(&a);
    // The release reports the connection only after finishing its work, so the throw does not mean
    // that the component is still usable.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { a.release(); }),
              L"Could not release component 'a'(" + Zelk::describe_object(&a) +
                  L") because it still has 1 outgoing connections.");
    // Two points existed before, so a count of 0 shows that the release ran to its end.
    EXPECT_EQ(a.get_interface().get_connection_points_count(), 0u);
    // The release went through; the manager must not release the component again.
    b.point(L"Source").connect(nullptr);
    // Erasing the entry does not destroy the component, so the test deletes it itself. In this
    // order the manager never holds an entry for a deleted object, and b was disconnected first
    // for the same reason.
    auto& components = const_cast<ComponentManager::Components&>(fixture.manager->get_components());
    components.erase(L"a");
    delete &a;
}

TEST(ComponentTest, MasterAndSlaveLinks)
{
    ModelFixture fixture;
    TestMap& master = fixture.create_map(L"master");
    TestMap& other = fixture.create_map(L"other");
    auto& slave = dynamic_cast<TestSlave&>(*fixture.manager->create_component(L"TestSlave", L"slave"));

    // Both are TestMap components, and TestMap::can_be_master_for accepts only the class
    // TestSlave.
    EXPECT_THROW(master.set_master_by_name(L"other"), Zelk::RuntimeError);
    slave.set_master_by_name(L"master");
    EXPECT_EQ(slave.get_master_component(), &master);
    EXPECT_EQ(master.get_slaves_count(), 1u);
    // A slave keeps its first master until it is removed from it; a new one does not silently
    // replace the old.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { slave.set_master_component(&other); }),
              L"Master component already assigned for component slave ('" + Zelk::describe_object(&slave) + L"').");
    // Adding the same slave twice is an error and the count stays at 1.
    EXPECT_THROW(master.add_slave(&slave), Zelk::RuntimeError);
    EXPECT_EQ(master.get_slaves_count(), 1u);
    EXPECT_EQ(master.point(L"Source").check_connection(&master), CONNECTION_LOOPED);
    EXPECT_EQ(slave.get_interface().get_connection_points_count(), 0u);

    // Done on the master's side, but it must clear the slave's pointer too, so that both ends
    // agree.
    master.remove_slave(&slave);
    EXPECT_EQ(slave.get_master_component(), nullptr);
    // Clearing a master that is not set is refused as well.
    EXPECT_THROW(slave.set_master_component(nullptr), Zelk::RuntimeError);

    // Releasing a master frees its slaves.
    slave.set_master_by_name(L"master");
    fixture.manager->remove_component(L"master");
    EXPECT_EQ(slave.get_master_component(), nullptr);
}

TEST(ComponentTest, PerksAreTheUnionWithUpstream)
{
    ModelFixture fixture;
    TestMap& source = fixture.create_map(L"source");
    TestMap& consumer = fixture.create_map(L"consumer");
    // The braces set every perk to 0, so only those assigned below are present.
    Perks source_perks{};
    source_perks[PERK_RANDOMIZABLE] = 1;
    source_perks[PERK_BASE] = 1;
    source.set_own_perks(source_perks);
    Perks own{};
    own[PERK_SIZABLE] = 1;
    consumer.set_own_perks(own);
    consumer.point(L"Source").connect(&source);

    PerksMemo memo;
    // The consumer owns one perk and its source two others, so it reports all three.
    const Perks& perks = consumer.get_perks(memo);
    EXPECT_EQ(perks[PERK_SIZABLE], 1);
    EXPECT_EQ(perks[PERK_RANDOMIZABLE], 1);
    EXPECT_EQ(perks[PERK_BASE], 1);
    EXPECT_EQ(perks[PERK_DISCRETE], 0);
    // The memo holds one entry for each component visited, here the consumer and its source.
    EXPECT_EQ(memo.size(), 2u);
}

TEST(ComponentTest, ChangesPropagateUnlessLocked)
{
    ModelFixture fixture;
    TestMap& source = fixture.create_map(L"source");
    TestMap& consumer = fixture.create_map(L"consumer");
    consumer.point(L"Source").connect(&source);
    const uint32_t before = consumer.get_change_counter();
    source.notify_changed(nullptr);
    EXPECT_EQ(consumer.get_change_counter(), before + 1);

    fixture.manager->lock_notifications();
    // The change is dropped for the consumer and not kept for later. The depth of the source must
    // still return to 0, or the source would look as if a change were under way.
    source.notify_changed(nullptr);
    EXPECT_EQ(consumer.get_change_counter(), before + 1);
    EXPECT_EQ(source.get_change_depth(), 0u);
    fixture.manager->unlock_notifications();
    // One lock was taken and the line before gave it back, so another unlock has no partner.
    EXPECT_THROW(fixture.manager->unlock_notifications(), Zelk::StateError);
}

// A chain whose links read the one before on both inputs has 2^n paths from its first link to its last: a change
// passes along each connection once, and the count of samplable sources is worked out once per source.
TEST(ComponentTest, AChangeAlongSharedPathsTellsEachConnectionOnce)
{
    ModelFixture fixture;
    // Sixty-four links bring the count at the end of the chain to the limit of a 64-bit number.
    constexpr int LINKS = 64;
    const std::vector<TestMap*> chain = fixture.create_shared_path_chain(LINKS);
    std::vector<uint32_t> before;
    for (const TestMap* link : chain)
        before.push_back(link->get_change_counter());
    chain.front()->notify_changed(nullptr);
    EXPECT_EQ(chain.front()->get_change_counter(), before.front() + 1);
    // Each later link hears of the change through its two connections to the link before, hence 2
    // and not a number that doubles along the chain.
    for (int link = 1; link < LINKS; ++link)
        EXPECT_EQ(chain[link]->get_change_counter(), before[link] + 2) << link;
    // A second change is told again: each change is a wave of its own.
    chain.front()->notify_changed(nullptr);
    // Two waves with 2 notices each make 4.
    EXPECT_EQ(chain.back()->get_change_counter(), before.back() + 4);

    // Paths from the last link: 2^64 - 1 of them, which stops at the largest count.
    EXPECT_EQ(chain[3]->count_samplable_sources(), 15u);
    EXPECT_EQ(chain.back()->count_samplable_sources(), std::numeric_limits<uint64_t>::max());
}

TEST(ComponentTest, PropertiesOfVisiblePoints)
{
    ModelFixture fixture;
    TestMap& map = fixture.create_map(L"map");
    PropertiesList all;
    map.get_properties(all, PROPERTY_INTERFACE_ALL);
    // One property for each of the two points, "Source" and "Amount".
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].get_interface(), 0x81u);
    map.point(L"Amount").set_visible(false);
    PropertiesList ordinary;
    map.get_properties(ordinary, PROPERTY_INTERFACE_ORDINARY);
    // With "Amount" hidden, only "Source" is left in the list.
    EXPECT_EQ(ordinary.size(), 1u);
    PropertiesList proxy;
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.get_properties(proxy, PROPERTY_INTERFACE_PROXY); }),
              L"Components do not support proxy properties.");
}

TEST(ComponentTest, FetchAndStoreThroughItemHolders)
{
    ModelFixture fixture;
    TestMap& map = fixture.create_map(L"map");
    map.point(L"Amount").set_value(0.5);
    map.set_localized_name(Zelk::LocalizedString(L"Named"));
    DataItem item(L"TestMap");
    {
        // The block ends the holder's life before the item is read, and store has to mark the
        // holder as handled by then.
        StoreItemHolder holder(item);
        map.store(holder);
        EXPECT_TRUE(holder.is_handled());
    }
    EXPECT_EQ(item.get_item(L"Amount").get_parameter(L"value").get_real(), 0.5);
    EXPECT_EQ(item.get_item(L"Name").get_parameter(L"value").get_string().get_value(), L"Named");

    TestMap& copy = fixture.create_map(L"copy");
    // Reads the item written by the first map into another component, so a value survives only if
    // both directions agree on its form.
    FetchItemHolder holder(item);
    copy.fetch(holder);
    EXPECT_EQ(copy.point(L"Amount").get_value(), 0.5);
    EXPECT_EQ(copy.get_localized_name().get_value(), L"Named");

    DataItem defaults(L"TestMap");
    // "Source" is connected on purpose: the defaults must still leave it out, while "Amount" is
    // kept.
    copy.point(L"Source").connect(&map);
    copy.store_defaults(defaults);
    EXPECT_FALSE(defaults.has_item(L"Source"));
    EXPECT_TRUE(defaults.has_item(L"Amount"));
}

TEST(ComponentTest, UnhandledHolderIsReportedNotThrown)
{
    DataItem item(L"X");
    // The braces put the holder's destruction inside the checked statement. Nobody handles the
    // holder, and a throw from its destructor would normally end the process.
    EXPECT_NO_THROW({ FetchItemHolder holder(item); });
}

TEST(ComponentTest, BaseOperationsNameThemselves)
{
    ModelFixture fixture;
    TestNote& note = dynamic_cast<TestNote&>(*fixture.manager->create_component(L"TestNote", L"note"));
    // A component that cannot be rendered answers the connection and master questions with "none",
    // but asking it for group info is an error.
    EXPECT_FALSE(note.is_connected(false));
    EXPECT_EQ(note.get_master_component(), nullptr);
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { note.get_group_info(); }),
              L"Group info getting is not implemented for the component " + Zelk::describe_object(&note) + L".");
}

TEST(ComponentTest, GroupMembershipAndLoops)
{
    ModelFixture fixture;
    TheComponentDispatcher& dispatcher = fixture.dispatcher;
    // The dispatcher derives a class from the group base and gives it the numbered name
    // "TestGroupBase01". It must be added before the manager can create a component of it.
    dispatcher.add_custom_class(dispatcher.create_custom_class(L"TestGroupBase"));
    auto& group = dynamic_cast<TestGroup&>(*fixture.manager->create_component(L"TestGroupBase01", L"group"));
    TestMap& member = fixture.create_map(L"member");
    TestMap& outside = fixture.create_map(L"outside");

    // Joining a group needs a name inside it. The failed call must leave the member in no group.
    EXPECT_THROW(member.set_group_and_name(L"group", L""), Zelk::ArgumentError);
    EXPECT_TRUE(member.get_group_name().empty());

    member.set_group_name(L"group");
    // Joining without a name makes one from the class name and the first free number, and the
    // group can turn it back into the component's own name.
    EXPECT_EQ(member.get_name_in_group(), L"groupped_testmap_01");
    EXPECT_EQ(group.get_group_info().get_component_name(L"groupped_testmap_01"), L"member");
    // One end is inside the group and the other outside, so they may not be joined directly.
    EXPECT_EQ(outside.point(L"Source").check_connection(&member), CONNECTION_DIFFERENT_GROUPS);

    // A group inside itself is an instance loop. A join that fails leaves the component in no group: naming a
    // group that does not list it, it could neither leave that group nor be released.
    EXPECT_THROW(group.set_group_name(L"group"), Zelk::LogicError);
    EXPECT_TRUE(group.get_group_name().empty());
    EXPECT_THROW(outside.set_group_name(L"no such group"), Zelk::ArgumentError);
    EXPECT_TRUE(outside.get_group_name().empty());
    // Leaving is harmless for a component that is in no group.
    EXPECT_NO_THROW(outside.set_group_name(L""));

    // An empty group name means leaving: the member loses its inner name and the group its entry,
    // so neither end refers to the other.
    member.set_group_name(L"");
    EXPECT_TRUE(member.get_name_in_group().empty());
    EXPECT_FALSE(group.get_group_info().has_group_id(L"groupped_testmap_01"));

    member.set_group_and_name(L"group", L"inner");
    EXPECT_EQ(member.get_name_in_group(), L"inner");
}

TEST(ComponentTest, GroupNamesTable)
{
    ComponentGroupNames names;
    names.add(L"blend a", L"groupped_blend6_01");
    // Number 01 is in use for this class, so the next id is 02. Generating an id does not add it
    // to the table.
    EXPECT_EQ(names.generate_group_id(L"Blend6"), L"groupped_blend6_02");
    // An id may stand for one component only, and the failed call must not leave "blend b" half
    // entered.
    EXPECT_THROW(names.add(L"blend b", L"groupped_blend6_01"), Zelk::StateError);
    EXPECT_FALSE(names.has_component_name(L"blend b"));
    EXPECT_THROW(names.add(L"blend b", L""), Zelk::ArgumentError);
    names.remove_component_name(L"blend a");
    // Once its owner is removed the id is free again and is the first to be handed out.
    EXPECT_EQ(names.generate_group_id(L"Blend6"), L"groupped_blend6_01");
    EXPECT_THROW(names.get_component_name(L"groupped_blend6_01"), Zelk::StateError);
}

TEST(ComponentTest, InterfaceRefusesDuplicatePointNames)
{
    ModelFixture fixture;
    TestMap& map = fixture.create_map(L"map");
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Twice", L"Twice", TEST_POINT_TYPE, 0);
    // The description accepts the repeated name; the clash shows only when an interface is built
    // from it.
    description.add_connection_point(L"Twice", L"Twice", TEST_POINT_TYPE, 0);
    try
    {
        ComponentInterface interface(fixture.manager.get(), &map, description);
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Connection point 'Twice' already exists.");
    }
    // Point names are case-sensitive: the map has "Source" but no "source". The find call answers
    // with null, the get call throws.
    EXPECT_EQ(map.get_interface().find_connection_point(L"source"), nullptr);
    EXPECT_THROW(map.get_interface().get_connection_point(L"source"), Zelk::ArgumentError);
}
