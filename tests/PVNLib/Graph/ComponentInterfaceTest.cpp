#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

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

constexpr uint32_t COUNTING_POINT_TYPE = 101;

// A value point that counts its live instances; the names in `failing` fail their release (after releasing).
class CountingPoint : public TestPoint
{
public:
    CountingPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                  uint32_t flags, uint32_t group_interface, RenderableComponent* owner)
        : TestPoint(manager, name, caption, type, flags, group_interface, owner)
    {
        ++live;
    }
    ~CountingPoint() override { --live; }

    void release() override
    {
        TestPoint::release();
        if (failing.count(get_name()) != 0)
            throw Zelk::RuntimeError(L"release of " + get_name());
    }

    static inline int live = 0;
    static inline std::set<std::wstring> failing;
};

ConnectionPoint* create_counting_point(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                                       uint32_t type, uint32_t flags, uint32_t group_interface,
                                       RenderableComponent* owner)
{
    return new CountingPoint(manager, name, caption, type, flags, group_interface, owner);
}

void declare_counting_point(Serialization::Schema& item, uint32_t)
{
    item.add_parameter(L"value", Serialization::TYPE_REAL, Serialization::PARAMETER_OPTIONAL);
}

void declare_custom_counting_point(Serialization::Schema&)
{
}

ComponentInterfaceDescription counting_description(const std::vector<std::wstring>& names)
{
    ComponentInterfaceDescription description;
    for (const std::wstring& name : names)
        description.add_connection_point(name, name + L" caption", COUNTING_POINT_TYPE, 0);
    return description;
}

std::vector<std::wstring> names_of(const ComponentInterface& interface)
{
    std::vector<std::wstring> names;
    for (const ConnectionPoint* point : interface)
        names.push_back(point->get_name());
    return names;
}

class ComponentInterfaceTest : public ::testing::Test, public ModelFixture
{
protected:
    ComponentInterfaceTest() : owner(create_map(L"owner"))
    {
        if (ConnectionPointRegistry::find_type(COUNTING_POINT_TYPE) == nullptr)
            ConnectionPointRegistry::register_type(COUNTING_POINT_TYPE, L"CountingValue", &create_counting_point,
                                                   &declare_counting_point, &declare_counting_point,
                                                   &declare_custom_counting_point, false);
        CountingPoint::live = 0;
        CountingPoint::failing.clear();
    }
    ~ComponentInterfaceTest() override
    {
        CountingPoint::failing.clear();
        for (auto& interface : interfaces)
            if (interface->get_release_count() == 0)
                interface->release();
    }

    ComponentInterface& build(const ComponentInterfaceDescription& description)
    {
        interfaces.push_back(std::make_unique<ComponentInterface>(manager.get(), &owner, description));
        return *interfaces.back();
    }

    std::wstring owner_text() const { return L"'owner'(" + Zelk::describe_object(&owner) + L")"; }

    TestMap& owner;
    std::vector<std::unique_ptr<ComponentInterface>> interfaces;
};

} // namespace

TEST_F(ComponentInterfaceTest, BuildsPointsInOrderAndFindsOnlyExactNames)
{
    ComponentInterface& interface = build(counting_description({L"Source", L"Amount", L"Source2"}));
    EXPECT_EQ(interface.get_connection_points_count(), 3u);
    EXPECT_EQ(names_of(interface), (std::vector<std::wstring>{L"Source", L"Amount", L"Source2"}));
    EXPECT_EQ(CountingPoint::live, 3);

    ConnectionPoint* amount = interface.get_connection_point(L"Amount");
    EXPECT_EQ(amount->get_display_name(), L"Amount caption");
    EXPECT_EQ(amount->get_component(), &owner);
    const ComponentInterface& constant = interface;
    EXPECT_EQ(constant.find_connection_point(L"Amount"), amount);
    EXPECT_EQ(constant.get_connection_point(L"Amount"), amount);
    EXPECT_TRUE(constant.has_connection_point(L"Source2"));

    // Case, prefixes and extensions of a name do not match.
    for (const wchar_t* name : {L"source", L"SOURCE", L"Sourc", L"Source ", L"Source22", L""})
    {
        EXPECT_EQ(interface.find_connection_point(name), nullptr) << name;
        EXPECT_FALSE(interface.has_connection_point(name)) << name;
    }
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { constant.get_connection_point(L"source"); }),
              L"Connection point 'source' not found in component interface " +
                  Zelk::Strings::format(L"%p", static_cast<const void*>(&interface)) + L".");

    EXPECT_TRUE(ComponentInterface::is_visible_point(amount));
    amount->set_visible(false);
    EXPECT_FALSE(ComponentInterface::is_visible_point(amount));

    interface.release();
    EXPECT_EQ(interface.get_connection_points_count(), 0u);
    EXPECT_EQ(CountingPoint::live, 0);
}

TEST_F(ComponentInterfaceTest, FailedConstructionLeavesNoPointAlive)
{
    struct Case
    {
        std::vector<std::wstring> names;
        std::set<std::wstring> failing;
        bool unregistered_last;
        std::wstring message;
    };
    const Case cases[] = {
        {{L"A", L"B", L"A"}, {}, false, L"Connection point 'A' already exists."},
        // The clean-up's own failures are swallowed: the first failure travels on.
        {{L"A", L"B", L"B"}, {L"A"}, false, L"Connection point 'B' already exists."},
        {{L"A", L"B"},
         {},
         true,
         L"Cannot create connection point of type 999 (the connection point type was not registered)."},
    };
    for (const Case& c : cases)
    {
        CountingPoint::failing = c.failing;
        ComponentInterfaceDescription description = counting_description(c.names);
        if (c.unregistered_last)
            description.add_connection_point(L"Unknown", L"Unknown", 999, 0);
        EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { ComponentInterface(manager.get(), &owner, description); }),
                  c.message);
        EXPECT_EQ(CountingPoint::live, 0) << Zelk::Strings::narrow(c.message);
    }
}

TEST_F(ComponentInterfaceTest, AddingAndRemovingTellTheOwnerOnceAndKeepTheOrder)
{
    ComponentInterface& interface = owner.get_interface();
    TestMap& upstream = create_map(L"upstream");
    const uint32_t before = owner.get_change_counter();

    interface.add_connection_point(ConnectionPointDescriptor(L"Extra", L"Extra", COUNTING_POINT_TYPE, 0, 0, 0));
    EXPECT_EQ(names_of(interface), (std::vector<std::wstring>{L"Source", L"Amount", L"Extra"}));
    EXPECT_EQ(owner.get_change_counter(), before + 1);

    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  interface.add_connection_point(
                      ConnectionPointDescriptor(L"Amount", L"Again", COUNTING_POINT_TYPE, 0, 0, 0));
              }),
              L"The component " + owner_text() + L" already has connection point with name 'Amount'.");
    EXPECT_EQ(interface.get_connection_points_count(), 3u);
    EXPECT_EQ(CountingPoint::live, 1);
    EXPECT_EQ(owner.get_change_counter(), before + 1);

    // Removing a connected point disconnects its source and closes the gap.
    owner.point(L"Amount").connect(&upstream);
    const uint32_t connected = owner.get_change_counter();
    interface.remove_connection_point(L"Amount");
    EXPECT_FALSE(upstream.is_connected(false));
    EXPECT_EQ(names_of(interface), (std::vector<std::wstring>{L"Source", L"Extra"}));
    EXPECT_EQ(owner.get_change_counter(), connected + 1);

    for (const wchar_t* name : {L"Amount", L"extra"})
    {
        EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { interface.remove_connection_point(name); }),
                  L"Missing connection point '" + std::wstring(name) + L"' in the component " + owner_text() + L".");
    }
    EXPECT_EQ(names_of(interface), (std::vector<std::wstring>{L"Source", L"Extra"}));
    EXPECT_EQ(owner.get_change_counter(), connected + 1);

    interface.remove_connection_point(L"Extra");
    EXPECT_EQ(CountingPoint::live, 0);
}

TEST_F(ComponentInterfaceTest, ReplacingKeepsThePositionAndTheControlButRefusesConnectedPoints)
{
    register_builtin_control_components();
    auto& grey =
        dynamic_cast<GrayscaleMapControlComponent&>(*manager->create_component(L"GrayscaleMapControl", L"grey"));
    ComponentInterface& interface = owner.get_interface();
    interface.add_connection_point(
        ConnectionPointDescriptor(L"Inner", L"Inner", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE, 1, 0));
    interface.add_connection_point(ConnectionPointDescriptor(L"Last", L"Last", COUNTING_POINT_TYPE, 0, 0, 0));
    ConnectionPoint* old_point = interface.get_connection_point(L"Inner");
    old_point->set_proxy_control_component(&grey);

    // Without a control to move, the owner hears nothing of the replacement.
    const uint32_t before = owner.get_change_counter();
    interface.replace_connection_point(L"Amount",
                                       ConnectionPointDescriptor(L"Amount", L"New", COUNTING_POINT_TYPE, 0, 0, 0));
    EXPECT_EQ(owner.get_change_counter(), before);
    EXPECT_EQ(interface.get_connection_point(L"Amount")->get_display_name(), L"New");
    EXPECT_EQ(CountingPoint::live, 2);

    // A replacement that its type refuses leaves the old point with its control component.
    ConnectionPoint* old_inner = interface.get_connection_point(L"Inner");
    EXPECT_THROW(interface.replace_connection_point(
                     L"Inner", ConnectionPointDescriptor(L"Inner", L"Refused", CONNECTION_POINT_COLOR,
                                                         CONNECTION_POINT_EXTERNALLY_FED, 0, 0)),
                 Zelk::ArgumentError);
    EXPECT_EQ(interface.get_connection_point(L"Inner"), old_inner);
    EXPECT_EQ(old_inner->get_proxy_control_component(), &grey);
    EXPECT_EQ(grey.get_proxy_connection_point(), old_inner);

    interface.replace_connection_point(
        L"Inner", ConnectionPointDescriptor(L"Inner", L"Renamed", CONNECTION_POINT_GRAYSCALE,
                                            CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR, 1, 0));
    EXPECT_EQ(names_of(interface), (std::vector<std::wstring>{L"Source", L"Amount", L"Inner", L"Last"}));
    ConnectionPoint* new_point = interface.get_connection_point(L"Inner");
    EXPECT_EQ(new_point->get_display_name(), L"Renamed");
    EXPECT_EQ(new_point->get_flags(), static_cast<uint32_t>(CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR));
    EXPECT_EQ(new_point->get_proxy_control_component(), &grey);
    EXPECT_EQ(grey.get_proxy_connection_point(), new_point);

    // A connected point stays; so does the list when the name is missing.
    TestMap& upstream = create_map(L"upstream");
    owner.point(L"Source").connect(&upstream);
    ConnectionPoint* source = interface.get_connection_point(L"Source");
    const ConnectionPointDescriptor replacement(L"Source", L"Source", TEST_POINT_TYPE, 0, 0, 0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { interface.replace_connection_point(L"Source", replacement); }),
              L"Cannot replace connection point Source('" + Zelk::describe_object(source) +
                  L"'), because it is still connected.");
    EXPECT_EQ(interface.get_connection_point(L"Source"), source);
    EXPECT_TRUE(source->is_connected());
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { interface.replace_connection_point(L"Gone", replacement); }),
              L"Missing connection point 'Gone' in the component " + owner_text() + L".");
    EXPECT_EQ(interface.get_connection_points_count(), 4u);

    new_point->set_proxy_control_component(nullptr);
}

TEST_F(ComponentInterfaceTest, DescriptionDescribesEveryPointWithCurrentUnsignedRanges)
{
    ComponentInterface& interface = owner.get_interface();
    ConnectionPointDescriptor count(L"Count", L"Count caption", CONNECTION_POINT_UNSIGNED, 0, 1, 0);
    count.set_unsigned_range(2, 9);
    interface.add_connection_point(count);
    interface.add_connection_point(
        ConnectionPointDescriptor(L"Proxy", L"Proxy caption", COUNTING_POINT_TYPE, CONNECTION_POINT_HDR, 1, 3));
    interface.get_connection_point(L"Count")->set_unsigned_range(3, 7);

    const ComponentInterfaceDescription description = interface.create_interface_description();
    EXPECT_TRUE(description.get_default_connections().empty());
    const std::vector<ConnectionPointDescriptor> expected{
        ConnectionPointDescriptor(L"Source", L"Source", TEST_POINT_TYPE, 0, 0, 0),
        ConnectionPointDescriptor(L"Amount", L"Amount", TEST_POINT_TYPE, 0, 0, 0),
        [] {
            ConnectionPointDescriptor descriptor(L"Count", L"Count caption", CONNECTION_POINT_UNSIGNED, 0, 1, 0);
            descriptor.set_unsigned_range(3, 7);
            return descriptor;
        }(),
        ConnectionPointDescriptor(L"Proxy", L"Proxy caption", COUNTING_POINT_TYPE, CONNECTION_POINT_HDR, 1, 3),
    };
    ASSERT_EQ(description.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ConnectionPointDescriptor& got = description.get_descriptors()[i];
        EXPECT_EQ(got.get_name(), expected[i].get_name());
        EXPECT_EQ(got.get_caption(), expected[i].get_caption()) << i;
        EXPECT_EQ(got.get_type(), expected[i].get_type()) << i;
        EXPECT_EQ(got.get_flags(), expected[i].get_flags()) << i;
        EXPECT_EQ(got.get_group_interface(), expected[i].get_group_interface()) << i;
        EXPECT_EQ(got.get_editor_style(), expected[i].get_editor_style()) << i;
        EXPECT_EQ(got.get_unsigned_minimum(), expected[i].get_unsigned_minimum()) << i;
        EXPECT_EQ(got.get_unsigned_maximum(), expected[i].get_unsigned_maximum()) << i;
    }

    // A component built from the description has the same inputs again.
    ComponentInterface& copy = build(description);
    EXPECT_EQ(names_of(copy), names_of(interface));
    EXPECT_EQ(copy.create_interface_description().get_descriptors(), description.get_descriptors());
}

TEST_F(ComponentInterfaceTest, ReleaseDestroysEveryPointAndReportsTheFirstFailure)
{
    ComponentInterface& interface = build(counting_description({L"A", L"B", L"C"}));
    CountingPoint::failing = {L"A", L"C"};
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { interface.release(); }), L"release of A");
    EXPECT_EQ(interface.get_connection_points_count(), 0u);
    EXPECT_EQ(CountingPoint::live, 0);
    EXPECT_EQ(interface.get_release_count(), 1u);
}
