// Per-pixel steps applied to rows of pictures on their way into and out of the engine: the power ("gamma")
// adjustment of RGBA bitmaps of every channel format, clamping, the position-seeded dither of result rows and
// the conversion of double pixels to half floats. Row conversion between pixel formats is the bitmaps' own.
#pragma once

#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>

namespace PVNLib
{

// Raises red, green and blue of every pixel of the rectangle (right and bottom exclusive) to the exponent,
// keeping each value's sign; alpha is untouched. Integer channels saturate and NaN stores 0.
// ArgumentError for a rectangle outside the bitmap or an exponent of 0 or less.
void adjust_gamma(Zelk::Graphics::BitmapRGBA_U8& bitmap, int left, int top, int right, int bottom, double exponent);
void adjust_gamma(Zelk::Graphics::BitmapRGBA_U15& bitmap, int left, int top, int right, int bottom, double exponent);
void adjust_gamma(Zelk::Graphics::BitmapRGBA_U16& bitmap, int left, int top, int right, int bottom, double exponent);
void adjust_gamma(Zelk::Graphics::BitmapRGBA_F16& bitmap, int left, int top, int right, int bottom, double exponent);
void adjust_gamma(Zelk::Graphics::BitmapRGBA_F32& bitmap, int left, int top, int right, int bottom, double exponent);
void adjust_gamma(Zelk::Graphics::BitmapRGBA_F64& bitmap, int left, int top, int right, int bottom, double exponent);
// The same on any RGBA bitmap of those six types; other bitmaps raise ArgumentError.
void adjust_gamma(Zelk::Graphics::BitmapBase& bitmap, int left, int top, int right, int bottom, double exponent);

// Every channel to 0..1; NaN gives 0.
void clamp_to_unit(Zelk::Graphics::BitmapRGBA_F32& bitmap);
void clamp_to_unit(Zelk::Graphics::BitmapRGBA_F64& bitmap);

// Adds the deterministic dither of a destination channel format (0..5) to every channel; (origin_x, origin_y)
// is the image position of the bitmap's top-left pixel. Formats 0..2 are clamped to 0..1 afterwards. The pairs
// that need no dither (float rows for a float destination, double rows for a double one) are left unchanged.
void dither(Zelk::Graphics::BitmapRGBA_F32& bitmap, int origin_x, int origin_y, int channel_format);
void dither(Zelk::Graphics::BitmapRGBA_F64& bitmap, int origin_x, int origin_y, int channel_format);

// The conversion of a result on its way out: with dithering the dither of the destination format, without it
// clamping for the integer formats 0..2.
void convert_output(Zelk::Graphics::BitmapRGBA_F32& bitmap, int origin_x, int origin_y, int channel_format,
                    bool dithering);
void convert_output(Zelk::Graphics::BitmapRGBA_F64& bitmap, int origin_x, int origin_y, int channel_format,
                    bool dithering);

// convert_output of `width` pixels of a row at image position (origin_x, origin_y) and their conversion into
// pixel_format at `target`, in one pass and with the same bytes as the two steps; the pixels are not changed.
// An invalid pixel format raises InvalidBitmapPixelFormat.
void store_output_row(const Zelk::Graphics::BitmapRGBA_F32::pixel_type* pixels, int width, int origin_x, int origin_y,
                      bool dithering, int pixel_format, void* target);
void store_output_row(const Zelk::Graphics::BitmapRGBA_F64::pixel_type* pixels, int width, int origin_x, int origin_y,
                      bool dithering, int pixel_format, void* target);

// A double pixel to four halves (through single precision, round to nearest even), and to red, green, blue
// followed by a zero.
void convert_to_half_rgba(const double pixel[4], Zelk::Graphics::half result[4]);
void convert_to_half_rgbx(const double pixel[4], Zelk::Graphics::half result[4]);

} // namespace PVNLib
