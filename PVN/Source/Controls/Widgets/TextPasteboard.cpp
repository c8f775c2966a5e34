#include "Controls/Widgets/TextPasteboard.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/PlatformPasteboard.h"

#include <memory>

namespace Controls
{

namespace
{

const char* const UTF8_TEXT = "public.utf8-plain-text";
const char* const UTF16_TEXT = "public.utf16-plain-text";

} // namespace

void set_pasteboard_text(const std::wstring& text)
{
    const Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    pasteboard->clear_contents();
    const std::string bytes = Zelk::Strings::to_utf8(text);
    Zelk::PlatformPasteboard::Item item;
    item[UTF8_TEXT] = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    pasteboard->write_objects({item});
}

std::optional<std::wstring> get_pasteboard_text()
{
    const Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    if (const Zelk::NSDataObject data = pasteboard->data_for_type(UTF8_TEXT))
        return Zelk::Strings::from_utf8(std::string(data->begin(), data->end()));
    if (const Zelk::NSDataObject data = pasteboard->data_for_type(UTF16_TEXT))
    {
        std::u16string units(data->size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>((*data)[2 * i] | ((*data)[2 * i + 1] << 8));
        return Zelk::Strings::from_utf16(units);
    }
    return std::nullopt;
}

bool pasteboard_has_text()
{
    const Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    return pasteboard->can_read_type(UTF8_TEXT) || pasteboard->can_read_type(UTF16_TEXT);
}

} // namespace Controls
