#include "Application/Services/PictureSize.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

bool PictureSize::fits(std::uint32_t width, std::uint32_t height, double scale, double expected_width,
                       double expected_height)
{
    return scale > 0 && width / scale == expected_width && height / scale == expected_height;
}

void PictureSize::check(std::uint32_t width, std::uint32_t height, double scale, double expected_width,
                        double expected_height, const std::wstring& message)
{
    if (!fits(width, height, scale, expected_width, expected_height))
        throw Zelk::RuntimeError(message);
}

std::wstring PictureSize::thumbnail_message(const std::wstring& path)
{
    return Zelk::Strings::format(L"Invalid dimensions for thumbnail at %ls.", Zelk::IO::get_file_name(path).c_str());
}

} // namespace PVN
