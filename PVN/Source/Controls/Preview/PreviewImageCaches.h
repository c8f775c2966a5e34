// The display caches of the filter preview: per export channel a record of result caches at the
// image size and up to four reduced levels (each half the one above, made while the one above is at
// least 32 pixels on both sides), tile caches of the same sizes holding the tiled view's snapshot,
// and the source image's caches. Pixels arrive as rendered blocks, image blocks and solid fills,
// are converted by the fetch settings and folded down into the reduced levels.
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
#include <optional>
#include <vector>

namespace PVNLib
{
class CacheStorage;
}

namespace Controls
{

class PreviewImageCaches
{
public:
    static constexpr int LEVELS = 5;
    using CachePointer = std::unique_ptr<PreviewBitmapCache>;
    using Levels = std::array<CachePointer, LEVELS>;

    // One record of a channel: result and tile caches, levels 0 to 4 (absent levels null).
    struct ChannelCaches
    {
        std::uint64_t channel = 1;
        Levels result;
        Levels tile;
    };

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

    // Releases and deletes every cache; the first failure is rethrown after all.
    void release();
    // The same for the source caches alone, and for the channels' records alone (which are then
    // removed). A worker never reads the records, so they may go while it still holds the caches.
    void release_source();
    void release_records();

    PVNLib::CacheStorage* get_storage() const { return m_storage; }
    const std::vector<ChannelCaches>& get_records() const { return m_records; }
    std::vector<ChannelCaches>& get_records() { return m_records; }
    const Levels& get_source() const { return m_source; }
    bool has_image() const { return !m_records.empty() && m_records.front().result[0] != nullptr; }
    // The first record's level-0 size. ArgumentError "No preview cache for filter preview %p."
    // without one.
    PVNLib::BitmapCache::Size get_image_size() const;

    // New (or emptied, when the size stays) caches for an image of that size; the smallest zoom
    // factor its reduced levels allow.
    int set_image_size(int width, int height);
    // Records for the channels of the mask: kept channels keep their caches, new ones get empty
    // caches at the image size, dropped ones are deleted. ArgumentError "No preview cache for
    // filter preview %p." before an image size.
    void set_channels(std::uint64_t mask);
    std::uint64_t get_channel_mask() const { return m_mask; }

    // StateError "Current channel not found in preview cache storage." (or "Active channel ..."
    // for the active one) without a record.
    ChannelCaches& find_channel_caches(std::uint64_t channel);
    ChannelCaches& find_active_channel_caches(std::uint64_t channel);

    // Converts the blocks into their channels' level-0 caches and rebuilds the reduced levels
    // under the last block's rectangle, which it returns (nothing for no block).
    std::optional<Zelk::Graphics::IntRect> fetch_rendered_blocks(const std::vector<RenderedBlock>& blocks,
                                                                 const FetchSettings& settings);
    // A block of the source image (four channels of any format) at its rectangle.
    void show_image_block(const Zelk::Graphics::IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap,
                          const FetchSettings& settings);
    // A solid colour over the rectangle of the source image or of every channel's result.
    void fill_block(const double (&color)[4], const Zelk::Graphics::IntRect& rect, bool to_source,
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
    // Snapshot of every record's result levels into its tile levels.
    void copy_results_to_tiles();
    // Gives the cells this thread holds back to the storage.
    void release_current_cells();
    // The same for the source caches alone (the worker's cells).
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
    // A thumbnail of a channel's result into a bitmap of thumb_width × thumb_height pixels from
    // its top left: the most reduced level still as wide (landscape) or as high (portrait) as the
    // thumbnail, or the whole image enlarged by whole factors when it is narrower.
    void draw_channel_thumbnail(Zelk::Graphics::BitmapRGBA_U8& bitmap, int thumb_width, int thumb_height,
                                std::uint64_t channel);
    // The level a thumbnail of that size takes.
    int thumbnail_level(const ChannelCaches& record, int thumb_width, int thumb_height) const;

private:
    void ensure_cache(CachePointer& cache, const PVNLib::BitmapCache::Size& size);
    void ensure_pair(CachePointer& result, CachePointer& tile, const PVNLib::BitmapCache::Size& size);
    void make_levels(ChannelCaches& record, bool with_source, const PVNLib::BitmapCache::Size& size, int& minimum);
    void destroy(CachePointer& cache) noexcept;
    void check_block_rect(const Zelk::Graphics::IntRect& rect, const wchar_t* message, bool state_error) const;
    // The source's own size, so that a write to the source reads nothing of the channels' records.
    void check_source_rect(const Zelk::Graphics::IntRect& rect, const wchar_t* message) const;
    static void check_rect_within(const PVNLib::BitmapCache::Size& size, const Zelk::Graphics::IntRect& rect,
                                  const wchar_t* message, bool state_error, const void* owner);
    template <class SourceBitmap>
    static void fetch_bitmap(PreviewBitmapCache& cache, const SourceBitmap& bitmap, Zelk::Graphics::IntPoint origin,
                             const FetchSettings& settings);
    template <class Work>
    static void for_each_cell(PreviewBitmapCache& cache, const Zelk::Graphics::IntRect& rect, Work&& work);

    PVNLib::CacheStorage* m_storage;
    const void* m_owner;
    std::uint32_t m_fill;
    std::vector<ChannelCaches> m_records;
    Levels m_source;
    std::uint64_t m_mask = 1;
    bool m_owner_closed = false;
    mutable std::mutex m_source_fetch_mutex;
    FetchSettings m_source_fetch;
};

} // namespace Controls
