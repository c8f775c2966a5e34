// Writes the source images of the example task lists: a 64x48 colour pattern, a selection of the same size
// (a soft-edged disc), a 32x32 selection that does not fit the pattern, and a 128x96 colour chart (hues
// across, from white through the full colours to black down, and a grey ramp along the bottom).
// Usage: pvn-example-images folder
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

using Zelk::Graphics::BitmapRGB_U8;

void save(BitmapRGB_U8& bitmap, const std::filesystem::path& path)
{
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    try
    {
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_best);
    }
    catch (...)
    {
        file.release();
        throw;
    }
    file.release();
}

void put(BitmapRGB_U8& bitmap, int x, int y, int red, int green, int blue)
{
    uint8_t* pixel = bitmap.get_row_data(y) + x * 3;
    pixel[0] = static_cast<uint8_t>(red);
    pixel[1] = static_cast<uint8_t>(green);
    pixel[2] = static_cast<uint8_t>(blue);
}

BitmapRGB_U8 disc(int width, int height)
{
    BitmapRGB_U8 bitmap(width, height);
    const double radius = 0.4 * std::min(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double distance = std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0);
            const double value = std::clamp(radius - distance + 0.5, 0.0, 1.0);
            const int grey = static_cast<int>(std::lround(value * 255.0));
            put(bitmap, x, y, grey, grey, grey);
        }
    return bitmap;
}

// Hue across; down the upper part from white to the full hue, then from it to black; a grey ramp at the bottom.
BitmapRGB_U8 colour_chart(int width, int height)
{
    BitmapRGB_U8 bitmap(width, height);
    const int ramp = height / 6;
    const int chart = height - ramp;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double u = (x + 0.5) / width;
            double rgb[3];
            if (y >= chart)
            {
                rgb[0] = rgb[1] = rgb[2] = u;
            }
            else
            {
                const double h = u * 6.0;
                const int sector = static_cast<int>(h) % 6;
                const double f = h - std::floor(h);
                const double hue[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
                const double v = (y + 0.5) / chart * 2.0;
                for (int c = 0; c < 3; ++c)
                    rgb[c] = v < 1.0 ? 1.0 + (hue[sector][c] - 1.0) * v : hue[sector][c] * (2.0 - v);
            }
            put(bitmap, x, y, static_cast<int>(std::lround(rgb[0] * 255.0)),
                static_cast<int>(std::lround(rgb[1] * 255.0)), static_cast<int>(std::lround(rgb[2] * 255.0)));
        }
    return bitmap;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try
    {
        std::filesystem::create_directories(folder);
        BitmapRGB_U8 pattern(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                put(pattern, x, y, x * 4, y * 5, ((x / 8 + y / 8) % 2) * 160 + (x ^ y) % 64);
        save(pattern, folder / "pattern.png");
        BitmapRGB_U8 selection = disc(64, 48);
        save(selection, folder / "selection.png");
        BitmapRGB_U8 small = disc(32, 32);
        save(small, folder / "selection_small.png");
        BitmapRGB_U8 chart = colour_chart(128, 96);
        save(chart, folder / "colors.png");
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        return 1;
    }
    return 0;
}
