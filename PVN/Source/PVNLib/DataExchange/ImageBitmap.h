// The bitmap through which an image file reader fills a new image cache of a data exchange row by row, building
// the image's histogram on the way: on a thread of its own that takes copies of the rows in their order, so that
// the reader decodes the next rows meanwhile and the sums are those of the rows one after the other. With an
// observer (a render reads the cache meanwhile) the rows that follow one another within a strip of cells are
// gathered and stored cell by cell: a row stored across the cells one at a time took the cache storage's lock
// for every cell of every row, against the rendering threads. A thread of its own stores them (converting them
// to the cells' format) while the reader decodes the next batch: the one reading thread bounds a large render.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace PVNLib
{

class ImageBitmap : public Zelk::Graphics::BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    // A reader of the cache on other threads while the rows come in: told of the cache once it exists (shared
    // from then on, so that a second reset is refused) and of the rows once they are in the cache (rows that
    // follow one another at once), on the reading thread; rows_stored may wait, and raise to end the reading.
    // With an observer the bitmap builds no histogram (take_histogram gives null).
    class Observer
    {
    public:
        virtual void cache_created(const Zelk::SharedObjectRef<ImageBitmapCache>& cache) = 0;
        virtual void rows_stored(std::int32_t first, std::int32_t count) = 0;
        // The thread storing gathered rows for the reading thread starts (true) or ends (false): it stands for
        // the reading thread meanwhile (its reads of the cache do not wait for rows).
        virtual void storing_thread(bool starts) = 0;

    protected:
        ~Observer() = default;
    };

    ImageBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data,
                Observer* observer = nullptr);
    ~ImageBitmap() override;

    int get_channel_format() const override { return 5; }
    int get_channel_size() const override { return 8; }
    bool has_alpha() const override { return true; }
    bool has_pixel_format(int pixel_format) const override;
    void reset(int width, int height, int pixel_format, bool floating_point) override;
    // `gamma` set: red, green and blue are raised to 1 / the exchange's gamma on the way in.
    void fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma) override;
    void store_scanline(void* buffer, int pixel_format, int row, bool gamma) override;

    ImageBitmapCache& get_cache();
    // The histogram of the rows received so far.
    Histogram& get_histogram();
    // The finished cache, once every row arrived.
    Zelk::SharedObjectRef<ImageBitmapCache> take_cache();
    // Waits until the gathered rows handed to the storing thread are stored and ends that thread, passing on a
    // failure of the storing; called by the reading thread once the reader ended, also after a failure.
    void finish_storing();
    std::shared_ptr<Histogram> take_histogram();

private:
    class RowStorer;

    static void mark_loaded(ImageBlock& block, void* bitmap);
    // The rows gathered for the observer's case: added, and stored into their cells (then told to the observer).
    void gather_row(const void* buffer, int pixel_format, int row, double exponent);
    // Hands the gathered rows to the storing thread (started for a picture of more than one batch) or stores
    // them here; wait_stored then waits until they are in.
    void store_gathered(bool wait_stored);
    void store_rows(const std::uint8_t* rows, std::int32_t first, std::int32_t count, int pixel_format,
                    double exponent);
    void free_cache();

    DataExchange* m_data_exchange;
    DataExchange::ProgressCallback m_progress_callback;
    void* m_user_data;
    Observer* m_observer;
    ImageBitmapCache* m_cache = nullptr;
    // The cache once it was shared with an observer (then not freed here).
    Zelk::SharedObjectRef<ImageBitmapCache> m_shared_cache;
    std::shared_ptr<Histogram> m_histogram;
    std::int32_t m_scanline_count = 0;
    // Rows m_gathered_first .. + m_gathered_count - 1, one after the other within one strip of cells, in the
    // reader's pixel format, a picture row each.
    std::vector<std::uint8_t> m_gathered;
    std::int32_t m_gathered_first = 0;
    std::int32_t m_gathered_count = 0;
    std::int32_t m_gathered_capacity = 0;
    int m_gathered_format = 0;
    double m_gathered_exponent = 1.0;
    // Stores the gathered batches of a larger picture while the reader decodes the next rows.
    std::unique_ptr<RowStorer> m_storer;
    // Set once the picture's rows are stored on the reading thread (no storing thread for them).
    bool m_storing_here = false;
};

} // namespace PVNLib
