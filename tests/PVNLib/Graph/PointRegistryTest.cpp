/*
 * Checks how connection points are made from descriptors: the values a new point starts with, and
 * the messages given when a type, a flag or a registration is refused. The fixture passes
 * descriptors to the registry with one shared map as owner and keeps the resulting points until
 * the test ends. A small subclass of the bool point reaches the type check used during
 * construction. Messages with variable details are compared by their beginning only.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/ConnectionPoints/BoolConnectionPoint.h"

#include "Zelk_Core/Exception.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

using ParvaneTest::message_of;

// A bool point that lets the test call the construction check on a list of accepted types.
class ProbePoint : public BoolConnectionPoint
{
public:
    using BoolConnectionPoint::BoolConnectionPoint;
    // Forwards unchanged, so both the result and the exceptions are those of the inherited check.
    uint64_t check_types(uint32_t type, const std::vector<uint32_t>& accepted) const
    {
        return check_construction_types(type, accepted);
    }
};

struct RegistryFixture : ModelFixture
{
    // A new point made by the registry from the descriptor; released and destroyed at the end of the test.
    ConnectionPoint& create(const ConnectionPointDescriptor& descriptor)
    {
        // If the registry throws, the line that stores the point is not reached and the list stays
        // as it was; the refusal test relies on this.
        ConnectionPoint* point = ConnectionPointRegistry::create_connection_point(manager.get(), descriptor, &owner);
        // The lambda captures nothing, so it converts to the plain function pointer that the
        // list's element type asks for. Release has to come before delete.
        points.emplace_back(point, [](ConnectionPoint* p) {
            p->release();
            delete p;
        });
        return *point;
    }

    // Initialised after the ModelFixture base is complete, which create_map needs.
    TestMap& owner = create_map(L"owner");
    // Members go before the base, so the points are destroyed while the base's manager still
    // exists. The list holds pointers, so references returned by create stay valid when it grows.
    std::vector<std::unique_ptr<ConnectionPoint, void (*)(ConnectionPoint*)>> points;
};

} // namespace

TEST(PointRegistryTest, TypeDefaultsByDescriptor)
{
    RegistryFixture fixture;
    // With a range of 1 to 30000 the new point starts at 1, the lower limit, not at 0.
    ConnectionPointDescriptor count(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0, 0, 0);
    count.set_unsigned_range(1, 30000);
    EXPECT_EQ(fixture.create(count).get_unsigned_value(), 1u);

    ConnectionPointDescriptor level(L"Level", L"Level", CONNECTION_POINT_GRAYSCALE, 0, 0, 0);
    level.set_double_range(0.0, 3.0);
    ConnectionPoint& ranged = fixture.create(level);
    // Both start at -1.0, outside the expected range, so an output left unwritten would show.
    double minimum = -1.0, maximum = -1.0;
    ranged.get_real_range(minimum, maximum);
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, 3.0);
    EXPECT_EQ(ranged.get_real_value(), 0.0);

    const RGBAColor color =
        fixture.create(ConnectionPointDescriptor(L"Tint", L"Tint", CONNECTION_POINT_COLOR, 0, 0, 7)).get_color_value();
    // The expected channels are 200, 255 and 160 out of 255. Exact comparison works only if the
    // point's default comes from the same divisions in double.
    EXPECT_EQ(color.r, 200.0 / 255.0);
    EXPECT_EQ(color.g, 1.0);
    EXPECT_EQ(color.b, 160.0 / 255.0);
    EXPECT_EQ(color.a, 1.0);
    // back() is the tint point just created; the last descriptor argument, 7, comes back as its
    // editor style.
    EXPECT_EQ(fixture.points.back()->get_editor_style(), 7u);
    // A required colour gets no colour from the registry: its constant stays the point's own.
    ConnectionPoint& required = fixture.create(
        ConnectionPointDescriptor(L"Base", L"Base", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED, 0, 0));
    EXPECT_THROW(required.get_color_value(), Zelk::RuntimeError);
}

TEST(PointRegistryTest, RefusalsOfTheRegistryAndOfTheConstructors)
{
    RegistryFixture fixture;
    EXPECT_EQ(
        message_of<Zelk::ArgumentError>([&] { fixture.create(ConnectionPointDescriptor(L"X", L"X", 9, 0, 0, 0)); }),
        L"Cannot create connection point of type 9 (the connection point type was not registered).");
    const std::wstring unsupported = message_of<Zelk::ArgumentError>([&] {
        fixture.create(
            ConnectionPointDescriptor(L"Tint", L"Tint", CONNECTION_POINT_COLOR, CONNECTION_POINT_EXTERNALLY_FED, 0, 0));
    });
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // text after the bracket varies and is checked only for the owner class label.
    EXPECT_EQ(unsupported.rfind(L"Unsupported optional connection point flags in connection point 'Tint'(", 0), 0u)
        << unsupported;
    EXPECT_NE(unsupported.find(L"owner component class '"), std::wstring::npos) << unsupported;
    // Both refused calls threw before a point could be stored.
    EXPECT_TRUE(fixture.points.empty());

    EXPECT_EQ(message_of<Zelk::StateError>([] {
                  ConnectionPointRegistry::register_type(0, L"Again", nullptr, nullptr, nullptr, nullptr, true);
              }),
              L"Connection point for type 0 already registered.");
    // The refused registration must not have replaced the existing entry, so type 0 keeps its
    // name.
    EXPECT_EQ(ConnectionPointRegistry::find_type(0)->name, L"Checkbox");
    Schema item(L"Component", ITEM_NORMAL);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { ConnectionPointRegistry::create_item_schema(item, L"P", 8, 0); }),
              L"Connection point of type 8 was not registered.");
    // Type 6 is registered, since its entry is dereferenced here; only its schema for custom
    // classes is refused.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { ConnectionPointRegistry::find_type(6)->custom_class_schema(item); }),
              L"List connection points are not available for custom classes.");

    // The construction checks name the accepted types and the point.
    ProbePoint probe(fixture.manager.get(), L"Probe", L"Probe", CONNECTION_POINT_BOOL, 0, 0, &fixture.owner);
    // The result is the position of the type in the accepted list: 4 is at index 1 of {3, 4}.
    EXPECT_EQ(probe.check_types(4, {3, 4}), 1u);
    const std::wstring types = message_of<Zelk::RuntimeError>([&] { probe.check_types(5, {3, 4}); });
    EXPECT_EQ(types.rfind(L"Unexpected types 3, 4 were provided to construct the connection point of type ", 0), 0u)
        << types;
    const std::wstring none = message_of<Zelk::RuntimeError>([&] { probe.check_types(5, {}); });
    // An empty list joins to nothing, which leaves two spaces in a row in the message.
    EXPECT_EQ(none.rfind(L"Unexpected types  were provided", 0), 0u) << none;
    const std::wstring foreign = message_of<Zelk::RuntimeError>([&] {
        // The constructor throws, so this object never comes to exist and needs no release.
        ProbePoint wrong(fixture.manager.get(), L"Wrong", L"Wrong", CONNECTION_POINT_ANGLE, 0, 0, &fixture.owner);
    });
    EXPECT_EQ(foreign.rfind(L"Unexpected type 2 provided to construct the connection point of type ", 0), 0u)
        << foreign;
    // The probe is a local outside the fixture's list, so the test must release it itself. It is
    // destroyed before the fixture, which was declared first.
    probe.release();
}
