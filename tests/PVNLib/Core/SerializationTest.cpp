/*
 * Exercises schemas, data items and typed parameters as objects in memory, without reading or
 * writing a document. A schema tree describes which children and parameters may occur, a data item
 * tree holds the values, and the tests check for both how names are validated, how duplicates and
 * failed lookups are reported, and what copying and comparing mean. Error texts are compared in
 * full. Tests are independent of each other, but within one the steps build on the state left by
 * the steps before, so their order matters.
 */
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Strings.h"
#include "support/SchemaNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace PVNLib::Serialization;

namespace
{

// Records a failure itself when the body does not throw, so a missing exception is noticed
// whatever text the caller expects. The empty string returned then only lets the caller's
// comparison finish. An exception of a class not derived from Error passes through and fails the
// test.
template <class Error, class Body>
std::wstring error_of(Body&& body)
{
    try
    {
        body();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    ADD_FAILURE() << "expected exception not raised";
    return {};
}

} // namespace

TEST(SerializationNames, ItemAndSchemaNames)
{
    for (const wchar_t* name : {L"Abc_09", L"_", L"x"})
    {
        // Braces are needed: with parentheses the statement would declare a variable called name.
        // In the next line the extra parentheses keep the macro from splitting its argument at the
        // comma.
        EXPECT_NO_THROW(DataItem{name});
        EXPECT_NO_THROW((Schema{name, ITEM_NORMAL}));
    }
    // Refused are the empty name, a hyphen, a space and a letter outside ASCII.
    for (const wchar_t* name : {L"", L"a-b", L"a b", L"\u00e4"})
    {
        EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { DataItem item(name); }),
                  Zelk::Strings::format(L"Invalid item name '%ls'.", name));
        EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { Schema schema(name, ITEM_NORMAL); }),
                  Zelk::Strings::format(L"Invalid schema item name '%ls'.", name));
    }
    EXPECT_EQ(error_of<Zelk::ArgumentError>([] { Schema schema(L"S", 3); }), L"Invalid schema mode 3 for schema 'S'.");
    // The name is checked before the mode.
    EXPECT_EQ(error_of<Zelk::ArgumentError>([] { Schema schema(L"", 3); }), L"Invalid schema item name ''.");
}

TEST(SerializationNames, ParameterNames)
{
    DataItem item(L"Item");
    // Parameter names in data items are freer than item names: full stop and space are allowed
    // here, while the schema below refuses a full stop in its parameter names.
    EXPECT_NO_THROW(item.add_parameter(TYPE_ID, L"full.stop and space"));
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { item.add_parameter(TYPE_ID, L"a-b"); }),
              L"Invalid parameter name 'a-b'.");
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { item.add_parameter(TYPE_ID, L""); }), L"Invalid parameter name ''.");
    // The type is checked before the name.
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { item.add_parameter(9, L"a-b"); }),
              L"Invalid parameter type 9 (parameter 'a-b').");

    Schema schema(L"S", ITEM_REQUIRED_UNIQUE);
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { schema.add_parameter(L"a.b", TYPE_ID, 0); }),
              L"Invalid schema parameter name 'a.b' in schema 'S'.");
    // The same bad name with a bad type reports the type, so the schema too checks the type before
    // the name.
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { schema.add_parameter(L"a.b", 9, 0); }), L"Invalid parameter type 9.");
    EXPECT_EQ(error_of<Zelk::ArgumentError>([&] { schema.add_parameter(L"a", TYPE_ID, 2); }),
              L"Invalid parameter mode 2.");
    // None of the refused calls left a parameter behind.
    EXPECT_TRUE(schema.get_parameters().empty());
}

TEST(SerializationSchema, ChildrenParametersAndOrders)
{
    // The children are added out of alphabetical order on purpose, so that insertion order and the
    // map's name order give different results.
    Schema root(L"Root", ITEM_REQUIRED_UNIQUE);
    root.add_item(L"Zeta", ITEM_UNIQUE);
    root.add_item(L"Normal", ITEM_NORMAL);
    root.add_item(Schema(L"Alpha", ITEM_REQUIRED_UNIQUE, 4, true));
    root.add_parameter(L"z", TYPE_REAL, PARAMETER_REQUIRED);
    root.add_parameter(L"a", TYPE_ID, PARAMETER_OPTIONAL);

    // The order list keeps insertion order, Zeta before Alpha. It holds the unique children,
    // required or not, and leaves out Normal.
    EXPECT_EQ(ParvaneTest::names_of(root.get_unique_item_order()), (std::vector<std::wstring>{L"Zeta", L"Alpha"}));
    EXPECT_EQ(ParvaneTest::names_of(root.get_parameter_order()), (std::vector<std::wstring>{L"z", L"a"}));
    EXPECT_EQ(root.get_items().begin()->first, L"Alpha"); // the map is in name order
    EXPECT_EQ(root.get_item(L"Alpha").get_item_flags(), 4);
    EXPECT_TRUE(root.get_item(L"Alpha").is_class_definition());
    EXPECT_EQ(root.get_parameter(L"z").get_type(), TYPE_REAL);
    EXPECT_EQ(root.get_parameter(L"z").get_mode(), PARAMETER_REQUIRED);

    // The name alone makes a duplicate; asking for another mode does not help.
    EXPECT_EQ(error_of<SchemaItemAlreadyPresent>([&] { root.add_item(L"Zeta", ITEM_NORMAL); }),
              L"Schema item 'Zeta' already present in schema 'Root'.");
    EXPECT_EQ(error_of<SchemaItemNotFound>([&] { root.get_item(L"None"); }),
              L"Schema item 'None' not found in schema 'Root'.");
    EXPECT_EQ(error_of<SchemaParameterAlreadyPresent>([&] { root.add_parameter(L"a", TYPE_ID, 0); }),
              L"Schema parameter 'a' already present in schema 'Root'.");
    EXPECT_EQ(error_of<SchemaParameterNotFound>([&] { root.get_parameter(L"b"); }),
              L"Schema parameter 'b' not found in schema 'Root'.");
    // The refused additions did not slip an entry into either order list.
    EXPECT_EQ(root.get_unique_item_order().size(), 2u);
    EXPECT_EQ(root.get_parameter_order().size(), 2u);

    EXPECT_EQ(root.get_item(L"Normal").get_item_name(), L"Normal");
    // Renaming changes only the name kept in the child. The key in the parent's map stays, so the
    // child is still found as Normal afterwards.
    root.get_item(L"Normal").set_item_name(L"Renamed");
    EXPECT_EQ(root.get_item(L"Normal").get_item_name(), L"Renamed");

    // A copy is deep.
    Schema copy(root);
    copy.get_item(L"Zeta").add_item(L"Child", ITEM_NORMAL);
    // Being unique, this child also joins the copy's order list, which grows to three while the
    // root's stays at two.
    copy.add_item(L"More", ITEM_UNIQUE);
    EXPECT_FALSE(root.get_item(L"Zeta").has_item(L"Child"));
    EXPECT_FALSE(root.has_item(L"More"));
    EXPECT_EQ(root.get_unique_item_order().size(), 2u);
    EXPECT_EQ(copy.get_unique_item_order().size(), 3u);

    // A copy's orders name its own children and parameters: they outlive the original, and so does a copy assigned.
    auto original = std::make_unique<Schema>(root);
    Schema kept(*original);
    Schema assigned(L"Other", ITEM_NORMAL);
    assigned = *original;
    // The order lists refer to keys inside a schema's own maps. If copying took those references
    // over unchanged, they would dangle from here on, so the original is destroyed before the
    // orders are read.
    original.reset();
    for (const Schema* schema : {&kept, &assigned})
    {
        EXPECT_EQ(ParvaneTest::names_of(schema->get_unique_item_order()),
                  (std::vector<std::wstring>{L"Zeta", L"Alpha"}));
        EXPECT_EQ(ParvaneTest::names_of(schema->get_parameter_order()), (std::vector<std::wstring>{L"z", L"a"}));
        // Compares addresses, not text: the entry must be the very key in this schema's map. An
        // equal string elsewhere would pass the name checks above but not this one.
        EXPECT_EQ(&schema->get_unique_item_order()[0].get(), &schema->get_items().find(L"Zeta")->first);
    }
}

TEST(SerializationDataItem, NormalAndUniqueChildren)
{
    DataItem item(L"Item");
    // The reference is kept across the next addition and compared by address below, so adding a
    // child must not move the existing ones.
    DataItem& first = item.add_item(L"Child");
    item.add_item(L"Child").add_parameter(TYPE_INTEGER, L"n").set_integer(2);
    EXPECT_EQ(item.get_items().size(), 2u);
    EXPECT_EQ(&*item.get_items().begin(), &first);
    // has_item looks at unique children only; two normal children of that name do not count.
    EXPECT_FALSE(item.has_item(L"Child"));
    // A name is either unique or non-unique within an item. The check works in both directions, as
    // the tries with Single show.
    EXPECT_EQ(error_of<DataItemAlreadyPresent>([&] { item.add_unique_item(L"Child"); }),
              L"Unique item 'Child' already present as non-unique in item 'Item'.");

    item.add_unique_item(L"Single");
    EXPECT_EQ(error_of<DataItemAlreadyPresent>([&] { item.add_unique_item(L"Single"); }),
              L"Unique item 'Single' already present in item 'Item'.");
    EXPECT_EQ(error_of<DataItemAlreadyPresent>([&] { item.add_item(L"Single"); }),
              L"Non-unique item 'Single' already present as unique in item 'Item'.");
    EXPECT_EQ(error_of<DataItemNotFound>([&] { item.get_item(L"None"); }), L"Item 'None' not found in item 'Item'.");
    EXPECT_EQ(error_of<DataItemNotFound>([&] { item.remove_unique_item(L"None"); }),
              L"Item 'None' not found in item 'Item'.");

    // Removal by identity, not by name.
    DataItem other(L"Child");
    // Has the name of existing children but is not one of them. The message carries the address
    // because the name could not tell them apart.
    EXPECT_EQ(error_of<DataItemNotFound>([&] { item.remove_item(other); }),
              Zelk::Strings::format(L"Item 'Child'(%p) not found in item 'Item'.", static_cast<void*>(&other)));
    // Of the two children called Child only this one goes; the one left is recognised by its n of
    // 2.
    item.remove_item(first);
    ASSERT_EQ(item.get_items().size(), 1u);
    EXPECT_EQ(item.get_items().begin()->get_parameter(L"n").get_integer(), 2);

    // A name without a match is no error here, whereas remove_unique_item throws for it.
    item.remove_items(L"Nothing");
    item.remove_items(L"Child");
    item.remove_unique_item(L"Single");
    EXPECT_TRUE(item.get_items().empty());
    // Emptied containers compare equal to absent ones.
    EXPECT_TRUE(item == DataItem(L"Item"));
}

TEST(SerializationDataItem, CopyMoveAndEquality)
{
    DataItem item(L"Item", 5);
    item.add_item(L"A").add_parameter(TYPE_REAL, L"r").set_real(1.5);
    item.add_unique_item(L"U").add_unique_item(L"Deep");
    item.add_parameter(TYPE_ID, L"id").set_id(L"x");

    DataItem copy(item);
    EXPECT_TRUE(copy == item);
    // Changes a grandchild in the copy. The original keeps its Deep, so copying goes below the
    // first level.
    copy.get_item(L"U").remove_unique_item(L"Deep");
    EXPECT_TRUE(item.get_item(L"U").has_item(L"Deep"));
    EXPECT_TRUE(copy != item);

    DataItem moved(std::move(copy));
    // Reading the moved-from item is intended: it must be left without children and parameters,
    // while the flags arrive in the new item.
    EXPECT_TRUE(copy.get_items().empty());
    EXPECT_TRUE(copy.get_parameters().empty());
    EXPECT_EQ(moved.get_flags(), 5);

    // Both items hold the same two children, A then B here and B then A in the other. The order of
    // normal children counts in equality, and so do the flags, as the last line shows.
    DataItem reordered(L"Item", 5);
    reordered.add_item(L"A").add_parameter(TYPE_REAL, L"r").set_real(1.5);
    reordered.add_item(L"B");
    DataItem other_order(L"Item", 5);
    other_order.add_item(L"B");
    other_order.add_item(L"A").add_parameter(TYPE_REAL, L"r").set_real(1.5);
    EXPECT_TRUE(reordered != other_order);
    EXPECT_TRUE(DataItem(L"Item", 1) != DataItem(L"Item", 2));
}

TEST(SerializationDataItem, Parameters)
{
    DataItem item(L"Item");
    item.add_parameter(TYPE_BOOLEAN, L"flag").set_boolean(true);
    // The existing parameter is a boolean and the new one an id; a shared name is enough for the
    // refusal.
    EXPECT_EQ(error_of<DataParameterAlreadyPresent>([&] { item.add_parameter(TYPE_ID, L"flag"); }),
              L"Parameter 'flag' already present in item 'Item'.");
    EXPECT_EQ(error_of<DataParameterNotFound>([&] { item.get_parameter(L"none"); }),
              L"Parameter 'none' not found in item 'Item'.");
    EXPECT_EQ(error_of<DataParameterNotFound>([&] { item.remove_parameter(L"none"); }),
              L"Parameter 'none' not found in item 'Item'.");
    // The message gives the stored type first, 0 for boolean, then the one the accessor needs, 1
    // for integer.
    EXPECT_EQ(error_of<DataParameterIncompatibleType>([&] { item.get_parameter(L"flag").get_integer(); }),
              L"Incompatible parameter type 0 (expected 1) (parameter 'flag').");
    item.remove_parameter(L"flag");
    EXPECT_FALSE(item.has_parameter(L"flag"));
}

TEST(SerializationDataParameter, ValuesAndEquality)
{
    DataParameter id(TYPE_ID, L"id");
    EXPECT_EQ(id.get_id(), L"");
    id.set_id(L"text");
    EXPECT_EQ(id.get_id(), L"text");
    // Setting an empty text gives the same state as never setting one, so the parameter equals a
    // fresh one.
    id.set_id(L"");
    EXPECT_TRUE(id == DataParameter(TYPE_ID, L"id"));
    id.set_id(static_cast<const wchar_t*>(L"w"));
    EXPECT_EQ(id.get_id(), L"w");

    DataParameter blob(TYPE_BLOB, L"b");
    EXPECT_TRUE(blob.get_blob().empty());
    blob.set_blob({1, 2});
    DataParameter blob_copy(blob);
    // Clearing the source after the copy was made shows that the copy has its own bytes. A cleared
    // blob equals one that was never set.
    blob.set_blob({});
    EXPECT_TRUE(blob == DataParameter(TYPE_BLOB, L"b"));
    EXPECT_TRUE(blob_copy.get_blob() == (Blob{1, 2}));

    DataParameter text(TYPE_STRING, L"s");
    EXPECT_TRUE(text.get_string().get_values().empty());
    Zelk::LocalizedString value(L"hello");
    text.set_string(value);
    EXPECT_TRUE(text.get_string() == value);

    DataParameter real(TYPE_REAL, L"r");
    real.set_real(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(real != real); // NaN differs from itself
    real.set_real(1);
    // Same type and value as real, but another name, so they differ.
    DataParameter other_name(TYPE_REAL, L"q");
    other_name.set_real(1);
    EXPECT_TRUE(real != other_name);

    // Same name and the same number 1, but the type differs, and values are not converted for
    // comparison.
    DataParameter integer(TYPE_INTEGER, L"r");
    integer.set_integer(1);
    EXPECT_TRUE(real != integer);

    // Each call uses an accessor of another type on the real parameter, whose type number is 5,
    // mixing getters and setters since both must refuse. The accessor text is the number expected
    // in the message. Integer, number 1, is covered by the Parameters test.
    const struct
    {
        std::uint32_t type;
        const wchar_t* accessor;
        std::function<void(DataParameter&)> call;
    } mismatches[] = {
        {TYPE_BOOLEAN, L"0", [](DataParameter& p) { p.set_boolean(true); }},
        {TYPE_UNSIGNED, L"2", [](DataParameter& p) { p.get_unsigned(); }},
        {TYPE_LONG_INTEGER, L"3", [](DataParameter& p) { p.set_long_integer(1); }},
        {TYPE_LONG_UNSIGNED, L"4", [](DataParameter& p) { p.get_long_unsigned(); }},
        {TYPE_ID, L"6", [](DataParameter& p) { p.get_id(); }},
        {TYPE_STRING, L"7", [](DataParameter& p) { p.get_string(); }},
        {TYPE_BLOB, L"8", [](DataParameter& p) { p.set_blob({}); }},
    };
    for (const auto& m : mismatches)
    {
        EXPECT_EQ(error_of<DataParameterIncompatibleType>([&] { m.call(real); }),
                  Zelk::Strings::format(L"Incompatible parameter type 5 (expected %ls) (parameter 'r').", m.accessor));
    }
}

TEST(SerializationDataItem, SearchByParameter)
{
    DataItem item(L"Item");
    // Added first, yet found last: the search goes through normal children before unique ones,
    // whatever the order of addition. A never matches, as its n is 2.
    item.add_unique_item(L"U").add_parameter(TYPE_INTEGER, L"n").set_integer(1);
    item.add_item(L"A").add_parameter(TYPE_INTEGER, L"n").set_integer(2);
    item.add_item(L"B").add_parameter(TYPE_INTEGER, L"n").set_integer(1);

    DataParameter one(TYPE_INTEGER, L"n");
    one.set_integer(1);
    // Normal children come first.
    EXPECT_EQ(item.get_item_with_parameter(one).get_name(), L"B");
    item.remove_items(L"B");
    EXPECT_EQ(item.get_item_with_parameter(one).get_name(), L"U");

    // Name and number match the remaining U, but unsigned against integer does not, so type is
    // part of the match.
    DataParameter unsigned_one(TYPE_UNSIGNED, L"n");
    unsigned_one.set_unsigned(1);
    EXPECT_FALSE(item.has_item_with_parameter(unsigned_one));

    // The item has no child with a parameter p, so every search fails and the message describes
    // the parameter looked for. Each description gives type and value, except for a blob, which
    // shows only its type. The lambdas run on the spot because a value can only be set after
    // construction, and the table needs finished parameters.
    const struct
    {
        DataParameter parameter;
        const wchar_t* description;
    } cases[] = {
        {[] {
             DataParameter p(TYPE_BOOLEAN, L"p");
             p.set_boolean(true);
             return p;
         }(),
         L"boolean, value 1"},
        {[] {
             DataParameter p(TYPE_INTEGER, L"p");
             p.set_integer(-3);
             return p;
         }(),
         L"integer, value -3"},
        {[] {
             DataParameter p(TYPE_UNSIGNED, L"p");
             p.set_unsigned(3);
             return p;
         }(),
         L"unsigned, value 3"},
        {[] {
             DataParameter p(TYPE_LONG_INTEGER, L"p");
             p.set_long_integer(-4);
             return p;
         }(),
         L"long integer, value -4"},
        {[] {
             DataParameter p(TYPE_LONG_UNSIGNED, L"p");
             p.set_long_unsigned(4);
             return p;
         }(),
         L"long unsigned, value 4"},
        {[] {
             DataParameter p(TYPE_REAL, L"p");
             p.set_real(0.5);
             return p;
         }(),
         L"real, value 0.5"},
        {[] {
             // Ids and strings appear in quotes in the message, numbers do not.
             DataParameter p(TYPE_ID, L"p");
             p.set_id(L"x");
             return p;
         }(),
         L"id, value 'x'"},
        {[] {
             DataParameter p(TYPE_STRING, L"p");
             p.set_string(Zelk::LocalizedString(L"t"));
             return p;
         }(),
         L"string, value 't'"},
        {DataParameter(TYPE_BLOB, L"p"), L"blob"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(
            error_of<DataItemNotFound>([&] { item.get_item_with_parameter(c.parameter); }),
            Zelk::Strings::format(L"Item containing parameter 'p' (%ls) not found in item 'Item'.", c.description));
    }
}
