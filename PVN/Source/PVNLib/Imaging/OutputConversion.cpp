#include "PVNLib/Imaging/OutputConversion.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PVNLib
{

namespace G = Zelk::Graphics;

namespace
{

// Power of one normalised value keeping its sign; 0 and negative values give the negative power.
inline double signed_power(double v, double exponent)
{
    const double w = Zelk::Math::pow(Zelk::Math::abs(v), exponent);
    return v > 0 ? w : -w;
}

template <class BitmapType>
void adjust_gamma_typed(BitmapType& bitmap, int left, int top, int right, int bottom, double exponent)
{
    using Pixel = typename BitmapType::pixel_type;
    constexpr int32_t format = Pixel::channel_format;
    if (!Utils::check_gamma_adjustment(bitmap.get_width(), bitmap.get_height(), left, top, right, bottom, exponent))
        return;
    for (int y = top; y < bottom; ++y)
    {
        Pixel* row = bitmap.get_row(y);
        for (int x = left; x < right; ++x)
            for (int channel = 0; channel < 3; ++channel)
            {
                auto& value = row[x].channels[channel];
                value = G::channel_from_unit<format>(signed_power(G::channel_to_unit<format>(value), exponent));
            }
    }
}

// 0..1 with NaN to 0. Dithered values scatter around the bounds, so this is kept free of branches: SSE's
// max and min return their second operand when the first is NaN, exactly the selections below.
inline double clamp_unit(double v)
{
#if defined(__SSE2__)
    const __m128d low = _mm_max_sd(_mm_set_sd(v), _mm_setzero_pd());
    return _mm_cvtsd_f64(_mm_min_sd(low, _mm_set_sd(1.0)));
#else
    const double low = v > 0 ? v : 0.0;
    return low < 1 ? low : 1.0;
#endif
}

inline float clamp_unit(float v)
{
    return static_cast<float>(clamp_unit(static_cast<double>(v)));
}

// clamp_unit of the four channels of a pixel, from `source` into `target`. The packed max and min select like
// the single ones (a NaN lane gives the second operand), so the values are the same, and no lane waits on the
// register of another.
inline void clamp_pixel(const G::BitmapRGBA_F32::pixel_type& source, G::BitmapRGBA_F32::pixel_type& target)
{
#if defined(__SSE2__)
    const __m128 low = _mm_max_ps(_mm_loadu_ps(source.channels), _mm_setzero_ps());
    _mm_storeu_ps(target.channels, _mm_min_ps(low, _mm_set1_ps(1.0f)));
#else
    for (int channel = 0; channel < 4; ++channel)
        target.channels[channel] = clamp_unit(source.channels[channel]);
#endif
}

inline void clamp_pixel(const G::BitmapRGBA_F64::pixel_type& source, G::BitmapRGBA_F64::pixel_type& target)
{
#if defined(__SSE2__)
    for (int half = 0; half < 4; half += 2)
    {
        const __m128d low = _mm_max_pd(_mm_loadu_pd(source.channels + half), _mm_setzero_pd());
        _mm_storeu_pd(target.channels + half, _mm_min_pd(low, _mm_set1_pd(1.0)));
    }
#else
    for (int channel = 0; channel < 4; ++channel)
        target.channels[channel] = clamp_unit(source.channels[channel]);
#endif
}

template <class BitmapType>
void clamp_typed(BitmapType& bitmap)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        auto* row = bitmap.get_row(y);
        for (int x = 0; x < bitmap.get_width(); ++x)
            clamp_pixel(row[x], row[x]);
    }
}

constexpr uint32_t seed_x = 702395077u;
constexpr uint32_t seed_y = 915488749u;
constexpr int dither_tile = 16;

// The dither's linear congruential generator: s -> s * 1103515245 + 12345 (mod 2^32).
constexpr uint32_t generator_multiplier = 1103515245u;
constexpr uint32_t generator_increment = 12345u;

// The state after `steps` generator steps, by composing the affine map s -> m s + c with itself (square and
// multiply, all modulo 2^32): the same state as stepping one by one, in O(log steps).
inline uint32_t generator_jump(uint32_t state, uint32_t steps)
{
    uint32_t multiplier = generator_multiplier;
    uint32_t increment = generator_increment;
    while (steps != 0)
    {
        if ((steps & 1u) != 0)
            state = state * multiplier + increment;
        increment = increment * multiplier + increment;
        multiplier *= multiplier;
        steps >>= 1;
    }
    return state;
}

// The maps of 1 to 8 steps: a pixel's eight states come straight from the state before it, so they do not
// wait on each other.
struct StepMaps
{
    uint32_t multiplier[8];
    uint32_t increment[8];
};

constexpr StepMaps make_step_maps()
{
    StepMaps maps{};
    uint32_t multiplier = 1, increment = 0;
    for (int k = 0; k < 8; ++k)
    {
        multiplier *= generator_multiplier;
        increment = increment * generator_multiplier + generator_increment;
        maps.multiplier[k] = multiplier;
        maps.increment[k] = increment;
    }
    return maps;
}

constexpr StepMaps step_maps = make_step_maps();

inline int floor_div(int value, int divisor)
{
    const int q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

inline bool uses_dither(int channel_format, bool double_rows)
{
    if (channel_format == 4)
        return double_rows;
    if (channel_format == 5)
        return !double_rows;
    return true;
}

// Amplitude: one destination step less the resolution of the rows.
double dither_amplitude(int channel_format, bool double_rows)
{
    const double epsilon = double_rows ? std::ldexp(1.0, -52) : std::ldexp(1.0, -23);
    switch (channel_format)
    {
    case 0:
        return 1.0 / 255.0 - epsilon;
    case 1:
        return 1.0 / 32768.0 - epsilon;
    case 2:
        return 1.0 / 65535.0 - epsilon;
    case 3:
        return static_cast<double>(static_cast<float>(G::half(0.00097656f))) - epsilon;
    case 4:
        return std::ldexp(1.0, -23) - epsilon;
    case 5:
        return std::ldexp(1.0, -52) - epsilon;
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected output channel format %i.", channel_format));
    }
}

// The largest noise word of the dither: the noise runs from -amplitude / 2 (word 0) to +amplitude / 2 (this word).
constexpr uint32_t largest_noise = 0x7FFFFFFFu;

// One channel dithered by the noise word n (0..largest_noise).
template <class Value>
inline Value dither_value(Value value, uint32_t n, double amplitude, bool clamp)
{
    const double noise = (static_cast<double>(n) / 2147483647.0 - 0.5) * amplitude;
    double v = static_cast<double>(value) + noise;
    if (clamp)
        v = clamp_unit(v);
    return static_cast<Value>(v);
}

#if defined(__SSE2__)
// dither_value of four channels held as two pairs of doubles, into `low` and `high`: the same operations lane by
// lane, so the same bits (the words are below 2^31, which their signed conversion takes exactly; the packed max
// and min select like clamp_unit's single ones).
inline void dither_lanes(__m128d& low, __m128d& high, const uint32_t words[4], double amplitude, bool clamp)
{
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    const __m128d scale = _mm_set1_pd(2147483647.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d spread = _mm_set1_pd(amplitude);
    const auto noise = [&](__m128i pair) {
        return _mm_mul_pd(_mm_sub_pd(_mm_div_pd(_mm_cvtepi32_pd(pair), scale), half), spread);
    };
    low = _mm_add_pd(low, noise(n));
    high = _mm_add_pd(high, noise(_mm_srli_si128(n, 8)));
    if (clamp)
    {
        const __m128d zero = _mm_setzero_pd();
        const __m128d one = _mm_set1_pd(1.0);
        low = _mm_min_pd(_mm_max_pd(low, zero), one);
        high = _mm_min_pd(_mm_max_pd(high, zero), one);
    }
}

inline void dither_pixel(const G::BitmapRGBA_F32::pixel_type& pixel, const uint32_t words[4], double amplitude,
                         bool clamp, G::BitmapRGBA_F32::pixel_type& target)
{
    const __m128 values = _mm_loadu_ps(pixel.channels);
    __m128d low = _mm_cvtps_pd(values);
    __m128d high = _mm_cvtps_pd(_mm_movehl_ps(values, values));
    dither_lanes(low, high, words, amplitude, clamp);
    _mm_storeu_ps(target.channels, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
}

inline void dither_pixel(const G::BitmapRGBA_F64::pixel_type& pixel, const uint32_t words[4], double amplitude,
                         bool clamp, G::BitmapRGBA_F64::pixel_type& target)
{
    __m128d low = _mm_loadu_pd(pixel.channels);
    __m128d high = _mm_loadu_pd(pixel.channels + 2);
    dither_lanes(low, high, words, amplitude, clamp);
    _mm_storeu_pd(target.channels, low);
    _mm_storeu_pd(target.channels + 2, high);
}
#else
template <class Pixel>
inline void dither_pixel(const Pixel& pixel, const uint32_t words[4], double amplitude, bool clamp, Pixel& target)
{
    for (int channel = 0; channel < 4; ++channel)
        target.channels[channel] = dither_value(pixel.channels[channel], words[channel], amplitude, clamp);
}
#endif

// The per-pixel step of convert_output over the `width` pixels of one row at image position (origin_x, origin_y),
// handing each converted pixel to sink(i, pixel); the pixels themselves are not changed.
template <class Pixel, class Sink>
void convert_output_pixels(const Pixel* pixels, int width, int origin_x, int origin_y, int channel_format,
                           bool dithering, Sink&& sink)
{
    using Value = typename Pixel::channel_type;
    constexpr bool double_rows = std::is_same_v<Value, double>;
    if (!dithering)
    {
        if (channel_format >= 0 && channel_format <= 2)
            for (int i = 0; i < width; ++i)
            {
                Pixel clamped;
                clamp_pixel(pixels[i], clamped);
                sink(i, clamped);
            }
        else
            for (int i = 0; i < width; ++i)
                sink(i, pixels[i]);
        return;
    }
    const double amplitude = dither_amplitude(channel_format, double_rows);
    if (!uses_dither(channel_format, double_rows))
    {
        for (int i = 0; i < width; ++i)
            sink(i, pixels[i]);
        return;
    }
    const bool clamp = channel_format <= 2;
    const int y = origin_y;
    const int tile_y = floor_div(y, dither_tile);
    const int r = y - dither_tile * tile_y;
    uint32_t state = 0;
    for (int i = 0; i < width; ++i)
    {
        const int x = origin_x + i;
        // A tile starts at every multiple of its width (16), negative ones included.
        static_assert(dither_tile == 16);
        if (i == 0 || (x & (dither_tile - 1)) == 0)
        {
            const int tile_x = floor_div(x, dither_tile) * dither_tile;
            state = (seed_y * static_cast<uint32_t>(dither_tile * tile_y)) ^ (seed_x * static_cast<uint32_t>(tile_x));
            state = generator_jump(state, 8u * static_cast<uint32_t>(dither_tile * r + x - tile_x));
        }
        const uint32_t start = state;
        state = start * step_maps.multiplier[7] + step_maps.increment[7];
        uint32_t words[4];
        for (int channel = 0; channel < 4; ++channel)
        {
            const uint32_t a = start * step_maps.multiplier[2 * channel] + step_maps.increment[2 * channel];
            const uint32_t b = start * step_maps.multiplier[2 * channel + 1] + step_maps.increment[2 * channel + 1];
            words[channel] = ((a >> 1) & 0x7FFF8000u) | (b >> 16);
        }
        Pixel dithered;
        dither_pixel(pixels[i], words, amplitude, clamp, dithered);
        sink(i, dithered);
    }
}

template <class BitmapType>
void dither_typed(BitmapType& bitmap, int origin_x, int origin_y, int channel_format)
{
    using Pixel = typename BitmapType::pixel_type;
    for (int j = 0; j < bitmap.get_height(); ++j)
    {
        Pixel* row = bitmap.get_row(j);
        convert_output_pixels(row, bitmap.get_width(), origin_x, origin_y + j, channel_format, true,
                              [row](int i, const Pixel& pixel) { row[i] = pixel; });
    }
}

#if defined(__SSE2__)
// Float pixels to 8-bit RGBA as clamp_unit followed by the bitmaps' float-to-8-bit channel conversion: times
// 255 in single precision, rounded to the nearest even integer by adding and removing 2^23 (within 0..255 its
// saturating selects change nothing), four channels at once.
void clamp_to_rgba8(const G::BitmapRGBA_F32::pixel_type* pixels, int count, std::uint8_t* bytes)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 shift = _mm_set1_ps(8388608.0f);
    const auto convert = [&](int i) {
        const __m128 unit = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(pixels[i].channels), zero), one);
        return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(unit, full), shift), shift));
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i low = _mm_packs_epi32(convert(i), convert(i + 1));
        const __m128i high = _mm_packs_epi32(convert(i + 2), convert(i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 4 * i), _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i)
    {
        const __m128i words = _mm_packs_epi32(convert(i), _mm_setzero_si128());
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(bytes + 4 * i, &packed, 4);
    }
}

// The 8-bit RGBA bytes of `count` copies of one float pixel dithered to 8 bits, when the dither cannot change
// them: every step from the noise word to the byte keeps order (sums, products by positive factors, clamps,
// roundings), so when the smallest and the largest noise give the same bytes, every noise does. False when the
// pixels differ or the noise can move a byte; the caller then dithers pixel by pixel.
bool steady_rgba8(const G::BitmapRGBA_F32::pixel_type* pixels, int count, std::uint8_t* bytes)
{
    const double amplitude = dither_amplitude(0, false);
    G::BitmapRGBA_F32::pixel_type low, high;
    for (int channel = 0; channel < 4; ++channel)
    {
        low.channels[channel] = dither_value(pixels[0].channels[channel], 0u, amplitude, true);
        high.channels[channel] = dither_value(pixels[0].channels[channel], largest_noise, amplitude, true);
    }
    std::uint8_t high_bytes[4];
    clamp_to_rgba8(&low, 1, bytes);
    clamp_to_rgba8(&high, 1, high_bytes);
    if (std::memcmp(bytes, high_bytes, 4) != 0)
        return false;
    for (int i = 1; i < count; ++i)
        if (std::memcmp(pixels[i].channels, pixels[0].channels, sizeof(pixels[0].channels)) != 0)
            return false;
    return true;
}

// 8-bit RGBA to RGB, two pixels per 64-bit word (bytes in memory order on a little-endian machine).
void drop_alpha(const std::uint8_t* rgba, int count, std::uint8_t* rgb)
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        std::uint64_t pair;
        std::memcpy(&pair, rgba + 4 * i, 8);
        const std::uint64_t packed = (pair & 0xFFFFFFu) | ((pair >> 8) & 0xFFFFFF000000u);
        std::memcpy(rgb + 3 * i, &packed, 6);
    }
    if (i < count)
        std::memcpy(rgb + 3 * i, rgba + 4 * i, 3);
}
#endif

// convert_output of a row and its conversion into pixel_format, a stretch of the row at a time: each stretch is
// converted in a small buffer that stays in the first-level cache and then stored by the bitmaps' own row
// converter, so the bytes are those of the two steps over the whole row.
template <class Pixel>
void store_output_row_typed(const Pixel* pixels, int width, int origin_x, int origin_y, bool dithering,
                            int pixel_format, void* target)
{
    const G::RowConverter store = G::row_converter_to<Pixel::pixel_format>(pixel_format);
    const int channel_format = G::pixel_format_channel_format(pixel_format);
    auto* bytes = static_cast<unsigned char*>(target);
    const auto pixel_size = static_cast<std::size_t>(G::pixel_format_size(pixel_format));
    if (!dithering && channel_format > 2)
    {
        store(pixels, bytes, width);
        return;
    }
    constexpr int stretch = 64;
    Pixel converted[stretch];
#if defined(__SSE2__)
    // Float rows into 8-bit colour: clamped and converted four channels at once into RGBA, then laid out.
    if constexpr (std::is_same_v<Pixel, G::BitmapRGBA_F32::pixel_type>)
        if (channel_format == 0 && pixel_format != G::PixelFormat::GREY_U8)
        {
            const G::RowConverter lay_out = G::row_converter_to<G::PixelFormat::RGBA_U8>(pixel_format);
            std::uint8_t rgba[4 * stretch];
            for (int start = 0; start < width; start += stretch)
            {
                const int count = std::min(stretch, width - start);
                const Pixel* source = pixels + start;
                auto* place = bytes + pixel_size * static_cast<std::size_t>(start);
                std::uint8_t steady[4];
                const bool uniform = dithering && steady_rgba8(source, count, steady);
                if (uniform)
                    for (int i = 0; i < count; ++i)
                        std::memcpy(rgba + 4 * i, steady, 4);
                else if (dithering)
                {
                    convert_output_pixels(source, count, origin_x + start, origin_y, channel_format, true,
                                          [&converted](int i, const Pixel& pixel) { converted[i] = pixel; });
                    source = converted;
                }
                if (uniform && pixel_format == G::PixelFormat::RGBA_U8)
                    std::memcpy(place, rgba, 4 * static_cast<std::size_t>(count));
                else if (pixel_format == G::PixelFormat::RGBA_U8)
                    clamp_to_rgba8(source, count, place);
                else
                {
                    if (!uniform)
                        clamp_to_rgba8(source, count, rgba);
                    if (pixel_format == G::PixelFormat::RGB_U8 && std::endian::native == std::endian::little)
                        drop_alpha(rgba, count, place);
                    else
                        lay_out(rgba, place, count);
                }
            }
            return;
        }
#endif
    for (int start = 0; start < width; start += stretch)
    {
        const int count = std::min(stretch, width - start);
        convert_output_pixels(pixels + start, count, origin_x + start, origin_y, channel_format, dithering,
                              [&converted](int i, const Pixel& pixel) { converted[i] = pixel; });
        store(converted, bytes + pixel_size * static_cast<std::size_t>(start), count);
    }
}

} // namespace

void adjust_gamma(G::BitmapRGBA_U8& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapRGBA_U15& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapRGBA_U16& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapRGBA_F16& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapRGBA_F32& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapRGBA_F64& bitmap, int left, int top, int right, int bottom, double exponent)
{
    adjust_gamma_typed(bitmap, left, top, right, bottom, exponent);
}

void adjust_gamma(G::BitmapBase& bitmap, int left, int top, int right, int bottom, double exponent)
{
    if (auto* b0 = dynamic_cast<G::BitmapRGBA_U8*>(&bitmap))
        adjust_gamma(*b0, left, top, right, bottom, exponent);
    else if (auto* b1 = dynamic_cast<G::BitmapRGBA_U15*>(&bitmap))
        adjust_gamma(*b1, left, top, right, bottom, exponent);
    else if (auto* b2 = dynamic_cast<G::BitmapRGBA_U16*>(&bitmap))
        adjust_gamma(*b2, left, top, right, bottom, exponent);
    else if (auto* b3 = dynamic_cast<G::BitmapRGBA_F16*>(&bitmap))
        adjust_gamma(*b3, left, top, right, bottom, exponent);
    else if (auto* b4 = dynamic_cast<G::BitmapRGBA_F32*>(&bitmap))
        adjust_gamma(*b4, left, top, right, bottom, exponent);
    else if (auto* b5 = dynamic_cast<G::BitmapRGBA_F64*>(&bitmap))
        adjust_gamma(*b5, left, top, right, bottom, exponent);
    else
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected bitmap %p for gamma adjustment.", static_cast<const void*>(&bitmap)));
}

void clamp_to_unit(G::BitmapRGBA_F32& bitmap)
{
    clamp_typed(bitmap);
}

void clamp_to_unit(G::BitmapRGBA_F64& bitmap)
{
    clamp_typed(bitmap);
}

void dither(G::BitmapRGBA_F32& bitmap, int origin_x, int origin_y, int channel_format)
{
    dither_typed(bitmap, origin_x, origin_y, channel_format);
}

void dither(G::BitmapRGBA_F64& bitmap, int origin_x, int origin_y, int channel_format)
{
    dither_typed(bitmap, origin_x, origin_y, channel_format);
}

void convert_output(G::BitmapRGBA_F32& bitmap, int origin_x, int origin_y, int channel_format, bool dithering)
{
    if (dithering)
        dither(bitmap, origin_x, origin_y, channel_format);
    else if (channel_format >= 0 && channel_format <= 2)
        clamp_to_unit(bitmap);
}

void convert_output(G::BitmapRGBA_F64& bitmap, int origin_x, int origin_y, int channel_format, bool dithering)
{
    if (dithering)
        dither(bitmap, origin_x, origin_y, channel_format);
    else if (channel_format >= 0 && channel_format <= 2)
        clamp_to_unit(bitmap);
}

void store_output_row(const G::BitmapRGBA_F32::pixel_type* pixels, int width, int origin_x, int origin_y,
                      bool dithering, int pixel_format, void* target)
{
    store_output_row_typed(pixels, width, origin_x, origin_y, dithering, pixel_format, target);
}

void store_output_row(const G::BitmapRGBA_F64::pixel_type* pixels, int width, int origin_x, int origin_y,
                      bool dithering, int pixel_format, void* target)
{
    store_output_row_typed(pixels, width, origin_x, origin_y, dithering, pixel_format, target);
}

void convert_to_half_rgba(const double pixel[4], G::half result[4])
{
    for (int i = 0; i < 4; ++i)
        result[i] = G::half(static_cast<float>(pixel[i]));
}

void convert_to_half_rgbx(const double pixel[4], G::half result[4])
{
    for (int i = 0; i < 3; ++i)
        result[i] = G::half(static_cast<float>(pixel[i]));
    result[3] = G::half(0.0f);
}

} // namespace PVNLib
