// Hostile XML documents: entity expansion, document types and external
// entities, and nesting far beyond any schema. Each ends in its documented
// error quickly, without touching anything outside the document. The files
// are made by fuzz/make_corpus.sh.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PVNLib/Core/Serialization.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "support/ThreadWaits.h"

using namespace PVNLib::Serialization;

namespace
{

Schema make_schema()
{
    Schema root(L"Doc", ITEM_REQUIRED_UNIQUE);
    root.add_parameter(L"id", TYPE_ID, PARAMETER_OPTIONAL);
    root.add_item(L"Item", ITEM_NORMAL).add_parameter(L"name", TYPE_ID, PARAMETER_OPTIONAL);
    return root;
}

struct Outcome
{
    std::unique_ptr<DataItem> root;
    std::string error_class;
    std::string message;
    double seconds = 0; // the processor time the reading thread used
};

Outcome read_document(std::string text, bool ignore_unknown)
{
    static const Schema schema = make_schema();
    Outcome outcome;
    Zelk::IO::MemoryStream stream(text.data(), static_cast<std::int64_t>(text.size()));
    const double start = ParvaneTest::thread_processor_seconds();
    try
    {
        XMLSerializer serializer(schema);
        outcome.root = serializer.read(stream, ignore_unknown);
    }
    catch (const Zelk::Exception& e)
    {
        outcome.error_class = Zelk::Strings::to_utf8(e.get_type_name());
        outcome.message = Zelk::Strings::to_utf8(e.get_message());
    }
    outcome.seconds = ParvaneTest::thread_processor_seconds() - start;
    stream.release();
    return outcome;
}

std::string read_hostile(const std::string& name)
{
    std::ifstream in(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/hostile/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct HostileXml
{
    const char* file;
    const char* error_class;
    const char* message_start;
};

const char* const parse_error = "PVNLib::Serialization::XMLParseError";
const char* const doctype_refused = "Parse failed: document type declaration 'Doc' not allowed (";

// The system never writes a document type declaration, and a document that
// carries one is refused before any entity is defined or expanded, so entity
// bombs and external entities and DTDs never take effect. Entity references
// without a declaration are not well-formed.
const HostileXml hostile_documents[] = {
    {"xml_billion_laughs.xml", parse_error, doctype_refused},
    {"xml_quadratic_blowup.xml", parse_error, doctype_refused},
    {"xml_external_entity_attribute.xml", parse_error, doctype_refused},
    {"xml_external_entity_content.xml", parse_error, doctype_refused},
    {"xml_external_dtd.xml", parse_error, doctype_refused},
    {"xml_external_parameter_entity.xml", parse_error, doctype_refused},
    {"xml_undefined_entity.xml", parse_error, "Parse failed: undefined entity ("},
    {"xml_truncated.xml", parse_error, "Parse failed: unclosed token ("},
};

class HostileXmlTest : public ::testing::TestWithParam<HostileXml>
{
};

TEST_P(HostileXmlTest, GivesItsError)
{
    const HostileXml& c = GetParam();
    const std::string text = read_hostile(c.file);
    ASSERT_FALSE(text.empty());
    for (bool ignore_unknown : {false, true})
    {
        SCOPED_TRACE(std::string(c.file) + (ignore_unknown ? " (lenient)" : " (strict)"));
        const Outcome outcome = read_document(text, ignore_unknown);
        EXPECT_EQ(outcome.error_class, c.error_class) << outcome.message;
        EXPECT_EQ(outcome.message.rfind(c.message_start, 0), 0u) << outcome.message;
        EXPECT_FALSE(outcome.root);
        EXPECT_LT(outcome.seconds, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileXmlTest, ::testing::ValuesIn(hostile_documents),
                         [](const ::testing::TestParamInfo<HostileXml>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

std::string nested(const std::string& name, int depth)
{
    std::string text = "<Doc>";
    text.reserve(text.size() + static_cast<std::size_t>(depth) * (2 * name.size() + 5) + 6);
    for (int i = 0; i < depth; ++i)
        text += "<" + name + ">";
    for (int i = 0; i < depth; ++i)
        text += "</" + name + ">";
    return text + "</Doc>";
}

// A million levels of nesting: no part of the reader recurses per level, so
// a strict read fails at the first undeclared level and a lenient read skips
// the whole subtree.
TEST(HostileXmlTest, MillionLevelsOfNestingLoadOrFailCleanly)
{
    const int depth = 1000000;
    for (const char* name : {"Item", "Unknown"})
    {
        SCOPED_TRACE(name);
        const std::string text = nested(name, depth);
        const Outcome strict = read_document(text, false);
        EXPECT_EQ(strict.error_class, "PVNLib::Serialization::SchemaItemNotFound");
        EXPECT_NE(strict.message.find(" Location: memory stream "), std::string::npos) << strict.message;

        const Outcome lenient = read_document(text, true);
        ASSERT_TRUE(lenient.root) << lenient.error_class << " " << lenient.message;
        // Only the first level is declared.
        const std::size_t expected_items = std::string(name) == "Item" ? 1u : 0u;
        EXPECT_EQ(lenient.root->get_items().size(), expected_items);
        EXPECT_LT(strict.seconds + lenient.seconds, 10.0);
    }
}

} // namespace
