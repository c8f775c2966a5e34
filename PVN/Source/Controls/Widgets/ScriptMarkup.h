// The small mark-up of the messages the application shows: a tag is "[" and a carriage return,
// the tag text, "]" and a carriage return. Tags: b, u, c (bold, underline, cursive, nesting), wr
// (red text), br (line break), size=SmallHalf|Small|Medium|Large and link=<identifier>…/link,
// whose text is taken literally. Parsing turns a text into styled items; the templates compose
// mark-up, and three conversions go between plain text with line breaks and mark-up.
#pragma once

#include "Controls/Widgets/ScriptItem.h"
#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

ZELK_DECLARE_EXCEPTION(ScriptParseError, Zelk::RuntimeError);

class ScriptMarkup
{
public:
    // Appends the items of the text (fonts described, not made) to items and sets first_link to
    // the first link's identifier when it is still empty. Throws ScriptParseError; the items and
    // the link found before the failure stay.
    static void parse(const std::wstring& text, const std::wstring& face, std::vector<ScriptItem>& items,
                      std::wstring& first_link);

    // Template 0..8 (line breaks, bold, underline, cursive, link, sized breaks); Zelk::StateError
    // "Unexpected text format %d." for another index.
    static const wchar_t* get_format(std::uint32_t index);
    // Carriage returns removed, then every line feed replaced.
    static std::wstring replace_line_breaks(const std::wstring& text, const std::wstring& replacement);
    // Line feeds and the stored notation "[br]" become the line-break tag.
    static std::wstring text_to_script(const std::wstring& text);
    // The stored notation "[br]" becomes a carriage return and a line feed.
    static std::wstring breaks_to_text(const std::wstring& text);
};

} // namespace Controls
