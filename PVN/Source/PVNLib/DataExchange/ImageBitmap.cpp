#include "PVNLib/DataExchange/ImageBitmap.h"

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

// One batch of gathered rows at a time between the reading thread, which gathers the next batch meanwhile,
// and a thread that stores it into the cells and tells the observer.
class ImageBitmap::RowStorer
{
public:
    // Null when no thread could be started: the reading thread stores the rows itself.
    static std::unique_ptr<RowStorer> create(ImageBitmap& bitmap)
    {
        auto storer = std::unique_ptr<RowStorer>(new RowStorer(bitmap));
        try
        {
            storer->m_thread =
                Zelk::Threading::create_thread(&RowStorer::thread_procedure, storer.get(), 2, "Image storing");
        }
        catch (const Zelk::Exception&)
        {
            return nullptr;
        }
        storer->m_started = true;
        return storer;
    }

    ~RowStorer()
    {
        try
        {
            finish();
        }
        catch (...)
        {
            // The reading ended with a failure of its own, or the bitmap goes away.
        }
    }

    // Waits until the batch before is stored and passes on its failure; then takes the rows, leaving
    // `gathered` with the buffer of the batch stored before.
    void hand_over(std::vector<std::uint8_t>& gathered, std::int32_t first, std::int32_t count, int pixel_format,
                   double exponent)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stored.wait(lock, [this] { return !m_pending; });
            if (m_error)
                std::rethrow_exception(std::exchange(m_error, nullptr));
            m_rows.swap(gathered);
            m_first = first;
            m_count = count;
            m_format = pixel_format;
            m_exponent = exponent;
            m_pending = true;
        }
        m_handed.notify_one();
    }

    // Waits until the batch handed over is stored and passes on its failure.
    void wait_stored()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stored.wait(lock, [this] { return !m_pending; });
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    // wait_stored, then ends the thread.
    void finish()
    {
        if (m_started)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_closing = true;
            }
            m_handed.notify_one();
            Zelk::Threading::wait_thread(m_thread);
            m_started = false;
        }
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    explicit RowStorer(ImageBitmap& bitmap) : m_bitmap(bitmap) {}

    static void thread_procedure(void* parameter) { static_cast<RowStorer*>(parameter)->run(); }

    void run()
    {
        m_bitmap.m_observer->storing_thread(true);
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_handed.wait(lock, [this] { return m_pending || m_closing; });
                if (!m_pending)
                    break;
            }
            std::exception_ptr error;
            try
            {
                m_bitmap.store_rows(m_rows.data(), m_first, m_count, m_format, m_exponent);
            }
            catch (...)
            {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (error && !m_error)
                    m_error = error;
                m_pending = false;
            }
            m_stored.notify_all();
        }
        // The cells this thread still holds.
        std::exception_ptr error;
        try
        {
            m_bitmap.get_cache().release_current_cell();
        }
        catch (...)
        {
            error = std::current_exception();
        }
        m_bitmap.m_observer->storing_thread(false);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (error && !m_error)
            m_error = error;
    }

    ImageBitmap& m_bitmap;
    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::condition_variable m_stored;
    // The batch handed over (rows m_first .. + m_count - 1 in m_rows) and whether it still waits to be stored.
    std::vector<std::uint8_t> m_rows;
    std::int32_t m_first = 0;
    std::int32_t m_count = 0;
    int m_format = 0;
    double m_exponent = 1.0;
    bool m_pending = false;
    bool m_closing = false;
    bool m_started = false;
    Zelk::Threading::ThreadHandle m_thread{};
    // The first failure of the storing, kept until the reading thread takes it.
    std::exception_ptr m_error;
};

ImageBitmap::ImageBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data,
                         Observer* observer)
    : m_data_exchange(data_exchange), m_progress_callback(callback), m_user_data(user_data), m_observer(observer)
{
}

ImageBitmap::~ImageBitmap()
{
    m_storer.reset();
    free_cache();
}

void ImageBitmap::finish_storing()
{
    if (!m_storer)
        return;
    std::unique_ptr<RowStorer> storer = std::move(m_storer);
    storer->finish();
}

void ImageBitmap::free_cache()
{
    if (m_cache == nullptr)
        return;
    ImageBitmapCache* cache = m_cache;
    m_cache = nullptr;
    if (m_shared_cache)
    {
        // Others read it: it goes with the last of them.
        m_shared_cache.reset();
        return;
    }
    Zelk::DeferredException deferred;
    deferred.run([&] { cache->release(); });
    delete cache;
}

bool ImageBitmap::has_pixel_format(int pixel_format) const
{
    if (!G::is_valid_pixel_format(pixel_format))
        G::raise_invalid_pixel_format(pixel_format);
    return pixel_format == G::PixelFormat::RGBA_F32;
}

void ImageBitmap::mark_loaded(ImageBlock& block, void*)
{
    block.set_complete(true);
}

void ImageBitmap::reset(int width, int height, int pixel_format, bool)
{
    const std::int32_t channel_format = G::pixel_format_channel_format(pixel_format);
    if (m_shared_cache)
        throw Zelk::StateError(format(L"Cannot reset image bitmap %p while its cache is read, data exchange %p.",
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    m_storer.reset();
    m_storing_here = false;
    set_dimensions(width, height);
    free_cache();
    m_histogram.reset();
    // The picture cannot be read again: evicted cells go to a scratch file.
    const BitmapCache::Size size{width, height};
    m_cache = new ImageBitmapCache(m_data_exchange->get_cache_storage(), &ImageBitmap::mark_loaded, this,
                                   channel_format, BitmapCache::calculate_cell_size(size), size, true);
    m_scanline_count = 0;
    m_gathered_count = 0;
    // A reader on other threads builds the histogram when it is first asked for.
    if (m_observer == nullptr)
        m_histogram = std::make_shared<Histogram>(channel_format);
    if (m_observer != nullptr)
    {
        m_shared_cache = Zelk::SharedObjectRef<ImageBitmapCache>(m_cache);
        m_observer->cache_created(m_shared_cache);
    }
}

void ImageBitmap::fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma)
{
    if (m_scanline_count >= get_height())
        throw Zelk::LogicError(
            format(L"Cannot read extra image scanline %u (total %u) for image bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    ImageBitmapCache& cache = get_cache();
    const double exponent = gamma ? 1.0 / m_data_exchange->get_gamma() : 1.0;
    if (m_observer != nullptr && row >= 0 && row < get_height())
    {
        gather_row(buffer, pixel_format, row, exponent);
        return;
    }
    store_gathered(true);
    // A reader for an observer builds no histogram while it reads (the histogram is made when first asked for).
    Histogram* histogram = m_observer == nullptr ? &get_histogram() : nullptr;
    const std::int32_t pixel_size = G::pixel_format_size(pixel_format);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t x = 0; x < get_width();)
    {
        ImageBlock& block = cache.get_target_image_block(x, row);
        const auto& rect = block.get_rect();
        block.fetch_scanline(bytes + static_cast<std::ptrdiff_t>(rect.left) * pixel_size, pixel_format, row - rect.top,
                             exponent);
        if (histogram != nullptr)
            histogram->add_rgba_pixels(block.get_row(row - rect.top), static_cast<std::size_t>(rect.right - rect.left));
        x = rect.right;
    }
    if (m_progress_callback != nullptr)
        m_progress_callback(m_user_data, m_scanline_count, get_height());
    ++m_scanline_count;
    if (m_observer != nullptr)
        m_observer->rows_stored(row, 1);
}

void ImageBitmap::gather_row(const void* buffer, int pixel_format, int row, double exponent)
{
    // Up to this many bytes of rows are gathered before they are stored, so that the rows are still in the
    // processor's cache when they are stored (with 2 MiB the stores read them from memory); at least this many
    // rows of a wide picture, so that its cells are still taken once per batch of rows, not once per row.
    constexpr std::size_t gathered_bytes = std::size_t(512) << 10;
    constexpr std::size_t gathered_rows = 16;
    const std::int32_t strip_height = get_cache().get_cell_size().height;
    const std::size_t row_bytes =
        static_cast<std::size_t>(get_width()) * static_cast<std::size_t>(G::pixel_format_size(pixel_format));
    // Gathered rows are stored at the end of their strip, so a row that follows them is in the same strip.
    if (m_gathered_count > 0 && (row != m_gathered_first + m_gathered_count || pixel_format != m_gathered_format ||
                                 exponent != m_gathered_exponent))
        store_gathered(false);
    if (m_gathered_count == 0)
    {
        const std::size_t rows =
            std::max<std::size_t>(gathered_bytes / std::max<std::size_t>(row_bytes, 1), gathered_rows);
        m_gathered_capacity =
            static_cast<std::int32_t>(std::min<std::size_t>(rows, static_cast<std::size_t>(strip_height)));
        if (m_gathered.size() < row_bytes * static_cast<std::size_t>(m_gathered_capacity))
            m_gathered.resize(row_bytes * static_cast<std::size_t>(m_gathered_capacity));
        m_gathered_first = row;
        m_gathered_format = pixel_format;
        m_gathered_exponent = exponent;
    }
    std::memcpy(m_gathered.data() + static_cast<std::size_t>(m_gathered_count) * row_bytes, buffer, row_bytes);
    ++m_gathered_count;
    if (m_progress_callback != nullptr)
        m_progress_callback(m_user_data, m_scanline_count, get_height());
    ++m_scanline_count;
    if (m_gathered_count == m_gathered_capacity || (row + 1) % strip_height == 0 || row + 1 == get_height() ||
        m_scanline_count == get_height())
        store_gathered(false);
}

void ImageBitmap::store_gathered(bool wait_stored)
{
    if (m_gathered_count > 0)
    {
        const std::int32_t first = m_gathered_first;
        const std::int32_t count = m_gathered_count;
        m_gathered_count = 0;
        // A picture whose rows all come in one batch is stored here, without a thread, and so is one whose
        // rows come one at a time (bottom up): a row alone costs less to store than to hand over.
        if (!m_storer && !m_storing_here && m_scanline_count < get_height())
        {
            if (count > 1)
                m_storer = RowStorer::create(*this);
            m_storing_here = !m_storer;
        }
        if (m_storer)
            m_storer->hand_over(m_gathered, first, count, m_gathered_format, m_gathered_exponent);
        else
            store_rows(m_gathered.data(), first, count, m_gathered_format, m_gathered_exponent);
    }
    if (wait_stored && m_storer)
        m_storer->wait_stored();
}

void ImageBitmap::store_rows(const std::uint8_t* rows, std::int32_t first, std::int32_t count, int pixel_format,
                             double exponent)
{
    ImageBitmapCache& cache = get_cache();
    const std::int32_t pixel_size = G::pixel_format_size(pixel_format);
    const std::size_t row_bytes = static_cast<std::size_t>(get_width()) * static_cast<std::size_t>(pixel_size);
    // One cell at a time, every gathered row of it.
    for (std::int32_t x = 0; x < get_width();)
    {
        ImageBlock& block = cache.get_target_image_block(x, first);
        const auto& rect = block.get_rect();
        const std::uint8_t* source = rows + static_cast<std::ptrdiff_t>(rect.left) * pixel_size;
        for (std::int32_t k = 0; k < count; ++k, source += row_bytes)
            block.fetch_scanline(source, pixel_format, first + k - rect.top, exponent);
        x = rect.right;
    }
    m_observer->rows_stored(first, count);
}

void ImageBitmap::store_scanline(void*, int, int, bool)
{
    throw Zelk::LogicError(format(L"Scanline storing is not implemented for image bitmap %p, data exchange %p.",
                                  static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
}

ImageBitmapCache& ImageBitmap::get_cache()
{
    if (m_cache == nullptr)
        throw Zelk::StateError(format(L"No cache for image bitmap %p, data exchange %p.",
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    return *m_cache;
}

Histogram& ImageBitmap::get_histogram()
{
    if (!m_histogram)
        throw Zelk::StateError(format(L"No histogram for image bitmap %p, data exchange %p.",
                                      static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    return *m_histogram;
}

Zelk::SharedObjectRef<ImageBitmapCache> ImageBitmap::take_cache()
{
    finish_storing();
    if (m_cache == nullptr || m_scanline_count != get_height())
        throw Zelk::LogicError(
            format(L"Read %u image scanlines while expected %u for image bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    m_cache->set_context(nullptr);
    m_cache->release_current_cell();
    Zelk::SharedObjectRef<ImageBitmapCache> result =
        m_shared_cache ? std::move(m_shared_cache) : Zelk::SharedObjectRef<ImageBitmapCache>(m_cache);
    m_cache = nullptr;
    return result;
}

std::shared_ptr<Histogram> ImageBitmap::take_histogram()
{
    return std::move(m_histogram);
}

} // namespace PVNLib
