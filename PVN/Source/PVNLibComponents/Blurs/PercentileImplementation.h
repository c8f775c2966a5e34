// The computing core of the percentile filters: fills a block with, per pixel and per channel, a percentile of
// the input over a square window of side 2r + 1 around the pixel. Kernels: a copy (radius 0), the minimum and
// the maximum (separable running extremes), and sliding two-level histograms for any percentile (whole radius,
// fractional radius with end weights, and column histograms for large radii). The window never is rescanned:
// each step of a kernel adds and removes one column or one row.
#pragma once

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <cstdint>

namespace PVNLib
{

class ConnectionPoint;
class Map;

class PercentileImplementation
{
public:
    using Kernel = void (*)(const PercentileImplementation&, RenderingBlock&);
    using HighPrecisionPixel = ColorBitmapCache::HighPrecisionPixel;
    using LowPrecisionPixel = ColorBitmapCache::LowPrecisionPixel;

    enum KernelKind
    {
        PASS_THROUGH,
        MINIMUM,
        MAXIMUM,
        INTEGER,
        FRACTIONAL,
        LARGE_RADIUS,
    };

    // Without the fine histogram the working radius of the histogram kernels is capped here, in pixels.
    static constexpr double LARGEST_HISTOGRAM_RADIUS = 32000.0;
    // The minimum, the maximum and the whole and fractional histogram kernels keep, per block, a ring of every
    // column's window pixels: (w + 2R) x (2R + 1) entries. Radii whose ring would need more than this are
    // refused instead of exhausting the memory (several workers fill blocks at once).
    static constexpr double RING_BYTE_BUDGET = 512.0 * 1024.0 * 1024.0;
    // Whole radii from this size on use the column-histogram kernel (unless the fine histogram is asked for).
    static constexpr double LARGE_RADIUS_FROM = 60.0;

    void set_input_cache(ColorBitmapCache* cache);
    // ArgumentError when the map is not read from a raster of its own.
    void set_input_map(Map* map, ConnectionPoint* point);
    void reset_input();
    void set_percentile_input_cache(ColorBitmapCache* cache);
    void set_percentile_input_map(Map* map, ConnectionPoint* point);
    void reset_percentile_input();
    bool has_percentile_input() const { return m_percentile_cache != nullptr || m_percentile_map != nullptr; }

    // StateErrors when absent.
    ColorBitmapCache& get_input_cache() const;
    Map& get_input_map() const;
    ConnectionPoint& get_input_connection_point() const;
    ColorBitmapCache& get_percentile_input_cache() const;
    Map& get_percentile_input_map() const;
    ConnectionPoint& get_percentile_input_connection_point() const;

    // The working radius: negative and NaN give 0; above a threshold above 0 rounded to whole pixels (halves
    // to even); doubled while supersampling.
    void set_radius(double radius, double rounding_threshold);
    // Stores the percentile, applies a change of supersampling to the radius and picks the kernels.
    void select_implementation(bool high_precision_histogram, bool supersampling, double percentile);

    double get_radius() const { return m_radius; }
    double get_percentile() const { return m_percentile; }
    bool is_supersampling() const { return m_supersampling; }
    bool is_zero_radius() const { return m_zero_radius; }
    KernelKind get_kernel_kind() const { return m_kind; }
    bool uses_fine_histogram() const { return m_fine; }
    // The largest working radius in pixels that the chosen kernel can run for blocks of `block_width` pixels
    // of the given precision; infinity for the kernels whose memory does not grow with the radius squared.
    double get_largest_radius(int32_t block_width, bool high_precision_pixels) const;

    // n input pixels from (x, y) along the row or down the column, R, G and B limited to [0, 1].
    template <class Pixel>
    void fetch_row(Pixel* pixels, int32_t n, int32_t x, int32_t y) const;
    template <class Pixel>
    void fetch_column(Pixel* pixels, int32_t n, int32_t x, int32_t y) const;
    template <class Pixel>
    void fetch_percentile_row(Pixel* pixels, int32_t n, int32_t x, int32_t y) const;

    // Fills the block from its scanline count on with the kernel of its precision and marks it complete;
    // StateError for a block already complete.
    void render_block(RenderingBlock& block) const;
    // The fill callback of the result cache; the context is the implementation.
    static bool fill_callback(RenderingBlock& block, void* context);

private:
    // The block kernels (defined with the implementation).
    struct StaticImplementation;

    template <class Pixel>
    void read(ColorBitmapCache* cache, Map* map, ConnectionPoint* point, Pixel* pixels, int32_t n, int32_t x, int32_t y,
              bool column) const;

    double m_radius = 0.0;
    double m_percentile = 0.0;
    bool m_supersampling = false;
    bool m_zero_radius = true;
    KernelKind m_kind = PASS_THROUGH;
    bool m_fine = false;
    Kernel m_low_precision = nullptr;
    Kernel m_high_precision = nullptr;
    ColorBitmapCache* m_input_cache = nullptr;
    Map* m_input_map = nullptr;
    ConnectionPoint* m_input_point = nullptr;
    ColorBitmapCache* m_percentile_cache = nullptr;
    Map* m_percentile_map = nullptr;
    ConnectionPoint* m_percentile_point = nullptr;
};

} // namespace PVNLib
