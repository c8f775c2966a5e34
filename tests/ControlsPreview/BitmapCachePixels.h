// One pixel of a preview bitmap cache read or written where it lies in its cell, and a packed 8-bit colour.
#pragma once

#include "Controls/Preview/PreviewBitmapCache.h"

#include <cstdint>
#include <cstring>

namespace CachePixels
{

inline std::uint32_t pixel_at(Controls::PreviewBitmapCache& cache, int x, int y)
{
    Controls::PreviewBitmapCache::CellData& cell = cache.get_cell_data(x, y);
    std::uint32_t value = 0;
    std::memcpy(&value, cell.bitmap.get_row_data(y - cell.rect.top) + (x - cell.rect.left) * 4, 4);
    return value;
}

inline void set_pixel(Controls::PreviewBitmapCache& cache, int x, int y, std::uint32_t value)
{
    Controls::PreviewBitmapCache::CellData& cell = cache.get_cell_data_for_writing(x, y);
    std::memcpy(cell.bitmap.get_row_data(y - cell.rect.top) + (x - cell.rect.left) * 4, &value, 4);
}

inline std::uint32_t rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

} // namespace CachePixels
