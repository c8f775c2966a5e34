// The source image's display caches of the filter preview, levels 0 to 4 (each half the one above, made
// while the one above is at least 32 pixels on both sides), and the cache work the preview's channel records
// share with them: making and deleting caches in the preview's storage, converting rendered blocks, image
// blocks and solid fills by the fetch settings, folding pixels down into the reduced levels, and copies.
//
// The preview owns them through a shared pointer and reads them on the user-interface thread; a
// worker that copies the source image holds the same pointer, writes only the source caches and
// learns from is_owner_closed (read on the user-interface thread) that the preview is gone.
#pragma once

#include "Controls/Preview/PreviewBitmapCache.h"
#include "Controls/Preview/PreviewPixels.h"
#include "Controls/Preview/RenderedBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace PVNLib
{
class CacheStorage;
}

namespace Zelk
{
class DeferredException;
}

namespace Controls
{

class PreviewImageCaches
{
public:
    static constexpr int LEVELS = 5;
    using CachePointer = std::unique_ptr<PreviewBitmapCache>;
    using Levels = std::array<CachePointer, LEVELS>;

    // How pixels are converted into the caches.
    struct FetchSettings
    {
        int mode = PreviewPixels::FETCH_CHECKERBOARD;
        PreviewPixels::CheckerSize checker;
        bool dither = false;
        double gamma = 1.0;
    };

    // owner: the preview, named by its address in messages; fill: the pixel of empty cells (bytes
    // red, green, blue, 0 in memory).
    PreviewImageCaches(PVNLib::CacheStorage* storage, const void* owner, std::uint32_t fill);
    ~PreviewImageCaches();
    PreviewImageCaches(const PreviewImageCaches&) = delete;
    PreviewImageCaches& operator=(const PreviewImageCaches&) = delete;

    // Releases and deletes every source cache; the first failure is rethrown after all.
    void release_source();

    PVNLib::CacheStorage* get_storage() const { return m_storage; }
    const Levels& get_source() const { return m_source; }

    // The source cache of a level at that size (emptied when the size stays), or none.
    void ensure_source(int level, const PVNLib::BitmapCache::Size& size);
    void destroy_source(int level) noexcept;

    // A cache at that size in the storage: emptied when it has the size, otherwise replaced.
    void ensure_cache(CachePointer& cache, const PVNLib::BitmapCache::Size& size);
    // A result cache and its tile cache at that size. ArgumentError "Preview bitmap cache pair %p/%p has
    // mismatching cache storage %p/%p (required %p)." when a kept pair lives in another storage.
    void ensure_pair(CachePointer& result, CachePointer& tile, const PVNLib::BitmapCache::Size& size);
    // Releases the cache (a failure is not passed on: it is deleted in any case), deletes it and nulls it.
    static void destroy(CachePointer& cache) noexcept;
    // The same, keeping the release's first failure for later.
    static void release_cache(Zelk::DeferredException& deferred, CachePointer& cache);

    // Converts a rendered block into a level-0 cache at the block's rectangle. ArgumentError when the block
    // has no pixels, pixels of another size than its rectangle, or a pixel step other than 1, 2, 4 and 8.
    static void fetch_block(PreviewBitmapCache& cache, const RenderedBlock& block, const FetchSettings& settings,
                            const void* owner);
    // A solid colour over a rectangle of the cache.
    static void fill_cache(PreviewBitmapCache& cache, const double (&color)[4], const Zelk::Graphics::IntRect& rect,
                           const FetchSettings& settings);
    // The rectangle lies within the size, or the message (formatted with the rectangle's four sides and the
    // owner) is thrown as a StateError or an ArgumentError.
    static void check_rect_within(const PVNLib::BitmapCache::Size& size, const Zelk::Graphics::IntRect& rect,
                                  const wchar_t* message, bool state_error, const void* owner);

    // A block of the source image (four channels of any format) at its rectangle.
    void show_image_block(const Zelk::Graphics::IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap,
                          const FetchSettings& settings);
    // A solid colour over the rectangle of the source image.
    void fill_source_block(const double (&color)[4], const Zelk::Graphics::IntRect& rect,
                           const FetchSettings& settings);
    // Rebuilds the reduced levels of a level stack under a rectangle of level-0 pixels.
    static void rebuild_levels(Levels& levels, const Zelk::Graphics::IntRect& rect);
    // Folds the pixels of the rectangle (level-k pixels) of a cache into the level below.
    static void downsample_rect(PreviewBitmapCache& destination, PreviewBitmapCache& source,
                                const Zelk::Graphics::IntRect& rect);

    // Copies every cell of a cache into another of the same geometry, the cells already in memory
    // first. ArgumentError "Mismatching cache sizes %p(%i;%i) and %p(%i;%i)." or "Mismatching
    // cache cell sizes %p(%i;%i) and %p(%i;%i)." before anything changes.
    static void copy_cache(PreviewBitmapCache& destination, PreviewBitmapCache& source);
    // Gives the cells this thread holds in the source caches back to the storage.
    void release_source_current_cells();

    // The conversion settings of the owning preview as they are now, which the preview keeps here at each change:
    // a copy of a source block on another thread converts with them without touching the preview.
    void set_source_fetch_settings(const FetchSettings& settings);
    FetchSettings get_source_fetch_settings() const;

    // The preview that owns the caches is closed; the caches live on while a worker holds them.
    void mark_owner_closed() { m_owner_closed = true; }
    bool is_owner_closed() const { return m_owner_closed; }

    // Copies cache pixels (source origin at the destination's top left) 1:1 into the bitmap's
    // pixel rectangle, within the clip; the cache wraps at its size.
    static void copy_cache_to_bitmap(PreviewBitmapCache& cache, Zelk::Graphics::BitmapRGBA_U8& bitmap,
                                     const Zelk::Graphics::IntRect& clip, const Zelk::Graphics::IntRect& destination,
                                     Zelk::Graphics::IntPoint source_origin);
    // Each source pixel of the source rectangle becomes a block of (destination ÷ source size,
    // whole factors) pixels, within the clip.
    static void copy_cache_to_bitmap_scaled(PreviewBitmapCache& cache, Zelk::Graphics::BitmapRGBA_U8& bitmap,
                                            const Zelk::Graphics::IntRect& clip,
                                            const Zelk::Graphics::IntRect& destination,
                                            const Zelk::Graphics::IntRect& source);

private:
    // The source's own size, so that a write to the source reads nothing of the preview's channel records.
    void check_source_rect(const Zelk::Graphics::IntRect& rect, const wchar_t* message) const;
    template <class SourceBitmap>
    static void fetch_bitmap(PreviewBitmapCache& cache, const SourceBitmap& bitmap, Zelk::Graphics::IntPoint origin,
                             const FetchSettings& settings);
    template <class Work>
    static void for_each_cell(PreviewBitmapCache& cache, const Zelk::Graphics::IntRect& rect, Work&& work);

    PVNLib::CacheStorage* m_storage;
    const void* m_owner;
    std::uint32_t m_fill;
    Levels m_source;
    bool m_owner_closed = false;
    mutable std::mutex m_source_fetch_mutex;
    FetchSettings m_source_fetch;
};

} // namespace Controls
