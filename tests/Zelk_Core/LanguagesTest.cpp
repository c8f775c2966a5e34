#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include "Zelk_Core/Exception.h"

using Zelk::LocalizedString;
namespace L = Zelk::Languages;

namespace
{

template <class Error, class Call>
std::wstring message_of(Call call)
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

// Leaves the process-wide state as a fresh process has it.
class LanguagesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        L::set_current_language("en");
        for (const std::string& code : L::get_languages())
            if (code != "en")
                L::remove_language(code);
    }
};

} // namespace

TEST_F(LanguagesTest, FreshProcessSupportsTheDefaultOnly)
{
    EXPECT_EQ(L::get_languages(), std::vector<std::string>{"en"});
    EXPECT_EQ(L::get_current_language(), "en");
    EXPECT_TRUE(L::is_language_supported("en"));
    EXPECT_FALSE(L::is_language_supported("EN"));
}

TEST_F(LanguagesTest, AddAndRemoveRules)
{
    L::add_language("pt-BR");
    L::add_language("de");
    EXPECT_EQ(L::get_languages(), (std::vector<std::string>{"en", "pt-BR", "de"}));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { L::add_language("pt_BR"); }),
              L"Invalid language identifier 'pt_BR'.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { L::add_language(""); }), L"Empty language identifier.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { L::add_language("en"); }), L"Cannot remove default language 'en'.");
    EXPECT_EQ(message_of<Zelk::StateError>([] { L::add_language("de"); }), L"Language 'de' already present.");
    EXPECT_EQ(message_of<Zelk::StateError>([] { L::remove_language("fr"); }), L"Language 'fr' not found.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { L::set_current_language("fr"); }), L"Unsupported language 'fr'.");

    L::set_current_language("de");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { L::remove_language("de"); }),
              L"Cannot remove current language 'de'.");
    L::set_current_language("pt-BR");
    L::remove_language("de");
    EXPECT_EQ(L::get_languages(), (std::vector<std::string>{"en", "pt-BR"}));
}

TEST_F(LanguagesTest, LocalizedStringFallbacks)
{
    L::add_language("de");
    L::add_language("fr");
    L::add_language("it");
    LocalizedString text;
    EXPECT_EQ(text.get_value(), L"");
    text.set_value(L"Hallo", "de");
    text.set_value(L"Bonjour", "fr");
    // No entry for the current (default) language: the first entry in map order.
    EXPECT_EQ(text.get_value(), L"Hallo");
    EXPECT_EQ(text.get_value("it"), L"Hallo");
    text.set_value(L"Hello", "en");
    EXPECT_EQ(text.get_value("it"), L"Hello");
    EXPECT_EQ(text.get_exact_value("it"), L"");
    L::set_current_language("fr");
    EXPECT_EQ(text.get_value(), L"Bonjour");
    text.set_value(L"Salut");
    EXPECT_EQ(text.get_exact_value("fr"), L"Salut");

    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { text.set_value(L"Ciao", "sp"); }),
              L"Unexpected language 'sp' specified for value 'Ciao'.");
    EXPECT_FALSE(text.has_value("sp"));
}

TEST_F(LanguagesTest, LocalizedStringEditingAndEquality)
{
    L::add_language("de");
    LocalizedString a(L"Name");
    EXPECT_TRUE(a.has_value("en"));
    LocalizedString b(L"Name", "en");
    EXPECT_EQ(a, b);
    b.set_value(L"", "de");
    EXPECT_NE(a, b);
    std::vector<std::string> codes;
    b.get_languages(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { b.get_languages(codes); }), L"Language list is not empty.");
    b.remove_empty_values();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.remove_value("en"));
    EXPECT_FALSE(b.remove_value("en"));
    EXPECT_EQ(b.get_value(), L"");
}

TEST(ByteSize, DecimalThresholdsBinaryDivisors)
{
    const std::pair<std::uint64_t, const wchar_t*> cases[] = {
        {0, L"0 B"},
        {999, L"999 B"},
        {1000, L"0 kB"},
        {1023, L"0 kB"},
        {999999, L"976 kB"},
        {1000000, L"1.0 MB"},
        {1048576, L"1.0 MB"},
        {999999999, L"953.7 MB"},
        {1000000000, L"0.9 GB"},
        {1000000000000ULL, L"0.9 TB"},
        {UINT64_MAX, L"16777216.0 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zelk::format_byte_size(c.first), c.second) << c.first;
}
