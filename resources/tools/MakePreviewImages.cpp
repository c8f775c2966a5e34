// Draws the eight built-in preview pictures and writes every rendition that the standard image table names:
// source images (24-bit TGA opaque, 32-bit TGA with alpha transparent), preset thumbnails (84 x 84), filter
// thumbnails (48 x 48), library previews (512 x 512) and download window previews (256 x 256), each with an
// opaque BMP, a transparent TGA and a mask BMP (24 bits, grey: the picture's coverage, white inside).
// Usage: pvn-preview-images program-folder   (the files go to program-folder/Previews)
//
// The files are checked by their signatures, so they must come out the same to the byte on every machine:
// the pictures are drawn with integer arithmetic only (no library maths, no floating point), by coverage
// counting over a fixed grid of sub-samples.
#include "PVNCommon/StandardImages.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatTGA.h"
#include "Zelk_IO/File.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using i64 = std::int64_t;

// Pictures are drawn in a square of EXTENT x EXTENT units, origin at the top left, y downwards.
constexpr int EXTENT = 4096;

// Rendition sizes in pixels and sub-samples per pixel side.
constexpr int SOURCE_SIZE = 512;
constexpr int SOURCE_SAMPLES = 4;
// The download window's previews are 331 pixels a side, which no whole reduction of the source grid gives.
constexpr int DOWNLOAD_SIZE = 331;
constexpr int DOWNLOAD_SAMPLES = 4;
constexpr int PRESET_SIZE = 84;
constexpr int PRESET_SAMPLES = 6;
constexpr int FILTER_SIZE = 48;
constexpr int FILTER_SAMPLES = 8;

// ---------------------------------------------------------------------------------------------
// Drawing helpers

struct Colour
{
    int r, g, b;
};

// One point of a picture: its colour, and how much of it belongs to the picture's subject (0 background,
// 255 solid subject; in between for see-through parts). The opaque rendition shows the colour everywhere,
// the transparent one only the subject, with the cover as alpha.
struct Sample
{
    Colour colour;
    int cover;
};

Sample back(Colour colour)
{
    return {colour, 0};
}

Sample solid(Colour colour)
{
    return {colour, 255};
}

i64 sq(i64 v)
{
    return v * v;
}

int clamp_channel(i64 v)
{
    return static_cast<int>(std::clamp<i64>(v, 0, 255));
}

// a + (b - a) * t / range in 16-bit fixed point, with t clamped to 0..range (one division per call: the
// pictures call this for nearly every sample).
Colour mix(Colour a, Colour b, i64 t, i64 range)
{
    const i64 f = std::clamp<i64>(t, 0, range) * 65536 / range;
    return {clamp_channel(a.r + ((b.r - a.r) * f >> 16)), clamp_channel(a.g + ((b.g - a.g) * f >> 16)),
            clamp_channel(a.b + ((b.b - a.b) * f >> 16))};
}

// The colour scaled by percent / 100.
Colour scale(Colour c, int percent)
{
    const i64 f = i64(percent) * 65536 / 100;
    return {clamp_channel(c.r * f >> 16), clamp_channel(c.g * f >> 16), clamp_channel(c.b * f >> 16)};
}

int isqrt(i64 v)
{
    i64 r = 0;
    i64 bit = i64(1) << 40;
    while (bit > v)
        bit >>= 2;
    while (bit != 0)
    {
        if (v >= r + bit)
        {
            v -= r + bit;
            r = (r >> 1) + bit;
        }
        else
            r >>= 1;
        bit >>= 2;
    }
    return static_cast<int>(r);
}

// 0 at multiples of the period, rising linearly to amplitude half-way between.
int tri_wave(int v, int period, int amplitude)
{
    int m = v % period;
    if (m < 0)
        m += period;
    return static_cast<int>(i64(amplitude) * (m < period / 2 ? m : period - m) / (period / 2));
}

bool in_circle(int x, int y, int cx, int cy, int r)
{
    return sq(x - cx) + sq(y - cy) <= sq(r);
}

bool in_ellipse(int x, int y, int cx, int cy, int rx, int ry)
{
    return sq(i64(x - cx) * ry) + sq(i64(y - cy) * rx) <= sq(i64(rx) * ry);
}

// An ellipse whose axes are turned by the direction (a, b) of length c (a Pythagorean triple).
bool in_turned_ellipse(int x, int y, int cx, int cy, int rx, int ry, int a, int b, int c)
{
    const int u = ((x - cx) * a + (y - cy) * b) / c;
    const int v = (-(x - cx) * b + (y - cy) * a) / c;
    return in_ellipse(u, v, 0, 0, rx, ry);
}

bool in_rect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

i64 edge(int x, int y, int ax, int ay, int bx, int by)
{
    return i64(bx - ax) * (y - ay) - i64(by - ay) * (x - ax);
}

bool in_triangle(int x, int y, int ax, int ay, int bx, int by, int cx, int cy)
{
    const i64 e1 = edge(x, y, ax, ay, bx, by);
    const i64 e2 = edge(x, y, bx, by, cx, cy);
    const i64 e3 = edge(x, y, cx, cy, ax, ay);
    return (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
}

// The position along the segment a-b in 0..steps when the point lies within half_width of it, else -1.
int along_segment(int x, int y, int ax, int ay, int bx, int by, int half_width, int steps)
{
    const i64 dx = bx - ax;
    const i64 dy = by - ay;
    const i64 length2 = dx * dx + dy * dy;
    const i64 t = (x - ax) * dx + (y - ay) * dy;
    if (t < 0 || t > length2)
        return -1;
    const i64 cross = (x - ax) * dy - (y - ay) * dx;
    if (sq(cross) > sq(half_width) * length2)
        return -1;
    return static_cast<int>(t * steps / length2);
}

// Darkens towards the rim of a round body: 100 % at the centre, 100 - depth % at distance r.
Colour round_shade(Colour c, int x, int y, int cx, int cy, int r, int depth)
{
    const i64 d2 = std::min(sq(x - cx) + sq(y - cy), sq(r));
    return scale(c, static_cast<int>(100 - depth * d2 / sq(r)));
}

// ---------------------------------------------------------------------------------------------
// The pictures

// A red and white ring buoy floating on rippled water.
Sample lifesaver(int x, int y)
{
    const int dx = x - 2048;
    const int dy = y - 2048;
    const i64 d2 = sq(dx) + sq(dy);
    if (d2 <= sq(1560) && d2 >= sq(1500))
        return solid({205, 185, 140}); // rope around the rim
    if (d2 < sq(1500) && d2 >= sq(820))
    {
        const int quadrant = dx >= 0 ? (dy >= 0 ? 0 : 3) : (dy >= 0 ? 1 : 2);
        const bool first_half = (quadrant % 2 == 0) == (std::abs(dx) >= std::abs(dy));
        const int octant = 2 * quadrant + (first_half ? 0 : 1);
        const Colour band = octant % 2 == 0 ? Colour{215, 35, 35} : Colour{245, 244, 238};
        const int offset = std::abs(isqrt(d2) - 1160);
        Colour shaded = scale(band, static_cast<int>(100 - 30 * sq(offset) / sq(340)));
        // Light from the top left.
        if (in_circle(x, y, 1500, 1500, 260) && d2 >= sq(1000) && d2 <= sq(1350))
            shaded = mix(shaded, {255, 255, 255}, 1, 2);
        return solid(shaded);
    }
    Colour water = mix({60, 140, 200}, {15, 60, 120}, y, EXTENT);
    if ((y + tri_wave(x, 640, 120)) % 320 < 28)
        water = mix(water, {150, 200, 235}, 1, 2);
    const i64 s2 = sq(dx - 120) + sq(dy - 160);
    if (s2 < sq(1500) && s2 >= sq(820))
        water = scale(water, 75);
    return back(water);
}

// A garlic bulb on a wooden board.
Sample garlic(int x, int y)
{
    if (in_rect(x, y, 1990, 520, 2106, 900))
        return solid(mix({190, 170, 120}, {225, 215, 190}, y - 520, 380)); // dry stem
    const bool neck = in_triangle(x, y, 1700, 1700, 2396, 1700, 2048, 780);
    const bool middle = in_ellipse(x, y, 2048, 2450, 1100, 1000);
    const bool left = in_ellipse(x, y, 1450, 2520, 700, 880);
    const bool right = in_ellipse(x, y, 2646, 2520, 700, 880);
    if (neck || middle || left || right)
    {
        Colour skin = mix({248, 242, 232}, {214, 200, 190}, y - 1000, 2500);
        // Faint purple veins running down each clove.
        const int across = middle ? x - 2048 : left ? x - 1450 : right ? x - 2646 : x - 2048;
        if (tri_wave(across, 330, 165) < 14 && y > 1500)
            skin = mix(skin, {185, 150, 190}, 1, 2);
        if (!middle && (left || right))
            skin = scale(skin, 93);
        return solid(skin);
    }
    if (in_ellipse(x, y, 2048, 3440, 420, 110))
        return solid({160, 135, 100}); // root plate
    Colour wood = mix({190, 140, 90}, {140, 95, 55}, x + y, 2 * EXTENT);
    if ((y + tri_wave(x, 1400, 90)) % 230 < 14)
        wood = scale(wood, 85);
    if (in_ellipse(x, y, 2100, 3500, 1700, 220))
        wood = scale(wood, 80); // shadow
    return back(wood);
}

// A strawberry milkshake with cream, a cherry and a striped straw.
Sample milkshake(int x, int y)
{
    // Cherry stem, cherry and its highlight.
    if (along_segment(x, y, 2060, 700, 2260, 380, 22, 1) >= 0)
        return solid({90, 120, 40});
    if (in_circle(x, y, 2048, 850, 190))
        return solid(in_circle(x, y, 1985, 785, 55) ? Colour{255, 205, 210}
                                                    : round_shade({200, 20, 40}, x, y, 2048, 850, 190, 35));
    // Straw.
    const int stripe = along_segment(x, y, 2300, 1500, 2900, 420, 70, 9);
    if (stripe >= 0)
        return solid(stripe % 2 == 0 ? Colour{230, 50, 70} : Colour{250, 250, 250});
    // Cream.
    if (in_circle(x, y, 1720, 1450, 330) || in_circle(x, y, 2376, 1450, 330) || in_circle(x, y, 2048, 1280, 390))
        return solid(mix({255, 253, 245}, {228, 222, 210}, y - 900, 900));
    // Glass: a trapezoid from 1350..2746 at the top to 1650..2446 at the bottom, then the foot.
    if (y >= 1500 && y < 3600)
    {
        const int inset = 300 * (y - 1500) / 2100;
        if (x >= 1350 + inset && x < 2746 - inset)
        {
            const bool rim = x < 1350 + inset + 60 || x >= 2746 - inset - 60;
            Colour milk = mix({250, 200, 215}, {232, 140, 170}, y - 1500, 2100);
            if (rim)
                milk = mix(milk, {255, 255, 255}, 1, 2);
            if (x >= 1500 + inset && x < 1580 + inset && y > 1700)
                milk = mix(milk, {255, 255, 255}, 2, 3); // reflection
            return solid(milk);
        }
    }
    if (in_rect(x, y, 1980, 3600, 2116, 3760) || in_ellipse(x, y, 2048, 3800, 520, 90))
        return solid({225, 235, 240});
    Colour wall = mix({250, 190, 200}, {250, 225, 180}, x + y, 2 * EXTENT);
    if ((x / 512 + y / 512) % 2 == 0)
        wall = scale(wall, 96);
    if (y > 3700)
        wall = mix({205, 160, 150}, {170, 120, 115}, y - 3700, 396); // table top
    return back(wall);
}

// A kingfisher perched on a branch.
Sample kingfisher(int x, int y)
{
    const Colour blue = {30, 130, 205};
    const Colour orange = {232, 120, 40};
    // Eye, beak, head.
    if (in_circle(x, y, 1380, 1500, 75))
        return solid(in_circle(x, y, 1360, 1478, 22) ? Colour{255, 255, 255} : Colour{15, 15, 20});
    if (in_triangle(x, y, 1080, 1480, 1090, 1690, 230, 1640))
        return solid(y < 1590 ? Colour{40, 35, 35} : Colour{70, 50, 45});
    if (in_circle(x, y, 1500, 1600, 470))
    {
        if (in_ellipse(x, y, 1560, 1720, 260, 110))
            return solid(orange); // cheek
        if (in_ellipse(x, y, 1380, 1880, 160, 110))
            return solid({245, 240, 225}); // throat
        return solid(round_shade(blue, x, y, 1450, 1450, 600, 30));
    }
    // Tail, body, legs.
    if (in_triangle(x, y, 2700, 2450, 3500, 3350, 3150, 3450))
        return solid(scale(blue, 85));
    if (in_turned_ellipse(x, y, 2150, 2300, 950, 560, 4, 3, 5))
    {
        // Back above the body's axis, belly below.
        const i64 side = i64(-(x - 2150)) * 3 + i64(y - 2300) * 4;
        if (side < 700)
        {
            Colour back_colour = round_shade(blue, x, y, 2050, 2150, 1000, 35);
            if ((x + y) % 260 < 40 && side < 300)
                back_colour = mix(back_colour, {120, 210, 240}, 1, 2); // feather bands
            return solid(back_colour);
        }
        return solid(round_shade(orange, x, y, 2150, 2300, 1000, 30));
    }
    if (in_rect(x, y, 1980, 2750, 2040, 3020) || in_rect(x, y, 2200, 2750, 2260, 3000))
        return solid({215, 80, 40});
    // Branch and a twig.
    const int branch = along_segment(x, y, 200, 3120, 3900, 2880, 130, 40);
    if (branch >= 0)
        return solid(branch % 7 == 0 ? Colour{95, 65, 40} : Colour{120, 82, 50});
    if (along_segment(x, y, 3200, 2930, 3700, 2500, 45, 1) >= 0)
        return solid({110, 76, 48});
    Colour forest = mix({80, 140, 85}, {25, 60, 35}, y, EXTENT);
    if (in_circle(x, y, 600, 700, 380) || in_circle(x, y, 3300, 900, 520) || in_circle(x, y, 2900, 1900, 260))
        forest = mix(forest, {170, 210, 150}, 1, 3); // light through the leaves
    return back(forest);
}

// A ladybug on a leaf.
Sample ladybug(int x, int y)
{
    const Colour black = {20, 20, 22};
    // Antennae and legs.
    if (along_segment(x, y, 1850, 900, 1500, 420, 22, 1) >= 0 || along_segment(x, y, 2246, 900, 2596, 420, 22, 1) >= 0)
        return solid(black);
    for (int side = -1; side <= 1; side += 2)
        for (int leg = 0; leg < 3; ++leg)
            if (along_segment(x, y, 2048 + side * 900, 1800 + leg * 600, 2048 + side * 1350, 1650 + leg * 750, 30, 1) >=
                0)
                return solid(black);
    // Head with its white eye dots.
    if (in_ellipse(x, y, 2048, 1150, 600, 420))
        return solid(in_circle(x, y, 1810, 1000, 90) || in_circle(x, y, 2286, 1000, 90) ? Colour{245, 245, 240}
                                                                                        : black);
    if (in_circle(x, y, 2048, 2300, 1150))
    {
        if (std::abs(x - 2048) < 24 && y > 1300)
            return solid(black);
        const bool spot = in_circle(x, y, 1560, 1950, 210) || in_circle(x, y, 2536, 1950, 210) ||
                          in_circle(x, y, 1420, 2650, 230) || in_circle(x, y, 2676, 2650, 230) ||
                          in_circle(x, y, 1760, 3150, 170) || in_circle(x, y, 2336, 3150, 170) ||
                          in_circle(x, y, 2048, 1500, 180);
        if (spot)
            return solid(black);
        Colour shell = round_shade({215, 30, 25}, x, y, 1850, 2050, 1500, 40);
        if (in_ellipse(x, y, 1650, 1750, 260, 130))
            shell = mix(shell, {255, 230, 225}, 1, 2); // gloss
        return solid(shell);
    }
    const Colour ground = mix({150, 200, 110}, {90, 140, 70}, x + y, 2 * EXTENT);
    if (in_turned_ellipse(x, y, 2048, 2048, 2300, 1500, 3, 4, 5))
    {
        Colour leaf = mix({110, 185, 70}, {55, 130, 45}, y, EXTENT);
        if (std::abs((x - 2048) * 4 - (y - 2048) * 3) < 100)
            leaf = mix(leaf, {190, 230, 150}, 1, 2); // middle vein
        return back(leaf);
    }
    return back(ground);
}

// A striped lionfish with spiny fins in deep water.
Sample lionfish(int x, int y)
{
    const Colour red = {200, 70, 40};
    const Colour cream = {248, 236, 222};
    // Eye.
    if (in_circle(x, y, 1230, 2060, 110))
        return solid(in_circle(x, y, 1230, 2060, 55) ? Colour{15, 10, 10} : Colour{160, 40, 30});
    // Body with vertical stripes.
    if (in_ellipse(x, y, 2048, 2200, 1120, 600))
    {
        const Colour band = ((x + tri_wave(y, 600, 90)) / 150) % 2 == 0 ? red : cream;
        return solid(round_shade(band, x, y, 2000, 2050, 1250, 30));
    }
    // Tail.
    if (in_triangle(x, y, 3050, 2200, 3750, 1650, 3750, 2750))
        return solid(((x + y) / 120) % 2 == 0 ? red : cream);
    // Dorsal spines and pectoral fins, each a thin striped spike.
    for (int i = 0; i < 7; ++i)
    {
        const int base = 1350 + i * 240;
        const int along = along_segment(x, y, base, 1750, base - 150 + (i % 2) * 60, 620 + (i % 3) * 120, 34, 8);
        if (along >= 0)
            return solid(along % 2 == 0 ? red : cream);
    }
    for (int i = 0; i < 5; ++i)
    {
        const int along = along_segment(x, y, 1750, 2600, 1000 + i * 380, 3750 - (i % 2) * 150, 40, 6);
        if (along >= 0)
            return solid(along % 2 == 0 ? scale(red, 90) : cream);
    }
    if (in_triangle(x, y, 1650, 2650, 1000, 3650, 2700, 3500))
        return {mix({200, 120, 110}, {120, 80, 110}, y - 2650, 1000), 150}; // fin membrane
    Colour sea = mix({30, 80, 145}, {5, 20, 55}, y, EXTENT);
    if (tri_wave(x + y / 3, 900, 100) > 88)
        sea = mix(sea, {90, 150, 200}, 1, 4); // light rays
    return back(sea);
}

// A round tree on a meadow under a sunny sky.
Sample tree(int x, int y)
{
    // Apples, crown, trunk.
    if (in_circle(x, y, 1500, 1700, 95) || in_circle(x, y, 2500, 1500, 95) || in_circle(x, y, 2200, 2200, 95) ||
        in_circle(x, y, 1800, 2450, 95))
        return solid({210, 35, 30});
    const bool crown = in_circle(x, y, 2048, 1450, 850) || in_circle(x, y, 1450, 1900, 650) ||
                       in_circle(x, y, 2650, 1900, 650) || in_circle(x, y, 2048, 2150, 650) ||
                       in_circle(x, y, 1550, 1150, 520) || in_circle(x, y, 2550, 1150, 520);
    if (crown)
    {
        Colour leaves = mix({110, 185, 70}, {40, 110, 35}, y - 600, 2200);
        if (tri_wave(x * 3 + y, 700, 100) > 92)
            leaves = scale(leaves, 85);
        return solid(leaves);
    }
    if (y >= 2300 && y < 3500)
    {
        const int inset = 70 * (y - 2300) / 1200;
        if (x >= 1860 - inset && x < 2236 + inset)
            return solid((x + tri_wave(y, 500, 30)) % 70 < 14 ? Colour{90, 60, 38} : Colour{125, 85, 52});
    }
    if (in_ellipse(x, y, 2048, 3500, 250, 60))
        return solid({110, 75, 45}); // root flare
    if (y >= 3000)
    {
        Colour grass = mix({120, 175, 75}, {70, 125, 50}, y - 3000, 1096);
        if (in_ellipse(x, y, 2200, 3520, 1000, 140))
            grass = scale(grass, 75);
        return back(grass);
    }
    if (in_circle(x, y, 3500, 650, 260))
        return back({255, 225, 110});
    Colour sky = mix({100, 160, 230}, {215, 235, 250}, y, 3000);
    if (in_ellipse(x, y, 700, 800, 420, 130) || in_ellipse(x, y, 900, 700, 260, 140))
        sky = mix(sky, {255, 255, 255}, 3, 4);
    return back(sky);
}

// A white window in a brick wall; the glass lets the background through in the transparent version.
Sample window(int x, int y)
{
    const Colour frame = {242, 242, 236};
    if (in_rect(x, y, 780, 3360, 3316, 3540))
        return solid(mix({235, 235, 230}, {185, 185, 180}, y - 3360, 180)); // sill
    if (in_rect(x, y, 900, 620, 3196, 3360))
    {
        // Four panes inside a frame of 140 units and a cross of 100.
        const bool pane_x = (x >= 1040 && x < 1998) || (x >= 2098 && x < 3056);
        const bool pane_y = (y >= 760 && y < 1940) || (y >= 2040 && y < 3220);
        if (!(pane_x && pane_y))
            return solid(x < 940 || y < 660 ? scale(frame, 92) : frame);
        Colour glass = mix({120, 175, 225}, {205, 225, 245}, y - 760, 2460);
        if (tri_wave(x + y, 1600, 100) > 86)
            glass = mix(glass, {255, 255, 255}, 1, 2); // reflection
        return {glass, 120};
    }
    // Bricks of 512 x 192 units with 24-unit joints, every other course shifted by half a brick.
    const int course = y / 192;
    const int shifted = x + (course % 2) * 256;
    if (y % 192 < 24 || shifted % 512 < 24)
        return back({200, 195, 185});
    const int brick = (shifted / 512) * 7 + course * 13;
    return back(scale({175, 82, 60}, 88 + (brick % 5) * 5));
}

using Painter = Sample (*)(int x, int y);

const std::map<std::wstring, Painter>& painters()
{
    static const std::map<std::wstring, Painter> map = {
        {L"Lifesaver", lifesaver}, {L"Garlic", garlic},     {L"Milkshake", milkshake}, {L"Kingfisher", kingfisher},
        {L"Ladybug", ladybug},     {L"Lionfish", lionfish}, {L"Tree", tree},           {L"Window", window}};
    return map;
}

// ---------------------------------------------------------------------------------------------
// Rendering

// Sums over the sub-samples of one pixel: all colours, colours weighted by cover, and covers.
struct Sums
{
    std::uint32_t colour[3] = {};
    std::uint32_t covered[3] = {};
    std::uint32_t cover = 0;
};

struct Grid
{
    int size = 0;
    std::uint32_t samples = 0; // sub-samples summed per pixel
    std::vector<Sums> pixels;
};

bool same(const Sample& a, const Sample& b)
{
    return a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b && a.cover == b.cover;
}

void add(Sums& sums, const Sample& s, std::uint32_t times)
{
    const int channels[3] = {s.colour.r, s.colour.g, s.colour.b};
    for (int c = 0; c < 3; ++c)
    {
        sums.colour[c] += static_cast<std::uint32_t>(channels[c]) * times;
        sums.covered[c] += static_cast<std::uint32_t>(channels[c] * s.cover) * times;
    }
    sums.cover += static_cast<std::uint32_t>(s.cover) * times;
}

// With `adaptive`, a pixel whose four corner sub-samples agree takes their value for all its sub-samples;
// only pixels on an edge or a colour step are sampled in full. Features of the pictures are many pixels
// wide at the sizes this is used for.
Grid render(Painter paint, int size, int samples, bool adaptive)
{
    Grid grid{size, static_cast<std::uint32_t>(samples * samples), std::vector<Sums>(std::size_t(size) * size)};
    const i64 positions = i64(size) * samples;
    std::vector<int> coordinates(static_cast<std::size_t>(positions));
    for (i64 k = 0; k < positions; ++k)
        coordinates[static_cast<std::size_t>(k)] = static_cast<int>((2 * k + 1) * EXTENT / (2 * positions));
    const int last = samples - 1;
    for (int py = 0; py < size; ++py)
    {
        const int* ys = &coordinates[std::size_t(py) * samples];
        for (int px = 0; px < size; ++px)
        {
            const int* xs = &coordinates[std::size_t(px) * samples];
            Sums& sums = grid.pixels[std::size_t(py) * size + px];
            if (adaptive)
            {
                const Sample corner = paint(xs[0], ys[0]);
                if (same(corner, paint(xs[last], ys[0])) && same(corner, paint(xs[0], ys[last])) &&
                    same(corner, paint(xs[last], ys[last])))
                {
                    add(sums, corner, grid.samples);
                    continue;
                }
            }
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    add(sums, paint(xs[sx], ys[sy]), 1);
        }
    }
    return grid;
}

std::uint8_t rounded(std::uint32_t sum, std::uint32_t count)
{
    return static_cast<std::uint8_t>((sum + count / 2) / count);
}

struct Rendition
{
    Zelk::Graphics::BitmapRGB_U8 opaque;
    Zelk::Graphics::BitmapRGBA_U8 transparent;
    Zelk::Graphics::BitmapGREY_U8 mask;

    explicit Rendition(const Grid& grid)
        : opaque(grid.size, grid.size), transparent(grid.size, grid.size), mask(grid.size, grid.size)
    {
        for (int y = 0; y < grid.size; ++y)
        {
            std::uint8_t* rgb = opaque.get_row_data(y);
            std::uint8_t* rgba = transparent.get_row_data(y);
            std::uint8_t* grey = mask.get_row_data(y);
            for (int x = 0; x < grid.size; ++x)
            {
                const Sums& sums = grid.pixels[std::size_t(y) * grid.size + x];
                const std::uint8_t alpha = rounded(sums.cover, grid.samples);
                for (int c = 0; c < 3; ++c)
                {
                    rgb[3 * x + c] = rounded(sums.colour[c], grid.samples);
                    // Straight colour: the subject's own colour, black where nothing of it is.
                    rgba[4 * x + c] = sums.cover == 0 ? 0 : rounded(sums.covered[c], sums.cover);
                }
                rgba[4 * x + 3] = alpha;
                grey[x] = alpha;
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Writing

void write_file(const std::filesystem::path& path, Zelk::Graphics::BitmapBase& bitmap, bool alpha)
{
    const bool bmp = path.extension() == ".bmp";
    if (!bmp && path.extension() != ".tga")
        throw Zelk::ArgumentError(L"Unexpected preview file type: " + path.wstring());
    if (bmp && alpha)
        throw Zelk::ArgumentError(L"A preview with transparency cannot be stored as BMP: " + path.wstring());
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    try
    {
        if (bmp)
            Zelk::Graphics::write_bmp(bitmap, file, Zelk::Graphics::bmp_24_bits, true, true);
        else
            Zelk::Graphics::write_tga(bitmap, file,
                                      alpha ? Zelk::Graphics::tga_32_bits_alpha : Zelk::Graphics::tga_24_bits, true);
    }
    catch (...)
    {
        file.release();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    file.release();
    make_resource_readable(path);
}

class PreviewWriter
{
public:
    explicit PreviewWriter(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    void write(const std::wstring& relative_path, Zelk::Graphics::BitmapBase& bitmap, bool alpha)
    {
        // Both versions of a picture name the same mask: it is written once.
        if (!m_written.insert(relative_path).second)
            return;
        write_file(m_folder / relative_path, bitmap, alpha);
    }

    // The image of one id and, for the opaque version, the shared mask.
    void write_files(const PVN::StandardImageFiles& files, Rendition& rendition, bool opaque)
    {
        if (opaque)
            write(files.image_file, rendition.opaque, false);
        else
            write(files.image_file, rendition.transparent, true);
        write(files.mask_file, rendition.mask, false);
    }

private:
    std::filesystem::path m_folder;
    std::set<std::wstring> m_written;
};

void write_picture(PreviewWriter& writer, Painter paint, const PVN::StandardImageListEntry& opaque,
                   const PVN::StandardImageListEntry& transparent)
{
    const Grid source_grid = render(paint, SOURCE_SIZE, SOURCE_SAMPLES, true);
    Rendition source(source_grid);
    Rendition download(render(paint, DOWNLOAD_SIZE, DOWNLOAD_SAMPLES, true));
    Rendition preset(render(paint, PRESET_SIZE, PRESET_SAMPLES, false));
    Rendition filter(render(paint, FILTER_SIZE, FILTER_SAMPLES, false));

    writer.write(opaque.file_name, source.opaque, false);
    writer.write(transparent.file_name, source.transparent, true);
    for (const auto* entry : {&opaque, &transparent})
    {
        const bool is_opaque = entry == &opaque;
        writer.write_files(PVN::get_preset_thumbnail_images().at(entry->id), preset, is_opaque);
        writer.write_files(PVN::get_filter_thumbnail_images().at(entry->id), filter, is_opaque);
        const PVN::StandardImageSignedFiles& library = PVN::get_library_preview_images().at(entry->id);
        writer.write_files({library.image_file, library.mask_file}, source, is_opaque);
        writer.write_files(PVN::get_download_form_preview_images().at(entry->id), download, is_opaque);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s program-folder\n", argv[0]);
        return 2;
    }
    return run_tool("Drawing the preview images", [&]() -> int {
        const std::filesystem::path folder = argv[1];
        const auto& opaque = PVN::get_opaque_standard_image_list();
        const auto& transparent = PVN::get_transparent_standard_image_list();
        std::vector<Painter> pictures;
        for (std::size_t i = 0; i < opaque.size(); ++i)
        {
            const auto found = painters().find(opaque[i].display_name);
            if (found == painters().end() || i >= transparent.size() ||
                transparent[i].display_name != opaque[i].display_name)
            {
                std::fprintf(stderr, "No picture for the standard image '%ls'\n", opaque[i].id.c_str());
                return 1;
            }
            pictures.push_back(found->second);
            // Every file of the table lies in one folder ("Previews/...").
            std::filesystem::create_directories((folder / opaque[i].file_name).parent_path());
        }
        // The pictures are independent (each has its own files, masks included): one thread each.
        std::vector<std::exception_ptr> failures(pictures.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            threads.emplace_back([&, i] {
                try
                {
                    PreviewWriter writer(folder);
                    write_picture(writer, pictures[i], opaque[i], transparent[i]);
                }
                catch (...)
                {
                    failures[i] = std::current_exception();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        return 0;
    });
}
