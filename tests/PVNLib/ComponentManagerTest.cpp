/*
 * Exercises a `ComponentManager` through the names it generates, its creations and lookups, the
 * removal of connected components and its notification lock, and checks how `get_source_kind()`
 * classifies sources. Each manager test builds its own `ModelFixture`, so it starts with the root
 * "result" alone. Component counts in the assertions therefore include that root.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/RootComponent.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

TEST(ComponentManagerTest, NewManagerHoldsOnlyItsRoot)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    EXPECT_EQ(manager.get_components().size(), 1u);
    EXPECT_EQ(manager.get_root_map().get_name(), L"result");
    EXPECT_NE(dynamic_cast<const RootComponent*>(&manager.get_root_map()), nullptr);
    // A second root is refused and the graph stays as it was.
    EXPECT_THROW(manager.create_component(L"Result", L"other"), Zelk::StateError);
    EXPECT_EQ(manager.get_components().size(), 1u);
}

// A generated name is the type in lower case plus a number of at least two digits; the flag puts
// "service_" in front.
TEST(ComponentManagerTest, GeneratedNames)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    EXPECT_EQ(manager.generate_component_name(L"Perlin"), L"perlin 01");
    EXPECT_EQ(manager.generate_component_name(L"DefaultCurve", true), L"service_defaultcurve 01");
    manager.create_component(L"TestMap", L"testmap 01");
    EXPECT_EQ(manager.create_component(L"TestMap")->get_name(), L"testmap 02");
    // With 01 and 02 in use, this takes 03 to 99, so the next free number needs a third digit.
    for (int i = 3; i <= 99; ++i)
        manager.create_component(L"TestMap");
    EXPECT_EQ(manager.generate_component_name(L"TestMap"), L"testmap 100");

    // The set is both input and output. "testmap 100" is still free in the manager but already in
    // the set, so the two new names start at 101.
    ComponentManager::NameSet names{L"testmap 100"};
    manager.generate_component_names(L"TestMap", false, 2, names);
    EXPECT_EQ(names, (ComponentManager::NameSet{L"testmap 100", L"testmap 101", L"testmap 102"}));
    EXPECT_THROW(manager.generate_component_names(L"TestMap", false, 0, names), Zelk::ArgumentError);
}

TEST(ComponentManagerTest, FailedCreationsAndLookups)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    fixture.create_map(L"taken");
    EXPECT_THROW(manager.create_component(L"TestMap", L"taken"), ItemAlreadyExists);
    EXPECT_THROW(manager.create_component(L"TestMap", L"bad-name"), InvalidItemName);
    // The root and "taken": neither refused creation left anything behind.
    EXPECT_EQ(manager.get_components().size(), 2u);
    try
    {
        manager.get_component(L"missing");
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        // The message has to contain the manager's own address, formatted as a pointer.
        EXPECT_NE(error.get_message().find(Zelk::Strings::format(L"%p", static_cast<const void*>(&manager))),
                  std::wstring::npos);
    }
    // The same error has two causes: here "note" does not exist, and after the next line it exists
    // but is not renderable.
    EXPECT_THROW(manager.get_renderable_component(L"note"), Zelk::ArgumentError);
    manager.create_component(L"TestNote", L"note");
    EXPECT_THROW(manager.get_renderable_component(L"note"), Zelk::ArgumentError);
    EXPECT_THROW(manager.create_renderable_component(L"TestNote", L"note 2", false), Zelk::ArgumentError);
    EXPECT_NE(manager.find_component(L"note 2"), nullptr);  // stays stored after the kind mismatch
    // Comparing the addresses of the names, not their text, shows that the point belongs to the
    // very component stored under "taken".
    EXPECT_EQ(&manager.get_connection_point(L"taken", L"Amount")->get_component()->get_name(),
              &manager.get_component(L"taken")->get_name());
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
    // "a" feeds "b", and "b" feeds both "c" and "d".
    b.point(L"Source").connect(&a);
    c.point(L"Source").connect(&b);
    d.point(L"Source").connect(&b);

    manager.remove_component(L"c");
    EXPECT_FALSE(manager.has_component(L"c"));
    // Removing "c" ends only its own connection; the one to "d" remains.
    EXPECT_EQ(b.get_outgoing_connections().size(), 1u);

    // "d" goes with its sources, even "b" and "a" that nothing else needs now.
    auto next = manager.remove_component_with_sources(L"d");
    // Asserted first because the next line dereferences the iterator, which must point to an entry
    // that survived.
    ASSERT_NE(next, manager.get_components().end());
    EXPECT_EQ(next->first, L"result");
    EXPECT_EQ(manager.get_components().size(), 1u);
    EXPECT_THROW(manager.remove_component(L"d"), Zelk::ArgumentError);
}

TEST(ComponentManagerTest, NotificationLock)
{
    ModelFixture fixture;
    ComponentManager& manager = *fixture.manager;
    // Unlocking without a lock is an error and must not push the count below zero.
    EXPECT_THROW(manager.unlock_notifications(), Zelk::StateError);
    EXPECT_FALSE(manager.are_notifications_locked());
    try
    {
        // The guard lives inside the `try` block, so unwinding destroys it, and releases its lock,
        // before the handler runs.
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
    // Locks nest, and unlocking returns how many are left: after two locks, first 1 and then 0.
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
    // Type 4 appears twice because its flags decide: 0x10 makes it a map, 0x8 a value.
    for (const Case& c : {Case{3, 0, SOURCE_KIND_MAP}, Case{5, 0, SOURCE_KIND_CURVE}, Case{4, 0x10, SOURCE_KIND_MAP},
                          Case{4, 0x8, SOURCE_KIND_VALUE}, Case{0, 0, SOURCE_KIND_VALUE}, Case{6, 0x10, SOURCE_KIND_MAP}})
        EXPECT_EQ(get_source_kind(c.type, c.flags), c.kind) << c.type << " " << c.flags;
    EXPECT_THROW(get_source_kind(7, 0), Zelk::ArgumentError);
}

} // namespace
