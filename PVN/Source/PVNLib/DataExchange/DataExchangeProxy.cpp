// Reduced copies of a data exchange's image and mask: each proxy pixel the average of an n × n square of source
// pixels, prepared lazily block by block from the full-resolution caches.
#include "PVNLib/DataExchange/DataExchange.h"

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

namespace
{

// Stores an average colour channel by channel format, unclamped: integer formats keep the nearest whole number
// (halves to even) of the scaled value in their width; the float formats convert it.
template <int32_t Format>
void store_channel(std::uint8_t* place, double value)
{
    using Value = G::ChannelValue<Format>;
    Value stored;
    if constexpr (G::ChannelTraits<Format>::is_integer)
        stored = static_cast<Value>(Zelk::Math::round_to_int(value * G::ChannelTraits<Format>::full));
    else
        stored = G::channel_from_unit<Format>(value);
    std::memcpy(place, &stored, sizeof(stored));
}

void store_value(std::uint8_t* place, std::int32_t channel_format, double value)
{
    switch (channel_format)
    {
    case G::ChannelInfo::U8:
        store_channel<G::ChannelInfo::U8>(place, value);
        break;
    case G::ChannelInfo::U15:
        store_channel<G::ChannelInfo::U15>(place, value);
        break;
    case G::ChannelInfo::U16:
        store_channel<G::ChannelInfo::U16>(place, value);
        break;
    case G::ChannelInfo::F16:
        store_channel<G::ChannelInfo::F16>(place, value);
        break;
    case G::ChannelInfo::F32:
        store_channel<G::ChannelInfo::F32>(place, value);
        break;
    default:
        store_channel<G::ChannelInfo::F64>(place, value);
        break;
    }
}

constexpr std::int32_t channel_sizes[6] = {1, 2, 2, 2, 4, 8};

// The sampling rate of the proxies; `kind` ("image" or "mask") names the block being prepared.
std::int32_t check_proxy_rate(std::uint32_t rate, const void* exchange, const wchar_t* kind)
{
    if (rate < 2)
        throw Zelk::StateError(
            format(L"Invalid sampling rate to prepare proxy %ls block in data exchange %p.", kind, exchange));
    return static_cast<std::int32_t>(rate);
}

std::int32_t check_block_format(std::int32_t format_number, const void* block, const wchar_t* kind)
{
    if (format_number < 0 || format_number > 5)
        throw Zelk::ArgumentError(
            format(L"Unexpected channel format %i for %ls block %p.", format_number, kind, block));
    return format_number;
}

// Gives the source cache's current cell back: through release() once the block's values are written, before
// the block is marked loaded (a failure then passes on and the block stays not loaded), or while an exception
// unwinds (where a failure of its own is dropped for the first one).
template <class Cache>
struct CurrentCellRelease
{
    Cache& cache;
    bool released = false;
    void release()
    {
        released = true;
        cache.release_current_cell();
    }
    ~CurrentCellRelease()
    {
        if (released)
            return;
        Zelk::DeferredException deferred;
        deferred.run([this] { cache.release_current_cell(); });
    }
};

// Calls read(x, y) on each source pixel of the n x n square under proxy pixel (left, top), row by row;
// positions beyond the source repeat its edge.
template <class Read>
void visit_source_square(std::int32_t n, std::int32_t left, std::int32_t top, const BitmapCache::Size& full, Read read)
{
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
        {
            const std::int64_t sx = static_cast<std::int64_t>(n) * left + x;
            const std::int64_t sy = static_cast<std::int64_t>(n) * top + y;
            read(static_cast<std::int32_t>(std::clamp<std::int64_t>(sx, 0, full.width - 1)),
                 static_cast<std::int32_t>(std::clamp<std::int64_t>(sy, 0, full.height - 1)));
        }
}

} // namespace

void DataExchange::get_proxy_image_size(std::int32_t width, std::int32_t height, std::uint32_t rate,
                                        std::int32_t& proxy_width, std::int32_t& proxy_height)
{
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
    std::int32_t pw = width / n;
    std::int32_t ph = height / n;
    const std::int32_t longer = std::max(width, height);
    const std::int32_t shorter = std::min(width, height);
    if (shorter > 0 && longer % shorter == 0)
    {
        const std::int32_t k = longer / shorter;
        if (pw < ph)
            ph = pw * k;
        else
            pw = ph * k;
    }
    proxy_width = std::max(pw, 1);
    proxy_height = std::max(ph, 1);
}

void DataExchange::get_proxy_mask_size(std::int32_t width, std::int32_t height, std::uint32_t rate,
                                       std::int32_t& proxy_width, std::int32_t& proxy_height)
{
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
    proxy_width = std::max(width / n, 1);
    proxy_height = std::max(height / n, 1);
}

std::uint32_t DataExchange::get_proxy_sampling_rate()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_proxy_sampling_rate;
}

void DataExchange::set_proxy_sampling_rate(std::uint32_t rate)
{
    if (rate == 0)
        throw Zelk::ArgumentError(L"Zero proxy sampling rate.");
    // The replaced proxies are released after the lock: releasing one locks its cells, and a cell being
    // filled holds its own lock while it takes the exchange's.
    Zelk::SharedObjectRef<ImageBitmapCache> old_image;
    Zelk::SharedObjectRef<MaskBitmapCache> old_mask;
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (rate == m_proxy_sampling_rate)
        return;
    old_image = m_proxy_image_cache;
    old_mask = m_proxy_mask_cache;
    if (rate == 1)
    {
        m_is_proxy_mode = false;
        m_proxy_image_cache.reset();
        m_proxy_mask_cache.reset();
    }
    else
    {
        Zelk::SharedObjectRef<ImageBitmapCache> image;
        if (m_image_cache)
            image = build_proxy_image(m_image_cache, rate);
        Zelk::SharedObjectRef<MaskBitmapCache> mask;
        if (m_mask_cache)
            mask = build_proxy_mask(m_mask_cache, rate);
        m_proxy_image_cache = image;
        m_proxy_mask_cache = mask;
    }
    m_proxy_sampling_rate = rate;
}

bool DataExchange::is_proxy_mode()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_is_proxy_mode;
}

void DataExchange::set_proxy_mode(bool proxy_mode)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (proxy_mode && m_proxy_sampling_rate < 2)
        throw Zelk::StateError(
            format(L"Proxy sampling rate is not set in data exchange %p.", static_cast<const void*>(this)));
    m_is_proxy_mode = proxy_mode;
}

Zelk::SharedObjectRef<ImageBitmapCache> DataExchange::get_working_image_cache()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!m_is_proxy_mode)
        return get_image_cache();
    if (!m_proxy_image_cache)
        throw Zelk::StateError(format(L"No proxy image cache for data exchange %p.", static_cast<const void*>(this)));
    return m_proxy_image_cache;
}

Zelk::SharedObjectRef<MaskBitmapCache> DataExchange::get_working_mask_cache()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!m_is_proxy_mode)
        return get_mask_cache();
    if (!m_proxy_mask_cache)
        throw Zelk::StateError(format(L"No proxy mask cache for data exchange %p.", static_cast<const void*>(this)));
    return m_proxy_mask_cache;
}

void DataExchange::get_working_image_size(std::int32_t& width, std::int32_t& height)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    const BitmapCache::Size size = get_working_image_cache()->get_wrap_size();
    width = size.width;
    height = size.height;
}

G::IntRect DataExchange::get_image_rect()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!m_is_proxy_mode)
        return get_full_image_rect();
    if (!is_local())
    {
        const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(m_proxy_sampling_rate, 0x7FFFFFFF));
        const HostXI::Rect& s = m_host_client->get_host_info().selection;
        return {s.left / n, s.top / n, s.right / n, s.bottom / n};
    }
    std::int32_t width, height;
    get_working_image_size(width, height);
    return {0, 0, width, height};
}

double DataExchange::get_proxy_scale()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!m_is_proxy_mode)
        return 1.0;
    std::int32_t width, height, working_width, working_height;
    get_image_size(width, height);
    get_working_image_size(working_width, working_height);
    return static_cast<double>(std::min(width, height)) / std::min(working_width, working_height);
}

Zelk::SharedObjectRef<ImageBitmapCache> DataExchange::build_proxy_image(
    const Zelk::SharedObjectRef<ImageBitmapCache>& source, std::uint32_t rate)
{
    if (rate < 2)
        throw Zelk::ArgumentError(format(L"Invalid sampling rate %u for proxy image cache.", rate));
    const BitmapCache::Size full = source->get_wrap_size();
    BitmapCache::Size size;
    get_proxy_image_size(full.width, full.height, rate, size.width, size.height);
    if (source->is_solid_color())
    {
        double color[4];
        source->get_solid_color(color);
        return Zelk::SharedObjectRef<ImageBitmapCache>(
            new ImageBitmapCache(m_cache_storage, BitmapCache::calculate_cell_size(size), size, color));
    }
    return Zelk::SharedObjectRef<ImageBitmapCache>(
        new ImageBitmapCache(m_cache_storage, &DataExchange::fill_proxy_image, this, source->get_channel_format(),
                             BitmapCache::calculate_cell_size(size), size, false));
}

Zelk::SharedObjectRef<MaskBitmapCache> DataExchange::build_proxy_mask(
    const Zelk::SharedObjectRef<MaskBitmapCache>& source, std::uint32_t rate)
{
    if (rate < 2)
        throw Zelk::ArgumentError(format(L"Invalid sampling rate %u for proxy mask cache.", rate));
    const BitmapCache::Size full = source->get_wrap_size();
    BitmapCache::Size size;
    get_proxy_mask_size(full.width, full.height, rate, size.width, size.height);
    return Zelk::SharedObjectRef<MaskBitmapCache>(
        new MaskBitmapCache(m_cache_storage, &DataExchange::fill_proxy_mask, this, source->get_channel_format(),
                            BitmapCache::calculate_cell_size(size), size, false));
}

void DataExchange::fill_proxy_image(ImageBlock& block, void* context)
{
    auto* self = static_cast<DataExchange*>(context);
    // The exchange's lock is held for the whole block, so that proxy blocks are prepared one at a time and
    // changes of the rate, the mode and the pictures wait for it. The replaced proxies are released outside the
    // lock (set_proxy_sampling_rate), so no thread waits for this cell while it holds the lock.
    Zelk::Threading::RecursiveMutex::Guard guard(self->m_lock);
    const std::int32_t n = check_proxy_rate(self->m_proxy_sampling_rate, self, L"image");
    const Zelk::SharedObjectRef<ImageBitmapCache> source = self->get_image_cache();
    CurrentCellRelease<ImageBitmapCache> release{*source};
    const std::int32_t format_number = check_block_format(block.get_channel_format(), &block, L"image");
    const BitmapCache::Size full = source->get_wrap_size();
    const double weight = 1.0 / n / n;
    const auto& rect = block.get_rect();
    const std::int32_t pixel_size = 4 * channel_sizes[format_number];
    for (std::int32_t j = 0; j < rect.bottom - rect.top; ++j)
    {
        std::uint8_t* row = block.get_row(j);
        for (std::int32_t i = 0; i < rect.right - rect.left; ++i)
        {
            double sum[4] = {0, 0, 0, 0};
            visit_source_square(n, rect.left + i, rect.top + j, full, [&](std::int32_t x, std::int32_t y) {
                double color[4];
                source->get_color(color, x, y, false);
                for (int k = 0; k < 4; ++k)
                    sum[k] += color[k];
            });
            for (int k = 0; k < 4; ++k)
                store_value(row + i * pixel_size + k * channel_sizes[format_number], format_number, sum[k] * weight);
        }
    }
    release.release();
    block.set_complete(true);
}

bool DataExchange::fill_proxy_mask(MaskBlock& block, void* context, void*)
{
    auto* self = static_cast<DataExchange*>(context);
    // As for the image: the exchange's lock for the whole block.
    Zelk::Threading::RecursiveMutex::Guard guard(self->m_lock);
    const std::int32_t n = check_proxy_rate(self->m_proxy_sampling_rate, self, L"mask");
    const Zelk::SharedObjectRef<MaskBitmapCache> source = self->get_mask_cache();
    CurrentCellRelease<MaskBitmapCache> release{*source};
    check_block_format(block.get_channel_format(), &block, L"mask");
    const BitmapCache::Size full = source->get_wrap_size();
    const double weight = 1.0 / n / n;
    const auto& rect = block.get_rect();
    std::vector<double> values(static_cast<std::size_t>(rect.right - rect.left));
    for (std::int32_t j = 0; j < rect.bottom - rect.top; ++j)
    {
        for (std::int32_t i = 0; i < rect.right - rect.left; ++i)
        {
            double sum = 0;
            visit_source_square(n, rect.left + i, rect.top + j, full,
                                [&](std::int32_t x, std::int32_t y) { sum += source->get_value(x, y); });
            const double average = sum * weight;
            values[static_cast<std::size_t>(i)] = average > 1 ? 1 : (average > 0 ? average : 0);
        }
        block.load_row(values.data(), G::PixelFormat::GREY_F64, j, 1.0);
    }
    release.release();
    block.mark_modified();
    return true;
}

} // namespace PVNLib
