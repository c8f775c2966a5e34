// A 32-bit BMP that keeps the picture's alpha, for the pictures the programs draw into the build's resources.
#pragma once

#include "resources/tools/ResourceFiles.h"

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The framework's writer stores the fourth byte of 32-bit pixels as 0, so the file is written here: a version 4
// information header whose bit fields declare the alpha mask (the form that image viewers and the program's own
// picture loading read as transparency), blue, green, red and straight alpha, the bottom row first.
inline void write_bmp_with_alpha(const std::filesystem::path& path, const Zelk::Graphics::BitmapRGBA_U8& bitmap)
{
    constexpr std::uint32_t file_header_size = 14, info_header_size = 108;
    const auto width = static_cast<std::uint32_t>(bitmap.get_width());
    const auto height = static_cast<std::uint32_t>(bitmap.get_height());
    const std::uint32_t image_size = width * height * 4;
    std::vector<std::uint8_t> bytes(file_header_size + info_header_size, 0);
    auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, file_header_size + info_header_size + image_size, 4);
    put(10, file_header_size + info_header_size, 4);
    const std::size_t info = file_header_size;
    put(info, info_header_size, 4);
    put(info + 4, width, 4);
    put(info + 8, height, 4);
    put(info + 12, 1, 2);
    put(info + 14, 32, 2);
    put(info + 16, 3, 4); // bit fields
    put(info + 20, image_size, 4);
    put(info + 40, 0x00FF0000u, 4);
    put(info + 44, 0x0000FF00u, 4);
    put(info + 48, 0x000000FFu, 4);
    put(info + 52, 0xFF000000u, 4);
    put(info + 56, 0x73524742u, 4); // "sRGB"
    for (std::uint32_t i = 0; i < height; ++i)
    {
        const std::uint8_t* row = bitmap.get_row_data(static_cast<int>(height - 1 - i));
        for (std::uint32_t x = 0; x < width; ++x, row += 4)
        {
            const std::uint8_t pixel[4] = {row[2], row[1], row[0], row[3]};
            bytes.insert(bytes.end(), pixel, pixel + 4);
        }
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    file.write(bytes.size(), bytes.data());
    closer.close();
    make_resource_readable(path);
}
