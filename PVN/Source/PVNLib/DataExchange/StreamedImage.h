// A source picture read from its file on a thread of its own while the render reads it: the rows are decoded
// as far as the render has asked for them and a read-ahead of half the picture's resident budget beyond (a
// strip of cells at least), so that a picture of any size enters memory as the render goes and the reading
// thread, which one zlib stream or one file keeps alone, goes on while the render works on the rows it has.
// A thread taking a cell of the image cache whose rows are not in yet waits for them (the reading thread goes
// on while anyone waits); one whose strip is in and whose rows the read-ahead already covers takes no lock.
// The cells of the picture keep within a budget of their own in the cache storage; those that leave it go to
// the scratch file and come back from it. The metadata and the outcome of the read are known once every row is
// in (finish); the histogram is built from the cache when it is first asked for, with the sums of the rows one
// after the other as a reading builds it.
#pragma once

#include "PVNLib/DataExchange/ImageBitmap.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

class DataExchange;
class Histogram;

class StreamedImage : private ImageBitmap::Observer, private ImageBitmapCache::RowArrival
{
public:
    // Resident bytes of the strips read ahead at most (less with a small cache limit), and at least.
    static constexpr std::uint64_t resident_budget = std::uint64_t(96) << 20;
    static constexpr std::uint64_t resident_floor = std::uint64_t(16) << 20;

    // The bytes of strips read ahead for a picture of `picture` bytes in strips of cells of `strip` bytes under a
    // storage limit of `limit`: a quarter of the picture, from resident_floor to resident_budget, a quarter of
    // the limit when that is less, and two strips at least.
    static std::uint64_t resident_bytes(std::uint64_t picture, std::uint64_t strip, std::uint64_t limit);
    // The strips the reader keeps read beyond the furthest row asked for, under a budget of `resident` bytes
    // in strips of `strip` bytes: half the strips of the budget, one at least. The render's own strips in
    // flight take the other half.
    static std::int32_t read_ahead_strips(std::uint64_t resident, std::uint64_t strip);
    // Reads the stream from its current position (owned from here on, released at the end of the read).
    // Returns once the picture's size is read and its cache exists; a stream that no reader accepts raises
    // what DataExchange::set_image raises.
    StreamedImage(DataExchange* exchange, Zelk::SharedObjectRef<Zelk::IO::Stream> stream, bool gamma_correction);
    // Ends the read where it is and waits for its thread.
    ~StreamedImage();
    StreamedImage(const StreamedImage&) = delete;
    StreamedImage& operator=(const StreamedImage&) = delete;

    const Zelk::SharedObjectRef<ImageBitmapCache>& get_cache() const { return m_cache; }
    // Reads every row still missing and waits for the end of the read; raises its failure (each time).
    void finish();
    // finish, then the histogram of every row (built on the calling thread the first time).
    std::shared_ptr<Histogram> get_histogram();
    // After finish: the reader's metadata and whether it corrected the gamma.
    const Zelk::Graphics::ImageMetaDataPtr& get_metadata() const { return m_metadata; }
    bool is_gamma_applied() const { return m_gamma_applied; }

private:
    static void thread_procedure(void* parameter);
    void read();
    void cache_created(const Zelk::SharedObjectRef<ImageBitmapCache>& cache) override;
    void rows_stored(std::int32_t first, std::int32_t count) override;
    void storing_thread(bool starts) override;
    void await_rows(std::int32_t top, std::int32_t bottom) override;
    bool is_strip_in(std::size_t strip) const;

    DataExchange* m_exchange;
    Zelk::SharedObjectRef<Zelk::IO::Stream> m_stream;
    bool m_gamma_correction;
    ImageBitmap m_bitmap;
    Zelk::SharedObjectRef<ImageBitmapCache> m_cache;
    Zelk::Threading::ThreadHandle m_thread{};
    bool m_started = false;

    std::mutex m_mutex;
    // What the rendering threads and the constructor wait for (the cache, a strip in, the end of the read), and
    // what the reading and storing threads wait for (more rows asked for, a waiter, the finish or the
    // cancellation): apart, so that a thread asking for rows wakes only the reader, not every other waiter.
    std::condition_variable m_arrived;
    std::condition_variable m_wanted;
    std::int32_t m_height = 0;
    std::int32_t m_strip_height = 1;
    // Rows the reader keeps read beyond the furthest row asked for.
    std::int32_t m_read_ahead = 1;
    // Rows in per strip of cells, and in all.
    std::vector<std::int32_t> m_strip_rows;
    std::int32_t m_rows = 0;
    // Per strip, whether all its rows are in: set under m_mutex, read without it by await_rows.
    std::unique_ptr<std::atomic<bool>[]> m_strip_in;
    // The reader goes on while fewer rows than this are in, while someone waits for rows, or once finishing
    // (changed under m_mutex, read without it by await_rows).
    std::atomic<std::int32_t> m_demand{0};
    std::int32_t m_waiting = 0;
    bool m_finishing = false;
    bool m_cancelled = false;
    std::atomic<bool> m_done{false};
    std::exception_ptr m_error;

    std::mutex m_histogram_mutex;
    std::shared_ptr<Histogram> m_histogram;
    Zelk::Graphics::ImageMetaDataPtr m_metadata;
    bool m_gamma_applied = false;
};

} // namespace PVNLib
