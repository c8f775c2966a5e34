// What the renderer benches share: the process's processor time, and a smooth 16-bit picture of a given side,
// encoded once as a PNG in memory, whose channels ramp across the whole picture.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include <sys/resource.h>

#include <cstdint>
#include <vector>

inline double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

inline std::vector<std::uint8_t> smooth_png(int32_t side)
{
    namespace G = Zelk::Graphics;
    const int32_t step = 65536 / side;
    G::BitmapRGBA_U16 bitmap(side, side);
    for (int32_t y = 0; y < side; ++y)
    {
        auto* row = bitmap.get_row(y);
        for (int32_t x = 0; x < side; ++x)
            row[x] = {{static_cast<std::uint16_t>(x * step), static_cast<std::uint16_t>(y * step),
                       static_cast<std::uint16_t>((x + y) * (step / 2)), 65535}};
    }
    Zelk::IO::MemoryStream stream;
    G::write_png(bitmap, stream, G::png_rgba, G::png_channel_16_bits, G::png_compression_fast);
    std::vector<std::uint8_t> data(stream.get_data(), stream.get_data() + stream.get_size());
    stream.release();
    return data;
}
