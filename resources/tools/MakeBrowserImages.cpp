// Draws the pictures of the main window into the program's "Resources" folder: the preview's tool cursors (hand,
// zoom in, zoom out, zoom limit, inspect), the thumbnails that stand for a filter or preset that cannot be
// rendered (a grey tile with a red cross), the favourites, search and recent badges of filter thumbnails, the
// category pictures (large, small and root), the lock and dice overlay icons, the clocks and tree triangles, and
// the pictures of the library's history buttons and of the preview's tool buttons (each with a disabled form).
// The file name's extension picks the format (BMP, PNG or TGA).
//
//   pvn-browser-images program-folder [contact-sheet.png]
#include "resources/tools/AlphaBitmapFile.h"
#include "resources/tools/ResourceFiles.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/FileFormatTGA.h"
#include "Zelk_IO/File.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Colour of a point (x, y in points, at the centre of a pixel): red, green, blue, alpha.
using Painter = std::function<void(double x, double y, std::uint8_t rgba[4])>;

// Computes the program's small interface pictures from formulas and writes them as image files, so
// that no drawn originals are needed. A Painter gives the colour of one point; some painters test
// coordinates directly, while others are built by layered from Shape functions that say whether a
// point is inside. main pairs each painter with a file name, size and scale, and write_picture
// samples it, picks the format and saves the file. Pictures at scale 2 are also kept in one shared
// list, which write_contact_sheet reads, so the sheet has to be written after them.
std::vector<Zelk::Graphics::BitmapRGBA_U8>& drawn_pictures()
{
    static std::vector<Zelk::Graphics::BitmapRGBA_U8> pictures;
    return pictures;
}

// Draws the picture at the scale; with `smooth` each pixel averages 4 x 4 samples (premultiplied), which
// gives the vector-style pictures their soft edges.
void write_picture(const std::filesystem::path& path, int width, int height, int scale, bool alpha,
                   const Painter& paint, bool smooth = false)
{
    // Width, height and the painter's coordinates are in points; only the bitmap is in pixels. A
    // 16-point picture at scale 2 thus has 32 pixels a side, with the same shapes drawn finer.
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width * scale, height * scale);
    const int samples = smooth ? 4 : 1;
    for (int y = 0; y < height * scale; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < width * scale; ++x)
        {
            double sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                {
                    std::uint8_t rgba[4] = {255, 255, 255, 255};
                    // Samples lie at the centres of equal parts of the pixel. Without smoothing,
                    // pixel 3 at scale 2 asks for the point 3.5 / 2 = 1.75; with it, the offsets
                    // in the pixel are 0.125, 0.375, 0.625 and 0.875.
                    paint((x + (sx + 0.5) / samples) / scale, (y + (sy + 0.5) / samples) / scale, rgba);
                    const double a = rgba[3] / 255.0;
                    // Colours are weighted by alpha so that the white of transparent samples does
                    // not bleed into edges. With 8 of 16 samples opaque at 60 and 8 transparent,
                    // the colour stays 60 * 8 / 8 = 60 and the alpha becomes 128; a plain average
                    // would give a pale fringe.
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += rgba[channel] * a;
                    sum[3] += a;
                }
            const double coverage = sum[3] / (samples * samples);
            // A pixel with no coverage has no colour to divide out, so it becomes white instead of
            // dividing by zero.
            for (int channel = 0; channel < 3; ++channel)
                row[x * 4 + channel] = static_cast<std::uint8_t>(sum[3] > 0 ? std::lround(sum[channel] / sum[3]) : 255);
            row[x * 4 + 3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    }
    const std::string extension = path.extension().string();
    // BMP files with alpha have a writer of their own that takes the path, so this branch ends
    // before a stream is opened on the same file. The bitmap may be moved into the list only once
    // it is written.
    if (extension == ".bmp" && alpha)
    {
        write_bmp_with_alpha(path, bitmap);
        if (scale == 2)
            drawn_pictures().push_back(std::move(bitmap));
        return;
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    // The extension is compared exactly, and whatever is neither ".png" nor ".tga" is written as a
    // BMP.
    if (extension == ".png")
        Zelk::Graphics::write_png(bitmap, file, alpha ? Zelk::Graphics::png_rgba : Zelk::Graphics::png_rgb,
                                  Zelk::Graphics::png_channel_8_bits, Zelk::Graphics::png_compression_best);
    else if (extension == ".tga")
        Zelk::Graphics::write_tga(bitmap, file, alpha ? Zelk::Graphics::tga_32_bits_alpha : Zelk::Graphics::tga_24_bits,
                                  false);
    else
        Zelk::Graphics::write_bmp(bitmap, file, alpha ? Zelk::Graphics::bmp_32_bits : Zelk::Graphics::bmp_24_bits, true,
                                  true);
    // Closed explicitly, so that the stream is finished before the next call works on the path.
    closer.close();
    make_resource_readable(path);
    if (scale == 2)
        drawn_pictures().push_back(std::move(bitmap));
}

// Every picture at scale 2 side by side on a light grey sheet, for a person to look at.
void write_contact_sheet(const std::filesystem::path& path)
{
    // Each cell is 176 pixels with a margin of 8, which leaves 160 for the picture.
    constexpr int CELL = 176;
    constexpr int COLUMNS = 10;
    const auto& pictures = drawn_pictures();
    // Rounds up to whole rows: the 66 pictures that main draws at scale 2 need (66 + 9) / 10 = 7
    // rows. The cursors are drawn at scale 1 only and so do not appear.
    const int rows = static_cast<int>((pictures.size() + COLUMNS - 1) / COLUMNS);
    Zelk::Graphics::BitmapRGBA_U8 sheet(CELL * COLUMNS, CELL * rows);
    for (int y = 0; y < sheet.get_height(); ++y)
    {
        std::uint8_t* row = sheet.get_row_data(y);
        for (int x = 0; x < sheet.get_width(); ++x)
            for (int channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = channel == 3 ? 255 : 236;
    }
    for (std::size_t index = 0; index < pictures.size(); ++index)
    {
        const auto& picture = pictures[index];
        // The index runs along the rows: picture 65 is in column 5 of row 6, so its left edge is 5
        // * 176 + 8 = 888 and its top 6 * 176 + 8 = 1064.
        const int left = static_cast<int>(index % COLUMNS) * CELL + 8;
        const int top = static_cast<int>(index / COLUMNS) * CELL + 8;
        // Both loops stop at 160 pixels, so a larger picture is cut and stays in its cell. The
        // 84-point preset tile has 168 pixels at scale 2 and shows without its last 8 rows and
        // columns.
        for (int y = 0; y < std::min(picture.get_height(), CELL - 16); ++y)
        {
            const std::uint8_t* in = picture.get_row_data(y);
            std::uint8_t* out = sheet.get_row_data(top + y) + left * 4;
            // Blends the picture over the sheet by its alpha, which makes soft edges visible: 60
            // at alpha 128 over 236 gives (60 * 128 + 236 * 127) / 255, rounded 148. The sheet's
            // own alpha stays 255.
            for (int x = 0; x < std::min(picture.get_width(), CELL - 16); ++x)
                for (int channel = 0; channel < 3; ++channel)
                    out[x * 4 + channel] = static_cast<std::uint8_t>(std::lround(
                        (in[x * 4 + channel] * in[x * 4 + 3] + out[x * 4 + channel] * (255 - in[x * 4 + 3])) / 255.0));
        }
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(sheet, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    closer.close();
}

// Writes all four channels, with alpha opaque unless given, so painters name an alpha only for
// what is see-through.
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
        // The band reaches from 4.7 to 6.3 around the centre. It is tested before the white inside
        // below, so the white shows only up to 4.7.
        const bool ring = std::abs(distance - 5.5) <= 0.8;
        // The tools 1, 2 and 3 get a diagonal handle to the lower right, and 3 has neither plus
        // nor minus in its ring. Tools 0 and 4 get a dot instead and come out as the same picture.
        const bool handle = tool != 0 && tool != 4 && x > 10.5 && y > 10.5 && std::abs(dx - dy) < 1.2 && x < 15;
        // Cursors are drawn without smoothing at scale 1, so pixel centres lie at dx = -0.5 and
        // 0.5. The limit of 0.6 takes in both, which makes the strokes two pixels thick.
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
        // The cross keeps to the middle 40 percent of the tile, and its strokes grow with it. For
        // 48 points it lies between 14.4 and 33.6 with a limit of 2.6 from each diagonal; for 84
        // points the limit is 4.1.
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

// The input editor's error sign: a red disc with a white exclamation mark. Keyed, what lies outside the disc has
// the key colour (magenta) that the editor draws transparent; otherwise it is transparent.
Painter error_sign(double size, bool keyed)
{
    return [size, keyed](double x, double y, std::uint8_t rgba[4]) {
        const double radius = size / 2;
        const double dx = x - radius;
        const double dy = y - radius;
        if (dx * dx + dy * dy > radius * radius)
        {
            // The key colour only works if it is exact, so a keyed sign must be drawn without
            // smoothing: averaged samples would mix red and magenta at the rim into colours that
            // are not the key.
            if (keyed)
                set(rgba, 255, 0, 255);
            else
                set(rgba, 255, 255, 255, 0);
            return;
        }
        // The mark scales with the sign but its bar never gets thinner than one point. At 16
        // points the bar is 2, the stroke runs from y 3.2 to 9.6 and the dot from 11.2 to 13.7.
        const double bar = std::max(1.0, size / 8);
        const bool column = std::abs(dx) < bar / 2 + 0.5;
        const bool mark =
            column && ((y > size * 0.2 && y < size * 0.6) || (y > size * 0.7 && y < size * 0.7 + bar + 0.5));
        if (mark)
            set(rgba, 255, 255, 255);
        else
            set(rgba, 210, 40, 30);
    };
}

// An 11-point round badge: a star (favourites), a lens (search) or a clock (recent).
Painter badge(int kind)
{
    return [kind](double x, double y, std::uint8_t rgba[4]) {
        const double dx = x - 5.5;
        const double dy = y - 5.5;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Outside the disc the badge is opaque white, not transparent, which suits the files main
        // writes from it without alpha.
        if (distance > 5.5)
        {
            set(rgba, 255, 255, 255);
            return;
        }
        bool mark = false;
        // The star's edge swings between radius 1.3 and 3.7 five times around the centre. One tip
        // points right, because the angle 0 lies along the x axis.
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

// ---------------------------------------------------------------------------------------------
// Vector-style pictures: layers of simple shapes in the picture's own units, the last layer that holds a point
// gives its colour; the rest stays transparent.

using Shape = std::function<bool(double x, double y)>;

struct Colour
{
    std::uint8_t r, g, b;
};

struct Layer
{
    Shape shape;
    Colour colour;
};

// Walks the layers from the last to the first and stops at the first hit, so later layers cover
// earlier ones without blending. Soft edges come only from the smoothing in write_picture. A point
// in no layer is transparent.
Painter layered(std::vector<Layer> layers)
{
    return [layers = std::move(layers)](double x, double y, std::uint8_t rgba[4]) {
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            if (layer->shape(x, y))
            {
                set(rgba, layer->colour.r, layer->colour.g, layer->colour.b);
                return;
            }
        set(rgba, 255, 255, 255, 0);
    };
}

Shape box(double left, double top, double right, double bottom, double radius = 0)
{
    return [=](double x, double y) {
        // Distances by which the point lies outside the rectangle shrunk by the radius; both are
        // above 0 only in the corners. In box(0, 0, 10, 10, 2) the point (1, 1) gives 1 + 1 <= 4
        // and is inside, while (0.2, 0.2) gives 6.48 and is cut off. With radius 0 both are 0 for
        // points inside and the corners stay square.
        const double dx = std::max({left + radius - x, x - (right - radius), 0.0});
        const double dy = std::max({top + radius - y, y - (bottom - radius), 0.0});
        return x >= left && x <= right && y >= top && y <= bottom && dx * dx + dy * dy <= radius * radius;
    };
}

Shape disc(double cx, double cy, double radius)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

// The radius is the middle of the band, with half the width on either side: ring(0.42, 0.42, 0.26,
// 0.14) covers the distances 0.19 to 0.33.
Shape ring(double cx, double cy, double radius, double width)
{
    return [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - radius) <= width / 2; };
}

// A stroke of the width between two points, with round ends.
Shape line(double x1, double y1, double x2, double y2, double width)
{
    return [=](double x, double y) {
        const double lx = x2 - x1;
        const double ly = y2 - y1;
        // The nearest place on the segment, as a fraction of its length. The clamp makes the ends
        // round: for the stroke from (8, 7) to (8, 14) the point (8, 15) gives 56 / 49, clamped to
        // 1, and its distance of 1 is within half of a width of 2.4. The two end points must
        // differ, since the squared length is the divisor.
        const double t = std::clamp(((x - x1) * lx + (y - y1) * ly) / (lx * lx + ly * ly), 0.0, 1.0);
        return std::hypot(x - (x1 + t * lx), y - (y1 + t * ly)) <= width / 2;
    };
}

Shape polygon(std::vector<std::pair<double, double>> points)
{
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            // Counts the edges crossed to the right of the point; an odd number means inside.
            // Comparing with > on both ends counts a corner at the point's height for one of two
            // edges passing through it, and skips level edges, so yj - yi is not zero in the
            // division. The list closes itself, as j starts at the last point.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

// The overlap of two shapes, used to cut one with the other, such as a ring with a box to leave
// only its upper arc.
Shape both(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}

Shape either(std::vector<Shape> shapes)
{
    return [shapes = std::move(shapes)](double x, double y) {
        for (const Shape& shape : shapes)
            if (shape(x, y))
                return true;
        return false;
    };
}

// A shape drawn in a unit square, placed at (left, top) with the side.
Shape placed(Shape unit, double left, double top, double side)
{
    // Maps the point back into the unit square instead of scaling the shape. With left 16.32 and
    // side 15.36, x = 24 becomes 7.68 / 15.36 = 0.5. The side must not be zero.
    return [=](double x, double y) { return unit((x - left) / side, (y - top) / side); };
}

// Emblems in the unit square.
Shape star_emblem()
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 10; ++i)
    {
        // Ten corners 36 degrees apart, alternating between tips and notches. y grows downwards,
        // so the start at -M_PI / 2 puts a tip at the top. The centre at 0.53 balances the height,
        // with the tips reaching from 0.03 to about 0.93.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 == 0 ? 0.5 : 0.21;
        points.emplace_back(0.5 + radius * std::cos(angle), 0.53 + radius * std::sin(angle));
    }
    return polygon(std::move(points));
}

Shape lens_emblem()
{
    return either({ring(0.42, 0.42, 0.26, 0.14), line(0.6, 0.6, 0.88, 0.88, 0.17)});
}

Shape clock_emblem()
{
    return either({ring(0.5, 0.5, 0.38, 0.12), line(0.5, 0.5, 0.5, 0.25, 0.11), line(0.5, 0.5, 0.68, 0.6, 0.11)});
}

Shape books_emblem()
{
    return either({box(0.12, 0.15, 0.3, 0.88, 0.03), box(0.38, 0.15, 0.56, 0.88, 0.03),
                   polygon({{0.62, 0.22}, {0.78, 0.17}, {0.94, 0.83}, {0.78, 0.88}})});
}

Shape artboard_emblem()
{
    // Four overlapping bars form a hollow frame around a small square; the gaps stay open because
    // either only joins shapes.
    return either({box(0.15, 0.15, 0.85, 0.27), box(0.15, 0.73, 0.85, 0.85), box(0.15, 0.15, 0.27, 0.85),
                   box(0.73, 0.15, 0.85, 0.85), box(0.38, 0.38, 0.62, 0.62)});
}

Shape home_emblem()
{
    return polygon({{0.5, 0.1}, {0.92, 0.5}, {0.78, 0.5}, {0.78, 0.9}, {0.22, 0.9}, {0.22, 0.5}, {0.08, 0.5}});
}

Shape person_emblem()
{
    // The shoulders are the top of a large disc, cut off level at 0.9. The disc starts at 0.53,
    // which leaves a narrow gap below the head that ends at 0.5.
    return either({disc(0.5, 0.3, 0.2), both(disc(0.5, 0.95, 0.42), box(0, 0, 1, 0.9))});
}

struct FolderStyle
{
    Colour front;
    Colour back;
};

constexpr FolderStyle BLUE{{88, 150, 222}, {52, 108, 182}};
constexpr FolderStyle TEAL{{52, 170, 152}, {28, 122, 108}};
constexpr FolderStyle BROWN{{190, 138, 92}, {140, 96, 56}};
constexpr FolderStyle YELLOW{{238, 188, 52}, {190, 140, 20}};
constexpr Colour WHITE{255, 255, 255};

// A folder filling the size, with a white emblem on its front (none when the emblem is empty).
Painter folder(double size, FolderStyle style, Shape emblem)
{
    // The order matters, as later layers cover earlier ones: the tab, then the back, then the
    // front. The front starts at 0.3 and the back at 0.22, so a strip of the darker colour stays
    // visible above the front.
    std::vector<Layer> layers{
        {placed(box(0.06, 0.14, 0.46, 0.34, 0.05), 0, 0, size), style.back},
        {placed(box(0.06, 0.22, 0.94, 0.86, 0.05), 0, 0, size), style.back},
        {placed(box(0.06, 0.3, 0.94, 0.86, 0.05), 0, 0, size), style.front},
    };
    // Passing nullptr makes an empty Shape, which tests as false here. It must not become a layer,
    // since calling an empty std::function throws.
    if (emblem)
        layers.push_back({placed(emblem, size * 0.34, size * 0.38, size * 0.32), WHITE});
    return layered(std::move(layers));
}

// Category pictures: types 1 to 9 as large folders, 10 to 18 the same small, 19 to 24 the roots.
Painter category_picture(int type)
{
    if (type >= 19)
    {
        // Both arrays are indexed by type - 19 and hold six elements in the order of the root
        // names in main, so the type must not exceed 24. The emblem of 13 points with a margin of
        // 1.5 sits in the middle of 16.
        const Shape emblems[] = {person_emblem(), artboard_emblem(), books_emblem(),
                                 star_emblem(),   lens_emblem(),     clock_emblem()};
        const Colour colours[] = {BLUE.back, TEAL.back, BROWN.back, YELLOW.back, BLUE.back, {70, 140, 80}};
        return layered({{placed(emblems[type - 19], 1.5, 1.5, 13), colours[type - 19]}});
    }
    // Small folders repeat the large ones: type 12 becomes kind 3, the brown folder with books, at
    // 16 points instead of 48.
    const int kind = type > 9 ? type - 9 : type;
    const double size = type > 9 ? 16 : 48;
    switch (kind)
    {
    case 1:
        return folder(size, BLUE, nullptr);
    case 2:
        return folder(size, TEAL, artboard_emblem());
    case 3:
        return folder(size, BROWN, books_emblem());
    case 4:
        return folder(size, BLUE, star_emblem());
    case 5:
        return folder(size, BLUE, lens_emblem());
    case 6:
        return folder(size, BLUE, clock_emblem());
    case 7:
        return folder(size, BLUE, home_emblem());
    case 8:
        return folder(size, TEAL, home_emblem());
    default:
        return folder(size, YELLOW, star_emblem());
    }
}

// A 13-point clock face filled from twelve o'clock for the minutes.
Painter clock_face(int minutes)
{
    const double sweep = minutes / 60.0 * 2 * M_PI;
    const Shape sector = [sweep](double x, double y) {
        // The swapped arguments and the negated y make the angle 0 at twelve o'clock and let it
        // grow clockwise. atan2 gives negative angles for the left half, which the next step moves
        // to between M_PI and 2 * M_PI. For 15 minutes the sweep is M_PI / 2, so (9, 4) at M_PI /
        // 4 is filled and (9, 9) at 3 * M_PI / 4 is not.
        double angle = std::atan2(x - 6.5, -(y - 6.5));
        if (angle < 0)
            angle += 2 * M_PI;
        return angle <= sweep;
    };
    // The discs shrink from layer to layer, which leaves a grey rim from radius 5.2 to 6.2 and a
    // white gap before the blue sector at 4.4.
    return layered({{disc(6.5, 6.5, 6.2), {110, 110, 110}},
                    {disc(6.5, 6.5, 5.2), WHITE},
                    {both(disc(6.5, 6.5, 4.4), sector), {88, 150, 222}}});
}

// The tree's 16-point expander: pointing right (collapsed) or down (expanded), darker under the pointer.
Painter triangle(bool down, bool selected)
{
    const Colour colour = selected ? Colour{40, 40, 40} : Colour{120, 120, 120};
    return layered({{down ? polygon({{4, 6}, {12, 6}, {8, 11}}) : polygon({{6, 4}, {11, 8}, {6, 12}}), colour}});
}

// The 8 x 9 overlay icons: 0 lock, 1 lock under the mouse, 2 open lock under the mouse, 3 dice under the mouse.
Painter overlay_icon(int kind)
{
    const Colour colour = kind == 0 ? Colour{130, 130, 130} : Colour{50, 50, 50};
    // The white dots come after the body, as the last layer that holds a point wins.
    if (kind == 3)
        return layered({{box(0.3, 1.3, 7.7, 8.7, 1.2), colour},
                        {either({disc(2.3, 3.3, 0.8), disc(4, 5, 0.8), disc(5.7, 6.7, 0.8)}), WHITE}});
    // The box keeps the part of the ring above 4.2, where the lock's body begins. The open lock
    // has its ring moved 1.8 to the right and 0.4 up; kinds 0 and 1 share the shape and differ in
    // colour.
    const Shape shackle =
        kind == 2 ? both(ring(5.8, 3.2, 2, 1.1), box(0, 0, 8, 4.2)) : both(ring(4, 3.6, 2.2, 1.1), box(0, 0, 8, 4.2));
    return layered({{shackle, colour}, {box(0.5, 4.2, 7.5, 8.8, 0.8), colour}});
}

// The 16-point button pictures: 0 back, 1 forward, 2 pan, 3 zoom, 4 inspect; disabled ones in light grey.
Painter button_picture(int kind, bool disabled)
{
    // The disabled form changes the colour alone, so both forms of a button keep the same outline.
    const Colour colour = disabled ? Colour{175, 175, 175} : Colour{60, 60, 60};
    Shape shape;
    switch (kind)
    {
    case 0:
        // Two strokes that meet at (5.5, 8); their round ends close the corner of the arrow.
        shape = either({line(10.5, 3.5, 5.5, 8, 2), line(5.5, 8, 10.5, 12.5, 2)});
        break;
    case 1:
        shape = either({line(5.5, 3.5, 10.5, 8, 2), line(10.5, 8, 5.5, 12.5, 2)});
        break;
    case 2:
        shape = either({line(8, 2.5, 8, 13.5, 1.5), line(2.5, 8, 13.5, 8, 1.5),
                        polygon({{8, 0.8}, {10.6, 3.8}, {5.4, 3.8}}), polygon({{8, 15.2}, {10.6, 12.2}, {5.4, 12.2}}),
                        polygon({{0.8, 8}, {3.8, 5.4}, {3.8, 10.6}}), polygon({{15.2, 8}, {12.2, 5.4}, {12.2, 10.6}})});
        break;
    case 3:
        shape = either({ring(6.5, 6.5, 4.6, 1.5), line(10, 10, 14.3, 14.3, 2.4), line(4.3, 6.5, 8.7, 6.5, 1.4),
                        line(6.5, 4.3, 6.5, 8.7, 1.4)});
        break;
    // Kinds 5 to 9 continue the list: select, lock, unlock, move up and move down, as in the
    // button names in main.
    case 5:
        // The selection arrow.
        shape = polygon({{4, 1.5}, {4, 13.5}, {7, 10.6}, {9.2, 15}, {11, 14.2}, {8.9, 9.8}, {12.8, 9.8}});
        break;
    case 6:
        // A closed padlock: both legs of the shackle in the body.
        shape = either({polygon({{3, 7.5}, {13, 7.5}, {13, 14.5}, {3, 14.5}}), line(5.5, 8, 5.5, 4.5, 1.6),
                        line(5.5, 4.5, 6.9, 2.4, 1.6), line(6.9, 2.4, 9.1, 2.4, 1.6), line(9.1, 2.4, 10.5, 4.5, 1.6),
                        line(10.5, 4.5, 10.5, 8, 1.6)});
        break;
    case 8:
        // Move up: an arrow pointing up.
        shape = either({polygon({{8, 2}, {13.5, 8}, {2.5, 8}}), line(8, 7, 8, 14, 2.4)});
        break;
    case 9:
        // Move down: an arrow pointing down.
        shape = either({polygon({{8, 14}, {2.5, 8}, {13.5, 8}}), line(8, 2, 8, 9, 2.4)});
        break;
    case 7:
        // An open padlock: the shackle lifted, its right leg out of the body.
        shape = either({polygon({{3, 7.5}, {13, 7.5}, {13, 14.5}, {3, 14.5}}), line(5.5, 8, 5.5, 2.8, 1.6),
                        line(5.5, 2.8, 6.9, 0.9, 1.6), line(6.9, 0.9, 9.1, 0.9, 1.6), line(9.1, 0.9, 10.5, 2.8, 1.6),
                        line(10.5, 2.8, 10.5, 4.6, 1.6)});
        break;
    // Kind 4, the inspect crosshair, is drawn here, and so is any number without a case of its
    // own.
    default:
        shape = either({ring(8, 8, 4.8, 1.4), line(8, 0.8, 8, 4.6, 1.4), line(8, 11.4, 8, 15.2, 1.4),
                        line(0.8, 8, 4.6, 8, 1.4), line(11.4, 8, 15.2, 8, 1.4), disc(8, 8, 1.3)});
        break;
    }
    return layered({{shape, colour}});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "Usage: %s program-folder [contact-sheet.png]\n", argv[0]);
        return 2;
    }
    return run_tool("Drawing the browser images", [&]() -> int {
        // Inside this lambda the name hides the function folder(); the folder pictures are reached
        // through category_picture instead.
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Resources";
        std::filesystem::create_directories(folder);
        // The position of a name is its type minus 1, so the order must match category_picture:
        // nine large folders, the same nine small, then the six roots.
        const std::string category_files[] = {"FolderThumbnail",
                                              "ProjectFolderThumbnail",
                                              "LibraryFolderThumbnail",
                                              "FavoritesFolderThumbnail",
                                              "SearchFolderThumbnail",
                                              "RecentFolderThumbnail",
                                              "DefaultFolderThumbnail",
                                              "ProjectDefaultFolderThumbnail",
                                              "FavoritesDefaultFolderThumbnail",
                                              "FolderThumbnailSmall",
                                              "ProjectFolderThumbnailSmall",
                                              "LibraryFolderThumbnailSmall",
                                              "FavoritesFolderThumbnailSmall",
                                              "SearchFolderThumbnailSmall",
                                              "RecentFolderThumbnailSmall",
                                              "DefaultFolderThumbnailSmall",
                                              "ProjectDefaultFolderThumbnailSmall",
                                              "FavoritesDefaultFolderThumbnailSmall",
                                              "CustomThumbnailRoot",
                                              "ProjectFolderThumbnailRoot",
                                              "LibraryThumbnailRoot",
                                              "FavoritesFolderThumbnailRoot",
                                              "SearchFolderThumbnailRoot",
                                              "RecentFolderThumbnailRoot"};
        // The order gives the tool numbers that cursor() tests.
        const char* cursors[] = {"Hand", "Zoom", "ZoomOut", "ZoomEmpty", "Inspect"};
        for (int tool = 0; tool < 5; ++tool)
            write_picture(folder / (std::string(cursors[tool]) + ".bmp"), 16, 16, 1, true, cursor(tool));
        for (int scale : {1, 2})
        {
            const std::string suffix = scale == 2 ? "@2x.bmp" : ".bmp";
            const std::string suffix_png = scale == 2 ? "@2x.png" : ".png";
            write_picture(folder / ("ErrorFilterThumbnail" + suffix), 48, 48, scale, false, error_tile(48));
            write_picture(folder / ("ErrorPresetThumbnail" + suffix), 84, 84, scale, false, error_tile(84));
            // Drawn keyed and without smoothing because this file has no alpha channel; the small
            // sign below has one and is smoothed instead.
            write_picture(folder / ("ErrorIconBig" + suffix), 16, 16, scale, false, error_sign(16, true));
            write_picture(folder / (scale == 2 ? "ErrorSmall@2x.tga" : "ErrorSmall.tga"), 9, 9, scale, true,
                          error_sign(9, false), true);
            write_picture(folder / ("FavoritesIcon" + suffix), 11, 11, scale, false, badge(0));
            write_picture(folder / ("SearchIcon" + suffix), 11, 11, scale, false, badge(1));
            write_picture(folder / ("RecentIcon" + suffix), 11, 11, scale, false, badge(2));
            for (int type = 1; type <= 24; ++type)
            {
                const int size = type <= 9 ? 48 : 16;
                write_picture(folder / (category_files[type - 1] + suffix_png), size, size, scale, true,
                              category_picture(type), true);
            }
            const char* overlays[] = {"lock", "lock-over", "unlock-over", "dice-over"};
            for (int kind = 0; kind < 4; ++kind)
                write_picture(folder / (overlays[kind] + suffix_png), 8, 9, scale, true, overlay_icon(kind), true);
            for (int minutes : {7, 15, 22, 30, 37, 45, 52})
                write_picture(folder / (std::to_string(minutes) + (scale == 2 ? "@2x.tga" : ".tga")), 13, 13, scale,
                              true, clock_face(minutes), true);
            write_picture(folder / ("TriangleDown" + suffix_png), 16, 16, scale, true, triangle(true, false), true);
            write_picture(folder / ("TriangleRight" + suffix_png), 16, 16, scale, true, triangle(false, false), true);
            write_picture(folder / ("TriangleDownSelected" + suffix_png), 16, 16, scale, true, triangle(true, true),
                          true);
            write_picture(folder / ("TriangleRightSelected" + suffix_png), 16, 16, scale, true, triangle(false, true),
                          true);
            // The index of a name is the kind passed to button_picture, so a new button needs its
            // name here, its case there and a higher loop limit.
            const char* buttons[] = {"BackButton",   "ForwardButton", "PanButton",    "ZoomButton", "InspectButton",
                                     "SelectButton", "LockButton",    "UnlockButton", "InputsUp",   "InputsDown"};
            for (int kind = 0; kind < 10; ++kind)
            {
                // The enabled form is a BMP with alpha and the disabled one a PNG, so the two take
                // different writers in write_picture.
                write_picture(folder / (buttons[kind] + suffix), 16, 16, scale, true, button_picture(kind, false),
                              true);
                write_picture(folder / (std::string(buttons[kind]) + "Disabled" + suffix_png), 16, 16, scale, true,
                              button_picture(kind, true), true);
            }
        }
        // Comes last because the sheet shows only the pictures collected so far.
        if (argc == 3)
            write_contact_sheet(argv[2]);
        return 0;
    });
}
