/*
 * Connects the cell handling of BitmapCache to ImageBlock: the overrides create a block for a
 * cell, let the callback fill it, report whether it is complete and delete it. Callers reach a
 * block through get_image_block or get_target_image_block, which look up the cell and cast its
 * data. A null callback marks a cache of one solid colour, and the block accessors and the
 * creating and filling overrides throw in that state.
 */
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <limits>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// Runs while the base class is being initialised, before any member of the cache exists, so it
// works from its arguments alone. A result of 0 stands for no scratch file.
int32_t scratch_block_size(int32_t channel_format, const BitmapCache::Size& cell_size, bool use_scratch_file)
{
    if (!use_scratch_file)
        return 0;
    const uint64_t size = ImageBitmapCache::get_block_data_size(channel_format, cell_size.width, cell_size.height);
    // The base constructor is given the size as a 32-bit integer. A 16384 x 16384 cell takes 2^30
    // bytes in format 0 and passes; in format 4 it takes 2^32 and is refused.
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw Zelk::ArgumentError(format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    return static_cast<int32_t>(size);
}

} // namespace

void ImageBitmapCache::check_channel_format(int32_t channel_format)
{
    ImageBlock::check_channel_format(channel_format);
}

// As an example of the wrap-around, 32 bytes * 16384 * 8192 is 2^32, which would become 0 in 32
// bits.
uint64_t ImageBitmapCache::get_block_data_size(int32_t channel_format, int32_t width, int32_t height)
{
    check_channel_format(channel_format);
    // In 64 bits: large cells must not wrap around into a small, valid-looking size.
    return static_cast<uint64_t>(ImageBlock::get_pixel_size(channel_format)) * static_cast<uint64_t>(width) *
           static_cast<uint64_t>(height);
}

ImageBitmapCache::ImageBitmapCache(CacheStorage* storage, ImageBlockCallback callback, void* context,
                                   int32_t channel_format, const Size& cell_size, const Size& size,
                                   bool use_scratch_file)
    : BitmapCache(storage, cell_size, WrappingRegion{size.width, size.height, 1.0, 1.0}, false,
                  scratch_block_size(channel_format, cell_size, use_scratch_file), false)
{
    try
    {
        m_callback = callback;
        m_context = context;
        check_channel_format(channel_format);
        m_channel_format = channel_format;
        // Null has to be refused here because the other methods take a null callback to mean a
        // solid colour.
        if (callback == nullptr)
            throw Zelk::ArgumentError(L"No callback specified for image bitmap cache.");
    }
    catch (...)
    {
        // The destructor of this class does not run for an object whose constructor throws, so
        // release() is called here before the original exception is passed on.
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        throw;
    }
}

ImageBitmapCache::ImageBitmapCache(CacheStorage* storage, const Size& cell_size, const Size& size,
                                   const double color[4])
    : BitmapCache(storage, cell_size, WrappingRegion{size.width, size.height, 1.0, 1.0}, false, 0, true)
{
    // m_callback keeps its null default, and that alone makes this a solid-colour cache.
    for (int i = 0; i < 4; ++i)
        m_color[i] = color[i];
}

ImageBitmapCache::~ImageBitmapCache()
{
    // Called at this level because, once the base destructor runs, virtual calls no longer reach
    // overrides of this class such as free_cell_data.
    prepare_destruction();
}

void ImageBitmapCache::dispose()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
}

void ImageBitmapCache::get_solid_color(double color[4]) const
{
    if (m_callback != nullptr)
        throw Zelk::StateError(format(L"Cannot get solid color for non-solid-color image bitmap cache %p.",
                                      static_cast<const void*>(this)));
    for (int i = 0; i < 4; ++i)
        color[i] = m_color[i];
}

void ImageBitmapCache::set_context(void* context)
{
    if (m_callback == nullptr)
        throw Zelk::StateError(format(L"Cannot set context %p for solid-color image bitmap cache %p.", context,
                                      static_cast<const void*>(this)));
    // The pointer is handed to the callback at each later fill; blocks already filled are not
    // touched. Nothing here frees it, so the caller must keep it valid while blocks can still be
    // filled.
    m_context = context;
}

ImageBlock& ImageBitmapCache::get_image_block(int32_t x, int32_t y)
{
    if (m_callback == nullptr)
        throw Zelk::StateError(
            format(L"Cannot return image block at point (%i;%i) for solid-color image bitmap cache %p.", x, y,
                   static_cast<const void*>(this)));
    // The cast holds because create_cell_data and restore_cell_data return nothing but ImageBlock
    // pointers. The point is passed on as given; get_color folds it into the image first.
    return *static_cast<ImageBlock*>(get_data(get_cell(x, y)));
}

ImageBlock& ImageBitmapCache::get_target_image_block(int32_t x, int32_t y)
{
    if (m_callback == nullptr)
        throw Zelk::StateError(
            format(L"Cannot return target image block at point (%i;%i) for solid-color image bitmap cache %p.", x, y,
                   static_cast<const void*>(this)));
    return *static_cast<ImageBlock*>(get_data_for_writing(get_cell(x, y)));
}

void* ImageBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size)
{
    if (m_callback == nullptr)
        throw Zelk::LogicError(format(L"Cannot create image block (%i;%i %i;%i) for solid-color image bitmap cache %p.",
                                      rect.left, rect.top, rect.right, rect.bottom, static_cast<const void*>(this)));
    // The new block owns its pixels and starts incomplete, so is_cell_data_complete returns false
    // until the callback marks it. It is handed out as a raw pointer and must come back through
    // free_cell_data.
    auto* block = new ImageBlock(rect, m_channel_format);
    // Counts the pixels of this rectangle only: 100 x 50 in format 4 gives 80000 bytes.
    size = get_block_data_size(m_channel_format, rect.right - rect.left, rect.bottom - rect.top);
    return block;
}

void* ImageBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    if (m_callback == nullptr)
        throw Zelk::LogicError(
            format(L"Cannot create scratch-based image block (%i;%i %i;%i) for solid-color image bitmap cache %p.",
                   rect.left, rect.top, rect.right, rect.bottom, static_cast<const void*>(this)));
    // The block lies over the buffer without copying it, so the buffer must outlive the block.
    // With restore set, the buffer's contents count as finished pixels; otherwise the block still
    // has to be filled.
    auto* block = new ImageBlock(rect, m_channel_format, buffer);
    block->set_complete(restore);
    return block;
}

void ImageBitmapCache::free_cell_data(void* data)
{
    // The cast back is needed for the ImageBlock destructor to run.
    delete static_cast<ImageBlock*>(data);
}

void ImageBitmapCache::save_cell_state(void* data, void*)
{
    // Nothing is copied here; the only task is to refuse an unfinished block, whose pixels could
    // otherwise be taken as finished when restored.
    if (!static_cast<const ImageBlock*>(data)->is_complete())
        throw Zelk::StateError(format(L"Cannot flush incomplete image block %p.", data));
}

bool ImageBitmapCache::is_cell_data_complete(const void* data) const
{
    return static_cast<const ImageBlock*>(data)->is_complete();
}

bool ImageBitmapCache::fill_cell(void* data, void*)
{
    if (m_callback == nullptr)
        throw Zelk::LogicError(format(L"Cannot prepare image block for solid-color image bitmap cache %p.",
                                      static_cast<const void*>(this)));
    m_callback(*static_cast<ImageBlock*>(data), m_context);
    // Returned whatever the callback did; whether the block is usable is told by its own complete
    // flag. An exception from the callback passes through.
    return true;
}

} // namespace PVNLib
