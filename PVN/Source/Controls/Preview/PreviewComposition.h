// Raw-pixel steps of the preview's offscreen composition: the one-pixel frame blended toward the
// border colour, the soft shadow from the zoom level's tables, a column mixed toward grey (the split
// divider) and the grid lines of the curve picture. Every step is clipped to a view rectangle and
// changes only the three colour bytes of a pixel.
#pragma once

#include "Controls/Preview/PreviewShadowTables.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls::PreviewComposition
{

using Bitmap = Zelk::Graphics::BitmapRGBA_U8;
using Zelk::Graphics::IntRect;

// Three colour bytes.
struct Color
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The pixel's colour bytes moved toward the colour by the factor (halves to even).
void mix_pixel(std::uint8_t* pixel, Color color, double factor);

// The frame of an image whose frame rectangle is (left, top, left + width, top + height): four
// lines just outside it, each pixel mixed toward the colour. A content of another size (tiled
// view) continues the frame's sides down or right to the content's edge and closes it there.
void draw_frame(Bitmap& bitmap, const IntRect& view, int left, int top, int width, int height, int content_width,
                int content_height, Color color, double mix);

// The shadow around the same rectangle: bands beside the four sides and a corner square round each
// corner of the frame's outline, each pixel multiplied by its table factor (16.16 fixed point).
void draw_shadow(Bitmap& bitmap, const IntRect& view, int left, int top, int width, int height,
                 const PreviewShadowTables::Profile& profile, const PreviewShadowTables::Corner& corner);

// A column of pixels from top to bottom (exclusive) mixed toward the colour.
void mix_column(Bitmap& bitmap, const IntRect& view, int x, int top, int bottom, Color color, double factor);

// The curve picture's grid: n - 1 rows and n - 1 columns of the square, mixed toward the colour
// by 0.05 and 0.15 alternately (single precision).
void draw_grid(Bitmap& bitmap, const IntRect& square, int divisions, Color color);

} // namespace Controls::PreviewComposition
