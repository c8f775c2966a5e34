/*
 * Holds a rectangle of single-channel pixels, either in memory of its own or laid over memory
 * passed in. The constructors check the format, then create_mask_bitmap picks the matching bitmap
 * type and hands back its raw pixel pointer and pitch, through which scale_row and get_value reach
 * the pixels directly. The format number ties together the size table, the switch in
 * create_mask_bitmap, scale_row and get_value, so a change to the formats has to be made in all of
 * them.
 */
#include "PVNLib/Imaging/MaskBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVNLib
{

namespace
{

// Bytes per pixel, indexed by channel format, in the same order as the cases of
// create_mask_bitmap.
constexpr uint64_t MASK_PIXEL_SIZES[MASK_CHANNEL_FORMATS_COUNT] = {1, 2, 2, 2, 4, 8};

void check_channel_format(int32_t channel_format)
{
    if (channel_format < 0 || channel_format >= MASK_CHANNEL_FORMATS_COUNT)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid mask bitmap cache channel format %i.", channel_format));
}

template <class BitmapType>
std::unique_ptr<Zelk::Graphics::BitmapBase> make_bitmap(int32_t width, int32_t height, void* data, uint8_t*& pixels,
                                                        std::ptrdiff_t& pitch)
{
    std::unique_ptr<BitmapType> bitmap;
    if (data != nullptr)
        bitmap = std::make_unique<BitmapType>(width, height, data, width * BitmapType::pixel_size);
    else
        bitmap = std::make_unique<BitmapType>(width, height);
    // The pointer and pitch belong to the bitmap and hold as long as it lives. The pitch is asked
    // for rather than computed, because a bitmap that allocates its own rows need not pack them.
    pixels = bitmap->get_data();
    pitch = bitmap->get_pitch();
    return bitmap;
}

std::unique_ptr<Zelk::Graphics::BitmapBase> create_mask_bitmap(int32_t channel_format, int32_t width, int32_t height,
                                                               void* data, uint8_t*& pixels, std::ptrdiff_t& pitch)
{
    using namespace Zelk::Graphics;
    switch (channel_format)
    {
    case 0:
        return make_bitmap<BitmapGREY_U8>(width, height, data, pixels, pitch);
    case 1:
        return make_bitmap<BitmapGREY_U15>(width, height, data, pixels, pitch);
    case 2:
        return make_bitmap<BitmapGREY_U16>(width, height, data, pixels, pitch);
    case 3:
        return make_bitmap<BitmapGREY_F16>(width, height, data, pixels, pitch);
    case 4:
        return make_bitmap<BitmapGREY_F32>(width, height, data, pixels, pitch);
    case 5:
        return make_bitmap<BitmapGREY_F64>(width, height, data, pixels, pitch);
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(data != nullptr
                                                            ? L"Unexpected data-based mask block channel format %i."
                                                            : L"Unexpected mask block channel format %i.",
                                                        channel_format));
    }
}

// Multiplies integer channel values, rounded and held inside the channel's range.
template <class T>
void scale_integers(T* values, int32_t count, double factor, double maximum)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // In the default rounding mode ties go to the even number: 5 * 0.5 = 2.5 becomes 2.
        const double scaled = std::nearbyint(values[i] * factor);
        // The clamp comes before the cast, since converting an out-of-range double to an integer
        // is undefined; for 8 bits, 200 * 1.5 = 300 is stored as 255. NaN, as from 0 times an
        // infinite factor, becomes 0.
        values[i] = static_cast<T>(std::clamp(std::isnan(scaled) ? 0.0 : scaled, 0.0, maximum));
    }
}

// Real formats are not clamped, so a factor above 1 can take values past 1.
template <class T>
void scale_reals(T* values, int32_t count, double factor)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = static_cast<T>(static_cast<double>(values[i]) * factor);
}

} // namespace

uint64_t get_mask_block_size(int32_t channel_format, int32_t width, int32_t height)
{
    if (channel_format < 0 || channel_format >= MASK_CHANNEL_FORMATS_COUNT || width <= 0 || height <= 0)
        return 0;
    // Widening before the product keeps large sizes from overflowing 32 bits; 100 x 50 floats give
    // 4 * 100 * 50 = 20000.
    return MASK_PIXEL_SIZES[channel_format] * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

MaskBlock::MaskBlock(const Zelk::Graphics::IntRect& rect, int32_t channel_format)
    : m_rect(rect), m_channel_format(channel_format)
{
    check_channel_format(channel_format);
    m_bitmap = create_mask_bitmap(channel_format, rect.get_width(), rect.get_height(), nullptr, m_data, m_pitch);
}

MaskBlock::MaskBlock(const Zelk::Graphics::IntRect& rect, int32_t channel_format, void* data)
    : m_rect(rect), m_channel_format(channel_format)
{
    check_channel_format(channel_format);
    // Null has to be refused here, because create_mask_bitmap takes it as a request for a bitmap
    // with its own pixels.
    if (data == nullptr)
        throw Zelk::ArgumentError(L"Missing pixel memory for a data-based mask block.");
    m_bitmap = create_mask_bitmap(channel_format, rect.get_width(), rect.get_height(), data, m_data, m_pitch);
}

MaskBlock::~MaskBlock() = default;

void MaskBlock::load_row(const void* buffer, int32_t pixel_format, int32_t row, double factor)
{
    // Scaling follows the conversion, so integer formats scale values already rounded to their own
    // steps. The block is not marked modified here; that is left to the caller once its rows are
    // loaded.
    m_bitmap->fetch_scanline(buffer, pixel_format, row, false);
    if (factor != 1.0)
        scale_row(row, factor);
}

void MaskBlock::scale_row(int32_t row, double factor)
{
    uint8_t* data = m_data + static_cast<std::ptrdiff_t>(row) * m_pitch;
    const int32_t width = m_rect.get_width();
    switch (m_channel_format)
    {
    case 0:
        scale_integers(data, width, factor, 255.0);
        break;
    case 1:
        // In this format 32768 stands for 1.0, matching the 1/32768 factor in get_value, so the
        // limit lies below what the 16-bit type can hold.
        scale_integers(reinterpret_cast<uint16_t*>(data), width, factor, 32768.0);
        break;
    case 2:
        scale_integers(reinterpret_cast<uint16_t*>(data), width, factor, 65535.0);
        break;
    case 3:
        for (int32_t i = 0; i < width; ++i)
        {
            auto* values = reinterpret_cast<Zelk::Graphics::half*>(data);
            // The product is formed in double, then narrowed to float and to half, without a
            // clamp.
            values[i] = Zelk::Graphics::half(static_cast<float>(static_cast<float>(values[i]) * factor));
        }
        break;
    case 4:
        scale_reals(reinterpret_cast<float*>(data), width, factor);
        break;
    case 5:
        scale_reals(reinterpret_cast<double*>(data), width, factor);
        break;
    default:
        break;
    }
}

} // namespace PVNLib
