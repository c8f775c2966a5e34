// One separable pass of a blur: a one-dimensional box blur along a direction, run once or three times (three
// boxes of a third of the radius stand in for a Gaussian), that fills the cells of a colour bitmap cache from
// lines of its input (a bitmap cache, or a map read straight from its samples). Every box costs the same per
// pixel whatever its radius: a compensated running sum with one pixel entering and one leaving.
#pragma once

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <cstdint>

namespace PVNLib
{

class ConnectionPoint;
class Map;

class BlurImplementation
{
public:
    enum Orientation : int32_t
    {
        ALONG_X = 0,
        ALONG_Y = 1,
        TURNED = 2,
    };

    // passes: box passes (3 for the Gaussian form); scale: the divisor of the input cache's own scale when
    // lines are read; offset: added to a block's position when its lines are fetched; radius in pixels;
    // angle in degrees; a per-pass radius above a limit above 0 is rounded to whole pixels (halves to even).
    void configure(uint32_t passes, double scale_x, double scale_y, int32_t offset_x, int32_t offset_y, double radius,
                   double angle, double rounding_limit);

    void set_input_cache(ColorBitmapCache* cache);
    // ArgumentError when the map is not read from a raster of its own.
    void set_input_map(Map* map, ConnectionPoint* point);
    void clear_input();

    // StateErrors when absent.
    ColorBitmapCache& get_input_cache() const;
    Map& get_input_map() const;
    ConnectionPoint& get_input_point() const;

    bool is_pass_through() const { return m_pass_through; }
    int32_t get_orientation() const { return m_orientation; }
    double get_radius() const { return m_radius; }
    double get_sine() const { return m_sine; }
    double get_cosine() const { return m_cosine; }
    uint32_t get_extra_passes() const { return m_extra_passes; }
    // The kernel's margin on each side of a block row.
    int32_t get_margin() const;

    // n input pixels of the line that starts at (a, b) in this pass's frame.
    void read_line(ColorBitmapCache::HighPrecisionPixel* line, int32_t n, int32_t a, int32_t b) const;
    void read_line(ColorBitmapCache::LowPrecisionPixel* line, int32_t n, int32_t a, int32_t b) const;

    // Fills one cell's block (from its scanline count on) and marks it complete; StateError for a block
    // already complete.
    void fill_block(RenderingBlock& block) const;
    // The fill callback of the pass caches; the context is the pass.
    static bool fill_callback(RenderingBlock& block, void* context);

    // The box kernels over a line buffer of n pixels, in place; the blurred pixels end up at the start of the
    // buffer (n - 2 * margin of them). Exposed for the tests and the benchmarks. Where the processor has them
    // (has_wide_kernels) the kernels work on a pixel's four channels at once, to the same bytes; `allow_wide`
    // false keeps to the portable kernels.
    template <class Pixel>
    void blur_line(Pixel* line, int32_t n, bool allow_wide = true) const;
    static bool has_wide_kernels();

private:
    template <class Pixel>
    void fill_rows(RenderingBlock& block) const;

    double m_radius = 0.0;
    bool m_pass_through = true;
    int32_t m_orientation = ALONG_X;
    int32_t m_offset_x = 0;
    int32_t m_offset_y = 0;
    double m_sine = 0.0;
    double m_cosine = 1.0;
    uint32_t m_extra_passes = 0;
    // Whole radius: one box of 2a + 1 equal taps; otherwise 2a + 3 taps with end weights f.
    bool m_whole = true;
    ColorBitmapCache* m_input_cache = nullptr;
    Map* m_input_map = nullptr;
    ConnectionPoint* m_input_point = nullptr;
    double m_scale_x = 1.0;
    double m_scale_y = 1.0;
};

} // namespace PVNLib
