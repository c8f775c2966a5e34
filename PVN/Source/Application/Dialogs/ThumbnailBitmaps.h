// Turning a rendered real-valued picture into what a thumbnail control shows: blended over the checkerboard,
// or converted to bytes, and given to an input preview. UI thread only; no state is kept between calls.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls
{
class ControlInputPreview;
struct BlendRect;
} // namespace Controls

namespace PVN
{

using FloatBitmap = Zelk::Graphics::BitmapRGBA_F32;
using ByteBitmap = Controls::BitmapWrapper::PixelBitmap;

// Writes the source pixels from `source_origin` into `rectangle` of the destination (right and bottom
// exclusive), blended over a checkerboard of cells `cell_width` × `cell_height` and, with dither, with a noise
// of under one level; the pattern coordinates of a pixel are its source position plus `pattern_origin`, so that
// tiles blended apart match one whole blend. Colours are clamped to 0..1 (not a number as 0), the fourth byte
// is 0. ArgumentError "Bitmap resolution mismatch in blending operation." for bitmaps of different scales, and
// ArgumentError "Blending rectangle lies outside the bitmaps." for a rectangle that is not inside the
// destination or whose source pixels are not inside the source; nothing is written then.
void blend_on_checkerboard(ByteBitmap& destination, const FloatBitmap& source, const Controls::BlendRect& rectangle,
                           const Zelk::Graphics::IntPoint& source_origin,
                           const Zelk::Graphics::IntPoint& pattern_origin, double cell_width, double cell_height,
                           bool dither);

// The colours as bytes, clamped to 0..1 (not a number as 0), the fourth byte 0; the source's size and scale.
ByteBitmap to_8bit_bitmap(const FloatBitmap& bitmap);

// The picture (blue, green, red) as the wrapper's pixels, opaque, its outermost `border` pixels faded 30 %
// towards the text colour: how the library's small previews are framed.
ByteBitmap faded_border_pixels(const Zelk::Graphics::BitmapBGR_U8& source, int border);

// Converts the picture into the wrapper, which takes its size and scale.
void assign_float_bitmap(Controls::BitmapWrapper& wrapper, const FloatBitmap& bitmap);

// Gives the picture to the preview (into the wrapper it holds, or a new one) and redraws the preview.
void set_preview_bitmap(Controls::ControlInputPreview& preview, const ByteBitmap& bitmap);
void set_preview_float_bitmap(Controls::ControlInputPreview& preview, const FloatBitmap& bitmap);

} // namespace PVN
