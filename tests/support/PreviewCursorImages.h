// The filter preview's five tool cursor pictures ("Hand", "Zoom", "ZoomOut", "ZoomEmpty",
// "Inspect"), drawn as small marks and written into a folder, for the programs that build a
// preview without the application's resources.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <string>

namespace ParvaneTest
{

inline std::wstring write_preview_cursor_images(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const wchar_t* names[] = {L"Hand", L"Zoom", L"ZoomOut", L"ZoomEmpty", L"Inspect"};
    for (int index = 0; index < 5; ++index)
    {
        Zelk::Graphics::BitmapBGR_U8 picture(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // A ring with a mark of its own per tool, black on white.
                const int dx = x - 7, dy = y - 7;
                const int distance = dx * dx + dy * dy;
                const bool ring = distance >= 25 && distance <= 42;
                const bool mark = (index == 1 && (x == 7 || y == 7) && distance < 16) ||
                                  (index == 2 && y == 7 && distance < 16) || (index == 4 && x == y);
                const std::uint8_t value = ring || mark ? 0 : 255;
                auto& pixel = picture.get_row(y)[x];
                pixel.channels[0] = pixel.channels[1] = pixel.channels[2] = value;
            }
        const std::wstring path = (folder / names[index]).wstring() + L".bmp";
        Zelk::IO::File file(path, Zelk::IO::File::mode_create);
        Zelk::Graphics::write_bmp(picture, file, Zelk::Graphics::bmp_24_bits, true, true);
        file.release();
    }
    return folder.wstring();
}

} // namespace ParvaneTest
