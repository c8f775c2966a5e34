/*
 * Pins down how a property behaves through its public calls: range and type checks, list
 * selection, equality per type, ownership of held objects, validation against another property,
 * and the functions that work on property lists. Most tests get their subject from a small factory
 * and compare the full error text as well as the exception class, so rewording a message breaks
 * them. The tests share no state and can run in any order, but inside a test later checks often
 * rely on values left by earlier calls.
 */
#include "PVNLib/Core/Property.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;

namespace
{

// Kind defaults to 1 because the constructor refuses 0. Caption, interface and the last flag are
// fixed, so two properties made here can differ at first only in type, name and kind.
Property make(uint32_t type, const std::wstring& name = L"P", uint32_t kind = 1)
{
    return Property(name, L"Caption", type, kind, PROPERTY_INTERFACE_ORDINARY, false);
}

// Catches Error and classes derived from it; any other exception escapes and fails the test, so
// the template argument checks the class too. When nothing is thrown, the marker text comes back
// and matches no expected message.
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

// A minimal held object whose single number decides equality, so a clone can be equal to its
// source and still be told apart by address.
class TestObject : public PropertyObject
{
public:
    explicit TestObject(int value) : m_value(value) {}
    // The result is a new heap object, so whoever calls this has to take ownership of it.
    TestObject* clone() const override { return new TestObject(*this); }
    bool equals(const PropertyObject& other) const override
    {
        // The pointer form of dynamic_cast gives null for an object of another class, which makes
        // the comparison false instead of throwing.
        auto* that = dynamic_cast<const TestObject*>(&other);
        return that != nullptr && that->m_value == m_value;
    }

private:
    int m_value;
};

} // namespace

TEST(PropertyTest, KindZeroIsRefusedOtherKindsAccepted)
{
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { make(PROPERTY_BOOL, L"P", 0); }),
              L"Cannot create property of kind 0");
    EXPECT_NO_THROW(make(PROPERTY_BOOL, L"P", 9));
}

TEST(PropertyTest, NotifyingConstructorPassesTheNewProperty)
{
    // The hint is written from inside the constructor's callback. Reading 7 afterwards proves that
    // the callback got the property under construction and not a copy, and that the constructor
    // does not reset the hint later.
    struct Notifier : IPropertyNotifier
    {
        void on_property_created(Property& property) override { property.set_editor_hint(7); }
    } notifier;
    Property property(notifier, L"P", L"C", PROPERTY_VALUE, 2, 1, false);
    EXPECT_EQ(property.get_editor_hint(), 7u);
}

TEST(PropertyTest, UnsignedRangeIsInclusive)
{
    // Without a range even the largest 32-bit value is accepted.
    Property free = make(PROPERTY_UNSIGNED);
    EXPECT_NO_THROW(free.set_unsigned(std::numeric_limits<uint32_t>::max()));

    Property ranged = make(PROPERTY_UNSIGNED);
    ranged.set_unsigned_range(2, 5);
    EXPECT_NO_THROW(ranged.set_unsigned(2));
    EXPECT_NO_THROW(ranged.set_unsigned(5));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { ranged.set_unsigned(6); }),
              L"Value (6) is out of range [2, 5] for property 'P'.");
    EXPECT_THROW(ranged.set_unsigned(1), Zelk::ArgumentError);
    // Still 5, the last accepted value: the refused 6 and 1 did not overwrite it.
    EXPECT_EQ(ranged.get_unsigned(), 5u);
    // Once this property has its range [2, 5], a second call to set one is refused.
    EXPECT_THROW(ranged.set_unsigned_range(0, 1), Zelk::StateError);
}

TEST(PropertyTest, AnglesIgnoreTheirRangeRealsDoNot)
{
    // 720 is twice the upper bound, yet it is stored as given, neither refused nor reduced to one
    // turn. The real property below, with the same range, refuses 360.5.
    Property angle = make(PROPERTY_ANGLE);
    angle.set_real_range(0.0, 360.0);
    angle.set_angle(720.0);
    EXPECT_EQ(angle.get_angle(), 720.0);

    Property real = make(PROPERTY_REAL);
    real.set_real_range(0.0, 360.0);
    EXPECT_THROW(real.set_real(360.5), Zelk::ArgumentError);
}

TEST(PropertyTest, TypeMismatchMessages)
{
    Property text = make(PROPERTY_TEXT);
    // The first number in the message is the property's own type, the rest are the types the
    // accessor would accept.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { text.get_bool(); }), L"Incompatible property type 10 (expected 0).");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { text.get_color(); }),
              L"Incompatible property type 10 (expected 5 or 6).");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { text.get_string(); }),
              L"Incompatible property type 10 (expected 19 or 18 or 22).");
    // The getter and the setter accept the same three types but list them in a different order, so
    // each text is checked separately.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { text.set_string(L"x"); }),
              L"Incompatible property type 10 (expected 18 or 19 or 22).");
    // These only receive output. On a text property the call reports the missing range, not a type
    // mismatch.
    uint32_t low = 0;
    uint32_t high = 0;
    EXPECT_EQ(message_of<Zelk::StateError>([&] { text.get_unsigned_range(low, high); }),
              L"Unsigned range was not initialized in property 'P'.");
}

TEST(PropertyTest, ListItemsAndSelection)
{
    Property list = make(PROPERTY_STRING_LIST);
    list.set_list_items({{L"a", L"A"}, {L"b", L"B"}, {L"c", L"C"}});
    EXPECT_EQ(list.get_list_item_count(), 3u);
    EXPECT_EQ(list.get_list_item(1).second, L"B");
    // With three items the valid indices are 0 to 2. Selecting a bad index is a StateError, while
    // reading an item at a bad index is an ArgumentError.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { list.set_list_index(3); }),
              L"String list index (3) is out of bounds [0, 3] in property 'P'.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { list.get_list_item(3); }),
              L"List index 3 is out of range in property 'P'.");
    // Items cannot be replaced once set. Index 2 is still accepted below, so the refused call left
    // the three items in place.
    EXPECT_THROW(list.set_list_items({{L"d", L"D"}}), Zelk::StateError);
    list.set_list_index(2);
    EXPECT_EQ(list.get_list_index(), 2u);
}

TEST(PropertyTest, EqualityByType)
{
    Property a = make(PROPERTY_TEXT);
    Property b = make(PROPERTY_TEXT);
    a.set_text(L"one");
    b.set_text(L"two");
    EXPECT_FALSE(a.equals(b));

    Property marker_a = make(PROPERTY_MARKER_15);
    Property marker_b = make(PROPERTY_MARKER_15);
    // The enabled flag does not count in the equality of marker properties.
    marker_a.set_enabled(false);
    EXPECT_TRUE(marker_a.equals(marker_b));

    Property red_zero = make(PROPERTY_COLOR);
    Property red_negative_zero = make(PROPERTY_COLOR);
    red_negative_zero.set_color({-0.0, 0.0, 0.0, 0.0});
    EXPECT_FALSE(red_zero.equals(red_negative_zero));

    Property value_zero = make(PROPERTY_VALUE);
    Property value_negative_zero = make(PROPERTY_VALUE);
    value_negative_zero.set_value(-0.0);
    EXPECT_TRUE(value_zero.equals(value_negative_zero));

    Property nan_value = make(PROPERTY_VALUE);
    // NaN is unequal to itself under ==, and there is no shortcut for comparing a property with
    // itself, so the result is false.
    nan_value.set_value(std::nan(""));
    EXPECT_FALSE(nan_value.equals(nan_value));
    Property nan_color = make(PROPERTY_COLOR);
    // Unlike PROPERTY_VALUE above, a colour holding NaN equals its copy, which a plain == on the
    // components could not give.
    nan_color.set_color({std::nan(""), std::nan(""), 0.0, 1.0});
    EXPECT_TRUE(nan_color.equals(Property(nan_color)));

    // Same type and text as a; only the name differs, and that is enough to make them unequal.
    Property other_header = make(PROPERTY_TEXT, L"Q");
    other_header.set_text(L"one");
    EXPECT_FALSE(a.equals(other_header));
}

TEST(PropertyTest, ObjectsAreClonedAndRemovedByAssignment)
{
    Property empty_a = make(PROPERTY_OBJECT);
    Property empty_b = make(PROPERTY_OBJECT);
    EXPECT_TRUE(empty_a.equals(empty_b));
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { empty_a.get_object(); }), L"Missing object in the property 'P'.");

    Property holder = make(PROPERTY_OBJECT);
    // The temporary dies at the end of this statement, so the property has to keep an object of
    // its own.
    holder.set_object(TestObject(3));
    EXPECT_FALSE(holder.equals(empty_a));
    Property copy(holder);
    EXPECT_TRUE(copy.equals(holder));
    // Equal content at different addresses: copying a property clones its object instead of
    // sharing it.
    EXPECT_NE(&copy.get_object(), &holder.get_object());

    // Assigning from an empty property also drops the object held before.
    copy = empty_a;
    EXPECT_FALSE(copy.has_object());

    Property moved(std::move(holder));
    EXPECT_TRUE(moved.has_object());
    // Reading the moved-from property is intended: a move must leave it without an object.
    EXPECT_FALSE(holder.has_object());
}

TEST(PropertyTest, InputCacheSettingsIgnoreNameAndTinyDifferences)
{
    InputCacheSettings settings{false, 4, 0.5, 1.0};
    InputCacheSettingsProrperty a(L"Source", settings);
    settings.resolution += 1e-17;
    InputCacheSettingsProrperty b(L"Other", settings);
    EXPECT_TRUE(a.equals(b));
    settings.antialiasing = 2;
    b.set_settings(settings);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(a.equals(TestObject(1)));
    // The same object is equal to itself whatever its fractions hold.
    settings.jittering = std::numeric_limits<double>::quiet_NaN();
    b.set_settings(settings);
    EXPECT_TRUE(b.equals(b));
}

TEST(PropertyTest, PerksEqualityLooksAtImageUseOnly)
{
    // Sets the 'affects perks' attribute, which equals_for_perks demands of both sides.
    auto map_property = [](bool external, const std::wstring& image, double red) {
        Property property = make(PROPERTY_COLOR_MAP);
        property.set_attributes(PROPERTY_ATTRIBUTE_AFFECTS_PERKS);
        ColorMapControlValue value;
        MapControlImageSettings settings;
        settings.set_external_images_enabled(external);
        settings.set_input_image(image);
        value.assign(settings);
        value.set_color(red, 0.0, 0.0, 1.0);
        property.set_color_map_value(value);
        return property;
    };
    // Red 0.1 against 0.9 makes no difference. An image name against an empty one does, but only
    // while external images are enabled.
    EXPECT_TRUE(map_property(true, L"", 0.1).equals_for_perks(map_property(true, L"", 0.9)));
    EXPECT_FALSE(map_property(true, L"img", 0.1).equals_for_perks(map_property(true, L"", 0.1)));
    EXPECT_TRUE(map_property(false, L"img", 0.1).equals_for_perks(map_property(false, L"", 0.1)));

    // Without the attribute, the property called on throws StateError, and the one passed as
    // argument causes ArgumentError.
    Property plain = make(PROPERTY_COLOR_MAP);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { plain.equals_for_perks(map_property(true, L"", 0.0)); }),
              L"Property P doesn't have 'affects perks' attribute");
    EXPECT_THROW(map_property(true, L"", 0.0).equals_for_perks(plain), Zelk::ArgumentError);
}

TEST(PropertyTest, ValidationClampsUnsignedIntoProvidedRange)
{
    Property stored = make(PROPERTY_UNSIGNED);
    stored.set_unsigned(50);
    Property current = make(PROPERTY_UNSIGNED);
    current.set_unsigned_range(1, 10);
    // The stored 50 lies above [1, 10] and is pulled down to 10, and the stored property takes
    // over the range as well. Properties with different names are refused, as the last check
    // shows.
    stored.validate_with(current);
    EXPECT_EQ(stored.get_unsigned(), 10u);
    uint32_t low = 0;
    uint32_t high = 0;
    stored.get_unsigned_range(low, high);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 10u);
    EXPECT_THROW(stored.validate_with(make(PROPERTY_UNSIGNED, L"Other")), Zelk::StateError);
}

TEST(PropertyTest, InterfaceIds)
{
    // With 255 as first argument the result is the second argument with bit 0x80 added, 1 becoming
    // 0x81; with 1 it stays 1.
    EXPECT_EQ(get_property_interface_id(255, 1), 0x81u);
    EXPECT_EQ(get_property_interface_id(1, 1), 1u);
    EXPECT_EQ(get_properties_list_interface(3), 1u);
    EXPECT_EQ(get_properties_list_interface(2), 2u);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { get_properties_list_interface(4); }),
              L"Failed to get corresponding properties list interface for property interface 4.");
}

TEST(PropertyTest, ListOperations)
{
    PropertiesList list;
    append_property(list, make(PROPERTY_BOOL, L"a", 3));
    append_property(list, make(PROPERTY_BOOL, L"b", 1));
    append_property(list, make(PROPERTY_BOOL, L"c", 3));
    append_property(list, make(PROPERTY_BOOL, L"d", 1));
    // The sort must be stable: kinds 3, 1, 3, 1 for a, b, c, d give b and d first, then a and c,
    // each pair in its old order.
    sort_properties_by_kind(list);
    std::wstring order;
    for (const Property& property : list)
        order += property.get_name();
    EXPECT_EQ(order, L"bdac");

    EXPECT_NE(find_property_of_type(list, L"a", PROPERTY_BOOL), nullptr);
    EXPECT_EQ(find_property_of_type(list, L"a", PROPERTY_TEXT), nullptr);
    // The list holds four properties, so 4 is the first index past the end.
    EXPECT_THROW(get_list_property(list, 4), Zelk::RuntimeError);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { remove_property(list, make(PROPERTY_BOOL, L"x")); }),
              L"Cannot delete property 'x', because its missing in the properties list.");
    // The kind passed, 9, differs from the stored one in both calls. With true as last argument
    // the property is removed anyway; with false the difference in kind prevents it.
    EXPECT_TRUE(remove_property_if_present(list, make(PROPERTY_BOOL, L"a", 9), true));
    EXPECT_FALSE(remove_property_if_present(list, make(PROPERTY_BOOL, L"b", 9), false));
    PropertiesList copy = list;
    EXPECT_TRUE(properties_equal(list, copy));
}
