#include "Application/Startup/HostSettingsBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Stream.h"

#include <cstring>

namespace PVN
{

std::wstring HostSettingsBlock::read_offline_id(Zelk::IO::Stream& stream)
{
    std::uint16_t length = 0;
    stream.read(sizeof length, &length);
    if (length == UTF8_FORM)
    {
        std::uint16_t bytes = 0;
        stream.read(sizeof bytes, &bytes);
        std::string text(bytes, '\0');
        if (bytes != 0)
            stream.read(bytes, text.data());
        return Zelk::Strings::from_utf8(text);
    }
    std::wstring id;
    id.reserve(length);
    for (std::uint16_t index = 0; index < length; ++index)
    {
        std::uint32_t character = 0;
        stream.read(sizeof character, &character);
        id.push_back(static_cast<wchar_t>(character));
    }
    return id;
}

bool HostSettingsBlock::write_head(const std::wstring& offline_id, std::vector<std::uint8_t>& block)
{
    ZELK_CHECK(offline_id.size() <= MAX_ID_BYTES, L"filter offline id is too large");
    const std::string text = Zelk::Strings::to_utf8(offline_id);
    // The byte count is 16 bits wide: a longer id would corrupt the block the host keeps.
    if (text.size() > MAX_ID_BYTES)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(
            L"The filter's offline id takes %zu bytes, more than a settings block holds (65535): no settings block "
            L"is written.\n",
            text.size()));
        return false;
    }
    const std::uint16_t marker = UTF8_FORM;
    const auto bytes = static_cast<std::uint16_t>(text.size());
    const std::size_t start = block.size();
    block.resize(start + 4 + text.size());
    std::memcpy(block.data() + start, &marker, 2);
    std::memcpy(block.data() + start + 2, &bytes, 2);
    std::memcpy(block.data() + start + 4, text.data(), text.size());
    return true;
}

} // namespace PVN
