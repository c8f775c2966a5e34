// Channel formats, pixel layouts, the 27 pixel formats and the per-pixel
// conversions between them.
//
// A pixel format fixes a channel format and the order of the channels in
// memory (first listed = lowest address); samples are in native byte order.
// Conversions between formats run on whole rows: the pixel format of a row
// is resolved once, and each (source, target) pair gets its own loop with
// the channel conversion inlined.
#pragma once

#include "Zelk_Core/Math.h"

#include <Imath/half.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Zelk::Graphics
{

using half = ::Imath::half;

struct ChannelInfo
{
    enum Format : int32_t
    {
        U8 = 0,  // unsigned 8-bit, 255 stands for 1.0
        U15 = 1, // unsigned 16-bit, 32768 stands for 1.0
        U16 = 2, // unsigned 16-bit, 65535 stands for 1.0
        F16 = 3, // IEEE half
        F32 = 4, // IEEE single
        F64 = 5  // IEEE double
    };
    static constexpr int32_t format_count = 6;
};

struct PixelInfo
{
    enum Class : int32_t
    {
        None = -1,   // unused place of a pixel descriptor
        Padding = 0, // ignored on read, written as 0
        Red = 1,
        Green = 2,
        Blue = 3,
        Grey = 12,
        Alpha = 13
    };
};

struct PixelFormat
{
    enum Value : int32_t
    {
        BGR_U8 = 0,
        BGRX_U8 = 1,
        BGRA_U8 = 2,
        RGB_U8 = 3,
        RGBX_U8 = 4,
        RGBA_U8 = 5,
        GREY_U8 = 6,
        RGB_U15 = 7,
        RGBX_U15 = 8,
        RGBA_U15 = 9,
        GREY_U15 = 10,
        RGB_U16 = 11,
        RGBX_U16 = 12,
        RGBA_U16 = 13,
        GREY_U16 = 14,
        RGB_F16 = 15,
        RGBX_F16 = 16,
        RGBA_F16 = 17,
        GREY_F16 = 18,
        RGB_F32 = 19,
        RGBX_F32 = 20,
        RGBA_F32 = 21,
        GREY_F32 = 22,
        RGB_F64 = 23,
        RGBX_F64 = 24,
        RGBA_F64 = 25,
        GREY_F64 = 26
    };
    static constexpr int32_t count = 27;
};

// Checked lookups: each raises InvalidBitmapPixelFormat for a number outside 0..26.
int32_t pixel_format_size(int32_t format);
int32_t pixel_format_channel_format(int32_t format);
int32_t pixel_format_channel_size(int32_t format);
bool pixel_format_has_alpha(int32_t format);
[[noreturn]] void raise_invalid_pixel_format(int32_t format);

inline constexpr bool is_valid_pixel_format(int32_t format)
{
    return format >= 0 && format < PixelFormat::count;
}

namespace Tables
{

inline constexpr int32_t pixel_size[PixelFormat::count] = {3, 4, 4, 3, 4, 4,  1,  6,  8, 8,  2,  6,  8, 8,
                                                           2, 6, 8, 8, 2, 12, 16, 16, 4, 24, 32, 32, 8};
inline constexpr int32_t channel_format[PixelFormat::count] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr int32_t channel_size[PixelFormat::count] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2,
                                                             2, 2, 2, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8};
// Bit n is set when pixel format n carries alpha (2, 5, 9, 13, 17, 21, 25).
inline constexpr uint32_t alpha_mask = 0x2222224;

} // namespace Tables

// ---------------------------------------------------------------------------
// Rounding of real values into integer channels: nearest whole number with
// halves to the even neighbour, saturated to 0..Max; NaN gives 0.
// ---------------------------------------------------------------------------

// Rounds to the nearest integer, halves to the even neighbour (Zelk::Math::round_to_int), within 0..Max: values
// above Max give Max, values below 0 and NaN give 0 (the comparisons fail for NaN).
template <uint32_t Max>
inline uint32_t round_saturated(double value)
{
    double v = value > 0.0 ? value : 0.0;
    v = v < static_cast<double>(Max) ? v : static_cast<double>(Max);
    return static_cast<uint32_t>(Zelk::Math::round_to_int(v));
}

// A single-precision product is widened to double for the rounding.
template <uint32_t Max>
inline uint32_t round_saturated(float value)
{
    return round_saturated<Max>(static_cast<double>(value));
}

// ---------------------------------------------------------------------------
// Channel traits
// ---------------------------------------------------------------------------

template <int32_t Format>
struct ChannelTraits;

template <>
struct ChannelTraits<ChannelInfo::U8>
{
    using value_type = uint8_t;
    static constexpr int32_t format = ChannelInfo::U8;
    static constexpr int32_t size = 1;
    static constexpr bool is_integer = true;
    static constexpr uint32_t full = 255;
    static constexpr double read_factor = 0.00392156862745098; // nearest double to 1/255
    static constexpr float read_factor_single = 0.003921569f;
    static value_type full_value() { return 255; }
};

template <>
struct ChannelTraits<ChannelInfo::U15>
{
    using value_type = uint16_t;
    static constexpr int32_t format = ChannelInfo::U15;
    static constexpr int32_t size = 2;
    static constexpr bool is_integer = true;
    static constexpr uint32_t full = 32768;
    static constexpr double read_factor = 0.000030517578125; // 2^-15
    static constexpr float read_factor_single = 0.000030517578125f;
    static value_type full_value() { return 32768; }
};

template <>
struct ChannelTraits<ChannelInfo::U16>
{
    using value_type = uint16_t;
    static constexpr int32_t format = ChannelInfo::U16;
    static constexpr int32_t size = 2;
    static constexpr bool is_integer = true;
    static constexpr uint32_t full = 65535;
    static constexpr double read_factor = 0.000015259021896696422; // nearest double to 1/65535
    static constexpr float read_factor_single = 0.000015259022f;
    static value_type full_value() { return 65535; }
};

template <>
struct ChannelTraits<ChannelInfo::F16>
{
    using value_type = half;
    static constexpr int32_t format = ChannelInfo::F16;
    static constexpr int32_t size = 2;
    static constexpr bool is_integer = false;
    static value_type full_value()
    {
        half one;
        one.setBits(0x3C00);
        return one;
    }
};

template <>
struct ChannelTraits<ChannelInfo::F32>
{
    using value_type = float;
    static constexpr int32_t format = ChannelInfo::F32;
    static constexpr int32_t size = 4;
    static constexpr bool is_integer = false;
    static value_type full_value() { return 1.0f; }
};

template <>
struct ChannelTraits<ChannelInfo::F64>
{
    using value_type = double;
    static constexpr int32_t format = ChannelInfo::F64;
    static constexpr int32_t size = 8;
    static constexpr bool is_integer = false;
    static value_type full_value() { return 1.0; }
};

template <int32_t Format>
using ChannelValue = typename ChannelTraits<Format>::value_type;

// ---------------------------------------------------------------------------
// Channel conversions
// ---------------------------------------------------------------------------

// One channel value from channel format From to channel format To. Integer
// targets saturate: values above 1.0 give the full value, values below 0 and
// NaN give 0.
template <int32_t From, int32_t To>
inline ChannelValue<To> convert_channel(ChannelValue<From> v)
{
    using F = ChannelInfo;
    if constexpr (From == To)
        return v;
    else if constexpr (From == F::U8)
    {
        if constexpr (To == F::U15)
            return static_cast<uint16_t>(v << 7);
        else if constexpr (To == F::U16)
            return static_cast<uint16_t>(v * 257u);
        else if constexpr (To == F::F16)
            return half(v * ChannelTraits<F::U8>::read_factor_single);
        else if constexpr (To == F::F32)
            return v * ChannelTraits<F::U8>::read_factor_single;
        else
            return v * ChannelTraits<F::U8>::read_factor;
    }
    else if constexpr (From == F::U15)
    {
        if constexpr (To == F::U8)
        {
            const uint32_t shifted = uint32_t(v) >> 7;
            return static_cast<uint8_t>(shifted > 255u ? 255u : shifted);
        }
        else if constexpr (To == F::U16)
            return static_cast<uint16_t>(v >= 32768u ? 65535u : uint32_t(v) * 2u);
        else if constexpr (To == F::F16)
            return half(v * ChannelTraits<F::U15>::read_factor_single);
        else if constexpr (To == F::F32)
            return v * ChannelTraits<F::U15>::read_factor_single;
        else
            return v * ChannelTraits<F::U15>::read_factor;
    }
    else if constexpr (From == F::U16)
    {
        if constexpr (To == F::U8)
            return static_cast<uint8_t>((uint32_t(v) * 0xFF01u) >> 24); // v / 257, exact for 16 bits
        else if constexpr (To == F::U15)
            return static_cast<uint16_t>(v >> 1);
        else if constexpr (To == F::F16)
            return half(v * ChannelTraits<F::U16>::read_factor_single);
        else if constexpr (To == F::F32)
            return v * ChannelTraits<F::U16>::read_factor_single;
        else
            return v * ChannelTraits<F::U16>::read_factor;
    }
    else if constexpr (From == F::F16 || From == F::F32)
    {
        const float f = static_cast<float>(v);
        if constexpr (To == F::U8 || To == F::U15 || To == F::U16)
        {
            constexpr uint32_t full = ChannelTraits<To>::full;
            const float scaled = f * static_cast<float>(full);
            return static_cast<ChannelValue<To>>(round_saturated<full>(scaled));
        }
        else if constexpr (To == F::F16)
            return half(f);
        else if constexpr (To == F::F32)
            return f;
        else
            return static_cast<double>(f);
    }
    else // F64
    {
        if constexpr (To == F::U8 || To == F::U15 || To == F::U16)
        {
            constexpr uint32_t full = ChannelTraits<To>::full;
            return static_cast<ChannelValue<To>>(round_saturated<full>(v * static_cast<double>(full)));
        }
        else if constexpr (To == F::F16)
            return half(static_cast<float>(v));
        else
            return static_cast<float>(v);
    }
}

// A channel value as a double on the 0..1 scale (grey conversions and the
// colour-to-grey mix work on these).
template <int32_t Format>
inline double channel_to_unit(ChannelValue<Format> v)
{
    if constexpr (ChannelTraits<Format>::is_integer)
        return v * ChannelTraits<Format>::read_factor;
    else
        return static_cast<double>(static_cast<std::conditional_t<Format == ChannelInfo::F64, double, float>>(v));
}

template <int32_t Format>
inline ChannelValue<Format> channel_from_unit(double y)
{
    if constexpr (ChannelTraits<Format>::is_integer)
    {
        constexpr uint32_t full = ChannelTraits<Format>::full;
        return static_cast<ChannelValue<Format>>(round_saturated<full>(y * static_cast<double>(full)));
    }
    else if constexpr (Format == ChannelInfo::F16)
        return half(static_cast<float>(y));
    else if constexpr (Format == ChannelInfo::F32)
        return static_cast<float>(y);
    else
        return y;
}

// ---------------------------------------------------------------------------
// Pixel descriptors and pixel types
// ---------------------------------------------------------------------------

// Eight channel classes in memory order; -1 fills unused places.
template <int C0, int C1 = -1, int C2 = -1, int C3 = -1, int C4 = -1, int C5 = -1, int C6 = -1, int C7 = -1>
struct PixelDescriptor
{
    static constexpr int classes[8] = {C0, C1, C2, C3, C4, C5, C6, C7};

    static constexpr int32_t count()
    {
        int32_t n = 0;
        while (n < 8 && classes[n] != PixelInfo::None)
            ++n;
        return n;
    }

    static constexpr int32_t index_of(int cls)
    {
        for (int32_t i = 0; i < count(); ++i)
            if (classes[i] == cls)
                return i;
        return -1;
    }

    static constexpr bool has(int cls) { return index_of(cls) >= 0; }
};

using DescriptorBGR = PixelDescriptor<PixelInfo::Blue, PixelInfo::Green, PixelInfo::Red>;
using DescriptorBGRX = PixelDescriptor<PixelInfo::Blue, PixelInfo::Green, PixelInfo::Red, PixelInfo::Padding>;
using DescriptorBGRA = PixelDescriptor<PixelInfo::Blue, PixelInfo::Green, PixelInfo::Red, PixelInfo::Alpha>;
using DescriptorRGB = PixelDescriptor<PixelInfo::Red, PixelInfo::Green, PixelInfo::Blue>;
using DescriptorRGBX = PixelDescriptor<PixelInfo::Red, PixelInfo::Green, PixelInfo::Blue, PixelInfo::Padding>;
using DescriptorRGBA = PixelDescriptor<PixelInfo::Red, PixelInfo::Green, PixelInfo::Blue, PixelInfo::Alpha>;
using DescriptorGrey = PixelDescriptor<PixelInfo::Grey>;

namespace Detail
{

// The pixel format number of a channel format and descriptor, -1 when the
// combination has none (the blue-first orders exist for 8-bit channels only).
template <int32_t ChannelFormat, class Descriptor>
constexpr int32_t pixel_format_of()
{
    constexpr int32_t base = ChannelFormat == 0 ? 3 : 7 + 4 * (ChannelFormat - 1);
    if constexpr (std::is_same_v<Descriptor, DescriptorBGR>)
        return ChannelFormat == 0 ? 0 : -1;
    else if constexpr (std::is_same_v<Descriptor, DescriptorBGRX>)
        return ChannelFormat == 0 ? 1 : -1;
    else if constexpr (std::is_same_v<Descriptor, DescriptorBGRA>)
        return ChannelFormat == 0 ? 2 : -1;
    else if constexpr (std::is_same_v<Descriptor, DescriptorRGB>)
        return base;
    else if constexpr (std::is_same_v<Descriptor, DescriptorRGBX>)
        return base + 1;
    else if constexpr (std::is_same_v<Descriptor, DescriptorRGBA>)
        return base + 2;
    else if constexpr (std::is_same_v<Descriptor, DescriptorGrey>)
        return base + 3;
    else
        return -1;
}

} // namespace Detail

template <class Traits, class Descriptor>
struct Pixel
{
    using traits = Traits;
    using descriptor = Descriptor;
    using channel_type = typename Traits::value_type;

    static constexpr int32_t channel_format = Traits::format;
    static constexpr int32_t channel_count = Descriptor::count();
    static constexpr bool has_alpha = Descriptor::has(PixelInfo::Alpha);
    static constexpr bool has_padding = Descriptor::has(PixelInfo::Padding);
    static constexpr bool is_grey = Descriptor::has(PixelInfo::Grey);
    static constexpr int32_t pixel_format = Detail::pixel_format_of<Traits::format, Descriptor>();

    channel_type channels[channel_count];

    // The channel of a class the pixel has.
    template <int Class>
    channel_type& at()
    {
        static_assert(Descriptor::has(Class), "the pixel has no channel of this class");
        return channels[Descriptor::index_of(Class)];
    }

    // The channel of a class, or get_invalid_channel_const when the pixel has none.
    template <int Class>
    const channel_type& get() const
    {
        if constexpr (Descriptor::has(Class))
            return channels[Descriptor::index_of(Class)];
        else
            return get_invalid_channel_const();
    }

    template <int Class>
    void set(channel_type value)
    {
        at<Class>() = value;
    }

    static const channel_type& get_invalid_channel_const()
    {
        static const channel_type invalid{};
        return invalid;
    }
};

// The pixel type of each pixel format number.
template <int32_t Format>
struct PixelFormatTraits
{
    static_assert(Format >= 0 && Format < PixelFormat::count, "pixel format out of range");
    static constexpr int32_t channel_format = Tables::channel_format[Format];
    static constexpr int32_t layout = Format < 7 ? Format : 3 + (Format - 7) % 4;
    using descriptor = std::conditional_t<
        layout == 0, DescriptorBGR,
        std::conditional_t<
            layout == 1, DescriptorBGRX,
            std::conditional_t<layout == 2, DescriptorBGRA,
                               std::conditional_t<layout == 3, DescriptorRGB,
                                                  std::conditional_t<layout == 4, DescriptorRGBX,
                                                                     std::conditional_t<layout == 5, DescriptorRGBA,
                                                                                        DescriptorGrey>>>>>>;
    using pixel_type = Pixel<ChannelTraits<channel_format>, descriptor>;
    static_assert(pixel_type::pixel_format == Format);
    static_assert(sizeof(pixel_type) == Tables::pixel_size[Format]);
};

template <int32_t Format>
using PixelOfFormat = typename PixelFormatTraits<Format>::pixel_type;

// ---------------------------------------------------------------------------
// Pixel and row conversion
// ---------------------------------------------------------------------------

namespace Detail
{

// Channel access to a pixel of type Px at unaligned memory, one channel at a
// time (so that converted channels are stored directly, not packed first).
template <class Px>
struct PixelReader
{
    const unsigned char* bytes;

    template <int Class>
    typename Px::channel_type get() const
    {
        typename Px::channel_type value{};
        if constexpr (Px::descriptor::has(Class))
            std::memcpy(&value, bytes + Px::descriptor::index_of(Class) * sizeof(value), sizeof(value));
        return value;
    }
};

template <class Px>
struct PixelWriter
{
    unsigned char* bytes;

    template <int Class>
    void set(typename Px::channel_type value) const
    {
        std::memcpy(bytes + Px::descriptor::index_of(Class) * sizeof(value), &value, sizeof(value));
    }
};

// How a grey pixel becomes a colour: a grey row that a colour bitmap fetches converts its channel as colour
// channels are converted (shifts and multiples between the integer depths); a grey bitmap that stores its
// row as colour puts its 0..1 level into the target's depth, scaled and rounded.
enum class GreyExpansion
{
    CHANNEL,
    LEVEL,
};

// One pixel between any two layouts; s offers get<Class>() of Src channels,
// d offers set<Class>(value) of Dst channels.
template <class Src, class Dst, GreyExpansion Expansion, class Reader, class Writer>
inline void convert_pixel_channels(const Reader& s, Writer&& d)
{
    constexpr int32_t SF = Src::channel_format;
    constexpr int32_t DF = Dst::channel_format;
    using P = PixelInfo;

    if constexpr (Dst::is_grey)
    {
        if constexpr (Src::is_grey)
            d.template set<P::Grey>(convert_channel<SF, DF>(s.template get<P::Grey>()));
        else
        {
            double y =
                (channel_to_unit<SF>(s.template get<P::Red>()) + channel_to_unit<SF>(s.template get<P::Green>())) +
                channel_to_unit<SF>(s.template get<P::Blue>());
            if constexpr (Src::has_alpha)
                y *= channel_to_unit<SF>(s.template get<P::Alpha>());
            d.template set<P::Grey>(channel_from_unit<DF>(y / 3.0));
        }
    }
    else
    {
        if constexpr (Src::is_grey)
        {
            // Stored by level, a grey goes through the 0..1 scale, scaled and rounded rather than shifted
            // (GREY_U8 255 gives 32768 in 15 bits, where the channel conversion gives 32640); a grey of the
            // target's own depth is copied.
            ChannelValue<DF> value;
            if constexpr (SF == DF)
                value = s.template get<P::Grey>();
            else if constexpr (Expansion == GreyExpansion::LEVEL)
                value = channel_from_unit<DF>(channel_to_unit<SF>(s.template get<P::Grey>()));
            else
                value = convert_channel<SF, DF>(s.template get<P::Grey>());
            d.template set<P::Red>(value);
            d.template set<P::Green>(value);
            d.template set<P::Blue>(value);
        }
        else
        {
            d.template set<P::Red>(convert_channel<SF, DF>(s.template get<P::Red>()));
            d.template set<P::Green>(convert_channel<SF, DF>(s.template get<P::Green>()));
            d.template set<P::Blue>(convert_channel<SF, DF>(s.template get<P::Blue>()));
        }
        if constexpr (Dst::has_alpha)
        {
            if constexpr (Src::has_alpha)
                d.template set<P::Alpha>(convert_channel<SF, DF>(s.template get<P::Alpha>()));
            else
                d.template set<P::Alpha>(Dst::traits::full_value());
        }
        if constexpr (Dst::has_padding)
            d.template set<P::Padding>(ChannelValue<DF>{});
    }
}

} // namespace Detail

// One pixel between any two layouts:
// - colour channels are converted channel by channel, alpha too when both
//   sides have it; a target alpha without a source alpha becomes full opacity;
// - padding is written as 0;
// - grey to grey converts the grey channel like a colour channel (shifts and
//   multiples between the integer depths);
// - grey to colour puts the grey, converted like a colour channel, in red,
//   green and blue (with GreyExpansion::LEVEL: the grey level on the 0..1
//   scale, scaled and rounded into the target's depth);
// - colour to grey gives alpha × (red + green + blue) / 3 on the 0..1 scale.
template <class Src, class Dst, Detail::GreyExpansion Expansion = Detail::GreyExpansion::CHANNEL>
inline void convert_pixel(const Src& s, Dst& d)
{
    Detail::convert_pixel_channels<Src, Dst, Expansion>(s, d);
}

namespace Detail
{

// Three-byte pixels to four bytes in the same order with an opaque fourth: four pixels from three words at a
// time (a picture's most common reading, an 8-bit RGB file into RGBA, is this alone).
inline void widen_three_bytes(const unsigned char* sp, unsigned char* dp, int32_t count)
{
    constexpr std::uint32_t opaque = 0xFF000000u;
    constexpr std::uint32_t low = 0x00FFFFFFu;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, sp += 12, dp += 16)
    {
        std::uint32_t w[3];
        std::memcpy(w, sp, sizeof w);
        const std::uint32_t out[4] = {(w[0] & low) | opaque, ((w[0] >> 24) | (w[1] << 8)) | opaque,
                                      ((w[1] >> 16) | (w[2] << 16)) | opaque, (w[2] >> 8) | opaque};
        std::memcpy(dp, out, sizeof out);
    }
    for (; i < count; ++i, sp += 3, dp += 4)
    {
        dp[0] = sp[0];
        dp[1] = sp[1];
        dp[2] = sp[2];
        dp[3] = 0xFF;
    }
}

} // namespace Detail

// Converts count pixels of format SrcFormat at src into format DstFormat at
// dst. Buffers need no alignment; equal formats are one block copy.
template <int32_t SrcFormat, int32_t DstFormat, Detail::GreyExpansion Expansion = Detail::GreyExpansion::CHANNEL>
void convert_pixels(const void* src, void* dst, int32_t count)
{
    using Src = PixelOfFormat<SrcFormat>;
    using Dst = PixelOfFormat<DstFormat>;
    if (count <= 0)
        return;
    if constexpr (SrcFormat == DstFormat)
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(Src));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    else if constexpr ((SrcFormat == PixelFormat::RGB_U8 && DstFormat == PixelFormat::RGBA_U8) ||
                       (SrcFormat == PixelFormat::BGR_U8 && DstFormat == PixelFormat::BGRA_U8))
        Detail::widen_three_bytes(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count);
#endif
    else
    {
        const auto* sp = static_cast<const unsigned char*>(src);
        auto* dp = static_cast<unsigned char*>(dst);
        for (int32_t i = 0; i < count; ++i, sp += sizeof(Src), dp += sizeof(Dst))
            Detail::convert_pixel_channels<Src, Dst, Expansion>(Detail::PixelReader<Src>{sp},
                                                                Detail::PixelWriter<Dst>{dp});
    }
}

using RowConverter = void (*)(const void* src, void* dst, int32_t count);

namespace Detail
{

template <int32_t Own, int32_t... Formats>
constexpr auto make_fetch_table(std::integer_sequence<int32_t, Formats...>)
{
    struct Table
    {
        RowConverter entries[sizeof...(Formats)];
    };
    return Table{{&convert_pixels<Formats, Own>...}};
}

template <int32_t Own, int32_t... Formats>
constexpr auto make_store_table(std::integer_sequence<int32_t, Formats...>)
{
    struct Table
    {
        RowConverter entries[sizeof...(Formats)];
    };
    return Table{{&convert_pixels<Own, Formats, GreyExpansion::LEVEL>...}};
}

template <int32_t Own>
inline constexpr auto fetch_table = make_fetch_table<Own>(std::make_integer_sequence<int32_t, PixelFormat::count>{});

template <int32_t Own>
inline constexpr auto store_table = make_store_table<Own>(std::make_integer_sequence<int32_t, PixelFormat::count>{});

} // namespace Detail

// The row converter from any pixel format into pixel format Own (a grey row
// expands by channel), and from Own into any format (an own grey expands by
// level); an unknown format raises InvalidBitmapPixelFormat.
template <int32_t Own>
inline RowConverter row_converter_from(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    return Detail::fetch_table<Own>.entries[format];
}

template <int32_t Own>
inline RowConverter row_converter_to(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    return Detail::store_table<Own>.entries[format];
}

} // namespace Zelk::Graphics
