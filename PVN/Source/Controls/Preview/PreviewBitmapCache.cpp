/*
 * Supplies the base bitmap cache with tiles that are heap-allocated CellData objects, each pairing
 * a rectangle with its bitmap. The constructor passes the base the cell size, a wrapping region as
 * large as the preview and the scratch block size; the creation, restoring and freeing hooks then
 * make and delete the tiles. The two lookups cast the base's untyped pointer back to CellData,
 * which holds because both hooks return that type.
 */
#include "Controls/Preview/PreviewBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstring>
#include <limits>

namespace Controls
{

namespace
{

// One scratch block per cell: its pixels. A cell whose pixels do not fit a block size fails as an
// invalid cell, before the base cache is built.
std::int32_t block_size_of(const PVNLib::BitmapCache::Size& cell)
{
    // A side below 1 gives 0 instead of an exception here, leaving the refusal to the base
    // constructor.
    if (cell.width < 1 || cell.height < 1)
        return 0;
    // Widening the first factor forms the product in 64 bits: 32768 by 16384 pixels need
    // 2147483648 bytes, one more than a block size can hold, and are refused.
    const std::int64_t bytes = std::int64_t(cell.width) * cell.height * 4;
    if (bytes > std::numeric_limits<std::int32_t>::max())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid cell size (%i;%i).", cell.width, cell.height));
    return static_cast<std::int32_t>(bytes);
}

} // namespace

PreviewBitmapCache::CellData::CellData(const Zelk::Graphics::IntRect& cell_rect, void* pixels)
    : rect(cell_rect),
      bitmap(pixels != nullptr
                 ? Zelk::Graphics::BitmapRGBA_U8(cell_rect.right - cell_rect.left, cell_rect.bottom - cell_rect.top,
                                                 pixels, (cell_rect.right - cell_rect.left) * 4)
                 : Zelk::Graphics::BitmapRGBA_U8(cell_rect.right - cell_rect.left, cell_rect.bottom - cell_rect.top))
{
}

PreviewBitmapCache::PreviewBitmapCache(PVNLib::CacheStorage* storage, const Size& preview_size, const Size& cell_size,
                                       std::uint32_t fill_color)
    : BitmapCache(storage, cell_size, WrappingRegion{preview_size.width, preview_size.height, 1.0, 1.0}, true,
                  block_size_of(cell_size), false),
      m_fill_color(fill_color)
{
    // The base is complete by now, but a throw from this body skips this class's destructor, so
    // release() is called by hand first.
    if (preview_size.width <= 0 || preview_size.height <= 0)
    {
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid preview size (%i;%i) for preview bitmap cache.",
                                                        preview_size.width, preview_size.height));
    }
}

PreviewBitmapCache::~PreviewBitmapCache()
{
    // Called while the object is still a PreviewBitmapCache, so virtual calls made from it reach
    // the overrides here; from the base destructor they no longer would.
    prepare_destruction();
}

void PreviewBitmapCache::dispose()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
}

PreviewBitmapCache::CellData& PreviewBitmapCache::get_cell_data(std::int32_t x, std::int32_t y)
{
    return *static_cast<CellData*>(get_data(get_cell(x, y)));
}

PreviewBitmapCache::CellData& PreviewBitmapCache::get_cell_data_for_writing(std::int32_t x, std::int32_t y)
{
    return *static_cast<CellData*>(get_data_for_writing(get_cell(x, y)));
}

void PreviewBitmapCache::fill(Zelk::Graphics::BitmapRGBA_U8& bitmap) const
{
    // The first row pixel by pixel, then row by row.
    const int width = bitmap.get_width();
    std::uint8_t* first = bitmap.get_row_data(0);
    // Copying the value's bytes keeps their order in memory, which is what gives red, green and
    // blue their places.
    for (int x = 0; x < width; ++x)
        std::memcpy(first + std::ptrdiff_t(x) * 4, &m_fill_color, 4);
    for (int y = 1; y < bitmap.get_height(); ++y)
        std::memcpy(bitmap.get_row_data(y), first, std::size_t(width) * 4);
}

void* PreviewBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, std::uint64_t& size)
{
    auto* data = new CellData(rect, nullptr);
    fill(data->bitmap);
    size = std::uint64_t(rect.right - rect.left) * std::uint64_t(rect.bottom - rect.top) * 4;
    return data;
}

void* PreviewBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    auto* data = new CellData(rect, buffer);
    // With restore set, the buffer already holds the tile's pixels and filling would erase them.
    if (!restore)
        fill(data->bitmap);
    return data;
}

void PreviewBitmapCache::free_cell_data(void* data)
{
    // The bitmap frees its pixels only when it owns them.
    delete static_cast<CellData*>(data);
}

} // namespace Controls
