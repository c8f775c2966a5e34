#include "Application/Panels/FilterInfoText.h"

#include "Application/Dialogs/AboutText.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cwctype>

namespace PVN
{

namespace
{

std::wstring replace_all(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

template <class Convert>
Zelk::LocalizedString convert_each(const Zelk::LocalizedString& source, Convert&& convert)
{
    Zelk::LocalizedString result;
    for (const auto& [code, text] : source.get_values())
        result.set_value(convert(text), code);
    return result;
}

bool starts_with(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

Zelk::LocalizedString breaks_to_edit_text(const Zelk::LocalizedString& stored)
{
    return convert_each(stored, [](const std::wstring& text) { return replace_all(text, L"[br]", L"\r\n"); });
}

std::wstring edit_text_to_stored(const std::wstring& shown, const std::wstring& line_feed)
{
    std::wstring text = shown;
    text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
    return replace_all(text, L"\n", line_feed);
}

Zelk::LocalizedString edit_text_to_stored(const Zelk::LocalizedString& shown, const std::wstring& line_feed)
{
    return convert_each(shown, [&](const std::wstring& text) { return edit_text_to_stored(text, line_feed); });
}

std::wstring make_author_link(const std::wstring& typed)
{
    const std::wstring text = Zelk::Strings::trim(typed);
    if (text.empty() ||
        std::any_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c) || std::iswcntrl(c); }))
        return std::wstring();
    const std::wstring lower = Zelk::Strings::to_lower(text);
    if (starts_with(lower, L"mailto:"))
        return text.size() > 7 ? text : std::wstring();
    if (is_web_link(text))
        return text;
    // Another scheme ("file:", "javascript:", "ftp://" ...): a run of scheme characters before a colon that does
    // not start a port number.
    const std::size_t colon = text.find(L':');
    if (colon != std::wstring::npos && colon > 0)
    {
        const bool scheme = std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](wchar_t c) {
            return std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.';
        });
        const bool port = colon + 1 < text.size() && std::iswdigit(text[colon + 1]);
        if (scheme && !port && std::iswalpha(text.front()))
            return std::wstring();
    }
    const std::wstring link = text.find(L'@') != std::wstring::npos ? L"mailto:" + text : L"http://" + text;
    return starts_with(link, L"mailto:") || is_web_link(link) ? link : std::wstring();
}

Controls::ControlRect place_frame_on_display(double left, double top, double width, double height,
                                             const Controls::ControlRect& display)
{
    left = std::max(std::min(left, display.right - width), display.left);
    top = std::max(std::min(top, display.bottom - height), display.top);
    return {left, top, left + width, top + height};
}

} // namespace PVN
