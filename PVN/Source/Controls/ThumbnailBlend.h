// Turns a finished rendering block into the 8-bit pixels of a thumbnail: colours clamped to 0..1, drawn over a
// light and dark grey checkerboard where the result is transparent, with an optional dither noise of just under
// one level. The checkerboard and the noise follow absolute image coordinates, so a thumbnail rendered in
// several blocks looks the same as one rendered in one block.
//
// One template for every thumbnail: the source may hold single or double precision samples (red, green, blue,
// alpha), the destination any 8-bit colour layout (blue-first or red-first, with or without a fourth byte, which
// gets `alpha_value`). Nothing is allocated; each pixel is read and written once.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Controls
{

// Left, top, right, bottom; right and bottom are exclusive.
struct BlendRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

namespace ThumbnailBlend
{

inline constexpr double LIGHT_CELL = 1.0;
inline constexpr double DARK_CELL = 0.8;
inline constexpr std::int32_t DITHER_CELL = 16;
inline constexpr std::uint32_t DITHER_X_SEED = 702395077u;
inline constexpr std::uint32_t DITHER_Y_SEED = 915488749u;
// Just under 1/255: the noise never moves a value by a whole level.
inline constexpr double DITHER_AMPLITUDE = 0.0039214494181614296;
// 1 / (2^31 - 1), for the callers whose noise multiplies by the reciprocal instead of dividing.
inline constexpr double DITHER_RECIPROCAL = 4.656612875245797e-10;

// How a noise's 31 random bits become a value in 0..1: divided by 2^31 - 1, or multiplied by its reciprocal
// (the two differ in the last bit for some values, and each caller keeps its own pixels exact); the
// workspace's boxes divide by 2^31 and scale the noise by exactly 1/255.
enum class NoiseUnit
{
    DIVIDED,
    RECIPROCAL,
    WORKSPACE,
};

// The C library's linear congruential generator.
constexpr std::uint32_t next_state(std::uint32_t state)
{
    return 1103515245u * state + 12345u;
}

// The state after `steps` steps, in logarithmic time: the step is an affine map, composed by squaring.
constexpr std::uint32_t skip_states(std::uint32_t state, std::uint64_t steps)
{
    std::uint32_t multiplier = 1103515245u;
    std::uint32_t increment = 12345u;
    while (steps != 0)
    {
        if ((steps & 1u) != 0)
            state = multiplier * state + increment;
        increment = (multiplier + 1u) * increment;
        multiplier = multiplier * multiplier;
        steps >>= 1;
    }
    return state;
}

// The origin of the 16 × 16 dither cell holding a coordinate, rounding toward minus infinity.
constexpr std::int32_t dither_cell_origin(std::int32_t coordinate)
{
    const std::int32_t remainder = ((coordinate % DITHER_CELL) + DITHER_CELL) % DITHER_CELL;
    return coordinate - remainder;
}

// The noise of consecutive pixels of one row. Each pixel of a dither cell owns eight consecutive states of the
// cell's sequence, in row order; the sequence starts from the cell's seed, so a pixel gets the same noise
// whichever block it was rendered in.
class DitherNoise
{
public:
    explicit DitherNoise(NoiseUnit unit = NoiseUnit::DIVIDED) : m_unit(unit) {}

    // Places the generator before the states of the pixel at absolute (x, y).
    void seek(std::int32_t x, std::int32_t y)
    {
        m_cell_x = dither_cell_origin(x);
        m_cell_y = dither_cell_origin(y);
        const std::uint32_t seed = (DITHER_X_SEED * static_cast<std::uint32_t>(m_cell_x)) ^
                                   (DITHER_Y_SEED * static_cast<std::uint32_t>(m_cell_y));
        const auto place = static_cast<std::uint64_t>(DITHER_CELL * (y - m_cell_y) + (x - m_cell_x));
        m_state = skip_states(seed, 8u * place);
    }

    // The four noises (red, green, blue, alpha) of the pixel at absolute (x, y) of the same row as the previous
    // call; a pixel in another cell than the previous one starts that cell's sequence over.
    void next(std::int32_t x, std::int32_t y, double noise[4])
    {
        if (x < m_cell_x || x >= m_cell_x + DITHER_CELL || y != m_row)
        {
            seek(x, y);
            m_row = y;
        }
        for (int channel = 0; channel < 4; ++channel)
        {
            const std::uint32_t odd = m_state = next_state(m_state);
            const std::uint32_t even = m_state = next_state(m_state);
            const std::uint32_t bits = ((odd >> 1) & 0x7FFF8000u) | (even >> 16);
            if (m_unit == NoiseUnit::WORKSPACE)
            {
                noise[channel] = (static_cast<double>(bits) / 2147483648.0 - 0.5) / 255.0;
                continue;
            }
            const double unit = m_unit == NoiseUnit::RECIPROCAL ? static_cast<double>(bits) * DITHER_RECIPROCAL
                                                                : static_cast<double>(bits) / 2147483647.0;
            noise[channel] = (unit - 0.5) * DITHER_AMPLITUDE;
        }
    }

    // Forgets the position: the next pixel seeks.
    void reset() { m_row = INVALID; }

private:
    static constexpr std::int32_t INVALID = INT32_MIN;
    NoiseUnit m_unit = NoiseUnit::DIVIDED;
    std::uint32_t m_state = 0;
    std::int32_t m_cell_x = 0;
    std::int32_t m_cell_y = 0;
    std::int32_t m_row = INVALID;
};

// 0 for a value that is not above 0 (not-a-number included), 1 above 1.
inline double clamp_unit(double value)
{
    if (!(value > 0.0))
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

// The weight of the colour: 1 at or above 1, the alpha between 0 and 1, else 0.
inline double coverage(double alpha)
{
    if (alpha >= 1.0)
        return 1.0;
    return alpha > 0.0 ? alpha : 0.0;
}

// Whether the quotient truncated toward zero is odd; false for a quotient that is not finite (a cell size of 0).
inline bool is_odd_cell(double quotient)
{
    const double remainder = std::fmod(std::trunc(quotient), 2.0);
    return remainder == 1.0 || remainder == -1.0;
}

// The checkerboard grey at absolute (x, y): cells of the given size, quotients truncated toward zero.
inline double checker_grey(std::int32_t x, std::int32_t y, double cell_width, double cell_height)
{
    return is_odd_cell(x / cell_width) != is_odd_cell(y / cell_height) ? DARK_CELL : LIGHT_CELL;
}

// round(value · 255), halves to the even neighbour; value is within 0..1.
inline std::uint8_t to_byte(double value)
{
    return static_cast<std::uint8_t>(std::nearbyint(value * 255.0));
}

// The colours of a real bitmap as bytes red, green, blue and a fourth byte 0, each clamped to 0..1 first (not a
// number as 0); the result takes the source's size and display scale.
template <class DestinationPixel, class SourcePixel>
void to_8bit(const Zelk::Graphics::Bitmap<SourcePixel>& source, Zelk::Graphics::Bitmap<DestinationPixel>& destination)
{
    using Zelk::Graphics::PixelInfo;
    destination.reset(source.get_width(), source.get_height(), 0, false);
    destination.set_display_scale(source.get_display_scale());
    for (std::int32_t y = 0; y < source.get_height(); ++y)
    {
        const SourcePixel* in = source.get_row(y);
        DestinationPixel* out = destination.get_row(y);
        for (std::int32_t x = 0; x < source.get_width(); ++x)
        {
            out[x].template set<PixelInfo::Red>(to_byte(clamp_unit(in[x].template get<PixelInfo::Red>())));
            out[x].template set<PixelInfo::Green>(to_byte(clamp_unit(in[x].template get<PixelInfo::Green>())));
            out[x].template set<PixelInfo::Blue>(to_byte(clamp_unit(in[x].template get<PixelInfo::Blue>())));
            if constexpr (DestinationPixel::has_alpha)
                out[x].template set<PixelInfo::Alpha>(0);
            if constexpr (DestinationPixel::has_padding)
                out[x].template set<PixelInfo::Padding>(0);
        }
    }
}

} // namespace ThumbnailBlend

// Fills `rectangle` of the destination from the block bitmap starting at (source_x, source_y); the block's
// top-left pixel lies at (origin_x, origin_y) of the image, which places the checkerboard (cells of
// cell_width × cell_height) and the dither noise. The part of the rectangle outside either bitmap is left out.
// ArgumentError "Bitmap resolution mismatch in blending operation." when the bitmaps' display scales differ;
// nothing is written then.
template <class DestinationPixel, class SourcePixel>
void blend_rendering_block(Zelk::Graphics::Bitmap<DestinationPixel>& destination,
                           const Zelk::Graphics::Bitmap<SourcePixel>& source, const BlendRect& rectangle,
                           std::int32_t source_x, std::int32_t source_y, std::int32_t origin_x, std::int32_t origin_y,
                           double cell_width, double cell_height, bool dither, std::uint8_t alpha_value = 255,
                           ThumbnailBlend::NoiseUnit noise_unit = ThumbnailBlend::NoiseUnit::DIVIDED)
{
    using Zelk::Graphics::PixelInfo;
    static_assert(SourcePixel::has_alpha && !SourcePixel::is_grey, "the source holds red, green, blue and alpha");
    static_assert(std::is_floating_point_v<typename SourcePixel::channel_type>, "the source holds real samples");
    static_assert(std::is_same_v<typename DestinationPixel::channel_type, std::uint8_t> && !DestinationPixel::is_grey,
                  "the destination holds 8-bit colours");
    if (destination.get_display_scale() != source.get_display_scale())
        throw Zelk::ArgumentError(L"Bitmap resolution mismatch in blending operation.");

    // The rows and columns that lie inside both bitmaps.
    const std::int32_t first_row = std::max({0, -rectangle.top, -source_y});
    const std::int32_t end_row = std::min(
        {rectangle.bottom - rectangle.top, destination.get_height() - rectangle.top, source.get_height() - source_y});
    const std::int32_t first_column = std::max({0, -rectangle.left, -source_x});
    const std::int32_t end_column = std::min(
        {rectangle.right - rectangle.left, destination.get_width() - rectangle.left, source.get_width() - source_x});
    ThumbnailBlend::DitherNoise noise(noise_unit);
    for (std::int32_t k = first_row; k < end_row; ++k)
    {
        const SourcePixel* in = source.get_row(source_y + k);
        DestinationPixel* out = destination.get_row(rectangle.top + k);
        const std::int32_t y = origin_y + source_y + k;
        for (std::int32_t j = first_column; j < end_column; ++j)
        {
            const SourcePixel& pixel = in[source_x + j];
            const std::int32_t x = origin_x + source_x + j;
            double red = pixel.template get<PixelInfo::Red>();
            double green = pixel.template get<PixelInfo::Green>();
            double blue = pixel.template get<PixelInfo::Blue>();
            double alpha = pixel.template get<PixelInfo::Alpha>();
            if (dither)
            {
                double offsets[4];
                noise.next(x, y, offsets);
                red += offsets[0];
                green += offsets[1];
                blue += offsets[2];
                alpha += offsets[3];
            }
            red = ThumbnailBlend::clamp_unit(red);
            green = ThumbnailBlend::clamp_unit(green);
            blue = ThumbnailBlend::clamp_unit(blue);
            const double a = ThumbnailBlend::coverage(alpha);
            if (a < 1.0)
            {
                const double grey = ThumbnailBlend::checker_grey(x, y, cell_width, cell_height) * (1.0 - a);
                red = red * a + grey;
                green = green * a + grey;
                blue = blue * a + grey;
            }
            DestinationPixel& target = out[rectangle.left + j];
            target.template set<PixelInfo::Red>(ThumbnailBlend::to_byte(red));
            target.template set<PixelInfo::Green>(ThumbnailBlend::to_byte(green));
            target.template set<PixelInfo::Blue>(ThumbnailBlend::to_byte(blue));
            if constexpr (DestinationPixel::has_alpha)
                target.template set<PixelInfo::Alpha>(alpha_value);
            if constexpr (DestinationPixel::has_padding)
                target.template set<PixelInfo::Padding>(0);
        }
    }
}

// The workspace boxes' blend of a high-precision block into an 8-bit bitmap: the checkerboard cells and the dither
// noise follow the source position plus the position offset, the noise is divided by 2^31 and scaled by exactly
// 1/255, and the fourth byte gets 0. The same blend of a low-precision block is blend_rendering_block with
// NoiseUnit::WORKSPACE.
template <class DestinationPixel>
void blend_block_over_checkerboard(Zelk::Graphics::Bitmap<DestinationPixel>& target,
                                   const Zelk::Graphics::BitmapRGBA_F64& source, const BlendRect& target_rectangle,
                                   std::int32_t source_x, std::int32_t source_y, std::int32_t offset_x,
                                   std::int32_t offset_y, double cell_width, double cell_height, bool dither)
{
    blend_rendering_block(target, source, target_rectangle, source_x, source_y, offset_x, offset_y, cell_width,
                          cell_height, dither, 0, ThumbnailBlend::NoiseUnit::WORKSPACE);
}

} // namespace Controls
