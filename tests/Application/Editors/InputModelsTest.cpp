// The input editor's rules and storage and the order of a custom class's inputs, without a window.
#include "Application/Editors/BlockSurrounder.h"
#include "Application/Editors/InputRules.h"
#include "Application/Editors/InputsOrderModel.h"
#include "Application/Editors/InputsStorage.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

namespace
{

using PVN::InputGroups;
using PVN::InputRules;
using PVN::InputsOrderModel;
using PVN::InputsStorage;
using PVN::InputEditorFormHelpers::InputItem;
using PVNLib::ConnectionPointDescriptor;

// As the flags of an input, this puts one of type 4 among the maps: the last order model test
// relies on it when Beta trades places with the map Alpha.
constexpr std::uint32_t SAMPLABLE = PVNLib::CONNECTION_POINT_SAMPLABLE;

// Without a name the caption serves as the name unchanged, so input(L"Count", 1) is later found
// with get_descriptor(L"Count") and not under an upper case form.
ConnectionPointDescriptor input(const std::wstring& caption, std::uint32_t type, std::uint32_t flags = 0,
                                const std::wstring& name = {})
{
    return ConnectionPointDescriptor(name.empty() ? caption : name, caption, type, flags, 0, 0);
}

// Unlike input(), a missing name is formed by make_script_identifier, so item(L"Amount", 1) is
// named AMOUNT. A given name is taken as it stands, even a blank or malformed one, which lets the
// identifier rules be tried on bad names.
InputItem item(const std::wstring& caption, std::uint32_t type, std::uint32_t flags = 0, const std::wstring& name = {})
{
    return InputItem(input(caption, type, flags, name.empty() ? InputRules::make_script_identifier(caption) : name));
}

// Builds the text expected from a validator: the separator goes between messages, never before the
// first, and no messages give the empty string that stands for a valid value.
std::wstring joined(const std::vector<std::wstring>& messages)
{
    std::wstring text;
    for (const std::wstring& message : messages)
        text += (text.empty() ? L"" : Controls::ScriptBasedControl::get_format(0)) + message;
    return text;
}

// Storage order is kept, so comparing the result checks positions as well as content.
std::vector<std::wstring> captions(const InputsStorage& storage)
{
    std::vector<std::wstring> texts;
    for (const InputItem& entry : storage.get_items())
        texts.push_back(entry.caption);
    return texts;
}

std::vector<std::wstring> names(const InputsOrderModel::Inputs& inputs)
{
    std::vector<std::wstring> texts;
    for (const ConnectionPointDescriptor& entry : inputs)
        texts.push_back(entry.get_name());
    return texts;
}

// The descriptors go in exactly as listed, ungrouped and unsorted, so any grouping seen after
// InputsOrderModel::load is the model's own work.
PVNLib::CustomClassDefinition definition_of(const std::vector<ConnectionPointDescriptor>& inputs)
{
    PVNLib::ComponentInterfaceDescription description;
    for (const ConnectionPointDescriptor& entry : inputs)
        description.add_descriptor(entry);
    return PVNLib::CustomClassDefinition(L"MyGroup", L"MapGroup",
                                         PVNLib::ClassInfo(L"MyGroup", L"My Group", L"Groups", 0, true, 0), description,
                                         Zelk::LocalizedString(L"My Group"));
}

TEST(InputRulesTest, ScriptIdentifiersAreFormedFromTheTypedText)
{
    // Runs of spaces, hyphens and underscores shrink to one underscore, while spaces at the ends
    // are dropped. The MY_ prefix depends on the whole word, whatever its case: "size" becomes
    // MY_SIZE, but "sizes" is just SIZES.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"my  input-2", L"MY_INPUT_2"}, {L"size", L"MY_SIZE"}, {L"seamless_region_width", L"MY_SEAMLESS_REGION_WIDTH"},
        {L"Seamless", L"MY_SEAMLESS"},   {L"__a__", L"_A_"},    {L"a - b", L"A_B"},
        {L"  Amount ", L"AMOUNT"},       {L"sizes", L"SIZES"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(InputRules::make_script_identifier(text), expected) << text;
}

TEST(InputRulesTest, DisplayNameRulesReportTheirMessagesInOrder)
{
    // Two items share the caption Twin on purpose, so that an item can clash with another one
    // while its own position is left out of the comparison.
    const std::vector<InputItem> items = {item(L"Amount", 1), item(L"Twin", 4), item(L"Twin", 2)};
    struct Case
    {
        std::wstring caption;
        // Index of the item being renamed, which is not compared with itself; -1 stands for a
        // caption that belongs to no item yet.
        std::int32_t position;
        std::vector<std::wstring> messages;
    };
    // A single space counts as non-empty here. "Amount" passes at position 0, its own place, but
    // fails at -1. The A with umlaut breaks just the letters rule, whereas the Cyrillic letter
    // breaks the ANSI rule too and fixes the order of the two messages.
    const Case cases[] = {
        {L" ", -1, {}},
        {L"x-y", -1, {}},
        {L"Amount", 0, {}},
        {L"", -1, {L"- Must be non-empty."}},
        {L"Amount", -1, {L"- Must be unique among other Display Names."}},
        {L"Twin", 1, {L"- Must be unique among other Display Names."}},
        {L"3Dots", -1, {L"- Must not begin with a digit, hyphen or underscore."}},
        {L"-x", -1, {L"- Must not begin with a digit, hyphen or underscore."}},
        {L"\u00C4pfel", -1, {L"- Only letters, digits, underscores, spaces and hyphens are allowed."}},
        {L"a\u0416",
         -1,
         {L"- Only ANSI characters are allowed.",
          L"- Only letters, digits, underscores, spaces and hyphens are allowed."}},
    };
    // No separator is passed, so the default has to match the one joined() uses; the last case,
    // with two messages, is the one that shows it.
    for (const Case& test : cases)
        EXPECT_EQ(InputRules::validate_display_name(items, test.caption, test.position), joined(test.messages))
            << test.caption;
    // The add-input form joins its messages with a new line.
    EXPECT_EQ(InputRules::validate_display_name(items, L"_Amount", -1, L"\n"),
              L"- Must not begin with a digit, hyphen or underscore.");
    // An empty caption breaks one rule only, so the separator must not appear at all, not even at
    // the end of the text.
    EXPECT_EQ(InputRules::validate_display_name(items, L"", -1, L"\n").find(L'\n'), std::wstring::npos);
    // Three items allow positions 0 to 2, so 3 is one past the end. Below zero, -1 has a meaning
    // and -2 is refused.
    EXPECT_THROW(InputRules::validate_display_name(items, L"x", 3), Zelk::ArgumentError);
    EXPECT_THROW(InputRules::validate_display_name(items, L"x", -2), Zelk::ArgumentError);
}

TEST(InputRulesTest, ScriptIdentifierRules)
{
    // The names are passed explicitly to keep make_script_identifier from tidying them. Items 0
    // and 3 share AMOUNT, and each of the others checked below breaks one rule.
    const std::vector<InputItem> items = {item(L"a", 1, 0, L"AMOUNT"),     item(L"b", 1, 0, L"_LEAD"),
                                          item(L"c", 1, 0, L"HAS-HYPHEN"), item(L"d", 1, 0, L"AMOUNT"),
                                          item(L"e", 1, 0, L"  "),         item(L"f", 1, 0, L"9LIVES")};
    EXPECT_EQ(InputRules::validate_script_identifier(items, 0), L"- Must be unique among other Script Identifiers.");
    EXPECT_EQ(InputRules::validate_script_identifier(items, 1), L"- Must not begin with a digit or underscore.");
    EXPECT_EQ(InputRules::validate_script_identifier(items, 2), L"- Only letters, digits and underscores are allowed.");
    // A name of blanks is reported as empty and nothing more, although blanks are not allowed
    // characters either. Display names differ: there a single space passes.
    EXPECT_EQ(InputRules::validate_script_identifier(items, 4), L"- Must be non-empty.");
    EXPECT_EQ(InputRules::validate_script_identifier(items, 5), L"- Must not begin with a digit or underscore.");
    // The identifier is read from the item at the index, so -1 has no meaning here, unlike in
    // validate_display_name.
    EXPECT_THROW(InputRules::validate_script_identifier(items, -1), Zelk::ArgumentError);
}

TEST(InputRulesTest, IntegerBoundsRules)
{
    const std::wstring less = L"- Must be less than the Maximum Value.";
    const std::wstring greater = L"- Must be greater than the Minimum Value.";
    const std::wstring low_range = L"- Must be between 1 and 2^32-3.";
    const std::wstring high_range = L"- Must be between 3 and 2^32-1.";
    const std::wstring gap = L"- The range between the values must be greater or equal to 2.";
    struct Case
    {
        // The bounds are 64 bits wide so that values beyond 32 bits can be judged as typed.
        std::uint64_t min, max;
        std::vector<std::wstring> minimum, maximum;
    };
    // With 1 and 2 the difference is 1, so both sides report the gap, and the maximum also lies
    // below 3. Equal bounds give the order message without the gap. 2^32+5 against 10 must fail as
    // too large; cut to 32 bits it would be 5 and pass. The last pair is the highest allowed,
    // exactly 2 apart.
    const Case cases[] = {
        {1, 3, {}, {}},
        {1, 2, {gap}, {high_range, gap}},
        {0, 10, {low_range}, {}},
        {5, 5, {less}, {greater}},
        {1, 4294967296ull, {}, {high_range}},
        {4294967296ull + 5, 10, {less, low_range}, {greater}},
        {4294967296ull + 5, 4294967296ull + 10, {low_range}, {high_range}},
        {4294967293ull, 4294967295ull, {}, {}},
    };
    for (const Case& test : cases)
    {
        std::vector<InputItem> items = {item(L"Amount", 1)};
        // The validators judge the typed bounds, so setting these two fields is enough to drive
        // every case.
        items[0].m_typed_minimum = test.min;
        items[0].m_typed_maximum = test.max;
        EXPECT_EQ(InputRules::validate_minimum(items, 0), joined(test.minimum)) << test.min << " " << test.max;
        EXPECT_EQ(InputRules::validate_maximum(items, 0), joined(test.maximum)) << test.min << " " << test.max;
    }
    // Other types have no bounds to judge.
    std::vector<InputItem> slider = {item(L"Slider", 4)};
    // Type 4 returns the empty string whatever its typed integer bounds hold, so a caller need not
    // test the type first.
    EXPECT_EQ(InputRules::validate_minimum(slider, 0), L"");
}

TEST(InputRulesTest, TypedBoundsParseAsTheUnsignedDecimalConversion)
{
    // Parsing skips leading blanks and stops at the first character that is no decimal digit, so
    // "5x" gives 5 and "0x10" gives 0. A minus wraps round: "-5" is 2^64-5. Text without leading
    // digits and values from 2^64 up give no value. 4294967301 is kept whole, which leaves its
    // refusal to the range rules.
    const std::pair<const wchar_t*, std::optional<std::uint64_t>> cases[] = {
        {L"10", 10},
        {L" 42 ", 42},
        {L"4294967301", 4294967301ull},
        {L"18446744073709551615", 18446744073709551615ull},
        {L"18446744073709551616", std::nullopt},
        {L"99999999999999999999", std::nullopt},
        {L"-5", 18446744073709551611ull},
        {L"+5", 5},
        {L"5x", 5},
        {L"", std::nullopt},
        {L"x5", std::nullopt},
        {L"-", std::nullopt},
        {L"0x10", 0},
    };
    // The comparison is between optionals, so a failed parse is told apart from a parsed 0.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(InputRules::parse_bound(text), expected) << text;
}

TEST(InputRulesTest, NewIdentifiersGrowUntilUniqueUpToThirtyCharacters)
{
    std::vector<InputItem> items = {item(L"Amount", 1)};
    // AMOUNT is taken, so the last character is repeated until the name is free: AMOUNTT here, and
    // AMOUNTTT once that is taken as well.
    EXPECT_EQ(InputRules::make_new_identifier(items, L"Amount"), L"AMOUNTT");
    items.push_back(item(L"x", 1, 0, L"AMOUNTT"));
    EXPECT_EQ(InputRules::make_new_identifier(items, L"Amount"), L"AMOUNTTT");
    // With both the 29 and the 30 character names taken, the one step of growth left ends on a
    // name in use. A caller therefore cannot take the result as unique and still has to validate
    // it.
    const std::wstring long_name(30, L'B');
    items.push_back(item(L"y", 1, 0, long_name));
    items.push_back(item(L"z", 1, 0, std::wstring(29, L'B')));
    // Stops at 30 characters, still clashing.
    EXPECT_EQ(InputRules::make_new_identifier(items, std::wstring(29, L'b')), long_name);
}

TEST(InputRulesTest, SnippetNamesTheCallAndTheInput)
{
    // A null pointer is a valid argument and gives an empty snippet.
    EXPECT_EQ(InputRules::make_snippet(nullptr), L"");
    // The name is in mixed case on purpose: the snippet must show AMOUNT, so make_snippet raises
    // the case itself.
    const InputItem amount = item(L"Amount", 1, 0, L"Amount");
    EXPECT_EQ(InputRules::make_snippet(&amount), L"-- Use the following function call to query this input. \r\n"
                                                 L"-- Should be called from script's prepare() function.\r\n"
                                                 L"value = get_intslider_input(AMOUNT)");
    // The same type 4 without the flag would be a slider; as a samplable map it has to be read per
    // point, with x and y in the call.
    const InputItem map = item(L"Height", 4, SAMPLABLE);
    EXPECT_NE(InputRules::make_snippet(&map).find(L"get_sample() function.\r\nlocal v = get_sample_grayscale(x, y, "
                                                  L"HEIGHT)"),
              std::wstring::npos);
    // The item is built with type 1 and changed afterwards, so the exception comes from
    // make_snippet and not from a check made on construction.
    InputItem list = item(L"List", 1);
    list.type = 6;
    EXPECT_THROW(InputRules::make_snippet(&list), Zelk::LogicError);
}

// The storage as the editor form fills it: grouped, each group in arrival order.
InputsStorage storage_of(const std::vector<ConnectionPointDescriptor>& grouped)
{
    InputsStorage storage;
    // Items are appended directly, with no search for the right group, so the caller has to list
    // maps first, then numeric inputs, then curves. The moves tested below rely on a group's items
    // lying next to each other.
    for (const ConnectionPointDescriptor& entry : grouped)
        storage.get_items().push_back(InputItem(entry));
    return storage;
}

// A list input is refused when it would enter the storage and, should one be met there, when its row is drawn:
// the two checks tell it in their own words (the drawing's without a full stop); every other type passes both.
TEST(InputGroupsTest, AListInputIsRefusedOnInsertionAndWhenItsRowIsDrawn)
{
    // Gives the message of a LogicError, or an empty string when nothing is thrown. An exception
    // of another kind is not caught and fails the test.
    const auto message_of = [](const auto& check) {
        try
        {
            check();
        }
        catch (const Zelk::LogicError& error)
        {
            return error.get_message();
        }
        return std::wstring();
    };
    // The loop relies on the type constants being consecutive, with the list type directly after
    // the last supported one.
    for (std::uint32_t type = PVNLib::CONNECTION_POINT_BOOL; type < PVNLib::CONNECTION_POINT_LIST; ++type)
    {
        EXPECT_NO_THROW(InputGroups::check_supported(type)) << type;
        EXPECT_NO_THROW(InputGroups::check_drawable(type)) << type;
    }
    // Both texts are compared in full because the closing full stop is the one thing that tells
    // the two checks apart.
    EXPECT_EQ(message_of([] { InputGroups::check_supported(PVNLib::CONNECTION_POINT_LIST); }),
              L"Connection point type '6' is not supported by the input editor.");
    EXPECT_EQ(message_of([] { InputGroups::check_drawable(PVNLib::CONNECTION_POINT_LIST); }),
              L"Connection point type '6' is not supported by the input editor");
}

TEST(InputsStorageTest, MovesStayInTheirGroup)
{
    // Positions used below: Map 0, B 1, A 2, Curve 3. B and A form the numeric group, so their
    // moves must stay within 1 and 2.
    InputsStorage storage = storage_of({input(L"Map", 3), input(L"B", 1), input(L"A", 1), input(L"Curve", 5)});
    using Groups = std::vector<InputGroups::Category>;
    EXPECT_EQ(storage.get_categories(),
              (Groups{InputGroups::MAP, InputGroups::NUMERIC, InputGroups::NUMERIC, InputGroups::CURVE}));
    // Up from the first numeric input does nothing, though a map lies above it.
    EXPECT_EQ(storage.get_move_target(1, InputGroups::MOVE_UP), -1);
    // The result is the index to move to, and -1 means that the move is not possible.
    EXPECT_EQ(storage.get_move_target(1, InputGroups::MOVE_DOWN), 2);
    EXPECT_EQ(storage.get_move_target(2, InputGroups::MOVE_DOWN), -1);
    // First means first of the group: the answer is 1, where the numeric inputs start, not 0. The
    // lone curve at 3 is already last in its group, hence -1 for it.
    EXPECT_EQ(storage.get_move_target(2, InputGroups::MOVE_TO_FIRST), 1);
    EXPECT_EQ(storage.get_move_target(3, InputGroups::MOVE_TO_LAST), -1);
    // Four items end at index 3, so 4 is refused, as is -1 as a source. Neither failed call may
    // change the order, which the captions check after the valid swap.
    EXPECT_THROW(storage.swap_items(1, 4), Zelk::ArgumentError);
    EXPECT_THROW(storage.move_item_to(-1, 0), Zelk::ArgumentError);
    storage.swap_items(1, 2);
    EXPECT_EQ(captions(storage), (std::vector<std::wstring>{L"Map", L"A", L"B", L"Curve"}));
    // A category outside the three has no place among them.
    try
    {
        // The category is cast from 0, a value that is none of MAP, NUMERIC and CURVE. The type 7
        // and the flags 16 are passed in to appear in the message.
        InputGroups::get_insert_position(storage.get_kinds(), static_cast<InputGroups::Category>(0), 7, 16);
        // Without this the test would pass silently when no exception is thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Failed to insert item (type 7, flags 16) into the inputs storage.");
    }
}

TEST(InputsStorageTest, DefinitionIsBuiltWithTheRangesOfItsSliders)
{
    // The ranges must be set before storage_of is called, as it builds its items from the
    // descriptors at that moment.
    ConnectionPointDescriptor count = input(L"Count", 1);
    count.set_unsigned_range(1, 10);
    ConnectionPointDescriptor level = input(L"Level", 4);
    level.set_double_range(0.0, 1.0);
    // The last two arguments are non-zero so that the group interface read back as 0 shows that
    // the storage does not carry it over, while the required flag does survive.
    ConnectionPointDescriptor colour = ConnectionPointDescriptor(L"COLOUR", L"Colour", 3, 0x8, 7, 9);
    const InputsStorage storage = storage_of({colour, count, level});
    const PVNLib::ComponentInterfaceDescription description = storage.make_interface_description();
    // An assertion that ends the test, because the indexing of elements 0 to 2 below would
    // otherwise run past the end.
    ASSERT_EQ(description.size(), 3u);
    const PVNLib::ConnectionPointDescriptor& map = description.get_descriptors()[0];
    EXPECT_EQ(map.get_name(), L"COLOUR");
    EXPECT_TRUE(map.is_required());
    EXPECT_EQ(map.get_group_interface(), 0u);
    EXPECT_EQ(description.get_descriptor(L"Count").get_unsigned_minimum(), 1u);
    EXPECT_EQ(description.get_descriptor(L"Count").get_unsigned_maximum(), 10u);
    EXPECT_EQ(description.get_descriptor(L"Level").get_double_maximum(), 1.0);
    // Read back, the items are the same.
    const InputItem again(description.get_descriptors()[1]);
    EXPECT_EQ(again.minimum, 1u);
    EXPECT_EQ(again.m_typed_maximum, 10u);
    EXPECT_EQ(InputItem(description.get_descriptors()[2]).double_maximum, 1.0);
}

TEST(InputsOrderModelTest, GroupsAutomaticDetectionAndMoves)
{
    // The groups are mixed here: loading must bring maps, numeric inputs and curves together while
    // keeping Zeta, Alpha and Alpha 2 in the order given.
    const PVNLib::CustomClassDefinition definition = definition_of(
        {input(L"Curve", 5), input(L"Zeta", 3), input(L"Count", 1), input(L"Alpha", 3), input(L"Alpha 2", 3)});
    InputsOrderModel model;
    model.load(definition);
    EXPECT_EQ(names(model.get_inputs()),
              (std::vector<std::wstring>{L"Zeta", L"Alpha", L"Alpha 2", L"Count", L"Curve"}));
    // Zeta stands before Alpha, so the order is not the sorted one and the model starts as custom.
    EXPECT_FALSE(model.is_automatic());

    // To the top of the map group from its last input.
    EXPECT_EQ(model.move(2, InputGroups::MOVE_TO_FIRST), 0);
    EXPECT_EQ(names(model.get_inputs()),
              (std::vector<std::wstring>{L"Alpha 2", L"Zeta", L"Alpha", L"Count", L"Curve"}));
    // Count and the curve are alone in their groups, so both are refused even though other inputs
    // lie above them.
    EXPECT_EQ(model.move(3, InputGroups::MOVE_UP), -1);
    EXPECT_EQ(model.move(4, InputGroups::MOVE_UP), -1);

    // Automatic sorts and follows the chosen input.
    EXPECT_EQ(model.set_automatic(true, 1), 2);
    EXPECT_TRUE(model.is_automatic());
    EXPECT_EQ(names(model.get_inputs()),
              (std::vector<std::wstring>{L"Alpha", L"Alpha 2", L"Zeta", L"Count", L"Curve"}));
    // A move switches to custom even when the order stays automatic afterwards.
    EXPECT_EQ(model.move(0, InputGroups::MOVE_DOWN), 1);
    EXPECT_FALSE(model.is_automatic());

    InputsOrderModel sorted;
    // These inputs are already sorted within their groups, and the model takes that as automatic:
    // load derives the mode from the order it finds.
    sorted.load(definition_of({input(L"Alpha", 3), input(L"Beta", 3), input(L"Count", 1)}));
    EXPECT_TRUE(sorted.is_automatic());
    EXPECT_THROW(sorted.load(definition_of({input(L"List", 6)})), Zelk::LogicError);
}

TEST(InputsOrderModelTest, AGroupHeaderIsTitledByItsGroupWhicheverInputHeadsIt)
{
    // Any input but a curve that takes a map (flag 0x10) is in the map group, and the header above the group says
    // so: a map integer or angle input heading it does not title it "Numeric Inputs".
    struct Case
    {
        std::uint32_t type;
        std::uint32_t flags;
        const wchar_t* title;
    };
    // Type 3 is a map without the flag and type 5 stays a curve with it; the other types move from
    // numeric to map when flagged. The leading space belongs to the title and is compared too.
    for (const Case& c : {Case{1, 0x10, L" Map Inputs"}, Case{2, 0x10, L" Map Inputs"}, Case{0, 0x10, L" Map Inputs"},
                          Case{4, 0x10, L" Map Inputs"}, Case{3, 0, L" Map Inputs"}, Case{1, 0, L" Numeric Inputs"},
                          Case{4, 0, L" Numeric Inputs"}, Case{5, 0x10, L" Curve Inputs"}})
        EXPECT_STREQ(InputGroups::get_caption(InputGroups::get_category(c.type, c.flags)), c.title)
            << c.type << " " << c.flags;
}

TEST(InputsOrderModelTest, ResultKeepsTheClassAndItsGroupContent)
{
    PVNLib::CustomClassDefinition definition =
        definition_of({input(L"Count", 1), input(L"Alpha", 3), input(L"Beta", 4, SAMPLABLE)});
    definition.set_group_descriptor(std::make_unique<PVNLib::GroupDescriptor>());
    // This is a separate copy, so the default connection set on it reaches the definition only
    // through set_interface_description.
    PVNLib::ComponentInterfaceDescription description = definition.get_interface_description();
    description.set_default_connection(L"Beta", PVNLib::DEFAULT_MAP);
    definition.set_interface_description(description);
    InputsOrderModel model;
    model.load(definition);
    // Loading gives Alpha, Beta, Count, so index 1 is Beta and the move puts it first.
    model.move(1, InputGroups::MOVE_UP);
    // The order comes from the model, while the class names, the group descriptor and the default
    // connection come from the definition passed in.
    const std::unique_ptr<PVNLib::CustomClassDefinition> result = model.make_definition(definition);
    EXPECT_EQ(names(result->get_interface_description().get_descriptors()),
              (std::vector<std::wstring>{L"Beta", L"Alpha", L"Count"}));
    EXPECT_EQ(result->get_class_name(), L"MyGroup");
    EXPECT_EQ(result->get_base_class_name(), L"MapGroup");
    EXPECT_NE(result->get_group_descriptor(), nullptr);
    // Beta went from last place to first, so the default connection has to stay with the input and
    // not with its old position.
    EXPECT_EQ(result->get_interface_description().get_default_connection(PVNLib::DEFAULT_MAP), L"Beta");
    // The given definition is untouched.
    EXPECT_EQ(definition.get_interface_description().get_descriptors()[0].get_name(), L"Count");
}

// The end of a field's editing shows its balloon last: the guard's action runs when the scope is left, after
// the work of the scope, also when that work fails, and then the work's failure is the one that goes on.
TEST(BlockSurrounder, RunsItsActionLastAndPassesOnTheFailureOfTheScope)
{
    using PVN::InputEditorFormHelpers::BlockSurrounder;
    std::vector<std::string> events;
    {
        // The inner braces end the guard's life before the events are compared; at the end of the
        // test its action would run too late.
        BlockSurrounder last;
        last.set_action([&] { events.push_back("balloon"); });
        events.push_back("controls updated");
    }
    EXPECT_EQ(events, (std::vector<std::string>{"controls updated", "balloon"}));

    events.clear();
    try
    {
        // The guard is destroyed while the exception leaves the block, before the handler is
        // entered, so "balloon" comes ahead of "caught update failure".
        BlockSurrounder last;
        // The action fails while another exception is already on its way. In C++ an exception
        // leaving a destructor at that point ends the program, so the guard has to hold this one
        // back and let the ArgumentError go on.
        last.set_action([&] {
            events.push_back("balloon");
            throw Zelk::StateError(L"balloon failed");
        });
        throw Zelk::ArgumentError(L"update failed");
    }
    catch (const Zelk::ArgumentError&)
    {
        events.push_back("caught update failure");
    }
    EXPECT_EQ(events, (std::vector<std::string>{"balloon", "caught update failure"}));

    // Without a failure of the scope, a failure of the action itself reaches the caller.
    EXPECT_THROW({ BlockSurrounder last([] { throw Zelk::StateError(L"balloon failed"); }); }, Zelk::StateError);
    // An empty guard does nothing.
    EXPECT_NO_THROW({ BlockSurrounder last; });
}

} // namespace
