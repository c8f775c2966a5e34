/*
 * Checks how item trees are written as XML under a schema and read back, and which errors broken
 * input or trees raise. Most tests pair make_schema with make_document and go through write_text,
 * read_text or read_error, which build a new serializer for each call so that no state carries
 * over. Tests about state, such as recovery after an error or ownership of the schema, keep one
 * serializer across calls. The exact document form is held in a data file that both the writing
 * and the reading tests use.
 */
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

using namespace PVNLib::Serialization;

namespace
{

// A memory stream that is released when the test is done with it.
struct Buffer
{
    Zelk::IO::MemoryStream stream;

    Buffer() = default;
    // Fills the stream and goes back to the start. Writing leaves the position behind the text,
    // and the serializer reads from the current position, so without the seek it would find no
    // input.
    explicit Buffer(const std::string& text)
    {
        // An empty text leaves the stream untouched, which gives the reader an input of zero
        // bytes.
        if (!text.empty())
            stream.write(text.size(), text.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
    }
    // Runs during unwinding too, so the stream is also released when a read or write throws.
    ~Buffer() { stream.release(); }

    // Copies the whole contents from the start, wherever the stream position is after a write.
    std::string text() const
    {
        const auto* data = reinterpret_cast<const char*>(stream.get_data());
        return std::string(data, data + stream.get_size());
    }
};

// Binary mode keeps the CR LF line ends that the exact comparison needs. A file that cannot be
// opened gives an empty string and no error, so callers have to notice that themselves.
std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Supported languages outlast a single test, and the fixture calls this before each one, so an
// existing code has to be passed over.
void ensure_language(const char* code)
{
    if (!Zelk::Languages::is_language_supported(code))
        Zelk::Languages::add_language(code);
}

// Document [2]: version (unsigned, 1), title (string, 0)
//   Settings [2]: one parameter of each scalar type
//   Extra [1]
//   Entry [0]: id (id, 1)
//     Note [1]: text (string, 0)
Schema make_schema()
{
    Schema root(L"Document", ITEM_REQUIRED_UNIQUE);
    root.add_parameter(L"version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    root.add_parameter(L"title", TYPE_STRING, PARAMETER_OPTIONAL);
    // add_item returns a reference to the schema inside the tree, so the parameters that follow
    // are added in place and not to a copy.
    Schema& settings = root.add_item(L"Settings", ITEM_REQUIRED_UNIQUE);
    settings.add_parameter(L"flag", TYPE_BOOLEAN, PARAMETER_REQUIRED);
    settings.add_parameter(L"count", TYPE_INTEGER, PARAMETER_REQUIRED);
    settings.add_parameter(L"big", TYPE_LONG_INTEGER, PARAMETER_REQUIRED);
    settings.add_parameter(L"huge", TYPE_LONG_UNSIGNED, PARAMETER_REQUIRED);
    settings.add_parameter(L"ratio", TYPE_REAL, PARAMETER_REQUIRED);
    settings.add_parameter(L"small", TYPE_REAL, PARAMETER_OPTIONAL);
    settings.add_parameter(L"name", TYPE_ID, PARAMETER_OPTIONAL);
    settings.add_parameter(L"data", TYPE_BLOB, PARAMETER_OPTIONAL);
    root.add_item(L"Extra", ITEM_UNIQUE);
    Schema& entry = root.add_item(L"Entry", ITEM_NORMAL);
    entry.add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
    // The chained call acts on the new "Note" schema, so "text" becomes a parameter of the note
    // and not of the entry.
    entry.add_item(L"Note", ITEM_UNIQUE).add_parameter(L"text", TYPE_STRING, PARAMETER_OPTIONAL);
    return root;
}

// Builds a tree that fits make_schema, with values chosen for their edge cases, plus one parameter
// and one unique item that the schema does not know. Tests change the returned tree to produce
// single errors.
DataItem make_document()
{
    DataItem root(L"Document");
    root.add_parameter(TYPE_UNSIGNED, L"version").set_unsigned(3);
    Zelk::LocalizedString title;
    // Two languages under one parameter; the English text also holds characters that must be
    // escaped in an attribute.
    title.set_value(L"Doc & <Title>", "en");
    title.set_value(L"Dokument", "de");
    root.add_parameter(TYPE_STRING, L"title").set_string(title);

    DataItem& settings = root.add_unique_item(L"Settings");
    settings.add_parameter(TYPE_BOOLEAN, L"flag").set_boolean(true);
    settings.add_parameter(TYPE_INTEGER, L"count").set_integer(-12);
    // -9000000000 does not fit in 32 bits, and the value after it is 2^64 - 1, the largest
    // unsigned 64-bit number, so a narrower path through the serializer would show.
    settings.add_parameter(TYPE_LONG_INTEGER, L"big").set_long_integer(-9000000000LL);
    settings.add_parameter(TYPE_LONG_UNSIGNED, L"huge").set_long_unsigned(18446744073709551615ULL);
    // The two reals take different notations when written: 0.1 is fixed, 0.0001 has an exponent.
    settings.add_parameter(TYPE_REAL, L"ratio").set_real(0.1);
    settings.add_parameter(TYPE_REAL, L"small").set_real(0.0001);
    // Holds both kinds of quote and a markup character, then two characters that take two and
    // three bytes in UTF-8.
    settings.add_parameter(TYPE_ID, L"name").set_id(L"a\"b'c>\u00e9\u20ac");
    // Four bytes are one more than a full base64 group of three, so the text needs two padding
    // characters.
    settings.add_parameter(TYPE_BLOB, L"data").set_blob({1, 2, 3, 4});
    // Parameters and unique children the schema does not declare are left out.
    settings.add_parameter(TYPE_INTEGER, L"undeclared").set_integer(1);
    root.add_unique_item(L"Undeclared");

    root.add_unique_item(L"Extra");
    // Two entries of the same name are allowed because the schema declares them as normal items.
    // The first has no note, the second a note whose text is never set.
    root.add_item(L"Entry").add_parameter(TYPE_ID, L"id").set_id(L"first");
    DataItem& second = root.add_item(L"Entry");
    second.add_parameter(TYPE_ID, L"id").set_id(L"second");
    second.add_unique_item(L"Note").add_parameter(TYPE_STRING, L"text");
    return root;
}

// Returns the exact bytes written, the XML declaration included. An exception from the serializer
// passes through to the caller.
std::string write_text(const Schema& schema, const DataItem& root)
{
    XMLSerializer serializer(schema);
    Buffer buffer;
    serializer.write(buffer.stream, root);
    return buffer.text();
}

// Strict unless told otherwise: with ignore_unknown left false, names that the schema lacks are
// errors.
std::unique_ptr<DataItem> read_text(const Schema& schema, const std::string& text, bool ignore_unknown = false)
{
    XMLSerializer serializer(schema);
    Buffer buffer(text);
    return serializer.read(buffer.stream, ignore_unknown);
}

// The message of the serializer error that reading the text raises.
template <class Error>
std::wstring read_error(const Schema& schema, const std::string& text, bool ignore_unknown = false)
{
    // The expected type is caught first. Another Zelk exception, or no exception, records a
    // failure and returns an empty text, so the caller's check of the message fails as well
    // instead of passing by chance.
    try
    {
        read_text(schema, text, ignore_unknown);
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        ADD_FAILURE() << "unexpected exception type: " << Zelk::Strings::narrow(Zelk::describe_exception(error));
        return {};
    }
    ADD_FAILURE() << "no exception for: " << text;
    return {};
}

bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// Starts each document the serializer writes, so tests put it in front of the element they expect.
// The line ends in CR LF whatever the platform.
const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

class XMLSerializerTest : public ::testing::Test
{
protected:
    // A language suffix on an attribute is accepted only for a supported language, so "de" has to
    // be there before a test reads a German title.
    void SetUp() override { ensure_language("de"); }
};

} // namespace

TEST_F(XMLSerializerTest, WritesTheExactDocumentForm)
{
    const std::string expected = read_file(PARVANE_TEST_DATA_DIR "/PVNLib/serializer_document.xml");
    // A missing data file reads as an empty string; stopping here keeps that from looking like a
    // serializer error.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(write_text(make_schema(), make_document()), expected);
}

TEST_F(XMLSerializerTest, ReadsTheWrittenDocumentBack)
{
    const Schema schema = make_schema();
    const std::unique_ptr<DataItem> root =
        read_text(schema, read_file(PARVANE_TEST_DATA_DIR "/PVNLib/serializer_document.xml"));
    ASSERT_TRUE(root);

    // The writer leaves out what the schema does not declare, so both undeclared parts are taken
    // from the expected tree before the comparison.
    DataItem expected = make_document();
    expected.remove_unique_item(L"Undeclared");
    expected.get_item(L"Settings").remove_parameter(L"undeclared");
    EXPECT_TRUE(*root == expected);
    EXPECT_EQ(root->get_item(L"Settings").get_parameter(L"name").get_id(), L"a\"b'c>\u00e9\u20ac");
    EXPECT_TRUE(root->get_item(L"Settings").get_parameter(L"data").get_blob() == (Blob{1, 2, 3, 4}));
}

TEST_F(XMLSerializerTest, ClosesEmptyElementsInPlace)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"a", TYPE_INTEGER, PARAMETER_OPTIONAL);
    // The tree lacks the optional parameter, so the element has neither attributes nor children.
    // The second write shows that an attribute does not change the closing form.
    DataItem root(L"Root");
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root/>\r\n");
    root.add_parameter(TYPE_INTEGER, L"a").set_integer(1);
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root a=\"1\"/>\r\n");
}

TEST_F(XMLSerializerTest, WritesRealsInFixedOrExponentNotation)
{
    // Fixed notation drops trailing zeros, while exponent notation keeps all sixteen decimals.
    // 0.001 is still fixed and 0.0001 is not. Negative zero loses its sign, which the comparison
    // after reading does not notice because -0.0 == 0.0.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {2, "2"},
        {0.5, "0.5"},
        {0.1, "0.10000000000000001"},
        {0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {0.001, "0.001"},
        {0.0001, "1.0000000000000000e-04"},
        {1e10, "1.0000000000000000e+10"},
        {-123456.75, "-123456.75"},
    };
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"v", TYPE_REAL, PARAMETER_REQUIRED);
    for (const auto& c : cases)
    {
        DataItem root(L"Root");
        root.add_parameter(TYPE_REAL, L"v").set_real(c.value);
        EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root v=\"" + c.text + "\"/>\r\n") << c.value;
        // Seventeen significant digits identify a double, so the value read has to equal the
        // original exactly and no tolerance is used.
        EXPECT_EQ(read_text(schema, write_text(schema, root))->get_parameter(L"v").get_real(), c.value);
    }
    // NaN in fixed notation and negative infinity in exponent notation, as the C library prints them; both read
    // back.
    DataItem root(L"Root");
    root.add_parameter(TYPE_REAL, L"v").set_real(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root v=\"nan\"/>\r\n");
    // NaN is unequal to itself, so the comparison used in the loop would fail here even for a
    // correct read.
    EXPECT_TRUE(std::isnan(read_text(schema, write_text(schema, root))->get_parameter(L"v").get_real()));
    root.get_parameter(L"v").set_real(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root v=\"-inf\"/>\r\n");
    EXPECT_EQ(read_text(schema, write_text(schema, root))->get_parameter(L"v").get_real(),
              -std::numeric_limits<double>::infinity());
}

TEST_F(XMLSerializerTest, WritesLocalizedTextsAsOneAttributePerLanguage)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"s", TYPE_STRING, PARAMETER_REQUIRED);
    DataItem root(L"Root");
    DataParameter& text = root.add_parameter(TYPE_STRING, L"s");
    // A text without values still writes one plain attribute, without a language suffix. That
    // keeps a required parameter present, and it reads back as a text with no values.
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root s=\"\"/>\r\n");
    EXPECT_TRUE(read_text(schema, write_text(schema, root))->get_parameter(L"s").get_string().get_values().empty());

    // Once there are values, each becomes an attribute named after the parameter, a hyphen and the
    // language, and the plain "s" disappears.
    Zelk::LocalizedString value;
    value.set_value(L"zwei", "de");
    value.set_value(L"two", "en");
    text.set_string(value);
    EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root s-de=\"zwei\" s-en=\"two\"/>\r\n");
    EXPECT_TRUE(read_text(schema, write_text(schema, root))->get_parameter(L"s").get_string() == value);
}

TEST_F(XMLSerializerTest, BlobsUseBase64WithPadding)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"b", TYPE_BLOB, PARAMETER_REQUIRED);
    // One byte gives two letters and two padding signs, two bytes give three letters and one. 0xFB
    // 0xEF 0xBE splits into four groups of 111110, each 62, the value of "+"; 0xFF starts with
    // 111111, which is "/".
    const struct
    {
        Blob data;
        const char* text;
    } cases[] = {{{}, ""}, {{0xFF}, "/w=="}, {{1, 2}, "AQI="}, {{0xFB, 0xEF, 0xBE}, "++++"}};
    for (const auto& c : cases)
    {
        DataItem root(L"Root");
        root.add_parameter(TYPE_BLOB, L"b").set_blob(c.data);
        EXPECT_EQ(write_text(schema, root), DECLARATION + "<Root b=\"" + c.text + "\"/>\r\n");
        EXPECT_TRUE(read_text(schema, write_text(schema, root))->get_parameter(L"b").get_blob() == c.data);
    }
    // Characters outside the alphabet are skipped; a lone last character gives nothing.
    EXPECT_TRUE(read_text(schema, "<Root b=\" AQ\nI D*\"/>")->get_parameter(L"b").get_blob() == (Blob{1, 2, 3}));
    // The first four letters give 1, 2, 3. The fifth carries six bits, too few for a byte, and is
    // dropped without an error.
    EXPECT_TRUE(read_text(schema, "<Root b=\"AQIDB\"/>")->get_parameter(L"b").get_blob() == (Blob{1, 2, 3}));
}

TEST_F(XMLSerializerTest, ParsesValueTextsByTheReaderRules)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"i", TYPE_INTEGER, PARAMETER_OPTIONAL);
    schema.add_parameter(L"u", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    schema.add_parameter(L"l", TYPE_LONG_INTEGER, PARAMETER_OPTIONAL);
    schema.add_parameter(L"n", TYPE_LONG_UNSIGNED, PARAMETER_OPTIONAL);
    schema.add_parameter(L"r", TYPE_REAL, PARAMETER_OPTIONAL);
    schema.add_parameter(L"b", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    // Puts one attribute into an otherwise empty root. The parameters are all optional, so a
    // failure can come only from the value under test.
    auto read = [&](const std::string& attribute) { return read_text(schema, "<Root " + attribute + "/>"); };

    // A minus sign is accepted behind the digits as well as before them.
    EXPECT_EQ(read("i=\"12-\"")->get_parameter(L"i").get_integer(), -12);
    EXPECT_EQ(read("i=\"+7\"")->get_parameter(L"i").get_integer(), 7);
    EXPECT_EQ(read("i=\"2147483647\"")->get_parameter(L"i").get_integer(), 2147483647);
    EXPECT_EQ(read("u=\"4294967295\"")->get_parameter(L"u").get_unsigned(), 4294967295u);
    // The lowest long integer that is accepted. One less, -9223372036854775808, is among the
    // failures below.
    EXPECT_EQ(read("l=\"-9223372036854775807\"")->get_parameter(L"l").get_long_integer(), -9223372036854775807LL);
    EXPECT_EQ(read("n=\"18446744073709551615\"")->get_parameter(L"n").get_long_unsigned(), 18446744073709551615ULL);
    // Reals are read as far as they form a number: "1,5" stops at the comma, and a text without a
    // number gives 0. Integers are stricter and refuse a trailing blank.
    EXPECT_EQ(read("r=\"1,5\"")->get_parameter(L"r").get_real(), 1.0);
    EXPECT_EQ(read("r=\"letters\"")->get_parameter(L"r").get_real(), 0.0);
    EXPECT_EQ(read("r=\" 2.5e1x\"")->get_parameter(L"r").get_real(), 25.0);
    EXPECT_FALSE(read("b=\"false\"")->get_parameter(L"b").get_boolean());
    // Negative infinity and NaN are taken.
    EXPECT_EQ(read("r=\"-inf\"")->get_parameter(L"r").get_real(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read("r=\"-1e999\"")->get_parameter(L"r").get_real(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(read("r=\"nan\"")->get_parameter(L"r").get_real()));

    // Signed ranges are symmetric: -2147483648 is refused just as 2147483648 is, although it would
    // fit in 32 bits. Unsigned values take no sign, and booleans have to be in lower case.
    const struct
    {
        const char* attribute;
        const wchar_t* message;
    } failures[] = {
        {"i=\"--1\"", L"Invalid integer value '--1' for parameter 'i'"},
        {"i=\"-\"", L"Invalid integer value '-' for parameter 'i'"},
        {"i=\"\"", L"Invalid integer value '' for parameter 'i'"},
        {"i=\"2147483648\"", L"Invalid integer value '2147483648'"},
        {"i=\"-2147483648\"", L"Invalid integer value '-2147483648'"},
        {"i=\"1 \"", L"Invalid integer value '1 '"},
        {"u=\"+1\"", L"Invalid unsigned value '+1' for parameter 'u'"},
        {"u=\"4294967296\"", L"Invalid unsigned value '4294967296'"},
        {"l=\"-9223372036854775808\"", L"Invalid long integer value '-9223372036854775808'"},
        {"n=\"18446744073709551616\"", L"Invalid long unsigned value '18446744073709551616'"},
        {"b=\"True\"", L"Invalid boolean value 'True' for parameter 'b'"},
        // Only positive infinity is refused: an overflowing text or "inf".
        {"r=\"1e999\"", L"Invalid real value '1e999' for parameter 'r'"},
        {"r=\"inf\"", L"Invalid real value 'inf'"},
    };
    for (const auto& f : failures)
    {
        // The expected texts may be just the beginning of the message, so this looks for a part of
        // it and then separately for the stream position.
        const std::wstring message = read_error<XMLDataError>(schema, std::string("<Root ") + f.attribute + "/>");
        EXPECT_TRUE(contains(message, f.message)) << Zelk::Strings::narrow(message);
        EXPECT_TRUE(contains(message, L"(memory stream ")) << Zelk::Strings::narrow(message);
    }
}

// Every real text reads to the very double the C library's wcstod makes of it, to the last bit: plain
// decimals of every length, exponents, signs, the edges of the range and texts only partly a number.
TEST_F(XMLSerializerTest, RealsReadAsTheCLibraryReadsThem)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"r", TYPE_REAL, PARAMETER_REQUIRED);
    // Sixty digits are far more than a double can hold, so the result depends on correct rounding
    // of the digits that do not fit.
    const std::string digits60(60, '7');
    // Some entries sit on rounding limits. 9007199254740993 is 2^53 + 1, which no double can
    // represent, and 2.4703282292062328e-324 is just above half the smallest positive double, so
    // it must not become 0. The later ones, such as "1e+" and "1.5.5", are numbers only in their
    // first part.
    const std::string texts[] = {
        "0",
        "-0",
        "0.099999999999999992",
        "-0.35999999999999999",
        "0.55000000000000004",
        "1",
        "12.5",
        "00012.5",
        "1.",
        ".5",
        "-.5",
        "1e5",
        "1E-05",
        "1e+05",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "1e-400",
        "1.7976931348623157e308",
        "9007199254740993",
        "+1.5",
        "1e",
        "1e+",
        "1.5.5",
        "1-2",
        "--1",
        "-",
        ".",
        "0x1p3",
        "0." + digits60,
        "1" + digits60 + "e-60",
    };
    for (const std::string& text : texts)
    {
        const double expected = std::wcstod(Zelk::Strings::from_utf8(text).c_str(), nullptr);
        const double read = read_text(schema, "<Root r=\"" + text + "\"/>")->get_parameter(L"r").get_real();
        // Comparing bits tells -0 from 0, which == on doubles would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST_F(XMLSerializerTest, EscapesOnlyTheFiveMarkupCharacters)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    schema.add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
    DataItem root(L"Root");
    // One id holds the five characters to be escaped and two control characters that are written
    // as they are.
    root.add_parameter(TYPE_ID, L"id").set_id(L"&<>\"'\tline\nbreak");
    const std::string text = write_text(schema, root);
    EXPECT_EQ(text, DECLARATION + "<Root id=\"&amp;&lt;&gt;&quot;&apos;\tline\nbreak\"/>\r\n");
    // Attribute value normalisation turns the tab and the line break into spaces.
    EXPECT_EQ(read_text(schema, text)->get_parameter(L"id").get_id(), L"&<>\"' line break");
}

TEST_F(XMLSerializerTest, AppliesInputFlagsAndSkipsAttributesByItemFlags)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    // The item flags 3 make the reader add the booleans "required" and "hdr", though neither the
    // schema nor the text mentions them. The declared "name" is read as usual.
    schema.add_item(L"RequiredHDRColor", ITEM_NORMAL, 3).add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    // With flags 8 the attributes of the element are not looked at. An unknown name, an
    // unsupported language suffix and the absence of the required "must" therefore all pass
    // without an error.
    schema.add_item(L"Free", ITEM_UNIQUE, 8).add_parameter(L"must", TYPE_ID, PARAMETER_REQUIRED);
    const std::unique_ptr<DataItem> root =
        read_text(schema, "<Root><Free any=\"thing\" other-xx=\"1\"/><RequiredHDRColor name=\"c\"/></Root>");
    // The first entry is the colour although "Free" comes before it in the text: get_items lists
    // normal items, while unique ones are reached by name.
    const DataItem& input = *root->get_items().begin();
    EXPECT_EQ(input.get_flags(), 3);
    EXPECT_TRUE(input.get_parameter(L"required").get_boolean());
    EXPECT_TRUE(input.get_parameter(L"hdr").get_boolean());
    EXPECT_EQ(input.get_parameter(L"name").get_id(), L"c");
    EXPECT_TRUE(root->get_item(L"Free").get_parameters().empty());
}

TEST_F(XMLSerializerTest, ItemNameOverridesTheElementName)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    // The schema is still found under the element name "Old"; the new name is given to the item
    // that results.
    schema.add_item(L"Old", ITEM_NORMAL).set_item_name(L"New");
    const std::unique_ptr<DataItem> root = read_text(schema, "<Root><Old/></Root>");
    EXPECT_EQ(root->get_items().begin()->get_name(), L"New");
}

TEST_F(XMLSerializerTest, IgnoresTextCommentsAndProcessingInstructions)
{
    const Schema schema = make_schema();
    // Puts a comment before the root, text and a processing instruction between its children, and
    // a comment inside a child. Nothing of this may become an item or disturb the required ones.
    const std::unique_ptr<DataItem> root = read_text(
        schema,
        "<?xml version=\"1.0\"?><!-- c --><Document version=\"1\">text<?pi x?>"
        "<Settings flag=\"true\" count=\"1\" big=\"1\" huge=\"1\" ratio=\"1\"><!-- c --></Settings></Document>");
    EXPECT_EQ(root->get_parameter(L"version").get_unsigned(), 1u);
    EXPECT_TRUE(root->has_item(L"Settings"));
}

TEST_F(XMLSerializerTest, LenientReadSkipsUnknownSubtrees)
{
    const Schema schema = make_schema();
    // The unknown element contains names that are valid elsewhere. If its children were not
    // skipped with it, "inside" would count as an entry and the second Settings would break the
    // rule for unique items.
    const std::string text = "<Document version=\"1\" unknown=\"x\">"
                             "<Settings flag=\"true\" count=\"1\" big=\"1\" huge=\"1\" ratio=\"1\"/>"
                             "<Unknown><Entry id=\"inside\"/><Settings/></Unknown>"
                             "<Entry id=\"kept\"/></Document>";
    const std::unique_ptr<DataItem> root = read_text(schema, text, true);
    // One normal item is left, the entry behind the unknown element, so reading went on at the
    // right level after the skip.
    ASSERT_EQ(root->get_items().size(), 1u);
    EXPECT_EQ(root->get_items().begin()->get_parameter(L"id").get_id(), L"kept");
    EXPECT_FALSE(root->has_parameter(L"unknown"));

    // A misplaced hyphen fails in lenient reads too.
    const std::wstring message = read_error<XMLContentError>(schema, "<Document ver-sion=\"1\"/>", true);
    EXPECT_TRUE(contains(message, L"Invalid attribute name 'ver-sion', item 'Document' (memory stream "));
}

TEST_F(XMLSerializerTest, StructuralErrorsCarryTheirLocation)
{
    const Schema schema = make_schema();
    // A complete Settings element, for the case that repeats it. The first copy is valid, so the
    // error comes from the second.
    const std::string settings = "<Settings flag=\"true\" count=\"1\" big=\"1\" huge=\"1\" ratio=\"1\"/>";
    // A missing parameter is reported ahead of a missing child, as "<Document/>" lacks both and
    // names "version". The last case has the plain title after a localized one, which is refused;
    // the opposite order is accepted.
    const struct
    {
        std::string text;
        const wchar_t* message;
    } cases[] = {
        {"<Other/>", L"Unexpected root tag 'Other', expected 'Document' (memory stream "},
        {"<Document version=\"1\">\n  <Unknown/></Document>",
         L"Schema item 'Unknown' not found in schema 'Document'. Location: memory stream "},
        {"<Document version=\"1\" other=\"1\"/>", L"Schema parameter 'other' not found in schema 'Document'."},
        {"<Document/>", L"Parameter 'version' not found in item 'Document'. Location: memory stream "},
        {"<Document version=\"1\">\n</Document>", L"Item 'Settings' not found in item 'Document'. Location: "},
        {"<Document version=\"1\">" + settings + settings + "</Document>",
         L"Unique item 'Settings' already present in item 'Document'. Location: "},
        {"<Document version=\"1\" version-en=\"2\"/>",
         L"Language specified for non-localizable parameter 'version', item 'Document' ("},
        {"<Document version=\"1\" title-xx=\"t\"/>",
         L"Invalid language 'xx' specified for localizable parameter 'title', item 'Document' ("},
        {"<Document version=\"1\" title-en=\"a\" title=\"\"/>",
         L"Parameter 'title' already present in item 'Document'."},
    };
    for (const auto& c : cases)
    {
        std::wstring message;
        try
        {
            read_text(schema, c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const SerializationError& error)
        {
            // The cases raise different error types, so the common base is caught and the message
            // tells them apart.
            message = error.get_message();
        }
        EXPECT_TRUE(contains(message, c.message)) << Zelk::Strings::narrow(message);
        EXPECT_TRUE(contains(message, L", line ")) << Zelk::Strings::narrow(message);
    }

    // The end tag's location for a missing required child.
    const std::wstring message = read_error<DataItemNotFound>(schema, "<Document version=\"1\">\n\n  </Document>");
    // The end tag stands on the third line behind two blanks. Column 2 shows that columns count
    // from 0 while lines count from 1.
    EXPECT_TRUE(contains(message, L", line 3, column 2.")) << Zelk::Strings::narrow(message);
}

TEST_F(XMLSerializerTest, UnlocalizedThenLocalizedTextsMerge)
{
    const Schema schema = make_schema();
    // The plain title comes first and gives way to the values with a language, so "ignored" leaves
    // no trace and two values remain.
    const std::unique_ptr<DataItem> root =
        read_text(schema, "<Document version=\"1\" title=\"ignored\" title-en=\"a\" title-de=\"b\">"
                          "<Settings flag=\"true\" count=\"1\" big=\"1\" huge=\"1\" ratio=\"1\"/></Document>");
    const Zelk::LocalizedString& title = root->get_parameter(L"title").get_string();
    EXPECT_EQ(title.get_values().size(), 2u);
    EXPECT_EQ(title.get_exact_value("en"), L"a");
    EXPECT_EQ(title.get_exact_value("de"), L"b");
}

TEST_F(XMLSerializerTest, MalformedAndEmptyInputGiveParseErrors)
{
    const Schema schema = make_schema();
    // Zero bytes of input are a parse error and not an empty result.
    std::wstring message = read_error<XMLParseError>(schema, "");
    EXPECT_TRUE(contains(message, L"Parse failed: no element found (memory stream ")) << Zelk::Strings::narrow(message);
    message = read_error<XMLParseError>(schema, "<Document version=\"1\">\n<Extra></Document>");
    EXPECT_TRUE(contains(message, L"Parse failed: mismatched tag (memory stream ")) << Zelk::Strings::narrow(message);
    EXPECT_TRUE(contains(message, L", line 2, column ")) << Zelk::Strings::narrow(message);
    message = read_error<XMLParseError>(schema, "<Document version=\"1\">&undefined;</Document>");
    EXPECT_TRUE(contains(message, L"Parse failed: undefined entity")) << Zelk::Strings::narrow(message);
}

TEST_F(XMLSerializerTest, RefusesDocumentTypeDeclarations)
{
    const Schema schema = make_schema();
    // Each entity repeats the one below it many times, so expanding the title would produce an
    // enormous text. The declaration is refused as such, before an entity is used.
    const std::string laughs = "<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE Document [\n"
                               " <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                               " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                               " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                               " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                               "]>\n"
                               "<Document version=\"1\" title-en=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>";
    std::wstring message = read_error<XMLParseError>(schema, laughs);
    EXPECT_TRUE(contains(message, L"Parse failed: document type declaration 'Document' not allowed (memory stream "))
        << Zelk::Strings::narrow(message);
    EXPECT_TRUE(contains(message, L", line 2, column ")) << Zelk::Strings::narrow(message);

    // Here the declaration names an outside file. It is refused by the same rule, with no need to
    // resolve the name.
    const std::string external = "<!DOCTYPE Document SYSTEM \"file:///etc/passwd\"><Document version=\"1\"/>";
    message = read_error<XMLParseError>(schema, external);
    EXPECT_TRUE(contains(message, L"document type declaration")) << Zelk::Strings::narrow(message);
    // Lenient reads refuse them as well.
    message = read_error<XMLParseError>(schema, external, true);
    EXPECT_TRUE(contains(message, L"document type declaration")) << Zelk::Strings::narrow(message);
}

TEST_F(XMLSerializerTest, SerializerRecoversAfterAFailedRead)
{
    const Schema schema = make_schema();
    // The same serializer serves all three reads, so whatever a failed read leaves behind would
    // disturb the next one.
    XMLSerializer serializer(schema);
    {
        // Fails inside a child element, while both the document and its Settings are still open.
        Buffer bad("<Document version=\"1\"><Settings flag=\"maybe\"/></Document>");
        EXPECT_THROW(serializer.read(bad.stream, false), XMLDataError);
    }
    {
        // Fails at the level of the parser, before the root element starts.
        Buffer hostile("<!DOCTYPE Document><Document/>");
        EXPECT_THROW(serializer.read(hostile.stream, false), XMLParseError);
    }
    Buffer good(read_file(PARVANE_TEST_DATA_DIR "/PVNLib/serializer_document.xml"));
    const std::unique_ptr<DataItem> root = serializer.read(good.stream, false);
    ASSERT_TRUE(root);
    // The two entries; Settings and Extra are unique items and do not count here. Nothing is left
    // over from the failed reads.
    EXPECT_EQ(root->get_items().size(), 2u);
    EXPECT_FALSE(serializer.owns_schema());
}

TEST_F(XMLSerializerTest, ReadsFromTheStreamPosition)
{
    const Schema schema = make_schema();
    const std::string document = read_file(PARVANE_TEST_DATA_DIR "/PVNLib/serializer_document.xml");
    Buffer buffer("garbage" + document);
    // Seven is the length of "garbage". A serializer that went back to the start of the stream
    // would meet that text and fail to parse it.
    buffer.stream.seek(7, Zelk::IO::Stream::seek_from_start);
    XMLSerializer serializer(schema);
    EXPECT_TRUE(serializer.read(buffer.stream, false));
}

TEST_F(XMLSerializerTest, FailedWritesWriteNothing)
{
    const Schema schema = make_schema();
    // The last argument is there for its type alone: decltype turns it into the exception to
    // catch, as a generic lambda cannot be given the type directly in a plain call. The message
    // has to match as a whole.
    auto expect_write_error = [&](const DataItem& root, const wchar_t* message, auto type_tag) {
        using Error = decltype(type_tag);
        XMLSerializer serializer(schema);
        Buffer buffer;
        try
        {
            serializer.write(buffer.stream, root);
            ADD_FAILURE() << "no exception";
        }
        catch (const Error& error)
        {
            EXPECT_EQ(error.get_message(), message);
        }
        // The stream is still empty even when the error lies deep in the tree, so a failed write
        // leaves no partial document behind.
        EXPECT_EQ(buffer.stream.get_size(), 0u);
    };

    DataItem root = make_document();
    root.remove_parameter(L"version");
    expect_write_error(root, L"Parameter 'version' not found in item 'Document'.", DataParameterNotFound(L""));

    // Each case starts from a new document, so the error made for the previous one does not hide
    // the next.
    root = make_document();
    root.remove_unique_item(L"Settings");
    expect_write_error(root, L"Item 'Settings' not found in item 'Document'.", DataItemNotFound(L""));

    root = make_document();
    root.get_item(L"Settings").remove_parameter(L"count");
    // The value 1 would fit the declared type, but the writer compares types and does not convert.
    // The numbers 2 and 1 in the message are the type found and the type declared.
    root.get_item(L"Settings").add_parameter(TYPE_UNSIGNED, L"count").set_unsigned(1);
    expect_write_error(root, L"Incompatible parameter type 2 (expected 1) (parameter 'count', item 'Settings').",
                       DataParameterIncompatibleType(L""));

    root = make_document();
    // An undeclared normal item is an error, unlike the undeclared unique item in make_document,
    // which is left out silently.
    root.add_item(L"Stray");
    expect_write_error(root, L"Schema item 'Stray' not found in schema 'Document'.", SchemaItemNotFound(L""));

    root = make_document();
    root.remove_unique_item(L"Extra");
    // The schema knows "Extra" as a unique item. Adding it under the same name as a normal one has
    // to be refused.
    root.add_item(L"Extra");
    expect_write_error(root, L"Normal item 'Extra' not marked as such in schema 'Document'.",
                       InvalidDataItemState(L""));

    // Positive infinity could not be read back.
    root = make_document();
    root.get_item(L"Settings").get_parameter(L"ratio").set_real(std::numeric_limits<double>::infinity());
    expect_write_error(root, L"Invalid real value inf for parameter 'ratio' in item 'Settings'.",
                       InvalidDataItemState(L""));
}

TEST_F(XMLSerializerTest, SchemaOwnershipRules)
{
    // A root schema must be both required and unique. The constructor checks this, so the error
    // appears before anything is read or written.
    Schema not_required(L"Root", ITEM_UNIQUE);
    try
    {
        XMLSerializer serializer(not_required);
        ADD_FAILURE() << "no exception";
    }
    catch (const XMLContentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Non-required/unique root schema 'Root'.");
    }

    const Schema schema = make_schema();
    XMLSerializer serializer(schema);
    EXPECT_FALSE(serializer.owns_schema());
    try
    {
        // The serializer merely refers to the caller's schema here, and what it does not own it
        // cannot give away. Release works once a read has made a private copy.
        serializer.release_schema();
        ADD_FAILURE() << "no exception";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot release non-owned value from copy on write container.");
    }
}

TEST_F(XMLSerializerTest, WritesTheRootWithTheRootDeclaration)
{
    Schema schema(L"Root", ITEM_REQUIRED_UNIQUE);
    // Writing does not compare the root's name with the schema's and uses the item's own. Reading
    // is stricter: a root tag with another name is refused.
    EXPECT_EQ(write_text(schema, DataItem(L"Other")), DECLARATION + "<Other/>\r\n");
}

namespace
{

// A custom base class whose derived classes add a unique component item.
void register_test_base()
{
    // The initializer of a local static runs once, so further calls do not register the class
    // again in the registry that the tests share.
    static const bool registered = [] {
        PVNLib::CustomComponentClassFunctions functions;
        functions.display_name = L"Serializer Test Base";
        // Called with the name of a class derived from this base and the schema that is to receive
        // it. The item added here is what makes elements of that name readable.
        functions.create_component_schema = [](const std::wstring& class_name, Schema& components) {
            components.add_item(class_name, ITEM_UNIQUE).add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
        };
        functions.get_class_domain = [] { return 1u; };
        PVNLib::add_custom_component_class(L"SerializerTestBase", functions);
        return true;
    }();
    (void)registered;
}

Schema make_filter_schema()
{
    Schema root(L"Filter", ITEM_REQUIRED_UNIQUE);
    // The last argument, true, makes the elements of this item class definitions: the element
    // names the base class and its "name" parameter the new class.
    Schema& base = root.add_item(L"CustomClasses", ITEM_UNIQUE).add_item(L"SerializerTestBase", ITEM_NORMAL, 0, true);
    base.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    // This base is known to the schema but is never registered, so a definition based on it gets
    // past the schema and fails at the lookup of the class.
    root.get_item(L"CustomClasses")
        .add_item(L"UnregisteredBase", ITEM_NORMAL, 0, true)
        .add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    root.add_item(L"Components", ITEM_REQUIRED_UNIQUE);
    // A second "Components" lies deeper in the tree, to show that a new class is added there as
    // well and not just at the top.
    root.add_item(L"Groups", ITEM_UNIQUE).add_item(L"Group", ITEM_NORMAL).add_item(L"Components", ITEM_REQUIRED_UNIQUE);
    return root;
}

} // namespace

TEST_F(XMLSerializerTest, ClassDefinitionsExtendAPrivateSchemaCopy)
{
    register_test_base();
    const Schema schema = make_filter_schema();
    // The definition stands before the element that uses it, and the schema does not know
    // "MyClass" when reading starts.
    const std::string document = "<Filter><CustomClasses><SerializerTestBase name=\"MyClass\"/></CustomClasses>"
                                 "<Components><MyClass id=\"c1\"/></Components></Filter>";
    XMLSerializer serializer(schema);
    {
        Buffer buffer(document);
        const std::unique_ptr<DataItem> root = serializer.read(buffer.stream, false);
        EXPECT_EQ(root->get_item(L"Components").get_item(L"MyClass").get_parameter(L"id").get_id(), L"c1");
    }
    // The first definition made the serializer copy the schema and extend the copy. The caller's
    // schema, which is const and may be shared, stays without the class.
    EXPECT_TRUE(serializer.owns_schema());
    EXPECT_FALSE(schema.get_item(L"Components").has_item(L"MyClass"));

    // Without its definition the class is unknown.
    const std::wstring message =
        read_error<SchemaItemNotFound>(schema, "<Filter><Components><MyClass id=\"c1\"/></Components></Filter>");
    EXPECT_TRUE(contains(message, L"Schema item 'MyClass' not found in schema 'Components'. Location: "));

    // An undefined base class stops the read.
    EXPECT_EQ(read_error<Zelk::RuntimeError>(
                  schema, "<Filter><CustomClasses><UnregisteredBase name=\"X\"/></CustomClasses></Filter>"),
              L"Failed to create schema for class 'X' (derived from 'UnregisteredBase') because base class "
              L"description could not be found.");

    // Hands the extended copy to the caller. It holds the class in both places named "Components",
    // the one at the top and the one inside a group.
    const std::unique_ptr<Schema> extended = serializer.release_schema();
    ASSERT_TRUE(extended);
    EXPECT_TRUE(extended->get_item(L"Components").has_item(L"MyClass"));
    EXPECT_TRUE(extended->get_item(L"Groups").get_item(L"Group").get_item(L"Components").has_item(L"MyClass"));

    Buffer buffer;
    try
    {
        // After the release the serializer has no schema at all. It does not fall back to the one
        // it was built with, so writing fails with an error of its own.
        serializer.write(buffer.stream, DataItem(L"Filter"));
        ADD_FAILURE() << "no exception";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Missing schema in XML Serializer.");
    }
}
