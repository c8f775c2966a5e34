#include "Controls/Preview/PreviewImageCaches.h"

#include "Controls/Preview/PreviewZoom.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstring>

namespace Controls
{

using PVNLib::BitmapCache;
using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;
using Zelk::Strings::format;

namespace
{

IntRect intersect(const IntRect& a, const IntRect& b)
{
    IntRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
    if (result.left >= result.right || result.top >= result.bottom)
        return {};
    return result;
}

bool is_empty(const IntRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

int fold(int value, int size)
{
    const int folded = value % size;
    return folded < 0 ? folded + size : folded;
}

bool same_size(const BitmapCache::Size& a, const BitmapCache::Size& b)
{
    return a.width == b.width && a.height == b.height;
}

// Visits the cells under a rectangle of cache coordinates (which may reach beyond the wrap size: the
// cache repeats), row of cells by row of cells: the cell, the part of the rectangle it covers (in
// the rectangle's coordinates) and that part's top left folded into the cache.
template <class Work>
void for_each_source_cell(PreviewBitmapCache& cache, const IntRect& rect, Work&& work)
{
    const BitmapCache::Size wrap = cache.get_wrap_size();
    for (int y = rect.top; y < rect.bottom;)
    {
        const int folded_y = fold(y, wrap.height);
        int next_y = rect.bottom;
        for (int x = rect.left; x < rect.right;)
        {
            const int folded_x = fold(x, wrap.width);
            PreviewBitmapCache::CellData& cell = cache.get_cell_data(folded_x, folded_y);
            const int width = std::min(cell.rect.right - folded_x, rect.right - x);
            const int height = std::min(cell.rect.bottom - folded_y, rect.bottom - y);
            work(cell, IntRect{x, y, x + width, y + height}, IntPoint{folded_x, folded_y});
            x += width;
            next_y = y + height;
        }
        y = next_y;
    }
}

const std::uint8_t* cell_pixel(const PreviewBitmapCache::CellData& cell, int x, int y)
{
    return cell.bitmap.get_row_data(y - cell.rect.top) + std::ptrdiff_t(x - cell.rect.left) * 4;
}

// Reads single pixels of a cache, keeping the last cell it used.
class CacheReader
{
public:
    explicit CacheReader(PreviewBitmapCache& cache) : m_cache(cache) {}
    const std::uint8_t* pixel(int x, int y)
    {
        if (m_cell == nullptr || x < m_cell->rect.left || x >= m_cell->rect.right || y < m_cell->rect.top ||
            y >= m_cell->rect.bottom)
            m_cell = &m_cache.get_cell_data(x, y);
        return cell_pixel(*m_cell, x, y);
    }

private:
    PreviewBitmapCache& m_cache;
    PreviewBitmapCache::CellData* m_cell = nullptr;
};

} // namespace

PreviewImageCaches::PreviewImageCaches(PVNLib::CacheStorage* storage, const void* owner, std::uint32_t fill)
    : m_storage(storage), m_owner(owner), m_fill(fill)
{
}

PreviewImageCaches::~PreviewImageCaches()
{
    for (CachePointer& cache : m_source)
        destroy(cache);
}

void PreviewImageCaches::destroy(CachePointer& cache) noexcept
{
    if (!cache)
        return;
    try
    {
        cache->release();
    }
    catch (...)
    {
        // A cache that cannot give its cells back is still deleted.
    }
    cache.reset();
}

void PreviewImageCaches::release_cache(Zelk::DeferredException& deferred, CachePointer& cache)
{
    if (!cache)
        return;
    deferred.run([&] { cache->release(); });
    cache.reset();
}

void PreviewImageCaches::release_source()
{
    Zelk::DeferredException deferred;
    for (CachePointer& cache : m_source)
        release_cache(deferred, cache);
    deferred.raise_if_any();
}

void PreviewImageCaches::ensure_cache(CachePointer& cache, const BitmapCache::Size& size)
{
    if (cache && same_size(cache->get_wrap_size(), size))
    {
        cache->release_cells();
        return;
    }
    destroy(cache);
    cache = std::make_unique<PreviewBitmapCache>(m_storage, size, BitmapCache::calculate_cell_size(size), m_fill);
}

void PreviewImageCaches::ensure_pair(CachePointer& result, CachePointer& tile, const BitmapCache::Size& size)
{
    if (result && same_size(result->get_wrap_size(), size) && tile)
    {
        if (result->get_storage() != m_storage || tile->get_storage() != m_storage)
            throw Zelk::ArgumentError(
                format(L"Preview bitmap cache pair %p/%p has mismatching cache storage %p/%p (required %p).",
                       static_cast<const void*>(result.get()), static_cast<const void*>(tile.get()),
                       static_cast<const void*>(result->get_storage()), static_cast<const void*>(tile->get_storage()),
                       static_cast<const void*>(m_storage)));
        result->release_cells();
        tile->release_cells();
        return;
    }
    destroy(result);
    destroy(tile);
    const BitmapCache::Size cells = BitmapCache::calculate_cell_size(size);
    result = std::make_unique<PreviewBitmapCache>(m_storage, size, cells, m_fill);
    tile = std::make_unique<PreviewBitmapCache>(m_storage, size, cells, m_fill);
}

void PreviewImageCaches::ensure_source(int level, const BitmapCache::Size& size)
{
    ensure_cache(m_source[static_cast<std::size_t>(level)], size);
}

void PreviewImageCaches::destroy_source(int level) noexcept
{
    destroy(m_source[static_cast<std::size_t>(level)]);
}

// ---------------------------------------------------------------------------------------------
// Fetching

template <class Work>
void PreviewImageCaches::for_each_cell(PreviewBitmapCache& cache, const IntRect& rect, Work&& work)
{
    for (int y = rect.top; y < rect.bottom;)
    {
        int next_y = rect.bottom;
        for (int x = rect.left; x < rect.right;)
        {
            PreviewBitmapCache::CellData& cell = cache.get_cell_data_for_writing(x, y);
            const IntRect part = intersect(rect, cell.rect);
            work(cell, part);
            x = cell.rect.right;
            next_y = cell.rect.bottom;
        }
        y = next_y;
    }
}

template <class SourceBitmap>
void PreviewImageCaches::fetch_bitmap(PreviewBitmapCache& cache, const SourceBitmap& bitmap, IntPoint origin,
                                      const FetchSettings& settings)
{
    const IntRect target{origin.x, origin.y, origin.x + bitmap.get_width(), origin.y + bitmap.get_height()};
    for_each_cell(cache, target, [&](PreviewBitmapCache::CellData& cell, const IntRect& part) {
        const IntRect in_cell{part.left - cell.rect.left, part.top - cell.rect.top, part.right - cell.rect.left,
                              part.bottom - cell.rect.top};
        PreviewPixels::convert(cell.bitmap, in_cell, bitmap, {part.left - origin.x, part.top - origin.y},
                               {part.left, part.top}, settings.mode, settings.checker, settings.dither, settings.gamma);
    });
}

void PreviewImageCaches::check_source_rect(const IntRect& rect, const wchar_t* message) const
{
    if (!m_source[0])
        throw Zelk::ArgumentError(format(L"No preview cache for filter preview %p.", m_owner));
    check_rect_within(m_source[0]->get_wrap_size(), rect, message, true, m_owner);
}

void PreviewImageCaches::check_rect_within(const BitmapCache::Size& size, const IntRect& rect, const wchar_t* message,
                                           bool state_error, const void* owner)
{
    const bool valid = rect.left >= 0 && rect.left < size.width && rect.right > 0 && rect.right <= size.width &&
                       rect.top >= 0 && rect.top < size.height && rect.bottom > 0 && rect.bottom <= size.height;
    if (valid)
        return;
    const std::wstring text = format(message, rect.left, rect.top, rect.right, rect.bottom, owner);
    if (state_error)
        throw Zelk::StateError(text);
    throw Zelk::ArgumentError(text);
}

namespace
{

// A block's pixels must cover its rectangle exactly, or the write would leave it.
void check_block_bitmap(const IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap, const void* owner)
{
    if (bitmap.get_width() == rect.right - rect.left && bitmap.get_height() == rect.bottom - rect.top)
        return;
    throw Zelk::ArgumentError(format(L"Block bitmap %ix%i does not match the block (%i;%i %i;%i) (filter preview %p).",
                                     bitmap.get_width(), bitmap.get_height(), rect.left, rect.top, rect.right,
                                     rect.bottom, owner));
}

} // namespace

void PreviewImageCaches::fetch_block(PreviewBitmapCache& cache, const RenderedBlock& block,
                                     const FetchSettings& settings, const void* owner)
{
    const Zelk::Graphics::BitmapBase* bitmap =
        block.high_precision != nullptr ? static_cast<const Zelk::Graphics::BitmapBase*>(block.high_precision)
                                        : block.low_precision;
    if (bitmap == nullptr)
        throw Zelk::ArgumentError(format(L"Rendering block without pixels (filter preview %p).", owner));
    check_block_bitmap(block.rect, *bitmap, owner);
    const IntPoint origin{block.rect.left, block.rect.top};
    const auto fetch = [&](const auto& pixels) {
        if (block.pixel_step == 1)
        {
            fetch_bitmap(cache, pixels, origin, settings);
            return;
        }
        if (block.pixel_step != 2 && block.pixel_step != 4 && block.pixel_step != 8)
            throw Zelk::ArgumentError(
                format(L"Invalid pixel step %i of a rendered block (filter preview %p).", block.pixel_step, owner));
        // A coarse pass: its pixels fill the squares they stand for, in a copy.
        std::decay_t<decltype(pixels)> squares(pixels);
        PreviewPixels::replicate_squares(squares, origin, block.pixel_step);
        fetch_bitmap(cache, squares, origin, settings);
    };
    if (block.high_precision != nullptr)
        fetch(*block.high_precision);
    else
        fetch(*block.low_precision);
}

void PreviewImageCaches::show_image_block(const IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap,
                                          const FetchSettings& settings)
{
    check_source_rect(rect, L"Invalid image block dimensions (%i;%i %i;%i) (filter preview %p).");
    check_block_bitmap(rect, bitmap, m_owner);
    PreviewBitmapCache& cache = *m_source[0];
    const IntPoint origin{rect.left, rect.top};
    using namespace Zelk::Graphics;
    const auto fetch_as = [&](const auto* typed) {
        if (typed == nullptr)
            throw Zelk::StateError(format(L"Invalid channel format %i for image block %p.", bitmap.get_channel_format(),
                                          static_cast<const void*>(&bitmap)));
        fetch_bitmap(cache, *typed, origin, settings);
    };
    switch (bitmap.get_channel_format())
    {
    case ChannelInfo::U8:
        fetch_as(dynamic_cast<const BitmapRGBA_U8*>(&bitmap));
        break;
    case ChannelInfo::U15:
        fetch_as(dynamic_cast<const BitmapRGBA_U15*>(&bitmap));
        break;
    case ChannelInfo::U16:
        fetch_as(dynamic_cast<const BitmapRGBA_U16*>(&bitmap));
        break;
    case ChannelInfo::F16:
        fetch_as(dynamic_cast<const BitmapRGBA_F16*>(&bitmap));
        break;
    case ChannelInfo::F32:
        fetch_as(dynamic_cast<const BitmapRGBA_F32*>(&bitmap));
        break;
    case ChannelInfo::F64:
        fetch_as(dynamic_cast<const BitmapRGBA_F64*>(&bitmap));
        break;
    default:
        throw Zelk::StateError(format(L"Invalid channel format %i for image block %p.", bitmap.get_channel_format(),
                                      static_cast<const void*>(&bitmap)));
    }
    rebuild_levels(m_source, rect);
}

void PreviewImageCaches::fill_cache(PreviewBitmapCache& cache, const double (&color)[4], const IntRect& rect,
                                    const FetchSettings& settings)
{
    for_each_cell(cache, rect, [&](PreviewBitmapCache::CellData& cell, const IntRect& part) {
        const IntRect in_cell{part.left - cell.rect.left, part.top - cell.rect.top, part.right - cell.rect.left,
                              part.bottom - cell.rect.top};
        PreviewPixels::fill(cell.bitmap, in_cell, {part.left, part.top}, color, settings.mode, settings.checker,
                            settings.gamma);
    });
}

void PreviewImageCaches::fill_source_block(const double (&color)[4], const IntRect& rect, const FetchSettings& settings)
{
    check_source_rect(rect, L"Invalid fill block dimensions (%i;%i %i;%i) in filter preview %p.");
    fill_cache(*m_source[0], color, rect, settings);
    rebuild_levels(m_source, rect);
}

void PreviewImageCaches::rebuild_levels(Levels& levels, const IntRect& rect)
{
    IntRect part = rect;
    for (int level = 1; level < LEVELS; ++level)
    {
        if (!levels[static_cast<std::size_t>(level - 1)] || !levels[static_cast<std::size_t>(level)])
            break;
        downsample_rect(*levels[static_cast<std::size_t>(level)], *levels[static_cast<std::size_t>(level - 1)], part);
        part = {part.left / 2, part.top / 2, part.right / 2, part.bottom / 2};
    }
}

void PreviewImageCaches::downsample_rect(PreviewBitmapCache& destination, PreviewBitmapCache& source,
                                         const IntRect& rect)
{
    const BitmapCache::Size size = destination.get_wrap_size();
    const IntRect region =
        intersect({rect.left / 2, rect.top / 2, rect.right / 2, rect.bottom / 2}, {0, 0, size.width, size.height});
    if (is_empty(region))
        return;
    CacheReader reader(source);
    const auto inside = [&](int x, int y) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    };
    for_each_cell(destination, region, [&](PreviewBitmapCache::CellData& cell, const IntRect& part) {
        for (int y = part.top; y < part.bottom; ++y)
        {
            auto* out = const_cast<std::uint8_t*>(cell_pixel(cell, part.left, y));
            for (int x = part.left; x < part.right; ++x, out += 4)
            {
                bool first = true;
                const int sx = 2 * x;
                const int sy = 2 * y;
                for (const IntPoint at :
                     {IntPoint{sx, sy}, IntPoint{sx + 1, sy}, IntPoint{sx + 1, sy + 1}, IntPoint{sx, sy + 1}})
                    if (inside(at.x, at.y))
                        PreviewPixels::mix_pixel(out, reader.pixel(at.x, at.y), first);
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Copies

void PreviewImageCaches::copy_cache(PreviewBitmapCache& destination, PreviewBitmapCache& source)
{
    const BitmapCache::Size size = destination.get_wrap_size();
    const BitmapCache::Size source_size = source.get_wrap_size();
    if (!same_size(size, source_size))
        throw Zelk::ArgumentError(format(L"Mismatching cache sizes %p(%i;%i) and %p(%i;%i).",
                                         static_cast<const void*>(&destination), size.width, size.height,
                                         static_cast<const void*>(&source), source_size.width, source_size.height));
    const BitmapCache::Size cells = destination.get_cell_size();
    const BitmapCache::Size source_cells = source.get_cell_size();
    if (!same_size(cells, source_cells))
        throw Zelk::ArgumentError(format(L"Mismatching cache cell sizes %p(%i;%i) and %p(%i;%i).",
                                         static_cast<const void*>(&destination), cells.width, cells.height,
                                         static_cast<const void*>(&source), source_cells.width, source_cells.height));
    destination.release_cells();
    const auto copy_at = [&](int x, int y) {
        PreviewBitmapCache::CellData& from = source.get_cell_data(x, y);
        PreviewBitmapCache::CellData& to = destination.get_cell_data_for_writing(x, y);
        to.bitmap.check_fetch(from.bitmap);
        const std::size_t bytes = std::size_t(from.bitmap.get_width()) * 4;
        for (int row = 0; row < from.bitmap.get_height(); ++row)
            std::memcpy(to.bitmap.get_row_data(row), from.bitmap.get_row_data(row), bytes);
    };
    // Cells in memory first, so that bringing the others in cannot push one out before its copy.
    std::vector<bool> copied;
    for (int y = 0; y < size.height; y += cells.height)
        for (int x = 0; x < size.width; x += cells.width)
        {
            const bool present = source.has_cell_data(x, y);
            copied.push_back(present);
            if (present)
                copy_at(x, y);
        }
    std::size_t index = 0;
    for (int y = 0; y < size.height; y += cells.height)
        for (int x = 0; x < size.width; x += cells.width)
            if (!copied[index++])
                copy_at(x, y);
}

void PreviewImageCaches::release_source_current_cells()
{
    for (CachePointer& cache : m_source)
        if (cache)
            cache->release_current_cell();
}

void PreviewImageCaches::copy_cache_to_bitmap(PreviewBitmapCache& cache, Zelk::Graphics::BitmapRGBA_U8& bitmap,
                                              const IntRect& clip, const IntRect& destination, IntPoint source_origin)
{
    const IntRect area = intersect(intersect(destination, clip), {0, 0, bitmap.get_width(), bitmap.get_height()});
    if (is_empty(area))
        return;
    const int dx = source_origin.x - destination.left;
    const int dy = source_origin.y - destination.top;
    const IntRect source{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    for_each_source_cell(cache, source, [&](PreviewBitmapCache::CellData& cell, const IntRect& part, IntPoint folded) {
        const std::size_t bytes = std::size_t(part.right - part.left) * 4;
        for (int y = part.top; y < part.bottom; ++y)
            std::memcpy(bitmap.get_row_data(y - dy) + std::ptrdiff_t(part.left - dx) * 4,
                        cell_pixel(cell, folded.x, folded.y + (y - part.top)), bytes);
    });
}

void PreviewImageCaches::copy_cache_to_bitmap_scaled(PreviewBitmapCache& cache, Zelk::Graphics::BitmapRGBA_U8& bitmap,
                                                     const IntRect& clip, const IntRect& destination,
                                                     const IntRect& source)
{
    const int source_width = source.right - source.left;
    const int source_height = source.bottom - source.top;
    if (source_width <= 0 || source_height <= 0)
        return;
    const int fx = (destination.right - destination.left) / source_width;
    const int fy = (destination.bottom - destination.top) / source_height;
    if (fx <= 0 || fy <= 0)
        return;
    const IntRect area = intersect(intersect(destination, clip), {0, 0, bitmap.get_width(), bitmap.get_height()});
    if (is_empty(area))
        return;
    // The source pixels whose blocks meet the area.
    const IntRect needed =
        intersect({source.left + (area.left - destination.left) / fx, source.top + (area.top - destination.top) / fy,
                   source.left + (area.right - destination.left + fx - 1) / fx,
                   source.top + (area.bottom - destination.top + fy - 1) / fy},
                  source);
    if (is_empty(needed))
        return;
    for_each_source_cell(cache, needed, [&](PreviewBitmapCache::CellData& cell, const IntRect& part, IntPoint folded) {
        const int left = std::max(destination.left + (part.left - source.left) * fx, area.left);
        const int right = std::min(destination.left + (part.right - source.left) * fx, area.right);
        if (left >= right)
            return;
        for (int y = part.top; y < part.bottom; ++y)
        {
            const int top = std::max(destination.top + (y - source.top) * fy, area.top);
            const int bottom = std::min(destination.top + (y - source.top + 1) * fy, area.bottom);
            if (top >= bottom)
                continue;
            const auto* pixels =
                reinterpret_cast<const std::uint32_t*>(cell_pixel(cell, folded.x, folded.y + (y - part.top)));
            auto* first_row = reinterpret_cast<std::uint32_t*>(bitmap.get_row_data(top));
            for (int x = left; x < right; ++x)
                first_row[x] = pixels[(x - destination.left) / fx - (part.left - source.left)];
            for (int row = top + 1; row < bottom; ++row)
                std::memcpy(bitmap.get_row_data(row) + std::ptrdiff_t(left) * 4, first_row + left,
                            std::size_t(right - left) * 4);
        }
    });
}

void PreviewImageCaches::set_source_fetch_settings(const FetchSettings& settings)
{
    const std::lock_guard<std::mutex> lock(m_source_fetch_mutex);
    m_source_fetch = settings;
}

PreviewImageCaches::FetchSettings PreviewImageCaches::get_source_fetch_settings() const
{
    const std::lock_guard<std::mutex> lock(m_source_fetch_mutex);
    return m_source_fetch;
}

} // namespace Controls
