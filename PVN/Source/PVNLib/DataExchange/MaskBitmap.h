// The bitmap through which an image file reader fills a new mask cache of a data exchange row by row; the mask
// must have the size of the exchange's image.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/Bitmap.h"

namespace PVNLib
{

class MaskBitmap : public Zelk::Graphics::BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    // Takes the exchange's image size; fails when it has no image.
    MaskBitmap(DataExchange* data_exchange, DataExchange::ProgressCallback callback, void* user_data);
    ~MaskBitmap() override;

    int get_channel_format() const override { return 5; }
    int get_channel_size() const override { return 8; }
    bool has_alpha() const override { return false; }
    bool has_pixel_format(int pixel_format) const override;
    // Zelk::MaskBitmapSizeMismatch when the size differs from the image's.
    void reset(int width, int height, int pixel_format, bool floating_point) override;
    void fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma) override;
    void store_scanline(void* buffer, int pixel_format, int row, bool gamma) override;

    MaskBitmapCache& get_cache();
    Zelk::SharedObjectRef<MaskBitmapCache> take_cache();

private:
    static bool mark_modified(MaskBlock& block, void* bitmap, void* argument);
    void free_cache();

    DataExchange* m_data_exchange;
    DataExchange::ProgressCallback m_progress_callback;
    void* m_user_data;
    MaskBitmapCache* m_cache = nullptr;
    std::int32_t m_scanline_count = 0;
};

} // namespace PVNLib
