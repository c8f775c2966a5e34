#include "PVNLib/DataExchange/MaskBitmap.h"

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

MaskBitmap::MaskBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data)
    : m_data_exchange(data_exchange), m_progress_callback(callback), m_user_data(user_data)
{
    std::int32_t width = 0, height = 0;
    data_exchange->get_image_size(width, height);
    set_dimensions(width, height);
}

MaskBitmap::~MaskBitmap()
{
    free_cache();
}

void MaskBitmap::free_cache()
{
    if (m_cache == nullptr)
        return;
    MaskBitmapCache* cache = m_cache;
    m_cache = nullptr;
    Zelk::DeferredException deferred;
    deferred.run([&] { cache->release(); });
    delete cache;
}

bool MaskBitmap::has_pixel_format(int pixel_format) const
{
    if (!G::is_valid_pixel_format(pixel_format))
        G::raise_invalid_pixel_format(pixel_format);
    return pixel_format == G::PixelFormat::RGBA_F64;
}

bool MaskBitmap::mark_modified(MaskBlock& block, void*, void*)
{
    block.mark_modified();
    return true;
}

void MaskBitmap::reset(int width, int height, int pixel_format, bool)
{
    if (width != get_width() || height != get_height())
        throw Zelk::MaskBitmapSizeMismatch(
            format(L"Mask bitmap %p size (%u;%u) does not match image bitmap size (%u;%u), data exchange %p.",
                   static_cast<const void*>(this), static_cast<unsigned>(width), static_cast<unsigned>(height),
                   static_cast<unsigned>(get_width()), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(m_data_exchange)));
    const std::int32_t channel_format = G::pixel_format_channel_format(pixel_format);
    free_cache();
    const BitmapCache::Size size{width, height};
    m_cache = new MaskBitmapCache(m_data_exchange->get_cache_storage(), &MaskBitmap::mark_modified, this,
                                  channel_format, BitmapCache::calculate_cell_size(size), size, true);
    m_scanline_count = 0;
}

void MaskBitmap::fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma)
{
    if (m_scanline_count >= get_height())
        throw Zelk::LogicError(
            format(L"Cannot read extra mask scanline %u (total %u) for mask bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    MaskBitmapCache& cache = get_cache();
    // Masks are read with the gamma flag off (the readers then pass false), so their values stay as stored; the
    // mask block's row conversion takes the exponent as its factor.
    const double exponent = gamma ? 1.0 / m_data_exchange->get_gamma() : 1.0;
    const std::int32_t pixel_size = G::pixel_format_size(pixel_format);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t x = 0; x < get_width();)
    {
        auto& cell = cache.get_cell(x, row);
        auto& block = *static_cast<MaskBlock*>(cache.get_data_for_writing(cell));
        const auto& rect = block.get_rect();
        block.load_row(bytes + static_cast<std::ptrdiff_t>(rect.left) * pixel_size, pixel_format, row - rect.top,
                       exponent);
        x = rect.right;
    }
    if (m_progress_callback != nullptr)
        m_progress_callback(m_user_data, m_scanline_count, get_height());
    ++m_scanline_count;
}

void MaskBitmap::store_scanline(void*, int, int, bool)
{
    throw Zelk::LogicError(format(L"Scanline storing is not implemented for mask bitmap %p, data exchange %p.",
                                  static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
}

MaskBitmapCache& MaskBitmap::get_cache()
{
    if (m_cache == nullptr)
        throw Zelk::StateError(format(L"No cache for mask bitmap %p, data exchange %p.", static_cast<const void*>(this),
                                      static_cast<const void*>(m_data_exchange)));
    return *m_cache;
}

Zelk::SharedObjectRef<MaskBitmapCache> MaskBitmap::take_cache()
{
    if (m_cache == nullptr || m_scanline_count != get_height())
        throw Zelk::LogicError(format(L"Read %u mask scanlines while expected %u for mask bitmap %p, data exchange %p.",
                                      static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    m_cache->set_callback_data(nullptr);
    m_cache->release_current_cell();
    Zelk::SharedObjectRef<MaskBitmapCache> result(m_cache);
    m_cache = nullptr;
    return result;
}

} // namespace PVNLib
