/*
 * Tests the naming rules and the property access of a filter item through maps that a model
 * fixture creates. Rejected calls are followed by checks that the old state is still there, and a
 * name changed without the uniqueness check is put back before the fixture goes away.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/FilterItem.h"

#include "Zelk_Core/ByteOrder.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

TEST(FilterItemTest, NameRule)
{
    // Letters, digits, spaces and underscores pass; an empty name, a hyphen, a dot or an accented
    // letter does not.
    for (const wchar_t* name : {L"perlin 01", L"Under_score", L"A1"})
        EXPECT_TRUE(FilterItem::is_valid_item_name(name)) << name;
    for (const wchar_t* name : {L"", L"a-b", L"a.b", L"caf\u00e9"})
        EXPECT_FALSE(FilterItem::is_valid_item_name(name)) << name;
}

TEST(FilterItemTest, NamingSetsSaltAndChecksUniquenessOnlyWhenAsked)
{
    ModelFixture fixture;
    TestMap& first = fixture.create_map(L"first map");
    EXPECT_EQ(first.get_checksum_salt(), Zelk::text_checksum(L"first map"));

    TestMap& second = fixture.create_map(L"second");
    EXPECT_THROW(second.set_name(L"first map", true), ItemAlreadyExists);
    EXPECT_EQ(second.get_name(), L"second");
    EXPECT_THROW(second.set_name(L"bad-name", false), InvalidItemName);
    // Neither rejected name has touched the salt, which still matches the old name.
    EXPECT_EQ(second.get_checksum_salt(), Zelk::text_checksum(L"second"));
    // Its own registration counts when uniqueness is asked for.
    EXPECT_THROW(second.set_name(L"second", true), ItemAlreadyExists);

    // Without the check the name is stored (the manager's key stays; put it back before release).
    second.set_name(L"first map", false);
    EXPECT_EQ(second.get_checksum_salt(), first.get_checksum_salt());
    second.set_name(L"second", false);
}

TEST(FilterItemTest, PropertyProtocol)
{
    ModelFixture fixture;
    TestMap& map = fixture.create_map(L"map");
    EXPECT_EQ(map.try_get_property(L"Missing", 1), nullptr);
    ASSERT_NE(map.try_get_property(L"Amount", 1), nullptr);
    EXPECT_TRUE(map.has_property(L"Amount", 1));
    // A wrong second argument is an error and not a plain "no": "Amount" is found with 1, but
    // asking with 4 throws.
    EXPECT_THROW(map.has_property(L"Amount", 4), Zelk::ArgumentError);

    // The last argument marks the property read-only. The map has no "Missing" either way, yet
    // this one gives a StateError and the writable one an ArgumentError, so the read-only mark
    // takes precedence over the unknown name.
    Property read_only(L"Missing", L"Missing", PROPERTY_VALUE, 1, 1, true);
    try
    {
        map.set_property(read_only);
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_NE(error.get_message().find(L"Cannot set read-only property 'Missing' for filter item 'map'"),
                  std::wstring::npos);
    }
    Property writable(L"Missing", L"Missing", PROPERTY_VALUE, 1, 1, false);
    EXPECT_THROW(map.set_property(writable), Zelk::ArgumentError);

    // This is a separate copy: setting 0.25 on it leaves the map as it was, so the two differ
    // until set_property stores the value.
    Property amount = map.get_property(L"Amount", 1);
    amount.set_value(0.25);
    EXPECT_TRUE(map.property_differs(amount));
    map.set_property(amount);
    EXPECT_FALSE(map.property_differs(amount));
    EXPECT_EQ(map.point(L"Amount").get_value(), 0.25);
}
