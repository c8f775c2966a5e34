/*
 * Holds the pixels of one rectangle in a bitmap whose concrete type is chosen once from the
 * channel format, then reached through a base pointer plus a cached data pointer and pitch. Rows
 * are loaded with fetch_scanline, and read_color turns a stored pixel back into four doubles. The
 * format is checked before it is used as a table index or to choose the bitmap.
 */
#include "PVNLib/Imaging/ImageBlock.h"

#include "PVNLib/Imaging/OutputConversion.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace G = Zelk::Graphics;

namespace
{

// Four channels times the bytes of one channel, so format 3 gives 4 * 2 = 8. read_color steps by
// these sizes, so each must equal the pixel size of the bitmap type that create_bitmap picks for
// that format.
constexpr std::int32_t pixel_sizes[6] = {4, 8, 8, 8, 16, 32};
// The header repeats this table in rgba_format_of for compile-time use; the two must stay equal.
constexpr std::int32_t rgba_formats[6] = {G::PixelFormat::RGBA_U8,  G::PixelFormat::RGBA_U15, G::PixelFormat::RGBA_U16,
                                          G::PixelFormat::RGBA_F16, G::PixelFormat::RGBA_F32, G::PixelFormat::RGBA_F64};

// Data and pitch are taken while the concrete type is known and stay valid after the return,
// because only the pointer to the bitmap moves. Over caller memory the pitch is exactly width *
// pixel_size; a bitmap with its own pixels reports its own pitch, so rows must be found through
// pitch and not through the width.
template <class BitmapType>
std::unique_ptr<G::BitmapBase> make_bitmap(std::int32_t width, std::int32_t height, void* data, std::uint8_t*& pixels,
                                           std::ptrdiff_t& pitch)
{
    std::unique_ptr<BitmapType> bitmap;
    if (data != nullptr)
        bitmap = std::make_unique<BitmapType>(width, height, data, width * BitmapType::pixel_size);
    else
        bitmap = std::make_unique<BitmapType>(width, height);
    pixels = bitmap->get_data();
    pitch = bitmap->get_pitch();
    return bitmap;
}

} // namespace

void ImageBlock::check_channel_format(std::int32_t channel_format)
{
    if (channel_format < 0 || channel_format > 5)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid image bitmap cache channel format %i.", channel_format));
}

std::int32_t ImageBlock::get_pixel_size(std::int32_t channel_format)
{
    check_channel_format(channel_format);
    return pixel_sizes[channel_format];
}

std::int32_t ImageBlock::get_rgba_pixel_format(std::int32_t channel_format)
{
    check_channel_format(channel_format);
    return rgba_formats[channel_format];
}

ImageBlock::ImageBlock(const G::IntRect& rect, std::int32_t channel_format)
    : m_rect(rect), m_channel_format(channel_format)
{
    check_channel_format(channel_format);
    create_bitmap(nullptr);
}

// A null data pointer is accepted and gives a block with its own pixels, as the other constructor
// does.
ImageBlock::ImageBlock(const G::IntRect& rect, std::int32_t channel_format, void* data)
    : m_rect(rect), m_channel_format(channel_format)
{
    check_channel_format(channel_format);
    create_bitmap(data);
}

ImageBlock::~ImageBlock() = default;

void ImageBlock::create_bitmap(void* data)
{
    // Right and bottom are exclusive: left 64 and right 128 make a width of 64.
    const std::int32_t width = m_rect.right - m_rect.left;
    const std::int32_t height = m_rect.bottom - m_rect.top;
    switch (m_channel_format)
    {
    case 0:
        m_bitmap = make_bitmap<G::BitmapRGBA_U8>(width, height, data, m_data, m_pitch);
        break;
    case 1:
        m_bitmap = make_bitmap<G::BitmapRGBA_U15>(width, height, data, m_data, m_pitch);
        break;
    case 2:
        m_bitmap = make_bitmap<G::BitmapRGBA_U16>(width, height, data, m_data, m_pitch);
        break;
    case 3:
        m_bitmap = make_bitmap<G::BitmapRGBA_F16>(width, height, data, m_data, m_pitch);
        break;
    case 4:
        m_bitmap = make_bitmap<G::BitmapRGBA_F32>(width, height, data, m_data, m_pitch);
        break;
    case 5:
        m_bitmap = make_bitmap<G::BitmapRGBA_F64>(width, height, data, m_data, m_pitch);
        break;
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(data != nullptr
                                                            ? L"Unexpected data-based image block channel format %i."
                                                            : L"Unexpected image block channel format %i.",
                                                        m_channel_format));
    }
}

void ImageBlock::read_color(double color[4], std::int32_t x, std::int32_t y) const
{
    // x and y are relative to the block and are not checked. In format 4, the pixel (3, 2) starts
    // 2 * pitch + 48 bytes into the data.
    const std::uint8_t* bytes = get_row(y) + static_cast<std::ptrdiff_t>(x) * pixel_sizes[m_channel_format];
    switch (m_channel_format)
    {
    case 0:
        read_pixel<0>(bytes, color);
        break;
    case 1:
        read_pixel<1>(bytes, color);
        break;
    case 2:
        read_pixel<2>(bytes, color);
        break;
    case 3:
        read_pixel<3>(bytes, color);
        break;
    case 4:
        read_pixel<4>(bytes, color);
        break;
    case 5:
        read_pixel<5>(bytes, color);
        break;
    default:
        break;
    }
}

void ImageBlock::fetch_scanline(const void* source, std::int32_t pixel_format, std::int32_t row, double exponent)
{
    // The row is converted first, so that the exponent is applied to values in the block's own
    // format.
    m_bitmap->fetch_scanline(source, pixel_format, row, false);
    // Limited to this one row, so rows loaded earlier do not have the exponent applied again. The
    // block is not marked complete here; whoever loads the rows must do that after the last one.
    adjust_gamma(*m_bitmap, 0, row, m_bitmap->get_width(), row + 1, exponent);
}

} // namespace PVNLib
