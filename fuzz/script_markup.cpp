// Fuzz target: the mark-up of the texts the application shows, as names and messages from the library server
// reach it (UTF-8 bytes). Parsing ends in items or a parse error, never a fault; the conversions between plain
// text and mark-up end, and plain text turned into mark-up always parses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Controls/Widgets/ScriptMarkup.h"
#include "FuzzSupport.h"
#include "Zelk_Core/Strings.h"

// The parser only describes fonts; the window library that makes them is not linked.
const wchar_t* Controls::get_default_font_name()
{
    return L"DejaVu Sans";
}

void Controls::free_font(Zelk::NativeFont*)
{
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = Zelk::Strings::from_utf8(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<Controls::ScriptItem> items;
    std::wstring first_link;
    ParvaneFuzz::expect_clear_error([&] { Controls::ScriptMarkup::parse(text, L"DejaVu Sans", items, first_link); });
    const std::wstring plain = Controls::ScriptMarkup::breaks_to_text(text);
    (void)Controls::ScriptMarkup::replace_line_breaks(plain, L" ");
    // Text without a tag's opening bracket becomes mark-up that parses.
    if (plain.find(L'[') == std::wstring::npos && plain.find(L']') == std::wstring::npos)
    {
        std::vector<Controls::ScriptItem> converted;
        std::wstring link;
        try
        {
            Controls::ScriptMarkup::parse(Controls::ScriptMarkup::text_to_script(plain), L"DejaVu Sans", converted,
                                          link);
        }
        catch (const Controls::ScriptParseError&)
        {
            std::fprintf(stderr, "script_markup: plain text made into mark-up does not parse\n");
            std::abort();
        }
    }
    return 0;
}
