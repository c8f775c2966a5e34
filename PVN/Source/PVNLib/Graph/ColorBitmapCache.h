// A rendered colour picture kept in the cells of a bitmap cache, so that components reading their input at many
// neighbouring points render each input pixel once. A component cache renders the map connected to one input
// of the reading component with that map's renderer; a callback cache asks a callback to fill each cell. Each
// cell is a rendering block of float RGBA pixels, or double RGBA in a high-precision cache. A cache may cover its
// picture at a reduced resolution (its scale) and is then read through one of three filters: nearest, bilinear
// or cubic B-spline.
#pragma once

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace PVNLib
{

class ConnectionPoint;
class Map;

class ColorBitmapCache : public BitmapCache, public virtual Zelk::Features::NonCopyable
{
public:
    // Fills a cell's block (and marks it complete when done); its result is not used.
    using Callback = bool (*)(RenderingBlock& block, void* context);
    using HighPrecisionPixel = RenderingBlock::HighPrecisionBitmap::pixel_type;
    using LowPrecisionPixel = RenderingBlock::LowPrecisionBitmap::pixel_type;

    // Sampling modes.
    enum : int32_t
    {
        SAMPLING_NEAREST = 0,
        SAMPLING_BILINEAR = 1,
        SAMPLING_BSPLINE = 2,
    };

    // Renders the component through its renderer for the input at the connection point. The cells live in the
    // renderer's cache storage; the wrap size is in output pixels and folded points are scaled by the cache's
    // scale (cache pixels per output pixel, 1 for full resolution).
    ColorBitmapCache(Map& component, ConnectionPoint* connection_point, const RenderDraftOptions& rendering_options,
                     double scale_x, double scale_y, bool stored_flag, bool high_precision, const Size& cell_size,
                     const Size& wrap_size, bool use_scratch_file, int32_t sampling_mode);
    // Fills the cells through the callback; ArgumentError "No callback specified for color bitmap cache."
    // without one.
    ColorBitmapCache(CacheStorage* storage, Callback callback, void* context,
                     const RenderDraftOptions& rendering_options, double scale_x, double scale_y, bool high_precision,
                     const Size& cell_size, const Size& wrap_size, bool use_scratch_file, int32_t sampling_mode);
    ~ColorBitmapCache() override;

    void dispose() override;

    // Bytes of a cell of width x height pixels: its state record, the pixels and the rendered mask (one bit a
    // pixel in 32-bit words). Also the scratch block size of the cache's cell size.
    static uint64_t get_item_size(int32_t width, int32_t height, bool high_precision);

    // The callback's context; StateError on a component cache.
    void* get_context() const;
    void set_context(void* context);

    // The colour of a cache pixel, or with `filtered` the sample of the output pixel through the cache's filter
    // at the cache's scale.
    void get_color(double color[4], int32_t x, int32_t y, bool filtered)
    {
        if (m_high_precision)
            get_color_of<HighPrecisionPixel>(color, x, y, filtered);
        else
            get_color_of<LowPrecisionPixel>(color, x, y, filtered);
    }

    // Zelk::Math::floor_to_int of a sample coordinate, without the library's floor where the conversion
    // truncates exactly.
    static int32_t floor_of(double x)
    {
        if (!(std::abs(x) < 2147483647.0))
            return Zelk::Math::floor_to_int(x);
        const int32_t whole = static_cast<int32_t>(x);
        return whole > x ? whole - 1 : whole;
    }

    // Filtered samples of the run [begin, end) of output pixels at the sampling scale (the cache's scale divided
    // by the caller's): along the row from (x, y); down the row of the picture turned by a quarter, whose point
    // (x, y) is the cache's (-y - 1, x); or bilinearly along the direction (a, b) from the turned centre of the
    // start pixel.
    void read_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                  double scale_y);
    void read_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                        double scale_y);
    void read_rotated_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                          double scale_y);
    void read_rotated_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                                double scale_y);
    void read_directed_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                           double scale_y, double a, double b);
    void read_directed_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y, double scale_x,
                                 double scale_y, double a, double b);

    // Diagnostic copy of a rectangle of cache pixels: with `log` one log text "(%i,%i,%i)" per pixel (red, green
    // and blue times 255) and "\n" after each row; else a BMP file at the path.
    void dump_region(int32_t left, int32_t top, int32_t width, int32_t height, const std::wstring& path, bool log);

protected:
    void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) override;
    void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) override;
    void free_cell_data(void* data) override;
    void save_cell_state(void* data, void* buffer) override;
    bool is_cell_data_complete(const void* data) const override;
    bool fill_cell(void* data, void* argument) override;

private:
    template <class Pixel>
    using Channel = typename Pixel::channel_type;

    template <class Pixel>
    static const auto& bitmap_of(const RenderingBlock& block)
    {
        if constexpr (std::is_same_v<Pixel, HighPrecisionPixel>)
            return block.get_high_precision_bitmap();
        else
            return block.get_low_precision_bitmap();
    }

    // The cell holding the (folded) point made current; the point becomes relative to the cell.
    template <class Pixel>
    const Pixel* cell_row(int32_t& x, int32_t& y)
    {
        Cell& cell = get_cell(x, y);
        const auto& block = *static_cast<const RenderingBlock*>(get_data(cell));
        const auto& rect = cell.get_rect();
        x -= rect.left;
        y -= rect.top;
        return bitmap_of<Pixel>(block).get_row(y);
    }

    // Copies one cache pixel; the cell memory may go once another cell becomes current.
    template <class Pixel>
    void read_pixel(int32_t x, int32_t y, Channel<Pixel> (&value)[4])
    {
        if (is_wrapped())
            wrap_point(x, y);
        const Pixel& pixel = cell_row<Pixel>(x, y)[x];
        for (int c = 0; c < 4; ++c)
            value[c] = pixel.channels[c];
    }

    // The bitmap of the cell holding the square of side extent + 1 from (x, y), when one cell holds it without
    // folding; the point becomes relative to the cell. Null otherwise (the pixels are then read one by one).
    template <class Pixel>
    const Zelk::Graphics::Bitmap<Pixel>* cell_bitmap_holding(int32_t& x, int32_t& y, int32_t extent)
    {
        if (is_wrapped())
        {
            int32_t wx = x, wy = y;
            wrap_point(wx, wy);
            if (wx != x || wy != y)
                return nullptr;
        }
        Cell& cell = get_cell(x, y);
        const auto& rect = cell.get_rect();
        if (rect.right - x <= extent || rect.bottom - y <= extent)
            return nullptr;
        const auto& block = *static_cast<const RenderingBlock*>(get_data(cell));
        x -= rect.left;
        y -= rect.top;
        return &bitmap_of<Pixel>(block);
    }

    [[noreturn]] static void throw_unexpected_sampling_mode();

    template <class Pixel>
    void sample_pixel(int32_t x, int32_t y, double sx, double sy, Channel<Pixel> (&result)[4]);

    template <class Pixel>
    void get_color_of(double color[4], int32_t x, int32_t y, bool filtered)
    {
        Channel<Pixel> value[4];
        if (filtered)
            sample_pixel<Pixel>(x, y, m_scale_x, m_scale_y, value);
        else
            read_pixel<Pixel>(x, y, value);
        for (int c = 0; c < 4; ++c)
            color[c] = value[c];
    }

    template <class Pixel, class Out>
    void read_row_of(Out* begin, Out* end, int32_t x, int32_t y, double sx, double sy, bool rotated);
    template <class Pixel, class Out>
    void read_directed_of(Out* begin, Out* end, int32_t x, int32_t y, double sx, double sy, double a, double b);
    // The reads in the stored precision, at the ratios of the cache's scale to the asked one.
    template <class Out>
    void read_row_scaled(Out* begin, Out* end, int32_t x, int32_t y, double scale_x, double scale_y, bool rotated);
    template <class Out>
    void read_directed_scaled(Out* begin, Out* end, int32_t x, int32_t y, double scale_x, double scale_y, double a,
                              double b);

    Callback m_callback = nullptr;
    void* m_context = nullptr;
    ConnectionPoint* m_connection_point = nullptr;
    bool m_high_precision = false;
    int32_t m_sampling_mode = SAMPLING_NEAREST;
    RenderDraftOptions m_rendering_options;
    double m_scale_x = 1.0;
    double m_scale_y = 1.0;
    // Kept for the owner; the cache itself never reads it.
    bool m_stored_flag = false;
};

// Filtered sample at output pixel (x, y) with scale (sx, sy): the pixel centre in cache pixels, then the nearest
// pixel, the bilinear mix of four or the cubic B-spline mix of sixteen. Sums run in doubles; a low-precision cache
// rounds the result to floats. A neighbourhood inside one cell is read straight from the cell.
template <class Pixel>
void ColorBitmapCache::sample_pixel(int32_t x, int32_t y, double sx, double sy, Channel<Pixel> (&result)[4])
{
    const double u = (x + 0.5) * sx - 0.5;
    const double v = (y + 0.5) * sy - 0.5;
    if (m_sampling_mode == SAMPLING_NEAREST)
    {
        read_pixel<Pixel>(Zelk::Math::round_to_int(u), Zelk::Math::round_to_int(v), result);
        return;
    }
    if (m_sampling_mode != SAMPLING_BILINEAR && m_sampling_mode != SAMPLING_BSPLINE)
        throw_unexpected_sampling_mode();
    const int32_t i = floor_of(u);
    const int32_t j = floor_of(v);
    const double fx = std::fabs(u - i);
    const double fy = std::fabs(v - j);
    if (m_sampling_mode == SAMPLING_BILINEAR)
    {
        Channel<Pixel> p00[4], p01[4], p11[4], p10[4];
        int32_t cx = i, cy = j;
        if (const auto* bitmap = cell_bitmap_holding<Pixel>(cx, cy, 1))
        {
            const Pixel* row = bitmap->get_row(cy);
            const Pixel* next = bitmap->get_row(cy + 1);
            for (int c = 0; c < 4; ++c)
            {
                p00[c] = row[cx].channels[c];
                p10[c] = row[cx + 1].channels[c];
                p01[c] = next[cx].channels[c];
                p11[c] = next[cx + 1].channels[c];
            }
        }
        else
        {
            read_pixel<Pixel>(i, j, p00);
            read_pixel<Pixel>(i, j + 1, p01);
            read_pixel<Pixel>(i + 1, j + 1, p11);
            read_pixel<Pixel>(i + 1, j, p10);
        }
        for (int c = 0; c < 4; ++c)
        {
            const double top = p00[c] + (static_cast<double>(p10[c]) - p00[c]) * fx;
            const double bottom = p01[c] + (static_cast<double>(p11[c]) - p01[c]) * fx;
            result[c] = static_cast<Channel<Pixel>>(top + (bottom - top) * fy);
        }
        return;
    }
    double weights[8];
    Utils::compute_bspline_weights(fx, fy, weights);
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t cx = i - 1, cy = j - 1;
    if (const auto* bitmap = cell_bitmap_holding<Pixel>(cx, cy, 3))
    {
        for (int r = 0; r < 4; ++r)
        {
            const Pixel* row = bitmap->get_row(cy + r) + cx;
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 4; ++c)
                    sum[c] += row[k].channels[c] * weights[k] * weights[4 + r];
        }
    }
    else
    {
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
            {
                Channel<Pixel> p[4];
                read_pixel<Pixel>(i - 1 + k, j - 1 + r, p);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * weights[k] * weights[4 + r];
            }
    }
    // Alpha alone is clamped; a sum that is not above 0 (NaN included) becomes 0.
    sum[3] = sum[3] > 0.0 ? std::min(sum[3], 1.0) : 0.0;
    for (int c = 0; c < 4; ++c)
        result[c] = static_cast<Channel<Pixel>>(sum[c]);
}

} // namespace PVNLib
