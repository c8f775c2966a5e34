// Pixel work shared by the workspace's items: the scratch canvas an item renders into, gradient bands,
// the copy into a cached bitmap and the soft corners of boxes.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/SystemColors.h"

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zelk
{
class NativeFont;
}

namespace Controls
{

class MaskedBitmap;

namespace WorkspaceDrawing
{

struct Color
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Rounds to the nearest integer, halves to the even neighbour.
uint8_t round_byte(double value);
// A scratch canvas of the size in points at the scale, every pixel the colour with that fourth byte.
std::unique_ptr<BitmapWrapper> make_scratch(double width, double height, int32_t scale, Color color,
                                            uint8_t fourth = 255);
// One pixel column after another from the start colour toward one step short of the end colour, over
// the rectangle in points.
void gradient_band(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color start, Color end);
// Fills the rectangle in points with a colour.
void fill(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color color);
// Blends the rectangle in points toward the colour by alpha (0..255).
void blend(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color color, uint8_t alpha);
// An aliased one-pixel line between two points (converted to pixels), blended by alpha.
void line(BitmapWrapper& bitmap, double x0, double y0, double x1, double y1, Color color, uint8_t alpha = 255);
// Text in the rectangle in points.
void text(BitmapWrapper& bitmap, const std::wstring& text, const Zelk::Graphics::Rect& rect, Zelk::NativeFont& font,
          Color color, uint32_t flags);
// Copies the scratch into the masked bitmap at a pixel position, red and blue exchanged, alpha 255.
void copy_into(const BitmapWrapper& scratch, MaskedBitmap& target, int32_t x, int32_t y);
// Softens the 3 x 3 pixels of each corner with fixed alpha factors.
void round_corners(MaskedBitmap& bitmap);

} // namespace WorkspaceDrawing

} // namespace Controls
