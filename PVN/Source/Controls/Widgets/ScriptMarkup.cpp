/*
 * Turns marked-up text into a flat list of styled items, and builds or converts such text.
 * Parser::run alternates between plain text and tags: text becomes an item carrying the current
 * size, style and colour, while apply changes that state or appends a break or a link. Errors are
 * thrown as ScriptParseError, and items appended before the error stay in the caller's vector. The
 * conversion functions work on plain strings and do not parse.
 */
#include "Controls/Widgets/ScriptMarkup.h"

#include "Zelk_Core/Strings.h"

#include <cwchar>
#include <iterator>

namespace Controls
{

namespace
{

// The carriage return is part of each delimiter, so brackets without one are ordinary text: "[br]"
// is shown as typed unless text_to_script has converted it.
constexpr const wchar_t* OPEN = L"[\r";
constexpr const wchar_t* CLOSE = L"]\r";
constexpr const wchar_t* LINK_END = L"[\r/link]\r";

constexpr std::int32_t STYLE_BOLD = 1;
constexpr std::int32_t STYLE_CURSIVE = 2;
constexpr std::int32_t STYLE_UNDERLINE = 8;

// A nesting tag: its count and the state it switches.
struct Nesting
{
    // The state stays on while count is above 0, so after two opening tags and one closing tag the
    // style still applies.
    int count = 0;
    bool on = false;
    void open()
    {
        ++count;
        on = true;
    }
    // false for a closing tag with nothing open.
    bool close()
    {
        if (count == 0)
            return false;
        if (count == 1)
            on = false;
        --count;
        return true;
    }
};

struct Parser
{
    Parser(const std::wstring& markup, const std::wstring& font_face, std::vector<ScriptItem>& out, std::wstring& link)
        : text(markup), face(font_face), items(out), first_link(link)
    {
    }

    const std::wstring& text;
    const std::wstring& face;
    std::vector<ScriptItem>& items;
    std::wstring& first_link;
    // There is no closing tag for the size; it holds until the next size tag.
    double size = 14.0;
    Nesting bold, underline, cursive;
    bool red = false;

    std::int32_t style() const
    {
        return (bold.on ? STYLE_BOLD : 0) | (cursive.on ? STYLE_CURSIVE : 0) | (underline.on ? STYLE_UNDERLINE : 0);
    }

    // Records the size and style in force now; later tags do not alter the item. The reference is
    // good only until the next append, which may move the vector's elements.
    ScriptItem& append()
    {
        ScriptItem& item = items.emplace_back();
        item.m_size = size;
        item.m_font_info.face = face;
        item.m_font_info.size = size;
        item.m_font_info.style = style();
        return item;
    }

    void append_text(std::wstring part)
    {
        if (part.empty())
            return;
        ScriptItem& item = append();
        item.m_text = std::move(part);
        item.m_is_red = red;
    }

    [[noreturn]] static void fail(const std::wstring& message) { throw ScriptParseError(message); }

    static void close(Nesting& nesting, const wchar_t* message)
    {
        if (!nesting.close())
            fail(message);
    }

    // Applies the tag whose text lies before `after`; returns where the parse goes on.
    std::size_t apply(const std::wstring& tag, std::size_t after)
    {
        if (tag.size() >= 5 && tag.find(L"size=") != std::wstring::npos)
        {
            const std::wstring value = tag.substr(tag.find(L"size=") + 5);
            if (value == L"Medium")
                size = 24;
            else if (value == L"Large")
                size = 32;
            else if (value == L"Small")
                size = 14;
            else if (value == L"SmallHalf")
                size = 7;
            else
                fail(Zelk::Strings::format(L"Font size value '%ls' is invalid.", value.c_str()));
        }
        else if (tag == L"wr")
        {
            // A plain flag and not a count: one closing tag ends the red however often it was
            // opened, and a closing tag with nothing open is accepted.
            red = true;
        }
        else if (tag == L"/wr")
        {
            red = false;
        }
        else if (tag == L"br")
        {
            // The break takes the current size, which decides how far the layout moves down.
            append().m_is_break = true;
        }
        else if (tag == L"b")
        {
            bold.open();
        }
        else if (tag == L"/b")
        {
            close(bold, L"Bold tag was not closed.");
        }
        else if (tag == L"u")
        {
            underline.open();
        }
        else if (tag == L"/u")
        {
            close(underline, L"Underline tag was not closed.");
        }
        else if (tag == L"c")
        {
            cursive.open();
        }
        else if (tag == L"/c")
        {
            close(cursive, L"Cursive tag was not closed.");
        }
        else if (tag.size() >= 5 && tag.find(L"link=") != std::wstring::npos)
        {
            // The link's text is taken as it stands up to the end tag, so tags inside it are not
            // applied. The end tag is skipped here; one met on its own ends up as an unexpected
            // tag.
            const std::size_t end = text.find(LINK_END, after);
            if (end == std::wstring::npos)
                fail(L"Link tag was not closed.");
            ScriptItem& item = append();
            item.m_text = text.substr(after, end - after);
            item.m_link = tag.substr(tag.find(L"link=") + 5);
            item.m_is_link = true;
            // The caller's string is not cleared here, so a value already in it would be kept;
            // set_script empties it before parsing.
            if (first_link.empty())
                first_link = item.m_link;
            return end + std::wcslen(LINK_END);
        }
        else
        {
            fail(Zelk::Strings::format(L"Unexpected tag '%ls'.", tag.c_str()));
        }
        return after;
    }

    void run()
    {
        std::size_t position = 0;
        while (position < text.size())
        {
            const std::size_t open = text.find(OPEN, position);
            if (open == std::wstring::npos)
            {
                append_text(text.substr(position));
                break;
            }
            // Text before the tag is stored first, and the next pass finds the same tag at
            // position. In "Hi" followed by a bold tag, the tag opens at 2, its name is at 4, it
            // closes at 5 and the parse goes on at 7.
            if (open > position)
            {
                append_text(text.substr(position, open - position));
                position = open;
                continue;
            }
            const std::size_t begin = open + 2;
            const std::size_t close = text.find(CLOSE, begin);
            // A tag that never closes: its text runs to the end and matches no tag.
            if (close == std::wstring::npos)
                fail(Zelk::Strings::format(L"Unexpected tag '%ls'.", text.substr(begin).c_str()));
            position = apply(text.substr(begin, close - begin), close + 2);
        }
        // Reached after the whole text has been read, so by now every item is in the vector even
        // if this throws. Size and red may be left open.
        if (bold.count != 0)
            fail(L"Bold tag was not closed.");
        if (underline.count != 0)
            fail(L"Underline tag was not closed.");
        if (cursive.count != 0)
            fail(L"Cursive tag was not closed.");
    }
};

// Every occurrence of pattern replaced; the scan goes on after each inserted text.
std::wstring replace_all(std::wstring text, const std::wstring& pattern, const std::wstring& replacement)
{
    // Searching on behind the inserted text keeps a replacement that contains the pattern from
    // being replaced again without end. The pattern must not be empty, or the loop would not
    // finish.
    for (std::size_t at = text.find(pattern); at != std::wstring::npos;
         at = text.find(pattern, at + replacement.size()))
        text.replace(at, pattern.size(), replacement);
    return text;
}

} // namespace

void ScriptMarkup::parse(const std::wstring& text, const std::wstring& face, std::vector<ScriptItem>& items,
                         std::wstring& first_link)
{
    Parser parser(text, face, items, first_link);
    parser.run();
}

const wchar_t* ScriptMarkup::get_format(std::uint32_t index)
{
    // Entries with %ls are printf-style formats for the caller to fill; the link takes the
    // identifier first, then the text. The last three make a gap by setting a size around one
    // break, and leave the size at Small whatever it was before.
    static const wchar_t* const formats[] = {
        L"[\rbr]\r",
        L"[\rbr]\r[\rbr]\r",
        L"[\rb]\r%ls[\r/b]\r",
        L"[\ru]\r%ls[\r/u]\r",
        L"[\rc]\r%ls[\r/c]\r",
        L"[\rlink=%ls]\r%ls[\r/link]\r",
        L"[\rsize=SmallHalf]\r[\rbr]\r[\rsize=Small]\r",
        L"[\rsize=Medium]\r[\rbr]\r[\rsize=Small]\r",
        L"[\rsize=Large]\r[\rbr]\r[\rsize=Small]\r",
    };
    if (index >= std::size(formats))
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected text format %d.", static_cast<int>(index)));
    return formats[index];
}

std::wstring ScriptMarkup::replace_line_breaks(const std::wstring& text, const std::wstring& replacement)
{
    std::wstring plain;
    plain.reserve(text.size());
    // Dropping carriage returns makes both line-end forms a single newline. It also turns tags in
    // the text into plain brackets, while the replacement, inserted later, keeps its own carriage
    // returns.
    for (wchar_t c : text)
        if (c != L'\r')
            plain += c;
    return replace_all(std::move(plain), L"\n", replacement);
}

std::wstring ScriptMarkup::text_to_script(const std::wstring& text)
{
    // Goes through the plain "[br]" so that line ends and a "[br]" typed in the text both become
    // break tags: "a", a line end, "b[br]c" gives two breaks.
    return replace_all(replace_line_breaks(text, L"[br]"), L"[br]", get_format(0));
}

std::wstring ScriptMarkup::breaks_to_text(const std::wstring& text)
{
    // Finds only the plain form; a break tag with its carriage returns does not match and stays.
    return replace_all(text, L"[br]", L"\r\n");
}

} // namespace Controls
