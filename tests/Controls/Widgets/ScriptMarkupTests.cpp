#include "Controls/Widgets/ScriptMarkup.h"
#include "Controls/Widgets/ScriptMarkupSupport.h"

#include <gtest/gtest.h>

using Controls::ScriptItem;
using Controls::ScriptMarkup;
using Controls::ScriptParseError;

namespace
{

using WidgetTests::markup;

struct Parsed
{
    std::vector<ScriptItem> items;
    std::wstring first_link;
    std::wstring error = L"<none>";
};

Parsed parse(const std::wstring& text)
{
    Parsed parsed;
    try
    {
        ScriptMarkup::parse(markup(text), L"DejaVu Sans", parsed.items, parsed.first_link);
    }
    catch (const ScriptParseError& error)
    {
        parsed.error = error.get_message();
    }
    return parsed;
}

} // namespace

TEST(ScriptMarkupTest, ItemsCarryTheStylesOfTheirTags)
{
    EXPECT_TRUE(parse(L"").items.empty());
    EXPECT_EQ(parse(L"plain text").items.size(), 1u);

    const Parsed nested = parse(L"<b><b>x</b>y</b>z");
    ASSERT_EQ(nested.items.size(), 3u);
    EXPECT_EQ(nested.items[0].m_font_info.style, 1);
    EXPECT_EQ(nested.items[1].m_font_info.style, 1);
    EXPECT_EQ(nested.items[2].m_font_info.style, 0);

    const Parsed styles = parse(L"<u><c>a</c></u><size=Large>T<size=SmallHalf><br>");
    ASSERT_EQ(styles.items.size(), 3u);
    EXPECT_EQ(styles.items[0].m_font_info.style, 2 | 8);
    EXPECT_EQ(styles.items[1].m_size, 32.0);
    EXPECT_EQ(styles.items[1].m_font_info.size, 32.0);
    EXPECT_TRUE(styles.items[2].m_is_break);
    EXPECT_EQ(styles.items[2].m_size, 7.0);
    EXPECT_EQ(styles.items[0].m_font_info.face, L"DejaVu Sans");

    // Red is a switch: a break is never red, the text after it is red again.
    const Parsed red = parse(L"<wr><wr>a<br>b</wr>c");
    ASSERT_EQ(red.items.size(), 4u);
    EXPECT_TRUE(red.items[0].m_is_red);
    EXPECT_FALSE(red.items[1].m_is_red);
    EXPECT_TRUE(red.items[2].m_is_red);
    EXPECT_FALSE(red.items[3].m_is_red);
}

TEST(ScriptMarkupTest, LinksTakeTheirTextLiterally)
{
    const Parsed links = parse(L"see <link=first>the <b>docs</link> or <Xlink=second>here</link>");
    EXPECT_EQ(links.error, L"<none>");
    ASSERT_EQ(links.items.size(), 4u);
    EXPECT_EQ(links.items[1].m_text, markup(L"the <b>docs"));
    EXPECT_TRUE(links.items[1].m_is_link);
    EXPECT_EQ(links.items[1].m_link, L"first");
    EXPECT_EQ(links.items[3].m_link, L"second");
    EXPECT_EQ(links.first_link, L"first");
    EXPECT_EQ(parse(L"no links").first_link, L"");
}

TEST(ScriptMarkupTest, ParseErrorsNameWhatIsWrong)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* error;
    };
    const Case cases[] = {
        {L"</b>", L"Bold tag was not closed."},
        {L"<b>open", L"Bold tag was not closed."},
        {L"<u>a", L"Underline tag was not closed."},
        {L"a</c>", L"Cursive tag was not closed."},
        {L"<i>", L"Unexpected tag 'i'."},
        {L"</link>", L"Unexpected tag '/link'."},
        {L"<link=a>never closed", L"Link tag was not closed."},
        {L"<size=small>", L"Font size value 'small' is invalid."},
        {L"<size=Small >", L"Font size value 'Small ' is invalid."},
        {L"<link=size=x>t</link>", L"Font size value 'x' is invalid."},
        // A tag that never closes ends the parse.
        {L"text <b", L"Unexpected tag 'b'."},
        {L"text <", L"Unexpected tag ''."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text).error, c.error) << c.text;

    // The items appended before a failure stay.
    EXPECT_EQ(parse(L"before <i>").items.size(), 1u);
}

TEST(ScriptMarkupTest, TemplatesAndConversions)
{
    EXPECT_STREQ(ScriptMarkup::get_format(2), L"[\rb]\r%ls[\r/b]\r");
    EXPECT_STREQ(ScriptMarkup::get_format(8), L"[\rsize=Large]\r[\rbr]\r[\rsize=Small]\r");
    try
    {
        ScriptMarkup::get_format(9);
        FAIL() << "no error";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected text format 9.");
    }
    EXPECT_EQ(ScriptMarkup::text_to_script(L"a\r\nb"), L"a[\rbr]\rb");
    EXPECT_EQ(ScriptMarkup::text_to_script(L"a[br]b"), L"a[\rbr]\rb");
    EXPECT_EQ(ScriptMarkup::breaks_to_text(L"a[br]b[br]"), L"a\r\nb\r\n");
    EXPECT_EQ(ScriptMarkup::replace_line_breaks(L"x\r\ny\nz", L"|"), L"x|y|z");
    // A replacement holding a line feed is inserted once.
    EXPECT_EQ(ScriptMarkup::replace_line_breaks(L"x\ny", L"\n\n"), L"x\n\ny");
    // Plain "[br]" is ordinary text for the parser.
    EXPECT_EQ(parse(L"a[br]b").items.size(), 1u);
}
