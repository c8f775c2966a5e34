#include "Controls/Widgets/NumericText.h"

#include "Zelk_Platform/SystemLocale.h"

#include <gtest/gtest.h>

#include <climits>

namespace NT = Controls::NumericText;

namespace
{

// Writes numbers with a comma for the scope.
struct CommaSeparator
{
    CommaSeparator() { Zelk::Platform::set_decimal_separator_override(L","); }
    ~CommaSeparator() { Zelk::Platform::set_decimal_separator_override(L""); }
};

} // namespace

TEST(NumericTextTest, TypedTextIsReadAndClamped)
{
    EXPECT_EQ(NT::read_integer(L"999", 0, 255), 255);
    EXPECT_EQ(NT::read_integer(L"99999999999", INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(NT::read_integer(L"-99999999999", INT_MIN, INT_MAX), INT_MIN);
    EXPECT_EQ(NT::read_integer(L"  12abc", 0, 100), 12);
    EXPECT_EQ(NT::read_integer(L"abc", 5, 100), 5);
    EXPECT_EQ(NT::read_integer(L"-5", -100, 5), -5);

    EXPECT_EQ(NT::read_real(L"2.5", -10, 10), 2.5);
    EXPECT_EQ(NT::read_real(L"not a number", -10, 10), 0.0);
    EXPECT_EQ(NT::read_real(L"not a number", 1, 10), 1.0);
    EXPECT_EQ(NT::read_real(L"1e5", 0, 10), 10.0);

    EXPECT_EQ(NT::read_hex(L"ff", 0, 16777215), 255u);
    EXPECT_EQ(NT::read_hex(L"0x10", 0, 16777215), 16u);
    EXPECT_EQ(NT::read_hex(L"zz", 0, 16777215), 0u);
    EXPECT_EQ(NT::read_hex(L"1FFFFFFFF", 0, 4294967295u), 4294967295u);
    EXPECT_EQ(NT::read_hex(L"FFFFFFF", 0, 16777215), 16777215u);
}

TEST(NumericTextTest, CanonicalTexts)
{
    EXPECT_EQ(NT::integer_text(-5), L"-5");
    EXPECT_EQ(NT::hex_text(255, 16777215), L"0000FF");
    EXPECT_EQ(NT::hex_text(0xABCDEF, 16777215), L"ABCDEF");
    struct Case
    {
        double value;
        const wchar_t* text;
    };
    for (const Case& c : {Case{2.5, L"2.5"}, Case{3, L"3"}, Case{0.1, L"0.1"}, Case{-0.25, L"-0.25"},
                          Case{3.00000000003, L"3.0000000000"}, Case{100, L"100"}, Case{0, L"0"}})
        EXPECT_EQ(NT::real_text(c.value), c.text) << c.value;
    {
        CommaSeparator comma;
        EXPECT_EQ(NT::real_text(2.5), L"2,5");
        EXPECT_EQ(NT::read_real(L"2,5", -10, 10), 2.5);
    }
    EXPECT_EQ(NT::real_text(2.5), L"2.5");
}

TEST(NumericTextTest, MaximumLengthsFollowTheRange)
{
    // The longer end decides, with one character to spare: a negative minimum can be typed whole.
    const struct
    {
        std::int32_t minimum, maximum;
        std::uint32_t length;
    } cases[] = {{0, 5, 2}, {0, 255, 4}, {INT_MIN, INT_MAX, 12}, {-100, 5, 5}, {-5, 100, 4}, {-180, 180, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(NT::integer_max_length(c.minimum, c.maximum), c.length) << c.minimum << " " << c.maximum;
    EXPECT_EQ(NT::hex_max_length(16777215), 6u);
    EXPECT_EQ(NT::hex_max_length(4294967295u), 8u);
}
