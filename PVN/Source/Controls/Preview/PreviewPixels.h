// Conversion of image pixels into the preview's 8-bit display pixels (bytes red, green, blue and a
// fourth byte that is always 0): a blend over a checkerboard by alpha with optional dither noise,
// an opaque copy, or grey with gamma; solid fills by the same rules; the replication of a coarse
// progressive pass into squares; and the folding of 2 × 2 pixels into one reduced pixel.
//
// Sources are bitmaps of four channels in one of the six channel formats (0 unsigned bytes,
// 1 15-bit, 2 16-bit, 3 half floats, 4 floats, 5 doubles). Positions are given three ways: the
// rectangle written in the destination, the source pixel that goes to its top-left corner, and
// that pixel's position in the image (which places the checkerboard and the noise).
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace Controls::PreviewPixels
{

using DisplayBitmap = Zelk::Graphics::BitmapRGBA_U8;
using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;

enum FetchMode : int
{
    FETCH_CHECKERBOARD = 0,
    FETCH_OPAQUE = 1,
    FETCH_GREY = 2,
};

// The checkerboard's cell in pixels (fractions allowed, so that whole cells span a tile period).
struct CheckerSize
{
    double width = 8.0;
    double height = 8.0;
};

// Four numbers in 0..1 per image pixel, the same whichever fetch brings the pixel: 16 × 16 tiles
// seeded from their origin, stepped by a linear congruential generator eight states per pixel.
class DitherNoise
{
public:
    // Starts at the pixel (x, y).
    DitherNoise(int x, int y);
    // The numbers for red, green, blue and alpha of the current pixel; moves one pixel right.
    void next(double (&numbers)[4]);

private:
    void seek(int x, int y);

    int m_x = 0;
    int m_y = 0;
    std::uint32_t m_state = 0;
};

// One 8-bit step less the smallest step of the format: the noise amplitude; 0 for bytes.
double dither_amplitude(int channel_format);

// The byte of a value: limited to 0..1 (not a number gives 0), times 255, halves to even.
std::uint8_t unit_to_byte(double value);

// FetchMode 0. Alpha 1 or more gives the colour; below it the colour is laid over white and 0.8
// grey cells by alpha. With dither, formats 1 to 5 get noise of their amplitude first.
template <class SourceBitmap>
void blend_over_checkerboard(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source,
                             IntPoint source_point, IntPoint image_point, CheckerSize checker, bool dither);
// FetchMode 2: the mean of red, green and blue times alpha, raised to source ÷ target gamma when
// they differ. ArgumentError "Invalid gamma of target image = %f" or "Invalid gamma of source
// image = %f" for a gamma below 1e-6 or not a number.
template <class SourceBitmap>
void convert_grey_gamma(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source,
                        IntPoint source_point, double target_gamma, double source_gamma);
// FetchMode 1: the colour alone, by the format's rule (bytes as they are, 15-bit values shifted
// right by 7, 16-bit divided by 257, reals times 255), every value within the byte range.
template <class SourceBitmap>
void copy_opaque(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source, IntPoint source_point);

// Converts by the fetch mode (ArgumentError "Invalid bitmap fetch mode %i." for another one).
template <class SourceBitmap>
void convert(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source, IntPoint source_point,
             IntPoint image_point, int fetch_mode, CheckerSize checker, bool dither, double gamma);

// A solid colour by the fetch mode (ArgumentError "Invalid fill fetch mode %i." for another
// one); in mode 2 each colour channel is raised to the gamma before the mean.
void fill(DisplayBitmap& destination, const IntRect& rect, IntPoint image_point, const double (&color)[4],
          int fetch_mode, CheckerSize checker, double gamma);

// A progressive pass that rendered one pixel in step × step: every pixel of the block at the
// image origin takes the value of the first pixel of its step-aligned square inside the block.
template <class Bitmap>
void replicate_squares(Bitmap& block, IntPoint origin, int step);

// Folds one source pixel into a reduced pixel: the first copies all four bytes (and sets first
// to false), each later one moves the colour bytes half way (single precision, halves to even).
void mix_pixel(std::uint8_t* destination, const std::uint8_t* source, bool& first);

// The checkerboard cell that spans a tile period with an even number of cells close to 8.
CheckerSize checker_for_period(int period_width, int period_height);

} // namespace Controls::PreviewPixels
