// Pixel drawing into the bitmaps of drawn controls: anti-aliased lines, frames blended over what
// is there, filled rectangles, checkerboards under transparent colours, gradients, faded borders
// and masked pictures. A wrapper bitmap holds bytes red, green, blue and a fourth byte per pixel,
// row 0 at the top. Functions named "scaled" and those taking Rect work in points (converted with
// the bitmap's scale, truncated toward zero); the others work in pixels. Pixel rectangles are
// half-open unless said otherwise. Nothing is ever written outside the bitmap.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/SystemColors.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls
{

class MaskedBitmap;

// A colour of doubles 0..1.
struct RealColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

namespace Utils
{

using WrapperBitmap = BitmapWrapper::PixelBitmap;

// The 32-bit value whose bytes in memory are red, green, blue and the fourth byte.
std::uint32_t make_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t fourth = 0);

// Clips the segment to the rectangle in place; false when nothing of it lies inside.
bool clip_line(const Zelk::Graphics::IntRect& rect, Zelk::Graphics::IntPoint& p0, Zelk::Graphics::IntPoint& p1);
// Opaque anti-aliased line, both end points included; thick adds the same line one pixel further
// (right for steep lines, down for the others).
void draw_line(WrapperBitmap& bitmap, Zelk::Graphics::IntPoint p0, Zelk::Graphics::IntPoint p1, std::uint32_t color,
               bool thick);
// The same line laid over the pixels with the fourth byte of the colour as alpha.
void draw_line_alpha(WrapperBitmap& bitmap, Zelk::Graphics::IntPoint p0, Zelk::Graphics::IntPoint p1,
                     std::uint32_t color, bool thick);
void draw_scaled_opaque_line(WrapperBitmap& bitmap, const Zelk::Graphics::Point& a, const Zelk::Graphics::Point& b,
                             std::uint32_t color, bool thick);
void draw_scaled_line(WrapperBitmap& bitmap, const Zelk::Graphics::Point& a, const Zelk::Graphics::Point& b,
                      std::uint32_t color, bool thick);

// Lines through the four corners, the right and bottom pixels included.
void draw_rect_outline(WrapperBitmap& bitmap, const Zelk::Graphics::Rect& rect, std::uint32_t color);
// The outline, then the inside (left and top moved in by one pixel) filled with the fill value.
void draw_filled_frame(WrapperBitmap& bitmap, const Zelk::Graphics::Rect& rect, std::uint32_t color,
                       std::uint32_t fill);
// A one-pixel ring blended with the colour's alpha; inner_ring adds a ring one pixel further in.
void draw_bitmap_frame(WrapperBitmap& bitmap, const Zelk::Graphics::Rect& rect, const RealColor& color,
                       bool inner_ring);
// The one-pixel outline of a rectangle whose right and bottom are included, blended by the factor
// toward the colour's red, green and blue. Zelk::ArgumentError "Rectangle does not fit into the
// bitmap rectangle." for coordinates outside 0..width and 0..height.
void blend_rect_outline(WrapperBitmap& bitmap, const Zelk::Graphics::IntRect& rect, const RealColor& color,
                        double factor);
void blend_rect_outline_bgra(Zelk::Graphics::BitmapBGRA_U8& bitmap, const Zelk::Graphics::IntRect& rect,
                             const RealColor& color, double factor);

// Sets every pixel of the rectangle within the bitmap.
void fill_bitmap_rect(WrapperBitmap& bitmap, const Zelk::Graphics::IntRect& rect, std::uint32_t value);
// The grey of the colour's mean times its alpha; the rectangle must lie inside the bitmap.
void fill_rect_grey(WrapperBitmap& bitmap, const RealColor& color, const Zelk::Graphics::IntRect& rect);
// The colour laid over a light and dark checkerboard by its alpha (solid from alpha 1 on).
void fill_checker_rect(WrapperBitmap& bitmap, const RealColor& color, const Zelk::Graphics::IntRect& rect,
                       Zelk::Graphics::IntPoint origin, Zelk::Graphics::IntPoint cell_size);
// A horizontal gradient from a at the left column to b at the right one.
void fill_gradient_columns(WrapperBitmap& bitmap, const Zelk::Graphics::IntRect& rect, const RealColor& a,
                           const RealColor& b);
// Blends the pixels within width pixels of the bitmap's edge toward the colour.
void fade_bitmap_border(WrapperBitmap& bitmap, RGBColor color, int width, double factor);

// Draws the zoom level with its top-left corner at the point.
void draw_masked_bitmap(BitmapWrapper& wrapper, const Zelk::Graphics::Point& point, const MaskedBitmap& masked,
                        unsigned level);
// Moved in by dx on each side when at least 2 × dx wide, and by dy when at least 2 × dy high.
Zelk::Graphics::Rect deflate_rect(const Zelk::Graphics::Rect& rect, Zelk::Graphics::UserInt dx,
                                  Zelk::Graphics::UserInt dy);
// Smooth fall-off from 1 (d < -1.5) to 0 (d > 1.5): the complement of the integral of the
// quadratic B-spline.
double spline_falloff(double d);

} // namespace Utils

} // namespace Controls
