#include "Controls/Preview/PreviewPixels.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Controls::PreviewPixels
{

using Zelk::Graphics::ChannelInfo;
using Zelk::Strings::format;

namespace
{

constexpr std::uint32_t LCG_MULTIPLIER = 1103515245u;
constexpr std::uint32_t LCG_INCREMENT = 12345u;

// The state after n steps of the generator, in O(log n): the steps compose as affine maps.
std::uint32_t advance(std::uint32_t state, std::uint32_t steps)
{
    std::uint32_t multiplier = LCG_MULTIPLIER;
    std::uint32_t increment = LCG_INCREMENT;
    std::uint32_t total_multiplier = 1;
    std::uint32_t total_increment = 0;
    while (steps != 0)
    {
        if (steps & 1u)
        {
            total_multiplier *= multiplier;
            total_increment = total_increment * multiplier + increment;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
        steps >>= 1;
    }
    return total_multiplier * state + total_increment;
}

std::uint32_t step(std::uint32_t state)
{
    return state * LCG_MULTIPLIER + LCG_INCREMENT;
}

int floor_to_tile(int value)
{
    return value >= 0 ? value & ~15 : -((-value + 15) & ~15);
}

// A channel's value in the nominal range 0..1.
template <int Format, class Value>
double value_of(Value v)
{
    if constexpr (Format == ChannelInfo::U8 || Format == ChannelInfo::U15 || Format == ChannelInfo::U16)
        return v * Zelk::Graphics::ChannelTraits<Format>::read_factor;
    else
        return static_cast<double>(v);
}

double limit(double value)
{
    if (!(value > 0.0))
        return 0.0;
    return value < 1.0 ? value : 1.0;
}

std::uint8_t to_byte(double value)
{
    return static_cast<std::uint8_t>(std::nearbyint(value * 255.0));
}

bool odd_cell(int x, int y, CheckerSize checker)
{
    const auto column = static_cast<std::int64_t>(std::trunc(x / checker.width));
    const auto row = static_cast<std::int64_t>(std::trunc(y / checker.height));
    return ((column ^ row) & 1) != 0;
}

void check_gammas(double target_gamma, double source_gamma)
{
    if (!(target_gamma >= 1e-6))
        throw Zelk::ArgumentError(format(L"Invalid gamma of target image = %f", target_gamma));
    if (!(source_gamma >= 1e-6))
        throw Zelk::ArgumentError(format(L"Invalid gamma of source image = %f", source_gamma));
}

template <class SourceBitmap>
using PixelOf = typename SourceBitmap::pixel_type;

template <class SourceBitmap>
constexpr int format_of()
{
    return PixelOf<SourceBitmap>::channel_format;
}

std::uint8_t* destination_pixel(DisplayBitmap& destination, int x, int y)
{
    return reinterpret_cast<std::uint8_t*>(destination.get_row(y) + x);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Noise

DitherNoise::DitherNoise(int x, int y)
{
    seek(x, y);
}

void DitherNoise::seek(int x, int y)
{
    m_x = x;
    m_y = y;
    const int tile_x = floor_to_tile(x);
    const int tile_y = floor_to_tile(y);
    const std::uint32_t seed =
        (702395077u * static_cast<std::uint32_t>(tile_x)) ^ (915488749u * static_cast<std::uint32_t>(tile_y));
    m_state = advance(seed, 8u * static_cast<std::uint32_t>((x - tile_x) + 16 * (y - tile_y)));
}

void DitherNoise::next(double (&numbers)[4])
{
    for (double& number : numbers)
    {
        const std::uint32_t first = step(m_state);
        const std::uint32_t second = step(first);
        m_state = second;
        number = (((first >> 1) & 0x7FFF8000u) | (second >> 16)) * 4.656612875245797e-10;
    }
    ++m_x;
    if ((m_x & 15) == 0)
        seek(m_x, m_y);
}

double dither_amplitude(int channel_format)
{
    switch (channel_format)
    {
    case ChannelInfo::U15:
        return 0.0038910510493259803;
    case ChannelInfo::U16:
        return 0.003906309605554284;
    case ChannelInfo::F16:
        return 1.0 / 255.0 - 1.0 / 1024.0;
    case ChannelInfo::F32:
        return 0.0039214494181614296;
    case ChannelInfo::F64:
        return 0.003921568627450758;
    default:
        return 0.0;
    }
}

std::uint8_t unit_to_byte(double value)
{
    return to_byte(limit(value));
}

// ---------------------------------------------------------------------------------------------
// Conversions

template <class SourceBitmap>
void blend_over_checkerboard(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source,
                             IntPoint source_point, IntPoint image_point, CheckerSize checker, bool dither)
{
    // The checkerboard and the noise follow image pixels: a source of another density would place them wrongly.
    if (source.get_display_scale() != destination.get_display_scale())
        throw Zelk::ArgumentError(L"Bitmap resolution mismatch in blending operation.");
    constexpr int source_format = format_of<SourceBitmap>();
    const bool noisy = dither && source_format != ChannelInfo::U8;
    const double amplitude = dither_amplitude(source_format);
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        const int row = source_point.y + (y - rect.top);
        const int image_y = image_point.y + (y - rect.top);
        const auto* pixel = source.get_row(row) + source_point.x;
        DitherNoise noise(image_point.x, image_y);
        for (int x = rect.left; x < rect.right; ++x, ++pixel)
        {
            double channels[4];
            for (int c = 0; c < 4; ++c)
                channels[c] = value_of<source_format>(pixel->channels[c]);
            if (noisy)
            {
                double numbers[4];
                noise.next(numbers);
                for (int c = 0; c < 4; ++c)
                    channels[c] += (numbers[c] - 0.5) * amplitude;
            }
            std::uint8_t* out = destination_pixel(destination, x, y);
            const double alpha = channels[3];
            if (alpha >= 1.0)
            {
                for (int c = 0; c < 3; ++c)
                    out[c] = to_byte(limit(channels[c]));
            }
            else
            {
                const double a = alpha > 0.0 ? alpha : 0.0;
                const int image_x = image_point.x + (x - rect.left);
                const double shade = odd_cell(image_x, image_y, checker) ? 0.8 : 1.0;
                for (int c = 0; c < 3; ++c)
                    out[c] = to_byte(limit(channels[c]) * a + shade * (1.0 - a));
            }
            out[3] = 0;
        }
    }
}

template <class SourceBitmap>
void convert_grey_gamma(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source,
                        IntPoint source_point, double target_gamma, double source_gamma)
{
    check_gammas(target_gamma, source_gamma);
    constexpr int source_format = format_of<SourceBitmap>();
    const bool raise = std::abs(target_gamma - source_gamma) > 1e-6;
    const double exponent = source_gamma / target_gamma;
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        const auto* pixel = source.get_row(source_point.y + (y - rect.top)) + source_point.x;
        for (int x = rect.left; x < rect.right; ++x, ++pixel)
        {
            double grey =
                limit((value_of<source_format>(pixel->channels[0]) + value_of<source_format>(pixel->channels[1]) +
                       value_of<source_format>(pixel->channels[2])) *
                      value_of<source_format>(pixel->channels[3]) / 3.0);
            if (raise)
                grey = std::pow(grey, exponent);
            std::uint8_t* out = destination_pixel(destination, x, y);
            out[0] = out[1] = out[2] = to_byte(grey);
            out[3] = 0;
        }
    }
}

template <class SourceBitmap>
void copy_opaque(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source, IntPoint source_point)
{
    constexpr int source_format = format_of<SourceBitmap>();
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        const auto* pixel = source.get_row(source_point.y + (y - rect.top)) + source_point.x;
        for (int x = rect.left; x < rect.right; ++x, ++pixel)
        {
            std::uint8_t* out = destination_pixel(destination, x, y);
            for (int c = 0; c < 3; ++c)
            {
                const auto v = pixel->channels[c];
                if constexpr (source_format == ChannelInfo::U8)
                    out[c] = v;
                else if constexpr (source_format == ChannelInfo::U15)
                    out[c] = static_cast<std::uint8_t>(std::min(v >> 7, 255));
                else if constexpr (source_format == ChannelInfo::U16)
                    out[c] = static_cast<std::uint8_t>(v / 257);
                else
                    out[c] = unit_to_byte(static_cast<double>(v));
            }
            out[3] = 0;
        }
    }
}

template <class SourceBitmap>
void convert(DisplayBitmap& destination, const IntRect& rect, const SourceBitmap& source, IntPoint source_point,
             IntPoint image_point, int fetch_mode, CheckerSize checker, bool dither, double gamma)
{
    switch (fetch_mode)
    {
    case FETCH_CHECKERBOARD:
        blend_over_checkerboard(destination, rect, source, source_point, image_point, checker, dither);
        break;
    case FETCH_OPAQUE:
        copy_opaque(destination, rect, source, source_point);
        break;
    case FETCH_GREY:
        convert_grey_gamma(destination, rect, source, source_point, 1.0, gamma);
        break;
    default:
        throw Zelk::ArgumentError(format(L"Invalid bitmap fetch mode %i.", fetch_mode));
    }
}

void fill(DisplayBitmap& destination, const IntRect& rect, IntPoint image_point, const double (&color)[4],
          int fetch_mode, CheckerSize checker, double gamma)
{
    std::uint8_t light[3];
    std::uint8_t dark[3];
    bool solid = true;
    switch (fetch_mode)
    {
    case FETCH_CHECKERBOARD:
    {
        if (color[3] >= 1.0)
        {
            for (int c = 0; c < 3; ++c)
                light[c] = to_byte(limit(color[c]));
            break;
        }
        solid = false;
        const double a = color[3] > 0.0 ? color[3] : 0.0;
        for (int c = 0; c < 3; ++c)
        {
            light[c] = to_byte(limit(color[c]) * a + (1.0 - a));
            dark[c] = to_byte(limit(color[c]) * a + 0.8 * (1.0 - a));
        }
        break;
    }
    case FETCH_OPAQUE:
        for (int c = 0; c < 3; ++c)
            light[c] = unit_to_byte(color[c]);
        break;
    case FETCH_GREY:
    {
        double sum = 0.0;
        for (int c = 0; c < 3; ++c)
            sum += std::copysign(std::pow(std::abs(color[c]), gamma), color[c]);
        light[0] = light[1] = light[2] = unit_to_byte(sum * color[3] / 3.0);
        break;
    }
    default:
        throw Zelk::ArgumentError(format(L"Invalid fill fetch mode %i.", fetch_mode));
    }
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        const int image_y = image_point.y + (y - rect.top);
        for (int x = rect.left; x < rect.right; ++x)
        {
            const std::uint8_t* chosen =
                solid || !odd_cell(image_point.x + (x - rect.left), image_y, checker) ? light : dark;
            std::uint8_t* out = destination_pixel(destination, x, y);
            std::memcpy(out, chosen, 3);
            out[3] = 0;
        }
    }
}

template <class Bitmap>
void replicate_squares(Bitmap& block, IntPoint origin, int step)
{
    const int width = block.get_width();
    const int height = block.get_height();
    // The first block column (and row) of each square: the square's start, or the block's edge
    // when the square begins before the block.
    const auto first_inside = [&](int block_coordinate, int origin_coordinate) {
        const int image = origin_coordinate + block_coordinate;
        const int start = image >= 0 ? image - image % step : image - ((image % step) + step) % step;
        return std::max(start, origin_coordinate) - origin_coordinate;
    };
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = first_inside(x, origin.x);
    for (int y = 0; y < height; ++y)
    {
        const int source_row = first_inside(y, origin.y);
        auto* row = block.get_row(y);
        const auto* source = block.get_row(source_row);
        for (int x = 0; x < width; ++x)
            row[x] = source[columns[static_cast<std::size_t>(x)]];
    }
}

void mix_pixel(std::uint8_t* destination, const std::uint8_t* source, bool& first)
{
    if (first)
    {
        std::memcpy(destination, source, 4);
        first = false;
        return;
    }
    for (int c = 0; c < 3; ++c)
    {
        const float d = destination[c];
        const float mixed = d + (static_cast<float>(source[c]) - d) * 0.5f;
        destination[c] = static_cast<std::uint8_t>(std::nearbyint(mixed));
    }
}

CheckerSize checker_for_period(int period_width, int period_height)
{
    const auto side = [](int period) {
        const int halves = Zelk::Math::round_to_int(period / 8.0 * 0.5);
        if (halves > 0)
            return static_cast<double>(period) / (2 * halves);
        return period * 0.5 > 1.0 ? period * 0.5 : 1.0;
    };
    return {side(period_width), side(period_height)};
}

// ---------------------------------------------------------------------------------------------
// The source formats

#define PARVANE_PREVIEW_SOURCE(Type)                                                                               \
    template void blend_over_checkerboard<Type>(DisplayBitmap&, const IntRect&, const Type&, IntPoint, IntPoint,   \
                                                CheckerSize, bool);                                                \
    template void convert_grey_gamma<Type>(DisplayBitmap&, const IntRect&, const Type&, IntPoint, double, double); \
    template void copy_opaque<Type>(DisplayBitmap&, const IntRect&, const Type&, IntPoint);                        \
    template void convert<Type>(DisplayBitmap&, const IntRect&, const Type&, IntPoint, IntPoint, int, CheckerSize, \
                                bool, double);                                                                     \
    template void replicate_squares<Type>(Type&, IntPoint, int);

PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_U8)
PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_U15)
PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_U16)
PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_F16)
PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_F32)
PARVANE_PREVIEW_SOURCE(Zelk::Graphics::BitmapRGBA_F64)

#undef PARVANE_PREVIEW_SOURCE

} // namespace Controls::PreviewPixels
