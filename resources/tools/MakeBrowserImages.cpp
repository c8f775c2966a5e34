// Draws the pictures of the main window into the program's "Resources" folder: the preview's tool cursors (hand,
// zoom in, zoom out, zoom limit, inspect), the thumbnails that stand for a filter or preset that cannot be
// rendered (a grey tile with a red cross), and the favourites, search and recent badges of filter thumbnails.
//
//   pvn-browser-images program-folder
#include "resources/tools/ResourceFiles.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/File.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace
{

// Colour of a point (x, y in points, at the centre of a pixel): red, green, blue, alpha.
using Painter = std::function<void(double x, double y, std::uint8_t rgba[4])>;

void write_bmp(const std::filesystem::path& path, int width, int height, int scale, bool alpha, const Painter& paint)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width * scale, height * scale);
    for (int y = 0; y < height * scale; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < width * scale; ++x)
        {
            std::uint8_t rgba[4] = {255, 255, 255, 255};
            paint((x + 0.5) / scale, (y + 0.5) / scale, rgba);
            for (int channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = rgba[channel];
        }
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_bmp(bitmap, file, alpha ? Zelk::Graphics::bmp_32_bits : Zelk::Graphics::bmp_24_bits, true,
                              true);
    closer.close();
    make_resource_readable(path);
}

void set(std::uint8_t rgba[4], std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    rgba[0] = r;
    rgba[1] = g;
    rgba[2] = b;
    rgba[3] = a;
}

// A 16-point cursor: a ring of radius 5 around (7, 7) with a mark per tool, black on white, the rest transparent.
Painter cursor(int tool)
{
    return [tool](double x, double y, std::uint8_t rgba[4]) {
        const double dx = x - 7;
        const double dy = y - 7;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const bool ring = std::abs(distance - 5.5) <= 0.8;
        const bool handle = tool != 0 && tool != 4 && x > 10.5 && y > 10.5 && std::abs(dx - dy) < 1.2 && x < 15;
        const bool plus = tool == 1 && distance < 4 && (std::abs(dx) < 0.6 || std::abs(dy) < 0.6);
        const bool minus = tool == 2 && distance < 4 && std::abs(dy) < 0.6;
        const bool dot = (tool == 0 || tool == 4) && distance < 1.5;
        if (ring || handle || plus || minus || dot)
            set(rgba, 0, 0, 0);
        else if (distance < 5)
            set(rgba, 255, 255, 255, 200);
        else
            set(rgba, 255, 255, 255, 0);
    };
}

// A light grey tile with a darker frame and a red diagonal cross.
Painter error_tile(double size)
{
    return [size](double x, double y, std::uint8_t rgba[4]) {
        const bool frame = x < 1 || y < 1 || x > size - 1 || y > size - 1;
        const double margin = size * 0.3;
        const bool inside = x > margin && x < size - margin && y > margin && y < size - margin;
        const bool cross = inside && (std::abs(x - y) < size / 24 + 0.6 || std::abs(x + y - size) < size / 24 + 0.6);
        if (frame)
            set(rgba, 170, 170, 170);
        else if (cross)
            set(rgba, 200, 40, 40);
        else
            set(rgba, 232, 232, 232);
    };
}

// An 11-point round badge: a star (favourites), a lens (search) or a clock (recent).
Painter badge(int kind)
{
    return [kind](double x, double y, std::uint8_t rgba[4]) {
        const double dx = x - 5.5;
        const double dy = y - 5.5;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance > 5.5)
        {
            set(rgba, 255, 255, 255);
            return;
        }
        bool mark = false;
        if (kind == 0)
            mark = distance < 2.5 + 1.2 * std::cos(5 * std::atan2(dy, dx));
        else if (kind == 1)
            mark = std::abs(std::sqrt((dx + 1) * (dx + 1) + (dy + 1) * (dy + 1)) - 2.2) < 0.6 ||
                   (dx > 0.5 && dy > 0.5 && std::abs(dx - dy) < 0.8 && dx < 4);
        else
            mark = (std::abs(dx) < 0.5 && dy < 0.5 && dy > -3.5) || (std::abs(dy) < 0.5 && dx > -0.5 && dx < 3);
        if (mark)
            set(rgba, 255, 255, 255);
        else if (kind == 0)
            set(rgba, 214, 160, 20);
        else if (kind == 1)
            set(rgba, 60, 120, 200);
        else
            set(rgba, 90, 150, 90);
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s program-folder\n", argv[0]);
        return 2;
    }
    try
    {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Resources";
        std::filesystem::create_directories(folder);
        const char* cursors[] = {"Hand", "Zoom", "ZoomOut", "ZoomEmpty", "Inspect"};
        for (int tool = 0; tool < 5; ++tool)
            write_bmp(folder / (std::string(cursors[tool]) + ".bmp"), 16, 16, 1, true, cursor(tool));
        for (int scale : {1, 2})
        {
            const std::string suffix = scale == 2 ? "@2x.bmp" : ".bmp";
            write_bmp(folder / ("ErrorFilterThumbnail" + suffix), 48, 48, scale, false, error_tile(48));
            write_bmp(folder / ("ErrorPresetThumbnail" + suffix), 84, 84, scale, false, error_tile(84));
            write_bmp(folder / ("FavoritesIcon" + suffix), 11, 11, scale, false, badge(0));
            write_bmp(folder / ("SearchIcon" + suffix), 11, 11, scale, false, badge(1));
            write_bmp(folder / ("RecentIcon" + suffix), 11, 11, scale, false, badge(2));
        }
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
