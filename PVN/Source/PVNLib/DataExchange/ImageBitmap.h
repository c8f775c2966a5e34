// The bitmap through which an image file reader fills a new image cache of a data exchange row by row, adding
// each row to the image's histogram on the reading thread as it is stored, in the rows' order.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

class ImageBitmap : public Zelk::Graphics::BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    ImageBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data);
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
    std::shared_ptr<Histogram> take_histogram();

private:
    static void mark_loaded(ImageBlock& block, void* bitmap);
    void free_cache();

    DataExchange* m_data_exchange;
    DataExchange::ProgressCallback m_progress_callback;
    void* m_user_data;
    ImageBitmapCache* m_cache = nullptr;
    std::shared_ptr<Histogram> m_histogram;
    std::int32_t m_scanline_count = 0;
};

} // namespace PVNLib
