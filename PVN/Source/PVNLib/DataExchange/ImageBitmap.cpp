/*
 * Receives a decoded picture row by row, spreads each row over the blocks of a cache and feeds the
 * stored pixels to a histogram. A reader calls reset first, which creates both and zeroes the row
 * count, then fetch_scanline once per row. After that, take_cache and take_histogram hand the
 * results over. A cache that was not taken is destroyed with the bitmap or by the next reset.
 */
#include "PVNLib/DataExchange/ImageBitmap.h"

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstddef>

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

ImageBitmap::ImageBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data)
    : m_data_exchange(data_exchange), m_progress_callback(callback), m_user_data(user_data)
{
}

ImageBitmap::~ImageBitmap()
{
    free_cache();
}

// The member is cleared first, so it never points to a cache being destroyed. An error from
// release() is caught and not raised here, so the delete still runs.
void ImageBitmap::free_cache()
{
    if (m_cache == nullptr)
        return;
    ImageBitmapCache* cache = m_cache;
    m_cache = nullptr;
    Zelk::DeferredException deferred;
    deferred.run([&] { cache->release(); });
    delete cache;
}

// An invalid format raises an error; valid ones other than RGBA_F32 give false.
bool ImageBitmap::has_pixel_format(int pixel_format) const
{
    if (!G::is_valid_pixel_format(pixel_format))
        G::raise_invalid_pixel_format(pixel_format);
    return pixel_format == G::PixelFormat::RGBA_F32;
}

// Callback given to the cache in reset. It declares a block complete without reading anything,
// because the pixels arrive through fetch_scanline.
void ImageBitmap::mark_loaded(ImageBlock& block, void*)
{
    block.set_complete(true);
}

void ImageBitmap::reset(int width, int height, int pixel_format, bool)
{
    const std::int32_t channel_format = G::pixel_format_channel_format(pixel_format);
    set_dimensions(width, height);
    free_cache();
    // The picture cannot be read again: evicted cells go to a scratch file. The histogram is replaced only once
    // the new cache exists.
    const BitmapCache::Size size{width, height};
    m_cache = new ImageBitmapCache(m_data_exchange->get_cache_storage(), &ImageBitmap::mark_loaded, this,
                                   channel_format, BitmapCache::calculate_cell_size(size), size, true);
    m_histogram = std::make_shared<Histogram>(channel_format);
    m_scanline_count = 0;
}

void ImageBitmap::fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma)
{
    // Rows are counted by call, not by the row argument, so one call more than the height is
    // refused.
    if (m_scanline_count >= get_height())
        throw Zelk::LogicError(
            format(L"Cannot read extra image scanline %u (total %u) for image bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    ImageBitmapCache& cache = get_cache();
    Histogram& histogram = get_histogram();
    // A gamma of 2.2 gives an exponent of about 0.4545; 1.0 leaves the values as they are.
    const double exponent = gamma ? 1.0 / m_data_exchange->get_gamma() : 1.0;
    const std::int32_t pixel_size = G::pixel_format_size(pixel_format);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t x = 0; x < get_width();)
    {
        // Each pass handles the part of the row inside one block and continues at its exclusive
        // right edge. A block with left edge 256 and 16-byte pixels reads from byte 4096 of the
        // buffer.
        ImageBlock& block = cache.get_target_image_block(x, row);
        const auto& rect = block.get_rect();
        block.fetch_scanline(bytes + static_cast<std::ptrdiff_t>(rect.left) * pixel_size, pixel_format, row - rect.top,
                             exponent);
        // Counts the pixels as the block stored them, after the exponent was applied.
        histogram.add_rgba_pixels(block.get_row(row - rect.top), static_cast<std::size_t>(rect.right - rect.left));
        x = rect.right;
    }
    // The callback gets the number of rows finished before this one: 0 for the first, height - 1
    // for the last.
    if (m_progress_callback != nullptr)
        m_progress_callback(m_user_data, m_scanline_count, get_height());
    ++m_scanline_count;
}

void ImageBitmap::store_scanline(void*, int, int, bool)
{
    throw Zelk::LogicError(format(L"Scanline storing is not implemented for image bitmap %p, data exchange %p.",
                                  static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
}

ImageBitmapCache& ImageBitmap::get_cache()
{
    if (m_cache == nullptr)
        throw Zelk::StateError(format(L"No cache for image bitmap %p, data exchange %p.",
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    return *m_cache;
}

Histogram& ImageBitmap::get_histogram()
{
    if (!m_histogram)
        throw Zelk::StateError(format(L"No histogram for image bitmap %p, data exchange %p.",
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    return *m_histogram;
}

// Requires exactly as many rows as the height. Ownership passes to the returned reference, and
// clearing m_cache keeps the destructor from deleting the cache; a second call throws.
Zelk::SharedObjectRef<ImageBitmapCache> ImageBitmap::take_cache()
{
    if (m_cache == nullptr || m_scanline_count != get_height())
        throw Zelk::LogicError(
            format(L"Read %u image scanlines while expected %u for image bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    m_cache->set_context(nullptr);
    m_cache->release_current_cell();
    Zelk::SharedObjectRef<ImageBitmapCache> result(m_cache);
    m_cache = nullptr;
    return result;
}

// Leaves the member empty, so get_histogram throws until the next reset. The row count is not
// checked here, unlike in take_cache.
std::shared_ptr<Histogram> ImageBitmap::take_histogram()
{
    return std::move(m_histogram);
}

} // namespace PVNLib
