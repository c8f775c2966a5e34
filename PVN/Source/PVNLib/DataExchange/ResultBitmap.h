// The bitmap through which an image file writer reads a rendered result cache row by row, assembling each row
// from the cache's rendering blocks (partly rendered ones included) and applying gamma, shade and the output
// conversion on the way.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{

class ResultBitmapCache;

class ResultBitmap : public Zelk::Graphics::BitmapBase, public virtual Zelk::Features::NonAssignable
{
public:
    // What every converted row of one save shares.
    struct RowSettings
    {
        int pixel_format;
        bool gamma;
        double exponent;
        DataExchange::Shade shade;
    };

    ResultBitmap(DataExchange* data_exchange, ResultBitmapCache* cache, DataExchange::ProgressCallback callback,
                 void* user_data);

    int get_channel_format() const override { return 4; }
    int get_channel_size() const override { return 4; }
    bool has_alpha() const override { return true; }
    bool has_pixel_format(int pixel_format) const override;
    void reset(int width, int height, int pixel_format, bool floating_point) override;
    void fetch_scanline(const void* buffer, int pixel_format, int row, bool gamma) override;
    // `gamma` set: red, green and blue are raised to the exchange's gamma (linear floating-point files).
    void store_scanline(void* buffer, int pixel_format, int row, bool gamma) override;

private:
    template <class BitmapType>
    static void store_block_row(const BitmapType& source, const class RenderingBlock& block, void* buffer, int row,
                                const RowSettings& settings,
                                std::vector<Zelk::Graphics::BitmapRGBA_F64::pixel_type>& working_row);
    // A row of the picture into the buffer, one rendering block after another.
    void store_row(void* buffer, int row, const RowSettings& settings);

    DataExchange* m_data_exchange;
    ResultBitmapCache* m_cache;
    DataExchange::ProgressCallback m_progress_callback;
    void* m_user_data;
    std::int32_t m_scanline_count = 0;
    // The working row of every block row, one picture row of double pixels (float rows use its first half), made
    // once for the whole save.
    std::vector<Zelk::Graphics::BitmapRGBA_F64::pixel_type> m_working_row;
};

} // namespace PVNLib
