#include "PVNLib/MaskBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

void check_mask_channel_format(int32_t channel_format)
{
    if (channel_format < 0 || channel_format >= MASK_CHANNEL_FORMATS_COUNT)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid mask bitmap cache channel format %i.", channel_format));
}

int32_t get_spill_block_size(int32_t channel_format, const BitmapCache::Size& cell_size, bool spill)
{
    if (!spill)
        return 0;
    check_mask_channel_format(channel_format);
    const uint64_t size = get_mask_block_size(channel_format, cell_size.width, cell_size.height);
    if (size > static_cast<uint64_t>(INT32_MAX))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    return static_cast<int32_t>(size);
}

} // namespace

MaskBitmapCache::MaskBitmapCache(CacheStorage* storage, FillCallback callback, void* callback_data,
                                 int32_t channel_format, const Size& cell_size, const Size& wrap_size, bool spill)
    : BitmapCache(storage, cell_size, WrappingRegion{wrap_size.width, wrap_size.height, 1.0, 1.0}, false,
                  get_spill_block_size(channel_format, cell_size, spill), false)
{
    try
    {
        m_callback = callback;
        m_callback_data = callback_data;
        check_mask_channel_format(channel_format);
        m_channel_format = channel_format;
        if (m_callback == nullptr)
            throw Zelk::ArgumentError(L"No callback specified for mask bitmap cache.");
    }
    catch (...)
    {
        // The half-built cache is released and disposed; a failure of that goes on in place of the first.
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        deferred.run([this] { dispose(); });
        deferred.raise_if_any();
        throw;
    }
}

MaskBitmapCache::~MaskBitmapCache()
{
    prepare_destruction();
}

void MaskBitmapCache::release()
{
    BitmapCache::release();
}

void MaskBitmapCache::dispose()
{
    BitmapCache::dispose();
}

void* MaskBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size)
{
    auto* block = new MaskBlock(rect, m_channel_format);
    size = get_mask_block_size(m_channel_format, rect.get_width(), rect.get_height());
    return block;
}

void* MaskBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    auto* block = new MaskBlock(rect, m_channel_format, buffer);
    if (restore)
        block->mark_modified();
    return block;
}

void MaskBitmapCache::free_cell_data(void* data)
{
    delete static_cast<MaskBlock*>(data);
}

void MaskBitmapCache::save_cell_state(void* data, void* /*buffer*/)
{
    if (!static_cast<const MaskBlock*>(data)->is_modified())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot flush incomplete mask block %p.", data));
}

bool MaskBitmapCache::is_cell_data_complete(const void* data) const
{
    return static_cast<const MaskBlock*>(data)->is_modified();
}

bool MaskBitmapCache::fill_cell(void* data, void* argument)
{
    return m_callback(*static_cast<MaskBlock*>(data), m_callback_data, argument);
}

} // namespace PVNLib
