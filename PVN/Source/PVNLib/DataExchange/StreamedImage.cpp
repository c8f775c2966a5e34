#include "PVNLib/DataExchange/StreamedImage.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <utility>

namespace PVNLib
{

namespace G = Zelk::Graphics;

namespace
{

// The picture the calling thread reads, if any: its own reads of the cache never wait.
thread_local const StreamedImage* t_reading = nullptr;

} // namespace

StreamedImage::StreamedImage(DataExchange* exchange, Zelk::SharedObjectRef<Zelk::IO::Stream> stream,
                             bool gamma_correction)
    : m_exchange(exchange),
      m_stream(std::move(stream)),
      m_gamma_correction(gamma_correction),
      m_bitmap(exchange, nullptr, nullptr, this)
{
    try
    {
        m_thread = Zelk::Threading::create_thread(&StreamedImage::thread_procedure, this, 2, "Image reading");
        m_started = true;
    }
    catch (const Zelk::Exception&)
    {
        // No thread: the whole picture is read here and now.
        m_finishing = true;
        read();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_cache || m_done; });
    if (!m_cache)
    {
        lock.unlock();
        if (m_started)
            Zelk::Threading::wait_thread(m_thread);
        m_started = false;
        std::rethrow_exception(m_error);
    }
}

StreamedImage::~StreamedImage()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    if (m_started)
        Zelk::Threading::wait_thread(m_thread);
    if (m_cache)
        m_cache->set_row_arrival(nullptr);
}

void StreamedImage::thread_procedure(void* parameter)
{
    static_cast<StreamedImage*>(parameter)->read();
}

void StreamedImage::read()
{
    t_reading = this;
    std::exception_ptr error;
    G::ImageMetaDataPtr metadata;
    bool applied = false;
    try
    {
        metadata = G::load_bitmap(m_bitmap, *m_stream, m_gamma_correction, G::storage_any, false, &applied);
        // Raises unless every row came.
        m_bitmap.take_cache();
    }
    catch (...)
    {
        error = std::current_exception();
    }
    if (m_cache)
        m_cache->release_current_cell();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_stream.reset(); });
    t_reading = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_error = error;
        m_metadata = std::move(metadata);
        m_gamma_applied = applied;
        if (m_cache)
            m_cache->set_row_arrival(nullptr);
    }
    m_changed.notify_all();
}

std::uint64_t StreamedImage::resident_bytes(std::uint64_t picture, std::uint64_t strip, std::uint64_t limit)
{
    const std::uint64_t share = std::clamp(picture / 4, resident_floor, resident_budget);
    return std::max(std::min(share, limit / 4), 2 * strip);
}

void StreamedImage::cache_created(const Zelk::SharedObjectRef<ImageBitmapCache>& cache)
{
    const BitmapCache::Size size = cache->get_wrap_size();
    const BitmapCache::Size cell = cache->get_cell_size();
    // The picture's cells keep to a budget of their own (resident_bytes).
    if (CacheStorage* storage = cache->get_storage())
    {
        const std::uint64_t strip = ImageBitmapCache::get_block_data_size(cache->get_channel_format(), size.width,
                                                                           cell.height);
        const std::uint64_t picture = ImageBitmapCache::get_block_data_size(cache->get_channel_format(), size.width,
                                                                             size.height);
        storage->set_cache_budget(cache.get(), resident_bytes(picture, strip, storage->get_limit()));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_height = size.height;
        m_strip_height = cell.height;
        m_strip_rows.assign(static_cast<std::size_t>((size.height + cell.height - 1) / cell.height), 0);
        m_demand = 2 * cell.height;
        m_cache = cache;
        cache->set_row_arrival(this);
    }
    m_changed.notify_all();
}

bool StreamedImage::is_strip_in(std::size_t strip) const
{
    const std::int32_t top = static_cast<std::int32_t>(strip) * m_strip_height;
    return m_strip_rows[strip] >= std::min(m_strip_height, m_height - top);
}

void StreamedImage::row_stored(std::int32_t row)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto strip = static_cast<std::size_t>(row / m_strip_height);
    if (strip < m_strip_rows.size())
    {
        ++m_strip_rows[strip];
        ++m_rows;
        if (is_strip_in(strip))
            m_changed.notify_all();
    }
    m_changed.wait(lock, [&] { return m_cancelled || m_finishing || m_waiting != 0 || m_rows < m_demand; });
    if (m_cancelled)
        throw Zelk::FileProcessingCanceled(L"Loading has been cancelled");
}

void StreamedImage::await_rows(std::int32_t top, std::int32_t bottom)
{
    if (t_reading == this)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done || m_strip_rows.empty())
        return;
    const auto strip = static_cast<std::size_t>(std::clamp(top / m_strip_height, 0,
                                                            static_cast<std::int32_t>(m_strip_rows.size()) - 1));
    m_demand = std::max(m_demand, std::min(bottom + m_strip_height, m_height));
    if (is_strip_in(strip))
        return;
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_done || is_strip_in(strip); });
    --m_waiting;
}

std::shared_ptr<Histogram> StreamedImage::get_histogram()
{
    finish();
    std::lock_guard<std::mutex> lock(m_histogram_mutex);
    if (m_histogram)
        return m_histogram;
    // Row after row, each across the cells from left to right: the order of a histogram built while reading.
    ImageBitmapCache& cache = *m_cache;
    const std::int32_t width = cache.get_wrap_size().width;
    auto histogram = std::make_shared<Histogram>(cache.get_channel_format());
    try
    {
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < width;)
            {
                const ImageBlock& block = cache.get_image_block(x, y);
                const auto& rect = block.get_rect();
                histogram->add_rgba_pixels(block.get_row(y - rect.top), static_cast<std::size_t>(rect.right - x));
                x = rect.right;
            }
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        deferred.run([&] { cache.release_current_cell(); });
        throw;
    }
    cache.release_current_cell();
    m_histogram = std::move(histogram);
    return m_histogram;
}

void StreamedImage::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finishing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_done; });
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace PVNLib
