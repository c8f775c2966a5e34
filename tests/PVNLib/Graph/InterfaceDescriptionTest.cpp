/*
 * Checks connection point descriptors and the interface description that holds them, comparing
 * most error texts word for word. The first two tests work mainly on bare descriptors: setters
 * that refuse a wrong type, a bad range or a repeated value, then queries derived from type and
 * flags. The other two work on a whole description: its default connection per kind, and its
 * reading from a custom class item and writing back to one. The helper in the unnamed namespace
 * fills in the name and caption of an input, so the last test spells out just what sets each input
 * apart.
 */
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "Zelk_Core/Exception.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

using ParvaneTest::message_of;

// One input of a custom class item: its type's item, with the item code of the file and its names.
DataItem& add_input(DataItem& item, const wchar_t* type_name, const wchar_t* name, std::int32_t code = 0)
{
    // The code is stored on the child item itself; the reading test uses it to pass input flags.
    DataItem& child = item.add_item(type_name, code);
    child.add_parameter(TYPE_ID, L"name").set_id(name);
    // The caption differs from the name on purpose: "Plain" gets "Plain caption", so a reader that
    // mixed up the two parameters would fail.
    child.add_parameter(TYPE_ID, L"display_name").set_id(std::wstring(name) + L" caption");
    return child;
}

} // namespace

// The calls on each descriptor build on one another: a refused call must leave the state as it
// was, because the next call depends on it.
TEST(InterfaceDescriptionTest, RangesAndFlagsAreRefusedInOrder)
{
    ConnectionPointDescriptor count(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0, 0, 0);
    // Equal ends are already invalid, so 5 to 5 is refused. The refusal must not count as an
    // assignment, or the range 1 to 100 below would be turned down as a second one.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { count.set_unsigned_range(5, 5); }),
              L"Attempt to set up invalid unsigned range for connection point descriptor 'Count' (type: 1).");
    count.set_unsigned_range(1, 100);
    // A range can be assigned once, even if the second one is valid by itself. The maximum still
    // reads 100 afterwards, so the refused 200 was not stored.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { count.set_unsigned_range(1, 200); }),
              L"Unsigned range is already assigned for connection point descriptor 'Count' (type: 1).");
    EXPECT_EQ(count.get_unsigned_maximum(), 100u);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { count.set_double_range(0.0, 1.0); }),
              L"Unable to set double range for connection point descriptor 'Count' (type: 1, flags: 0).");
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { count.set_required(true); }),
              L"Connection point of type 1 could not be required.");

    // The samplable flag (16 in the message) takes the double range away from a grayscale point.
    // Level below has the same type without the flag and accepts one.
    ConnectionPointDescriptor map(L"Map", L"Map", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE, 0, 0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.set_double_range(0.0, 1.0); }),
              L"Unable to set double range for connection point descriptor 'Map' (type: 4, flags: 16).");
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.set_unsigned_range(0, 1); }),
              L"Unable to set unsigned range for connection point descriptor 'Map' (type: 4).");
    // Setting a flag to the value it already has is an error in both directions: false on a fresh
    // descriptor fails just as a second true does.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.set_required(false); }),
              L"Required flag is already set to 0 for connection point description 'Map'.");
    map.set_hdr(true);
    // The HDR bit is added to the flags given at construction and must not replace the samplable
    // bit.
    EXPECT_EQ(map.get_flags(), CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.set_hdr(true); }),
              L"HDR flag is already set to 1 for connection point description 'Map'.");

    ConnectionPointDescriptor level(L"Level", L"Level", CONNECTION_POINT_GRAYSCALE, 0, 0, 0);
    // Reversed ends are refused before anything is stored, so 0.0 to 3.0 can still be assigned
    // next.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { level.set_double_range(1.0, 0.5); }),
              L"Attempt to set up invalid double range for connection point descriptor 'Level' (type: 4).");
    level.set_double_range(0.0, 3.0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { level.set_double_range(0.0, 1.0); }),
              L"Double range is already assigned for connection point descriptor 'Level' (type: 4).");
    level.set_required(true);
    EXPECT_TRUE(level.is_required());
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { level.set_required(true); }),
              L"Required flag is already set to 1 for connection point description 'Level'.");
    ConnectionPointDescriptor curve(L"Curve", L"Curve", CONNECTION_POINT_CURVE, 0, 0, 0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { curve.set_hdr(true); }),
              L"Connection point of type 5 could not support HDR.");

    // A range refused on a descriptor just added leaves the descriptor in the description.
    ComponentInterfaceDescription description;
    // The point is added first and the range is then set on the returned descriptor. The exception
    // for 3 to 2 therefore comes after the insertion, and nothing rolls it back.
    EXPECT_THROW(
        description.add_connection_point(L"Steps", L"Steps", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(3, 2),
        Zelk::RuntimeError);
    EXPECT_EQ(description.size(), 1u);
}

TEST(InterfaceDescriptionTest, QueriesFollowTypeAndFlags)
{
    // One combination of type and flags with the answers expected from it. The kind is listed
    // separately because the booleans do not determine it: the samplable unsigned row is still a
    // value input but has kind 1, while the plain bool row has kind 2.
    struct Case
    {
        uint32_t type;
        uint32_t flags;
        bool samplable, map, curve, value;
        uint32_t kind;
    } cases[] = {
        {CONNECTION_POINT_BOOL, 0, false, false, false, true, 2},
        {CONNECTION_POINT_UNSIGNED, CONNECTION_POINT_SAMPLABLE, false, false, false, true, 1},
        {CONNECTION_POINT_COLOR, 0, true, true, false, false, 1},
        {CONNECTION_POINT_GRAYSCALE, 0, false, false, false, true, 2},
        {CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE, true, true, false, false, 1},
        {CONNECTION_POINT_CURVE, 0, true, false, true, false, 3},
        {CONNECTION_POINT_LIST, CONNECTION_POINT_SAMPLABLE, false, false, false, false, 1},
    };
    for (const Case& c : cases)
    {
        // The flags go straight through the constructor, so the queries are tested on raw bits
        // without any setter in between.
        const ConnectionPointDescriptor descriptor(L"In", L"In", c.type, c.flags, 0, 0);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags);
        EXPECT_EQ(descriptor.is_samplable(), c.samplable);
        EXPECT_EQ(descriptor.is_map_input(), c.map);
        EXPECT_EQ(descriptor.is_curve_input(), c.curve);
        EXPECT_EQ(descriptor.is_value_input(), c.value);
        EXPECT_EQ(descriptor.get_input_kind(), c.kind);
    }
    // The required and HDR bits count only on the types that have them.
    EXPECT_FALSE(ConnectionPointDescriptor(L"B", L"B", CONNECTION_POINT_BOOL, 0xC, 0, 0).is_required());
    // The constructor takes bits that set_hdr would refuse for a curve, so the query has to look
    // at the type as well as the bit.
    EXPECT_FALSE(ConnectionPointDescriptor(L"C", L"C", CONNECTION_POINT_CURVE, 0x4, 0, 0).is_hdr());
    EXPECT_TRUE(ConnectionPointDescriptor(L"C", L"C", CONNECTION_POINT_CURVE, 0x28, 0, 0).is_externally_fed());
    EXPECT_EQ(
        message_of<Zelk::ArgumentError>([] { ConnectionPointDescriptor(L"X", L"X", 7, 0, 0, 0).get_input_kind(); }),
        L"Unexpected type 7.");
}

TEST(InterfaceDescriptionTest, DefaultConnections)
{
    ComponentInterfaceDescription description;
    // Both points have the same type, so the refusal of Other below can only come from the default
    // that Source already holds.
    description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_COLOR, 0);
    description.add_connection_point(L"Other", L"Other", CONNECTION_POINT_COLOR, 0);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { description.set_default_connection(L"Missing", DEFAULT_MAP); }),
              L"Cannot set default connection flag for connection point 'Missing',which is absent in the component "
              L"description");
    description.set_default_connection(L"Source", DEFAULT_MAP);
    // There is one default per kind, and a second is refused instead of replacing the first; the
    // query after it must still answer Source.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { description.set_default_connection(L"Other", DEFAULT_MAP); }),
              L"Component interface already has default connection point ('Source') of type 1.");
    EXPECT_EQ(description.get_default_connection(DEFAULT_MAP), L"Source");
    // A kind without a default answers an empty name, whereas DEFAULT_NONE is not a kind that can
    // be asked for and throws.
    EXPECT_EQ(description.get_default_connection(DEFAULT_CURVE), L"");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { description.get_default_connection(DEFAULT_NONE); }),
              L"Unexpected default connection type DEFAULT_NONE.");
    // Names are matched with case, so "source" does not find "Source".
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { description.get_descriptor(L"source"); }),
              L"Unable to find a connection point with name 'source'");
}

TEST(InterfaceDescriptionTest, CustomClassItemsReadAndWrite)
{
    DataItem item(L"ScriptMap");
    // An input without further parameters shows the defaults: a Grayscale item with code 0 is read
    // as samplable.
    add_input(item, L"Grayscale", L"Plain");
    add_input(item, L"Grayscale", L"OldSlider", 4); // written under the older name "Slider"
    // An explicit samplable parameter of false turns the input into a plain value, which then has
    // the range 0 to 1.
    add_input(item, L"Grayscale", L"Fixed").add_parameter(TYPE_BOOLEAN, L"samplable").set_boolean(false);
    add_input(item, L"Color", L"Glow", INPUT_FLAG_REQUIRED | INPUT_FLAG_HDR);
    // HDR can arrive in two ways: Glow carries it in the item code, Tint in a parameter. Both must
    // end up as the same descriptor flag.
    add_input(item, L"Color", L"Tint").add_parameter(TYPE_BOOLEAN, L"hdr").set_boolean(true);
    DataItem& range = add_input(item, L"IntSlider", L"Count").add_unique_item(L"Range");
    range.add_parameter(TYPE_UNSIGNED, L"min").set_unsigned(1);
    range.add_parameter(TYPE_UNSIGNED, L"max").set_unsigned(9);
    add_input(item, L"List", L"Choice"); // no custom class schema offers it, but the type is registered

    // The second argument reaches the descriptors as their group interface, which is checked on
    // Plain below.
    const ComponentInterfaceDescription description(item, 1);
    ASSERT_EQ(description.size(), 7u);
    const ConnectionPointDescriptor& plain = description.get_descriptor(L"Plain");
    EXPECT_EQ(plain.get_caption(), L"Plain caption");
    EXPECT_EQ(plain.get_flags(), CONNECTION_POINT_SAMPLABLE);
    EXPECT_EQ(plain.get_group_interface(), 1u);
    const ConnectionPointDescriptor& old_slider = description.get_descriptor(L"OldSlider");
    EXPECT_EQ(old_slider.get_flags(), 0u);
    // The item holds no Range child, so the ends 0 and 1 are the ones that reading fills in.
    EXPECT_EQ(old_slider.get_double_minimum(), 0.0);
    EXPECT_EQ(old_slider.get_double_maximum(), 1.0);
    EXPECT_EQ(description.get_descriptor(L"Fixed").get_double_maximum(), 1.0);
    EXPECT_EQ(description.get_descriptor(L"Glow").get_flags(), CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR);
    EXPECT_EQ(description.get_descriptor(L"Tint").get_flags(), CONNECTION_POINT_HDR);
    EXPECT_EQ(description.get_descriptor(L"Count").get_unsigned_maximum(), 9u);
    EXPECT_EQ(description.get_descriptor(L"Choice").get_type(), CONNECTION_POINT_LIST);

    // Written and read again, the description is the same (the older name is written as today's).
    DataItem written(L"ScriptMap");
    description.store(written);
    // The second reading passes 1 again, so the two descriptions cannot differ by their group
    // interface.
    EXPECT_EQ(ComponentInterfaceDescription(written, 1), description);

    DataItem unknown(L"ScriptMap");
    // One unknown type name makes the whole reading fail, and the message gives the type, not the
    // name of the input.
    add_input(unknown, L"Gradient", L"G");
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { ComponentInterfaceDescription(unknown, 0); }),
              L"Failed to fetch custom class interface description because of connection point of type 'Gradient' "
              L"could not be found.");
}
