// Draws the filter editor workspace's mark pictures and cursors into a folder: the connector nose,
// drag grip and input arrow (white shapes the workspace tints), the lock marks, the connection
// warning, the HDR highlights, and the five tool cursors, each at scale 1 and as its "@2x" twin.
// Shapes are described in points and sampled 4 x 4 per pixel, so both scales show the same picture.
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatTGA.h"
#include "Zelk_IO/File.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace
{

// Paints small pictures from formulas and saves each at two sizes. A picture is a function from a
// point to a colour, put together from tests for rounded boxes, triangles and circles. draw()
// samples it and averages the samples; write_mark() and write_cursor() call draw() once per scale
// and store the result under the name that scaled_name() makes. main() holds the shapes and runs
// them all inside run_tool(), so the first exception ends the work with status 1 and the pictures
// after it are not written.
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0;
};

// The colour of a point (x, y in points) of the picture.
using Shader = std::function<Rgba(double x, double y)>;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The radius may be at most half of the shorter side, because std::clamp() needs its lower bound
// not above its upper one. Points on the border count as inside.
bool inside_rounded_rect(double x, double y, double l, double t, double r, double b, double radius)
{
    if (x < l || x > r || y < t || y > b)
        return false;
    // The nearest point of the box shrunk by the radius: beside a corner this is the centre of the
    // corner's circle. For the box 0.5, 1.0, 14.0, 14.0 with radius 5, the corner point (0.5, 1.0)
    // gets (5.5, 6.0), and 25 + 25 > 25 puts it outside.
    const double cx = std::clamp(x, l + radius, r - radius);
    const double cy = std::clamp(y, t + radius, b - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Compares on which side of each edge the point lies. Both signs together mean outside, so the
// corners may be given in either turning direction, and a zero, for a point on an edge's line,
// does not exclude it.
bool inside_triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        return (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
    };
    const double d1 = side(x, y, ax, ay, bx, by);
    const double d2 = side(x, y, bx, by, cx, cy);
    const double d3 = side(x, y, cx, cy, ax, ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Samples the shader 4 x 4 per pixel into a BGRA bitmap of the size in points at the scale.
Zelk::Graphics::BitmapBGRA_U8 draw(int width, int height, int scale, const Shader& shader)
{
    Zelk::Graphics::BitmapBGRA_U8 picture(width * scale, height * scale);
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    // Samples sit in the middle of their sub-squares, at 0.125, 0.375, 0.625 and
                    // 0.875 of a pixel. Dividing by the scale turns pixels back into points, so
                    // pixel 10 at scale 2 covers points 5 to 5.5.
                    const Rgba c = shader((x + (sx + 0.5) / 4) / scale, (y + (sy + 0.5) / 4) / scale);
                    // Weighting colour by alpha keeps clear samples, whose colour is black, from
                    // darkening the edges. A pixel with 8 white and 8 clear samples sums to r = 8
                    // and a = 8, which gives full white 255 at alpha 128.
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            uint8_t* p = picture.get_row_data(y) + 4 * x;
            const double a = sum.a / 16;
            // Dividing by the summed alpha undoes the weighting; a pixel without coverage has no
            // colour to recover and takes 0 instead of dividing by zero. The bytes go blue, green,
            // red, alpha.
            p[0] = static_cast<uint8_t>(std::lround(255 * clamp01(a > 0 ? sum.b / sum.a : 0)));
            p[1] = static_cast<uint8_t>(std::lround(255 * clamp01(a > 0 ? sum.g / sum.a : 0)));
            p[2] = static_cast<uint8_t>(std::lround(255 * clamp01(a > 0 ? sum.r / sum.a : 0)));
            p[3] = static_cast<uint8_t>(std::lround(255 * clamp01(a)));
        }
    return picture;
}

std::wstring scaled_name(const std::filesystem::path& folder, const std::wstring& name, int scale,
                         const std::wstring& extension)
{
    return (folder / (name + (scale == 2 ? L"@2x" : L"") + extension)).wstring();
}

void write_mark(const std::filesystem::path& folder, const std::wstring& name, int width, int height,
                const Shader& shader)
{
    for (int scale : {1, 2})
    {
        Zelk::Graphics::BitmapBGRA_U8 picture = draw(width, height, scale, shader);
        Zelk::IO::File file(scaled_name(folder, name, scale, L".tga"), Zelk::IO::File::mode_create);
        Zelk::Graphics::write_tga(picture, file, Zelk::Graphics::tga_32_bits_alpha, true);
        file.release();
    }
}

void write_cursor(const std::filesystem::path& folder, const std::wstring& name, const Shader& shader)
{
    for (int scale : {1, 2})
    {
        // Cursors share one size of 16 x 16 points, 32 x 32 pixels for the twin, so whatever a
        // shader paints beyond 16 is cut off.
        Zelk::Graphics::BitmapBGRA_U8 picture = draw(16, 16, scale, shader);
        Zelk::IO::File file(scaled_name(folder, name, scale, L".bmp"), Zelk::IO::File::mode_create);
        Zelk::Graphics::write_bmp(picture, file, Zelk::Graphics::bmp_32_bits, true, true);
        file.release();
    }
}

const Rgba white{1, 1, 1, 1};
const Rgba black{0, 0, 0, 1};
const Rgba clear{0, 0, 0, 0};

// A black outline one point wide around a white shape.
Rgba outlined(bool outer, bool inner)
{
    return inner ? white : outer ? black : clear;
}

// The magnifier of the zoom cursors: a lens with a handle and an optional sign.
Shader magnifier(int sign)
{
    return [sign](double x, double y) {
        const double dx = x - 6.5, dy = y - 6.5;
        const double d = std::sqrt(dx * dx + dy * dy);
        // The handle runs along the diagonal from about (10, 10) to (14.5, 14.5). Its start lies
        // under the lens, which is tested first and hides it.
        const bool handle_outer = x + y > 20 && x + y < 29 && std::fabs(x - y) < 2.6 && x < 15.5;
        const bool handle_inner = x + y > 21 && x + y < 28 && std::fabs(x - y) < 1.4 && x < 14.5;
        if (d <= 6.0)
        {
            const bool ring = d >= 4.2;
            // The horizontal stroke, drawn for any sign but 0; the vertical one below is added for
            // a positive sign alone. So 1 shows a plus, -1 a minus and 0 an empty lens.
            const bool plus = sign != 0 && std::fabs(dy) < 0.7 && std::fabs(dx) < 3.0;
            const bool bar = sign > 0 && std::fabs(dx) < 0.7 && std::fabs(dy) < 3.0;
            if (ring || plus || bar)
                return d >= 5.2 || d <= 3.4 ? black : black;
            return Rgba{1, 1, 1, 0.85};
        }
        if (d <= 7.0)
            return white;
        return outlined(handle_outer, handle_inner);
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s marks-folder\n", argv[0]);
        return 2;
    }
    return run_tool("Drawing the workspace marks", [&]() -> int {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        // The output nose: a tab with a rounded outer end, 14 x 15.
        write_mark(folder, L"ConnectorNose", 14, 15, [](double x, double y) {
            return inside_rounded_rect(x, y, 0.5, 1.0, 14.0, 14.0, 5.0) ? white : clear;
        });
        // The grip shown beside the nose: three dots above each other, 9 x 17.
        write_mark(folder, L"NoseDrag", 9, 17, [](double x, double y) {
            for (double cy : {4.0, 8.5, 13.0})
                if ((x - 4.5) * (x - 4.5) + (y - cy) * (y - cy) <= 2.6)
                    return white;
            return clear;
        });
        // The arrow at a fed input, pointing into the box, 11 x 9.
        write_mark(folder, L"ConnectorArrow", 11, 9, [](double x, double y) {
            return inside_triangle(x, y, 0.5, 4.5, 10.5, 0.5, 10.5, 8.5) ? white : clear;
        });
        auto lock = [](double alpha) {
            return [alpha](double x, double y) {
                const bool body = inside_rounded_rect(x, y, 2.5, 7.0, 13.5, 15.0, 1.5);
                const double dx = x - 8.0, dy = y - 6.5;
                const double d = std::sqrt(dx * dx + dy * dy);
                // The ring reaches half a point below the body's top at 7.0, so no gap shows
                // between them; the body, tested first, covers the overlap.
                const bool shackle = y <= 7.5 && d >= 2.6 && d <= 4.4;
                const bool keyhole = (x - 8) * (x - 8) + (y - 10.5) * (y - 10.5) <= 1.4 ||
                                     (std::fabs(x - 8) < 0.6 && y > 10.5 && y < 13.2);
                if (body)
                    return keyhole ? Rgba{0.25, 0.2, 0.1, alpha} : Rgba{0.95, 0.75, 0.2, alpha};
                if (shackle)
                    return Rgba{0.35, 0.35, 0.38, alpha};
                return clear;
            };
        };
        write_mark(folder, L"LockPreview", 16, 16, lock(1.0));
        // draw() divides the alpha out of the colour, so this lock keeps the hues of the one above
        // and only its alpha drops, to 115 inside the shape.
        write_mark(folder, L"LockPreviewTransparent", 16, 16, lock(0.45));
        // A red triangle with an exclamation mark, 11 x 11.
        write_mark(folder, L"ConnectionWarning", 11, 11, [](double x, double y) {
            if (!inside_triangle(x, y, 5.5, 0.3, 10.8, 10.5, 0.2, 10.5))
                return clear;
            const bool mark = (std::fabs(x - 5.5) < 0.75 && y > 3.2 && y < 7.4) ||
                              ((x - 5.5) * (x - 5.5) + (y - 8.9) * (y - 8.9) < 0.7);
            return mark ? white : Rgba{0.9, 0.05, 0.05, 1};
        });
        // The HDR highlights: a spectrum strip (not tinted).
        auto spectrum = [](double height, double start) {
            return [height, start](double x, double y) {
                const double t = y / height;
                // The hue covers 300 degrees and stops short of the full circle, so the strip does
                // not return to its first colour: from 0 it starts red, is green at 120 and blue
                // at 240, and ends in magenta.
                const double h = start + t * 300.0;
                auto channel = [h](double offset) {
                    return clamp01(std::fabs(std::fmod(h / 60.0 + offset, 6.0) - 3.0) - 1.0);
                };
                (void)x;
                return Rgba{channel(0), channel(4), channel(2), 0.9};
            };
        };
        write_mark(folder, L"HDRInputHighlight", 7, 13, [s = spectrum(13, 0)](double x, double y) {
            return inside_rounded_rect(x, y, 0.5, 0.5, 6.5, 12.5, 2.0) ? s(x, y) : clear;
        });
        write_mark(folder, L"HDROutputHighlight", 5, 33, [s = spectrum(33, 0)](double x, double y) {
            return inside_rounded_rect(x, y, 0.5, 0.5, 4.5, 32.5, 2.0) ? s(x, y) : clear;
        });

        // Cursors, hot spot (4, 4).
        write_cursor(folder, L"Hand", [](double x, double y) {
            const bool palm_outer = inside_rounded_rect(x, y, 3.0, 6.0, 14.0, 15.5, 3.0);
            const bool palm_inner = inside_rounded_rect(x, y, 4.0, 7.0, 13.0, 14.5, 2.2);
            for (double fx : {4.0, 6.7, 9.4, 12.1})
            {
                // The first finger starts lower than the other three. Fingers are tested before
                // the palm, so their black sides stay visible over it down to y = 9.
                const double top = fx == 4.0 ? 4.5 : 2.0;
                if (inside_rounded_rect(x, y, fx - 1.2, top, fx + 1.2, 9.0, 1.2))
                    return inside_rounded_rect(x, y, fx - 0.5, top + 0.7, fx + 0.5, 9.0, 0.5) ? white : black;
            }
            return outlined(palm_outer, palm_inner);
        });
        write_cursor(folder, L"Connect", [](double x, double y) {
            // An arrow head toward the hot spot with a small plug behind it.
            const bool head_outer = inside_triangle(x, y, 3.0, 3.0, 11.0, 5.0, 5.0, 11.0);
            // The hot spot (4, 4) falls in the black tip, as the white begins at (4.6, 4.6).
            const bool head_inner = inside_triangle(x, y, 4.6, 4.6, 9.4, 5.8, 5.8, 9.4);
            const bool plug_outer = inside_rounded_rect(x, y, 8.0, 8.0, 15.0, 15.0, 2.0);
            const bool plug_inner = inside_rounded_rect(x, y, 9.0, 9.0, 14.0, 14.0, 1.5);
            if (head_outer)
                return outlined(true, head_inner);
            return outlined(plug_outer, plug_inner);
        });
        write_cursor(folder, L"Zoom", magnifier(1));
        write_cursor(folder, L"ZoomOut", magnifier(-1));
        write_cursor(folder, L"ZoomEmpty", magnifier(0));
        return 0;
    });
}
