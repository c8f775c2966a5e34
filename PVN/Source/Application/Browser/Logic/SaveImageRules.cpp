#include "Application/Browser/Logic/SaveImageRules.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN::SaveImageRules
{

std::wstring complete_file_name(const std::wstring& path, std::uint32_t format)
{
    static const wchar_t* const extensions[] = {L".png", L".jpg", L".exr", L".pfm", L".bmp", L".tif", L".tga"};
    if (format < PNG || format > TGA)
        throw Zelk::StateError(Zelk::Strings::format(L"Unknown format %u in file name verification.", format));
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot + 1 == path.size())
        return path + extensions[format - 1];
    return path;
}

bool is_hdr_format(std::uint32_t format, std::uint32_t tiff_pixel_type)
{
    return format == EXR || format == PFM || (format == TIF && tiff_pixel_type >= 4 && tiff_pixel_type <= 6);
}

bool asks_hdr_question(std::uint32_t format, std::uint32_t tiff_pixel_type, bool clip_hdr_before_averaging)
{
    return clip_hdr_before_averaging && is_hdr_format(format, tiff_pixel_type);
}

bool hdr_colour_output(std::uint64_t channel, std::uint32_t format, std::uint32_t tiff_pixel_type)
{
    // The export channel masks of Final and Diffuse.
    constexpr std::uint64_t FINAL = 1;
    constexpr std::uint64_t DIFFUSE = 2;
    return (channel == FINAL || channel == DIFFUSE) && is_hdr_format(format, tiff_pixel_type);
}

} // namespace PVN::SaveImageRules
