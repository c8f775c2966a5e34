/*
 * Holds the part shared by tiled bitmap caches: checks the cell and wrapping sizes, owns the
 * optional scratch file and works out cell sides. The constructor makes the scratch file only for
 * a non-zero block size, so get_scratch_file throws for a cache built without one. After release
 * the scratch file is gone as well, while the sizes and flags stay readable. The static size
 * functions touch no cache and can be called before one exists.
 */
#include "PVNLib/BitmapCache.h"

#include "PVNLib/CacheStorage.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_IO/ScratchFile.h"
#include "Zelk_IO/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

BitmapCache::BitmapCache(CacheStorage* storage, const Size& cell_size, const WrappingRegion& wrapping_region,
                         bool fixed, int32_t scratch_block_size, bool sparse_only)
    : Cache(storage),
      m_cell_size(cell_size),
      m_wrapping_region(wrapping_region),
      m_fixed(fixed),
      m_scratch_block_size(scratch_block_size),
      m_sparse_only(sparse_only)
{
    // Both sides must be at least 1; the smaller one decides, so 64 x 0 is refused.
    if (std::min(cell_size.width, cell_size.height) < 1)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    if (wrapping_region.width != 0 && wrapping_region.height != 0 &&
        std::min(wrapping_region.width, wrapping_region.height) < 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid wrapping region (%i;%i).", wrapping_region.width,
                                                        wrapping_region.height));
    if (scratch_block_size != 0)
    {
        if (storage == nullptr)
            throw Zelk::ArgumentError(L"A bitmap cache with a scratch file needs a cache storage.");
        // Process id and object address together keep the names of caches alive at the same time
        // apart, across processes too.
        const std::wstring name = Zelk::Strings::format(
            L"Parvane Bitmap Cache %llu %p.tmp", static_cast<unsigned long long>(Zelk::OS::get_process_id()),
            static_cast<const void*>(this));
        m_scratch_file = std::make_unique<Zelk::IO::ScratchFile>(
            Zelk::IO::combine_path(storage->get_temporary_path(), name), scratch_block_size);
    }
}

BitmapCache::~BitmapCache()
{
    // The derived part is already destroyed here, so virtual calls reach this class's overrides at
    // most; m_scratch_file still exists.
    prepare_destruction();
}

void BitmapCache::release()
{
    Zelk::DeferredException deferred;
    if (m_scratch_file)
    {
        deferred.run([this] { m_scratch_file->release(); });
        // Clearing the pointer makes a second release skip this block.
        m_scratch_file.reset();
    }
    deferred.run([this] { Cache::release(); });
    deferred.raise_if_any();
}

Zelk::IO::ScratchFile& BitmapCache::get_scratch_file() const
{
    if (!m_scratch_file)
        throw Zelk::StateError(Zelk::Strings::format(L"No scratch file available for bitmap cache %ls.",
                                                     Zelk::describe_object(this).c_str()));
    return *m_scratch_file;
}

void BitmapCache::dispose()
{
}

BitmapCache::Size BitmapCache::get_wrap_size() const
{
    if (!is_wrapped())
        throw Zelk::StateError(Zelk::Strings::format(L"Bitmap cache %ls is not wrapped.",
                                                     Zelk::describe_object(this).c_str()));
    return {m_wrapping_region.width, m_wrapping_region.height};
}

namespace
{

int32_t calculate_cell_side(int32_t side)
{
    // Sides up to 128, zero and negative ones included, keep 128.
    int32_t cell = 128;
    if (side > 1024)
        cell = side / 16;
    else if (side > 128)
        cell = side / 8;
    // Examples: 200 / 8 = 25 is raised to 32, 1024 gives 128, 1040 / 16 gives 65, and 10000 / 16 =
    // 625 is lowered to 512.
    return std::clamp(cell, 32, 512);
}

} // namespace

BitmapCache::Size BitmapCache::calculate_cell_size(const Size& size)
{
    return {calculate_cell_side(size.width), calculate_cell_side(size.height)};
}

BitmapCache::Size BitmapCache::clamp_cell_size(const Size& size)
{
    // Each axis is limited by itself, so 16 x 600 becomes 32 x 512.
    return {std::clamp(size.width, 32, 512), std::clamp(size.height, 32, 512)};
}

} // namespace PVNLib
