/*
 * Decodes a picture on a thread of its own while rendering threads take cells from the cache it
 * fills. The bitmap calls back during the read: cache_created sizes the bookkeeping and lets the
 * constructor return, then rows_stored counts rows and holds the reader once enough are in.
 * Rendering threads come in through await_rows, which raises the demand and sleeps until its strip
 * is in. One mutex guards the counters and flags, and a few atomics can also be read without it. A
 * failed read is raised by finish, or by the constructor when no cache came to exist.
 */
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
    : m_exchange(exchange), m_stream(std::move(stream)), m_gamma_correction(gamma_correction),
      m_bitmap(exchange, nullptr, nullptr, this)
{
    try
    {
        // Started in the body because the new thread uses the mutex, the conditions and the flags
        // at once, and these members are declared after m_bitmap.
        m_thread = Zelk::Threading::create_thread(&StreamedImage::thread_procedure, this, 2, "Image reading");
        m_started = true;
    }
    catch (const Zelk::Exception&)
    {
        // No thread: the whole picture is read here and now.
        m_finishing = true;
        // With m_finishing set, rows_stored never holds the rows back; the only thread that could
        // ask for more is busy reading here.
        read();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // A read that fails after the cache exists does not raise here: the constructor returns and
    // finish tells the failure.
    m_arrived.wait(lock, [&] { return m_cache || m_done.load(std::memory_order_relaxed); });
    if (!m_cache)
    {
        lock.unlock();
        // A constructor that throws runs no destructor, so the thread must have ended here, before
        // the members it uses are destroyed.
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
        // Set under the mutex, so that a thread which has just tested its condition and is about
        // to sleep cannot miss the wake-up.
        m_cancelled = true;
    }
    m_wanted.notify_all();
    m_arrived.notify_all();
    if (m_started)
        Zelk::Threading::wait_thread(m_thread);
    // The cache is shared and can outlive this object, so it must not keep a pointer to it.
    if (m_cache)
        m_cache->set_row_arrival(nullptr);
}

void StreamedImage::thread_procedure(void* parameter)
{
    static_cast<StreamedImage*>(parameter)->read();
}

void StreamedImage::read()
{
    // Without this mark, await_rows would make the reader wait for rows that it has to deliver
    // itself.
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
        // The rows already handed to the storing thread go in before the read ends; the reader's failure is
        // the one told.
        Zelk::DeferredException deferred;
        deferred.run([&] { m_bitmap.finish_storing(); });
    }
    if (m_cache)
        m_cache->release_current_cell();
    Zelk::DeferredException deferred;
    // Done before m_done is set, so the stream is already let go when finish returns.
    deferred.run([&] { m_stream.reset(); });
    t_reading = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
        m_metadata = std::move(metadata);
        m_gamma_applied = applied;
        if (m_cache)
            m_cache->set_row_arrival(nullptr);
        m_done.store(true, std::memory_order_release);
    }
    m_arrived.notify_all();
    m_wanted.notify_all();
}

std::uint64_t StreamedImage::resident_bytes(std::uint64_t picture, std::uint64_t strip, std::uint64_t limit)
{
    // With a limit of 200 MiB, a 1 GiB picture has a quarter of 256 MiB, clamped to 96 and cut to
    // 50 by the limit. Strips of 30 MiB then raise it to 60: the two strips win over the limit.
    const std::uint64_t share = std::clamp(picture / 4, resident_floor, resident_budget);
    return std::max(std::min(share, limit / 4), 2 * strip);
}

std::int32_t StreamedImage::read_ahead_strips(std::uint64_t resident, std::uint64_t strip)
{
    // 96 MiB in strips of 10 MiB hold 9 strips, so 4 are read ahead. An empty strip counts as two
    // and gives 1.
    const std::uint64_t strips = strip == 0 ? 2 : resident / strip;
    return static_cast<std::int32_t>(std::clamp<std::uint64_t>(strips / 2, 1, 1u << 16));
}

void StreamedImage::cache_created(const Zelk::SharedObjectRef<ImageBitmapCache>& cache)
{
    const BitmapCache::Size size = cache->get_wrap_size();
    const BitmapCache::Size cell = cache->get_cell_size();
    const std::uint64_t strip =
        ImageBitmapCache::get_block_data_size(cache->get_channel_format(), size.width, cell.height);
    std::int32_t read_ahead = 1;
    if (CacheStorage* storage = cache->get_storage())
    {
        const std::uint64_t picture =
            ImageBitmapCache::get_block_data_size(cache->get_channel_format(), size.width, size.height);
        const std::uint64_t limit = storage->get_limit();
        const std::uint64_t resident = resident_bytes(picture, strip, limit);
        read_ahead = read_ahead_strips(resident, strip);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_height = size.height;
        m_strip_height = cell.height;
        const auto strips = static_cast<std::size_t>((size.height + cell.height - 1) / cell.height);
        m_strip_rows.assign(strips, 0);
        m_strip_in = std::make_unique<std::atomic<bool>[]>(strips);
        for (std::size_t k = 0; k < strips; ++k)
            m_strip_in[k].store(false, std::memory_order_relaxed);
        // Multiplied in 64 bits, since up to 65536 strips times the cell height can exceed 32 bits
        // before the height caps it.
        m_read_ahead =
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(read_ahead) * cell.height, size.height));
        m_demand.store(std::min(cell.height + m_read_ahead, m_height), std::memory_order_relaxed);
        m_cache = cache;
        cache->set_row_arrival(this);
    }
    m_arrived.notify_all();
}

bool StreamedImage::is_strip_in(std::size_t strip) const
{
    // The last strip may be short: of 1000 rows in strips of 256, strip 3 starts at 768 and is in
    // with 232 rows.
    const std::int32_t top = static_cast<std::int32_t>(strip) * m_strip_height;
    return m_strip_rows[strip] >= std::min(m_strip_height, m_height - top);
}

void StreamedImage::rows_stored(std::int32_t first, std::int32_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool strip_completed = false;
    for (std::int32_t row = first; row < first + count; ++row)
    {
        const auto strip = static_cast<std::size_t>(row / m_strip_height);
        if (row < 0 || strip >= m_strip_rows.size())
            continue;
        // Rows are counted, not remembered, so each must be reported once; a repeated row would
        // complete its strip too early.
        ++m_strip_rows[strip];
        ++m_rows;
        if (is_strip_in(strip))
        {
            // The release pairs with the acquire in await_rows: a thread that sees the flag
            // without the mutex also sees the stored rows.
            m_strip_in[strip].store(true, std::memory_order_release);
            strip_completed = true;
        }
    }
    if (strip_completed)
        m_arrived.notify_all();
    // The rows are counted and announced before this wait, so a held reader never hides rows that
    // are already in.
    m_wanted.wait(lock, [&] {
        return m_cancelled || m_finishing || m_waiting != 0 || m_rows < m_demand.load(std::memory_order_relaxed);
    });
    if (m_cancelled)
        throw Zelk::FileProcessingCanceled(L"Loading has been cancelled");
}

void StreamedImage::storing_thread(bool starts)
{
    t_reading = starts ? this : nullptr;
}

void StreamedImage::await_rows(std::int32_t top, std::int32_t bottom)
{
    if (t_reading == this || m_done.load(std::memory_order_acquire))
        return;
    // Set before the cache is shared: no thread reaches here before cache_created.
    const auto strips = static_cast<std::int32_t>(m_strip_rows.size());
    if (strips == 0)
        return;
    // Only the strip holding top is waited for; bottom merely raises the demand.
    const auto strip = static_cast<std::size_t>(std::clamp(top / m_strip_height, 0, strips - 1));
    const std::int32_t wanted = std::min(bottom + m_read_ahead, m_height);
    // The strip is in and the reader already reads ahead of these rows: no lock.
    if (m_strip_in[strip].load(std::memory_order_acquire) && wanted <= m_demand.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done.load(std::memory_order_relaxed))
        return;
    // Tested again under the mutex, as another thread may have raised the demand meanwhile; it
    // only ever grows.
    if (wanted > m_demand.load(std::memory_order_relaxed))
    {
        m_demand.store(wanted, std::memory_order_relaxed);
        m_wanted.notify_all();
    }
    if (is_strip_in(strip))
        return;
    // The demand is compared with a number of rows, not a position. If rows come in another order
    // than from the top, it can be met while this strip is still missing, and the waiter count
    // keeps the reader going.
    ++m_waiting;
    m_wanted.notify_all();
    // The end of the read also ends the wait, even if it failed and the strip never came.
    m_arrived.wait(lock, [&] { return m_done.load(std::memory_order_relaxed) || is_strip_in(strip); });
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
                // Each block gives the row from x to its right edge, and the next begins there:
                // with cells 256 wide, x goes 0, 256, 512.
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
    // Kept only once complete, so after a failure the next call builds it afresh.
    m_histogram = std::move(histogram);
    return m_histogram;
}

void StreamedImage::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Stays set, so from here on the reader runs to the end whatever the demand.
    m_finishing = true;
    m_wanted.notify_all();
    m_arrived.wait(lock, [&] { return m_done.load(std::memory_order_relaxed); });
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace PVNLib
