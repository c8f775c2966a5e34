// Draws the small interface pictures of the desktop program into its "Resources" folder: the plus, minus and
// HDR labels of value controls (black marks on a transparent ground), the cross of close buttons (black on
// white), the cursors of drags (a dragged sheet, with a plus for a copy, and a struck circle where nothing
// can be dropped), the warning marks of export rows (an amber triangle with "!" where alpha is lost, a blue
// circle with "i" where HDR colours are), the marks of menu buttons (three lines over a small triangle for the
// presets, the triangle alone for a map control's images; dark grey, and light grey in their disabled forms), the rotation cursors of the lighting preview (a horizontal and a
// vertical double arrow, a ring) and its menu button (the menu mark on a light tile, brighter when highlighted),
// each at single and double density ("@2x").
//
//   pvn-interface-images program-folder
#include "resources/tools/AlphaBitmapFile.h"
#include "resources/tools/ResourceFiles.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include "ResourceFiles.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A picture of points drawn as rows of characters: '#' a mark, anything else ground.
using Pattern = std::vector<std::string>;

const Pattern PLUS = {"..#..", "..#..", "#####", "..#..", "..#.."};
const Pattern MINUS = {"#####"};
const Pattern HDR = {
    "#...#.####..####.", "#...#.#...#.#...#", "#####.#...#.####.", "#...#.#...#.#..#.", "#...#.####..#...#",
};

void write_picture(const std::filesystem::path& path, Zelk::Graphics::BitmapBase& bitmap, bool alpha)
{
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_tga(bitmap, file, alpha ? Zelk::Graphics::tga_32_bits_alpha : Zelk::Graphics::tga_24_bits,
                              true);
    closer.close();
    make_resource_readable(path);
}

// Each point of the pattern becomes scale x scale pixels.
void write_label(const std::filesystem::path& folder, const std::string& name, const Pattern& pattern, int scale)
{
    const int width = static_cast<int>(pattern.front().size()) * scale;
    const int height = static_cast<int>(pattern.size()) * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < width; ++x)
        {
            const bool mark = pattern[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)] == '#';
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
            row[x * 4 + 3] = mark ? 255 : 0;
        }
    }
    write_picture(folder / (name + (scale == 2 ? "@2x.tga" : ".tga")), bitmap, true);
}

// A diagonal cross, two points thick, in the middle eight points of a 20 by 20 picture.
void write_cross(const std::filesystem::path& folder, int scale)
{
    const int size = 20 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            const double px = (x + 0.5) / scale;
            const double py = (y + 0.5) / scale;
            const bool inside = px >= 6 && px <= 14 && py >= 6 && py <= 14;
            const bool on_line = std::abs(px - py) <= 0.9 || std::abs(px + py - 20) <= 0.9;
            const std::uint8_t value = inside && on_line ? 0 : 255;
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = value;
            row[x * 4 + 3] = 255;
        }
    }
    write_picture(folder / (scale == 2 ? "Cross@2x.tga" : "Cross.tga"), bitmap, false);
}

// A 20 by 20 point mark as PNG with its transparency: inside(x, y) in points gives the ground's colour or the
// sign's (0 for outside); each pixel averages 4 x 4 samples.
void write_mark(const std::filesystem::path& folder, const std::string& name, int scale,
                const std::function<int(double, double)>& inside, const std::uint8_t ground[3])
{
    const int size = 20 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            double cover = 0;
            double sign = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const int kind = inside((x + (sx + 0.5) / 4) / scale, (y + (sy + 0.5) / 4) / scale);
                    cover += kind != 0 ? 1 : 0;
                    sign += kind == 2 ? 1 : 0;
                }
            const double sign_share = cover > 0 ? sign / cover : 0;
            for (int c = 0; c < 3; ++c)
            {
                const double colour = ground[c] * (1 - sign_share) + (name == "Triangle" ? 0 : 255) * sign_share;
                row[x * 4 + c] = static_cast<std::uint8_t>(std::lround(colour));
            }
            row[x * 4 + 3] = static_cast<std::uint8_t>(std::lround(cover / 16 * 255));
        }
    }
    const std::filesystem::path path = folder / (name + (scale == 2 ? "@2x.png" : ".png"));
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_best);
    closer.close();
    make_resource_readable(path);
}

// 1 the ground of the mark, 2 its sign, 0 outside.
int triangle_mark(double x, double y)
{
    const double top = 2, bottom = 18;
    if (y < top || y > bottom || std::abs(x - 10) > (y - top) * 9 / 16)
        return 0;
    const bool bar = std::abs(x - 10) <= 1.1 && y >= 7 && y <= 13.5;
    const bool dot = std::hypot(x - 10, y - 15.8) <= 1.2;
    return bar || dot ? 2 : 1;
}

int info_mark(double x, double y)
{
    if (std::hypot(x - 10, y - 10) > 8.5)
        return 0;
    const bool stem = std::abs(x - 10) <= 1.1 && y >= 8.5 && y <= 15;
    const bool dot = std::hypot(x - 10, y - 5.8) <= 1.3;
    return stem || dot ? 2 : 1;
}

// A 16 by 16 point cursor picture with its transparency (32-bit BMP with alpha).
void write_cursor(const std::filesystem::path& folder, const std::string& name, const Pattern& pattern, int scale)
{
    const int size = 16 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            const char point = pattern[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
            const std::uint8_t value = point == '#' ? 0 : 255;
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = value;
            row[x * 4 + 3] = point == '#' || point == 'o' ? 255 : 0;
        }
    }
    write_bmp_with_alpha(folder / (name + (scale == 2 ? "@2x.bmp" : ".bmp")), bitmap);
}

// '#' outline, 'o' white fill, '.' transparent.
const Pattern DRAG = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#ooo####........", "#o#o#...........", "##.#o#..........", "....#o#.........",
    ".....##.........", "................", "................", "................",
};
const Pattern DRAG_COPY = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#...###..",
    "#ooo####...#o#..", "#o#o#....###o###", "##.#o#...#ooooo#", "....#o#..###o###",
    ".....##....#o#..", "...........###..", "................", "................",
};
const Pattern DECLINED = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#...####..", "#oooooo#.#oooo#.",
    "#ooo####.#o##o#.", "#o#o#...#o#o#o#.", "##.#o#..#o#o#o#.", "....#o#.#o##o#..",
    ".....##..#oooo#.", "..........####..", "................", "................",
};

// The marks of menu buttons, 13 by 13 points: '#' the mark, '.' transparent. The presets' menu: three lines over a
// small triangle; a map control's image menu: the small triangle alone.
const Pattern MENU_MARK = {
    ".............", ".............", "..#########..", ".............", "..#########..",
    ".............", "..#########..", ".............", "...#######...", "....#####....",
    ".....###.....", "......#......", ".............",
};
const Pattern ARROW_MARK = {
    ".............", ".............", ".............", ".............", "..#########..",
    "...#######...", "....#####....", ".....###.....", "......#......", ".............",
    ".............", ".............", ".............",
};

// A menu mark in the grey given, as a 32-bit BMP with its alpha or, for the disabled form, a PNG with its
// transparency.
void write_menu_mark(const std::filesystem::path& folder, const std::string& name, const Pattern& pattern,
                     std::uint8_t grey, bool png, int scale)
{
    const int size = 13 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            const bool mark = pattern[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)] == '#';
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = grey;
            row[x * 4 + 3] = mark ? 255 : 0;
        }
    }
    const std::filesystem::path path = folder / (name + (scale == 2 ? "@2x" : "") + (png ? ".png" : ".bmp"));
    if (!png)
    {
        write_bmp_with_alpha(path, bitmap);
        return;
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_best);
    closer.close();
    make_resource_readable(path);
}

// A 24 by 24 point cursor (32-bit BMP with alpha): white where inside(x, y) holds (points), a black edge of one point
// around it, transparent elsewhere. The hot spot the preview gives is (12, 13).
void write_shape_cursor(const std::filesystem::path& folder, const std::string& name, int scale,
                        const std::function<bool(double, double)>& inside)
{
    const int size = 24 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = inside(px + dx, py + dy);
            const bool fill = inside(px, py);
            const std::uint8_t value = fill ? 255 : 0;
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = value;
            row[x * 4 + 3] = fill || edge ? 255 : 0;
        }
    }
    write_bmp_with_alpha(folder / (name + (scale == 2 ? "@2x.bmp" : ".bmp")), bitmap);
}

// A double arrow along x through (12, 13), tips 10 points from the middle.
bool horizontal_arrow(double x, double y)
{
    const double dx = std::abs(x - 12), dy = std::abs(y - 13);
    return (dx <= 6 && dy <= 1.2) || (dx >= 5 && dx <= 10 && dy <= 10 - dx);
}

// The download window's presets cursor: a pointer whose tip is the hot spot (4, 4) and, below it to the right,
// a "next" chevron.
bool presets_pointer(double x, double y)
{
    const bool pointer = y >= 4 && y <= 17 && x >= 4 && x - 4 <= (y - 4) * 0.62;
    const double cx = x - 15, cy = std::abs(y - 17);
    const bool chevron = cy <= 4.5 && cx >= cy - 1.5 && cx <= cy + 1.5;
    return pointer || chevron;
}

bool rotation_ring(double x, double y)
{
    const double d = std::hypot(x - 12, y - 13);
    return (d >= 6 && d <= 8.2) || d <= 1.6;
}

// The lighting menu button, 18 by 18 points (32-bit TGA): the menu mark on a rounded light tile.
void write_lighting_menu_button(const std::filesystem::path& folder, const std::string& name, std::uint8_t tile,
                                std::uint8_t mark, int scale)
{
    const int size = 18 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < size; ++x)
        {
            const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
            // Distance outside the rounded square from 1 to 17 with corners of radius 3.
            const double qx = std::max(std::abs(px - 9) - 5, 0.0), qy = std::max(std::abs(py - 9) - 5, 0.0);
            const double outside = std::hypot(qx, qy) - 3;
            const int mx = static_cast<int>(std::floor(px - 2.5)), my = static_cast<int>(std::floor(py - 2.5));
            const bool on_mark = mx >= 0 && my >= 0 && mx < 13 && my < 13 &&
                                 MENU_MARK[static_cast<std::size_t>(my)][static_cast<std::size_t>(mx)] == '#';
            std::uint8_t value = tile, alpha = 255;
            if (outside > 0.5)
                alpha = 0;
            else if (outside > -0.5)
                value = 90;
            else if (on_mark)
                value = mark;
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = value;
            row[x * 4 + 3] = alpha;
        }
    }
    write_picture(folder / (name + (scale == 2 ? "@2x.tga" : ".tga")), bitmap, true);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s program-folder\n", argv[0]);
        return 2;
    }
    return run_tool("Drawing the interface images", [&]() -> int {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Resources";
        std::filesystem::create_directories(folder);
        for (int scale : {1, 2})
        {
            write_label(folder, "Plus", PLUS, scale);
            write_label(folder, "Minus", MINUS, scale);
            write_label(folder, "HDRLabel", HDR, scale);
            write_cross(folder, scale);
            write_cursor(folder, "Drag", DRAG, scale);
            write_cursor(folder, "DragCopy", DRAG_COPY, scale);
            write_cursor(folder, "DeclinedDrag", DECLINED, scale);
            const std::uint8_t amber[3] = {240, 176, 0};
            const std::uint8_t blue[3] = {40, 110, 200};
            write_mark(folder, "Triangle", scale, triangle_mark, amber);
            write_mark(folder, "Info", scale, info_mark, blue);
            write_menu_mark(folder, "PresetMenu", MENU_MARK, 64, false, scale);
            write_menu_mark(folder, "PresetMenuDisabled", MENU_MARK, 170, true, scale);
            write_menu_mark(folder, "InputImageMenu", ARROW_MARK, 64, false, scale);
            write_menu_mark(folder, "InputImageMenuDisabled", ARROW_MARK, 170, true, scale);
            write_shape_cursor(folder, "RotateH", scale, horizontal_arrow);
            write_shape_cursor(folder, "RotateV", scale,
                               [](double x, double y) { return horizontal_arrow(y - 1, x + 1); });
            write_shape_cursor(folder, "Rotate", scale, rotation_ring);
            write_shape_cursor(folder, "Presets", scale, presets_pointer);
            write_lighting_menu_button(folder, "LightingMenuButton", 205, 40, scale);
            write_lighting_menu_button(folder, "HighlightedLightingMenuButton", 245, 0, scale);
        }
        return 0;
    });
}
