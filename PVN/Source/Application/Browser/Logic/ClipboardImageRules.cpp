/*
 * Keeps two fixed type lists, a probe that walks one of them, and two small limits for notice text
 * and copied images. Its only state is those lists, built on first use and not changed afterwards,
 * so the references handed out stay good while the program runs.
 */
#include "Application/Browser/Logic/ClipboardImageRules.h"

#include "Zelk_Graphics/Pasteboard.h"

#include <algorithm>

namespace PVN::ClipboardImageRules
{

const std::vector<int>& read_order()
{
    static const std::vector<int> order = {
        Zelk::IO::clipboard_openexr, Zelk::IO::clipboard_png,  Zelk::IO::clipboard_tiff, Zelk::IO::clipboard_tga,
        Zelk::IO::clipboard_pfm,     Zelk::IO::clipboard_jpeg, Zelk::IO::clipboard_bmp,
    };
    return order;
}

int first_offered(const std::function<bool(int type)>& offers)
{
    for (const int type : read_order())
        if (offers(type))
            return type;
    return Zelk::IO::clipboard_none;
}

const std::vector<int>& written_types()
{
    static const std::vector<int> types = {Zelk::IO::clipboard_openexr, Zelk::IO::clipboard_png};
    return types;
}

std::wstring cut_notice_text(const std::wstring& text)
{
    if (text.size() < NOTICE_TEXT_LIMIT)
        return text;
    return text.substr(0, NOTICE_TEXT_LIMIT) + L"...";
}

std::uint64_t copy_stream_reservation(std::uint64_t width, std::uint64_t height)
{
    constexpr std::uint64_t BMP_HEADERS = 54;
    // Each side of a bitmap fits 32 bits: the product of both and four bytes fits 64 bits.
    width = std::min<std::uint64_t>(width, 0xFFFFFFFFu);
    height = std::min<std::uint64_t>(height, 0xFFFFFFFFu);
    const std::uint64_t pixels = width * height;
    // Tested before the multiplication by 4, because two clamped sides can give a product close to
    // 2^64. Above 134,217,728 pixels the cap applies; 1920 x 1080 gives (54 + 8,294,400) / 2 =
    // 4,147,227 bytes.
    if (pixels > (RESERVATION_CAP * 2) / 4)
        return RESERVATION_CAP;
    return std::min((BMP_HEADERS + pixels * 4) / 2, RESERVATION_CAP);
}

} // namespace PVN::ClipboardImageRules
