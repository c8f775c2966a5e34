#include "PVNLibComponents/Blurs/PercentileImplementation.h"

#include "PVNLibComponents/Blurs/IntegerPercentileHistogram.h"
#include "PVNLibComponents/Blurs/PercentileHistogramForLargeKernel.h"
#include "PVNLibComponents/Blurs/WeightedPercentileHistogram.h"

#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

constexpr const char* SOURCE_NAME = "PVN/Source/PVNLibComponents/PercentileImplementation";
template <class Pixel>
auto& bitmap_of(RenderingBlock& block)
{
    if constexpr (std::is_same_v<Pixel, PercentileImplementation::HighPrecisionPixel>)
        return block.get_high_precision_bitmap();
    else
        return block.get_low_precision_bitmap();
}

template <class Channel>
Channel clamp_unit(Channel value)
{
    return value > Channel(1) ? Channel(1) : (value > Channel(0) ? value : Channel(0));
}

// The grey of a percentile pixel: A (R + G + B) / 3.
template <class Pixel>
double percentile_of(const Pixel& p)
{
    return static_cast<double>(p.channels[3]) * (static_cast<double>(p.channels[0]) + p.channels[1] + p.channels[2]) /
           3.0;
}

template <class Pixel>
void write_value(Pixel& out, const double (&value)[4])
{
    using Channel = typename Pixel::channel_type;
    for (int c = 0; c < 4; ++c)
        out.channels[c] = static_cast<Channel>(value[c]);
}

// The block rows still to render, and the bookkeeping after each.
struct BlockFrame
{
    int32_t x0, y0, w, h, start;

    explicit BlockFrame(const RenderingBlock& block)
        : x0(block.get_rectangle().x0), y0(block.get_rectangle().y0), w(block.get_width()), h(block.get_height()),
          start(static_cast<int32_t>(block.get_scanline_count()))
    {
    }
};

// Quantised pixels of a row, four bins a pixel.
template <class Pixel>
void quantise_row(const std::vector<Pixel>& pixels, std::vector<uint16_t>& bins, uint32_t bin_count)
{
    bins.resize(pixels.size() * 4);
    for (size_t k = 0; k < pixels.size(); ++k)
        for (int c = 0; c < 4; ++c)
            bins[k * 4 + static_cast<size_t>(c)] = quantise(pixels[k].channels[c], bin_count);
}

// The percentile of each output pixel: the constant, or the grey of the percentile input (limited to [0, 1]
// for the weighted histogram).
template <class Pixel>
void read_percentiles(const PercentileImplementation& impl, std::vector<double>& percentiles,
                      std::vector<Pixel>& scratch, int32_t x, int32_t y, bool limit)
{
    if (!impl.has_percentile_input())
    {
        std::fill(percentiles.begin(), percentiles.end(), impl.get_percentile());
        return;
    }
    scratch.resize(percentiles.size());
    impl.fetch_percentile_row(scratch.data(), static_cast<int32_t>(scratch.size()), x, y);
    for (size_t k = 0; k < percentiles.size(); ++k)
    {
        const double p = percentile_of(scratch[k]);
        percentiles[k] = limit ? clamp_unit(p) : p;
    }
}

} // namespace

// The block kernels, each for blocks of float pixels and of double pixels.
struct PercentileImplementation::StaticImplementation
{
    template <class Pixel>
    static void percentile_passthrough(const PercentileImplementation& impl, RenderingBlock& block);
    template <class Pixel>
    static void min_percentile(const PercentileImplementation& impl, RenderingBlock& block);
    template <class Pixel>
    static void max_percentile(const PercentileImplementation& impl, RenderingBlock& block);
    template <class Pixel, bool FINE>
    static void percentile_int(const PercentileImplementation& impl, RenderingBlock& block);
    template <class Pixel, bool FINE>
    static void percentile_double(const PercentileImplementation& impl, RenderingBlock& block);
    template <class Pixel>
    static void percentile_int_large_radius(const PercentileImplementation& impl, RenderingBlock& block);

private:
    template <class Pixel, bool MAXIMUM>
    static void extreme_percentile(const PercentileImplementation& impl, RenderingBlock& block);
};

template <class Pixel>
void PercentileImplementation::StaticImplementation::percentile_passthrough(const PercentileImplementation& impl,
                                                                            RenderingBlock& block)
{
    const BlockFrame f(block);
    auto& bitmap = bitmap_of<Pixel>(block);
    for (int32_t i = f.start; i < f.h; ++i)
    {
        impl.fetch_row(bitmap.get_row(i), f.w, f.x0, f.y0 + i);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
    }
}

// Minimum or maximum over a square window of 2R + 1 pixels a side, row by row. Every one of the w + 2R columns
// keeps a ring of its 2R + 1 pixels and their channel-wise extreme; the window's extreme slides along the row
// over the column extremes. An extreme is worked out again only where the value that leaves was the extreme: a
// column's over its ring, the window's over its columns. The block's scanline count follows every finished row.
template <class Pixel, bool MAXIMUM>
void PercentileImplementation::StaticImplementation::extreme_percentile(const PercentileImplementation& impl,
                                                                        RenderingBlock& block)
{
    using Channel = typename Pixel::channel_type;
    const auto pick = [](Channel a, Channel b) { return MAXIMUM ? (a > b ? a : b) : (a < b ? a : b); };
    const BlockFrame f(block);
    if (f.start >= f.h)
        return;
    const int32_t r = Zelk::Math::ceil_to_int(impl.get_radius());
    const int32_t k = 2 * r + 1;
    const int32_t c = f.w + 2 * r;
    const auto ring_size = static_cast<std::size_t>(k);
    // rings[j * k + e]: entry e of column j's ring; extremes[j]: the column's extreme.
    std::vector<Pixel> rings(static_cast<std::size_t>(c) * ring_size);
    std::vector<Pixel> extremes(static_cast<std::size_t>(c));
    std::vector<Pixel> entering(static_cast<std::size_t>(c));
    int32_t y = f.y0 + f.start;
    for (int32_t j = 0; j < c; ++j)
    {
        Pixel* ring = rings.data() + static_cast<std::size_t>(j) * ring_size;
        impl.fetch_column(ring, k, f.x0 - r + j, y - r);
        Pixel& extreme = extremes[static_cast<std::size_t>(j)];
        extreme = ring[0];
        for (int32_t e = 1; e < k; ++e)
            for (int ch = 0; ch < 4; ++ch)
                extreme.channels[ch] = pick(extreme.channels[ch], ring[e].channels[ch]);
    }
    int32_t oldest = 0;
    auto& bitmap = bitmap_of<Pixel>(block);
    for (int32_t i = f.start; i < f.h; ++i, ++y)
    {
        Pixel* row = bitmap.get_row(i);
        Pixel window = extremes[0];
        for (int32_t j = 1; j <= 2 * r; ++j)
            for (int ch = 0; ch < 4; ++ch)
                window.channels[ch] = pick(window.channels[ch], extremes[static_cast<std::size_t>(j)].channels[ch]);
        for (int32_t x = 0; x + 1 < f.w; ++x)
        {
            row[x] = window;
            const Pixel& leaving = extremes[static_cast<std::size_t>(x)];
            const Pixel& arriving = extremes[static_cast<std::size_t>(x + 2 * r + 1)];
            for (int ch = 0; ch < 4; ++ch)
            {
                window.channels[ch] = pick(window.channels[ch], arriving.channels[ch]);
                if (window.channels[ch] != leaving.channels[ch])
                    continue;
                Channel value = extremes[static_cast<std::size_t>(x + 1)].channels[ch];
                for (int32_t j = x + 2; j <= x + 2 * r + 1; ++j)
                    value = pick(value, extremes[static_cast<std::size_t>(j)].channels[ch]);
                window.channels[ch] = value;
            }
        }
        row[f.w - 1] = window;
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
        if (i + 1 == f.h)
            break;
        // The row below the window enters every column's ring in place of its oldest pixel.
        impl.fetch_row(entering.data(), c, f.x0 - r, y + r + 1);
        for (int32_t j = 0; j < c; ++j)
        {
            Pixel* ring = rings.data() + static_cast<std::size_t>(j) * ring_size;
            const Pixel replaced = ring[oldest];
            const Pixel& fresh = entering[static_cast<std::size_t>(j)];
            ring[oldest] = fresh;
            Pixel& extreme = extremes[static_cast<std::size_t>(j)];
            for (int ch = 0; ch < 4; ++ch)
            {
                extreme.channels[ch] = pick(extreme.channels[ch], fresh.channels[ch]);
                if (extreme.channels[ch] != replaced.channels[ch])
                    continue;
                // From the ring's first pixel, as the column's first extreme is taken: a start at 1 (0 for the
                // maximum) would put 1 for the minimum of a column whose pixels all lie above 1.
                Channel value = ring[0].channels[ch];
                for (int32_t e = 1; e < k; ++e)
                    value = pick(value, ring[e].channels[ch]);
                extreme.channels[ch] = value;
            }
        }
        oldest = (oldest + 1) % k;
    }
}

// The kernels of percentile 0 and 1 without a percentile input.
template <class Pixel>
void PercentileImplementation::StaticImplementation::min_percentile(const PercentileImplementation& impl,
                                                                    RenderingBlock& block)
{
    extreme_percentile<Pixel, false>(impl, block);
}

template <class Pixel>
void PercentileImplementation::StaticImplementation::max_percentile(const PercentileImplementation& impl,
                                                                    RenderingBlock& block)
{
    extreme_percentile<Pixel, true>(impl, block);
}

// Whole radius R: a window of (2R + 1)^2 counted pixels; each column keeps a ring of its 2R + 1 quantised
// pixels, the window moves in serpentine order by whole columns and then down by one row.
template <class Pixel, bool FINE>
void PercentileImplementation::StaticImplementation::percentile_int(const PercentileImplementation& impl,
                                                                    RenderingBlock& block)
{
    const int32_t r = Zelk::Math::truncate_to_int(impl.get_radius());
    if (!(r > 0))
        Zelk::Helpers::raise_check_failed("radius > 0", L"invalid percentile integral radius", "percentile_int",
                                          SOURCE_NAME, 460);
    const BlockFrame f(block);
    const uint32_t bins = FINE ? 65536u : 256u;
    IntegerPercentileHistogram histogram(bins, FINE ? 8 : 4);
    const int32_t k = 2 * r + 1;
    const int32_t c = f.w + 2 * r;
    std::vector<uint16_t> ring(static_cast<size_t>(c) * static_cast<size_t>(k) * 4);
    auto entry = [&](int32_t column, int32_t index) { return &ring[(static_cast<size_t>(column) * k + index) * 4]; };
    std::vector<Pixel> pixels(static_cast<size_t>(c));
    std::vector<uint16_t> quantised;
    int32_t y = f.y0 + f.start;
    for (int32_t row = 0; row < k; ++row)
    {
        impl.fetch_row(pixels.data(), c, f.x0 - r, y - r + row);
        quantise_row(pixels, quantised, bins);
        for (int32_t column = 0; column < c; ++column)
            std::copy_n(&quantised[static_cast<size_t>(column) * 4], 4, entry(column, row));
    }
    auto add_column = [&](int32_t column, int sign) { histogram.change_run(entry(column, 0), k, sign); };
    for (int32_t column = 0; column < k; ++column)
        add_column(column, 1);
    int32_t oldest = 0;
    std::vector<double> percentiles(static_cast<size_t>(f.w));
    std::vector<Pixel> percentile_scratch;
    auto& bitmap = bitmap_of<Pixel>(block);
    double value[4];
    for (int32_t i = f.start; i < f.h; ++i, ++y)
    {
        read_percentiles(impl, percentiles, percentile_scratch, f.x0, y, false);
        Pixel* out = bitmap.get_row(i);
        int32_t at;
        if ((i - f.start) % 2 == 0)
        {
            for (int32_t l = 0; l < f.w - 1; ++l)
            {
                histogram.get_percentile(percentiles[static_cast<size_t>(l)], value);
                write_value(out[l], value);
                add_column(l + 2 * r + 1, 1);
                add_column(l, -1);
            }
            at = f.w - 1;
        }
        else
        {
            for (int32_t m = f.w - 1; m > 0; --m)
            {
                histogram.get_percentile(percentiles[static_cast<size_t>(m)], value);
                write_value(out[m], value);
                add_column(m - 1, 1);
                add_column(m + 2 * r, -1);
            }
            at = 0;
        }
        histogram.get_percentile(percentiles[static_cast<size_t>(at)], value);
        write_value(out[at], value);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
        if (i + 1 == f.h)
            break;
        // Down one row: the oldest ring entries leave, the row below the window enters.
        impl.fetch_row(pixels.data(), c, f.x0 - r, y + r + 1);
        quantise_row(pixels, quantised, bins);
        for (int32_t column = at; column < at + k; ++column)
        {
            histogram.change(&quantised[static_cast<size_t>(column) * 4], 1);
            histogram.change(entry(column, oldest), -1);
        }
        for (int32_t column = 0; column < c; ++column)
            std::copy_n(&quantised[static_cast<size_t>(column) * 4], 4, entry(column, oldest));
        oldest = (oldest + 1) % k;
    }
}

// Radius R + f: a window of (2R + 3)^2 pixels whose outer ring weighs f.
template <class Pixel, bool FINE>
void PercentileImplementation::StaticImplementation::percentile_double(const PercentileImplementation& impl,
                                                                       RenderingBlock& block)
{
    const int32_t r = Zelk::Math::truncate_to_int(impl.get_radius());
    const double f = impl.get_radius() - r;
    const double g = 1.0 - f;
    const BlockFrame frame(block);
    const uint32_t bins = FINE ? 65536u : 256u;
    WeightedPercentileHistogram histogram(bins, FINE ? 8 : 4);
    const int32_t k = 2 * r + 3;
    const int32_t c = frame.w + 2 * r + 2;
    std::vector<uint16_t> ring(static_cast<size_t>(c) * static_cast<size_t>(k) * 4);
    auto entry = [&](int32_t column, int32_t index) { return &ring[(static_cast<size_t>(column) * k + index) * 4]; };
    std::vector<Pixel> pixels(static_cast<size_t>(c));
    std::vector<uint16_t> quantised;
    int32_t y = frame.y0 + frame.start;
    for (int32_t row = 0; row < k; ++row)
    {
        impl.fetch_row(pixels.data(), c, frame.x0 - r - 1, y - r - 1 + row);
        quantise_row(pixels, quantised, bins);
        for (int32_t column = 0; column < c; ++column)
            std::copy_n(&quantised[static_cast<size_t>(column) * 4], 4, entry(column, row));
    }
    int32_t oldest = 0;
    auto top = [&](int32_t column) { return entry(column, oldest); };
    auto bottom = [&](int32_t column) { return entry(column, (oldest + k - 1) % k); };
    auto add_column = [&](int32_t column, double weight) {
        for (int32_t index = 0; index < k; ++index)
            histogram.change(entry(column, index), weight);
    };
    // An inner column: weight 1 inside, f at the top and bottom rows; the change of the inside part alone.
    auto change_inside = [&](int32_t column, double weight) {
        add_column(column, weight);
        histogram.change(top(column), -weight);
        histogram.change(bottom(column), -weight);
    };
    add_column(0, f);
    add_column(2 * r + 2, f);
    for (int32_t column = 1; column <= 2 * r + 1; ++column)
    {
        add_column(column, f);
        change_inside(column, g);
    }
    std::vector<double> percentiles(static_cast<size_t>(frame.w));
    std::vector<Pixel> percentile_scratch;
    auto& bitmap = bitmap_of<Pixel>(block);
    double value[4];
    for (int32_t i = frame.start; i < frame.h; ++i, ++y)
    {
        read_percentiles(impl, percentiles, percentile_scratch, frame.x0, y, true);
        Pixel* out = bitmap.get_row(i);
        int32_t at;
        if ((i - frame.start) % 2 == 0)
        {
            for (int32_t l = 0; l < frame.w - 1; ++l)
            {
                histogram.get_percentile(percentiles[static_cast<size_t>(l)], value);
                write_value(out[l], value);
                add_column(l, -f);
                change_inside(l + 1, -g);
                change_inside(l + 2 * r + 2, g);
                add_column(l + 2 * r + 3, f);
            }
            at = frame.w - 1;
        }
        else
        {
            for (int32_t m = frame.w - 1; m > 0; --m)
            {
                histogram.get_percentile(percentiles[static_cast<size_t>(m)], value);
                write_value(out[m], value);
                add_column(m + 2 * r + 2, -f);
                change_inside(m + 2 * r + 1, -g);
                change_inside(m, g);
                add_column(m - 1, f);
            }
            at = 0;
        }
        histogram.get_percentile(percentiles[static_cast<size_t>(at)], value);
        write_value(out[at], value);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
        if (i + 1 == frame.h)
            break;
        impl.fetch_row(pixels.data(), c, frame.x0 - r - 1, y + r + 2);
        quantise_row(pixels, quantised, bins);
        const int32_t second = (oldest + 1) % k;
        for (int32_t column = at; column < at + k; ++column)
        {
            histogram.change(top(column), -f);
            histogram.change(&quantised[static_cast<size_t>(column) * 4], f);
            if (column > at && column < at + k - 1)
            {
                histogram.change(entry(column, second), -g);
                histogram.change(bottom(column), g);
            }
        }
        for (int32_t column = 0; column < c; ++column)
            std::copy_n(&quantised[static_cast<size_t>(column) * 4], 4, entry(column, oldest));
        oldest = second;
    }
}

// Whole radius of 60 pixels and more: one 256-bin histogram per column, so that a step to the side adds and
// subtracts one column histogram whatever the radius.
template <class Pixel>
void PercentileImplementation::StaticImplementation::percentile_int_large_radius(const PercentileImplementation& impl,
                                                                                 RenderingBlock& block)
{
    const int32_t r = Zelk::Math::truncate_to_int(impl.get_radius());
    if (!(r > 0))
        Zelk::Helpers::raise_check_failed("radius > 0", L"invalid percentile integral radius",
                                          "percentile_int_large_radius", SOURCE_NAME, 359);
    const BlockFrame f(block);
    const int32_t k = 2 * r + 1;
    const int32_t c = f.w + 2 * r;
    std::vector<PercentileHistogramForLargeKernel> columns(static_cast<size_t>(c),
                                                           PercentileHistogramForLargeKernel(256, 4));
    PercentileHistogramForLargeKernel window(256, 4);
    std::vector<Pixel> pixels(static_cast<size_t>(std::max(c, k)));
    std::vector<uint16_t> quantised;
    int32_t y = f.y0 + f.start;
    for (int32_t column = 0; column < c; ++column)
    {
        std::vector<Pixel> run(static_cast<size_t>(k));
        impl.fetch_column(run.data(), k, f.x0 - r + column, y - r);
        quantise_row(run, quantised, 256);
        for (int32_t index = 0; index < k; ++index)
            columns[static_cast<size_t>(column)].change(&quantised[static_cast<size_t>(index) * 4], 1);
    }
    for (int32_t column = 0; column < k; ++column)
        window.add(columns[static_cast<size_t>(column)], 1);
    std::vector<double> percentiles(static_cast<size_t>(f.w));
    std::vector<Pixel> percentile_scratch;
    std::vector<Pixel> leaving(static_cast<size_t>(c));
    std::vector<uint16_t> quantised_leaving;
    auto& bitmap = bitmap_of<Pixel>(block);
    double value[4];
    pixels.resize(static_cast<size_t>(c));
    for (int32_t i = f.start; i < f.h; ++i, ++y)
    {
        read_percentiles(impl, percentiles, percentile_scratch, f.x0, y, false);
        Pixel* out = bitmap.get_row(i);
        int32_t at;
        if ((i - f.start) % 2 == 0)
        {
            for (int32_t m = 0; m < f.w - 1; ++m)
            {
                window.get_percentile(percentiles[static_cast<size_t>(m)], value);
                write_value(out[m], value);
                window.add(columns[static_cast<size_t>(m + 2 * r + 1)], 1);
                window.add(columns[static_cast<size_t>(m)], -1);
            }
            at = f.w - 1;
        }
        else
        {
            for (int32_t m = f.w - 1; m > 0; --m)
            {
                window.get_percentile(percentiles[static_cast<size_t>(m)], value);
                write_value(out[m], value);
                window.add(columns[static_cast<size_t>(m - 1)], 1);
                window.add(columns[static_cast<size_t>(m + 2 * r)], -1);
            }
            at = 0;
        }
        window.get_percentile(percentiles[static_cast<size_t>(at)], value);
        write_value(out[at], value);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
        if (i + 1 == f.h)
            break;
        impl.fetch_row(pixels.data(), c, f.x0 - r, y + r + 1);
        impl.fetch_row(leaving.data(), c, f.x0 - r, y - r);
        quantise_row(pixels, quantised, 256);
        quantise_row(leaving, quantised_leaving, 256);
        for (int32_t column = at; column < at + k; ++column)
        {
            window.change(&quantised[static_cast<size_t>(column) * 4], 1);
            window.change(&quantised_leaving[static_cast<size_t>(column) * 4], -1);
        }
        for (int32_t column = 0; column < c; ++column)
        {
            columns[static_cast<size_t>(column)].change(&quantised[static_cast<size_t>(column) * 4], 1);
            columns[static_cast<size_t>(column)].change(&quantised_leaving[static_cast<size_t>(column) * 4], -1);
        }
    }
}

// ---- Inputs ----

void PercentileImplementation::set_input_cache(ColorBitmapCache* cache)
{
    m_input_cache = cache;
    m_input_map = nullptr;
    m_input_point = nullptr;
}

void PercentileImplementation::set_input_map(Map* map, ConnectionPoint* point)
{
    if (map != nullptr && !map->is_bitmap_based())
        throw Zelk::ArgumentError(
            format(L"Non-explicit map '%ls'(%ls) cannot be used as input for percentile implementation %p.",
                   map->get_name().c_str(), Zelk::describe_object(map).c_str(), static_cast<const void*>(this)));
    m_input_cache = nullptr;
    m_input_map = map;
    m_input_point = point;
}

void PercentileImplementation::reset_input()
{
    m_input_cache = nullptr;
    m_input_map = nullptr;
    m_input_point = nullptr;
}

void PercentileImplementation::set_percentile_input_cache(ColorBitmapCache* cache)
{
    m_percentile_cache = cache;
    m_percentile_map = nullptr;
    m_percentile_point = nullptr;
}

void PercentileImplementation::set_percentile_input_map(Map* map, ConnectionPoint* point)
{
    if (map != nullptr && !map->is_bitmap_based())
        throw Zelk::ArgumentError(
            format(L"Non-explicit map '%ls'(%ls) cannot be used as percentile input for percentile implementation %p.",
                   map->get_name().c_str(), Zelk::describe_object(map).c_str(), static_cast<const void*>(this)));
    m_percentile_cache = nullptr;
    m_percentile_map = map;
    m_percentile_point = point;
}

void PercentileImplementation::reset_percentile_input()
{
    m_percentile_cache = nullptr;
    m_percentile_map = nullptr;
    m_percentile_point = nullptr;
}

ColorBitmapCache& PercentileImplementation::get_input_cache() const
{
    if (m_input_cache == nullptr)
        throw Zelk::StateError(
            format(L"No input cache for percentile implementation %p.", static_cast<const void*>(this)));
    return *m_input_cache;
}

Map& PercentileImplementation::get_input_map() const
{
    if (m_input_map == nullptr)
        throw Zelk::StateError(
            format(L"No input map for percentile implementation %p.", static_cast<const void*>(this)));
    return *m_input_map;
}

ConnectionPoint& PercentileImplementation::get_input_connection_point() const
{
    if (m_input_point == nullptr)
        throw Zelk::StateError(format(L"Missing input map connection point for percentile implementation %p.",
                                      static_cast<const void*>(this)));
    return *m_input_point;
}

ColorBitmapCache& PercentileImplementation::get_percentile_input_cache() const
{
    if (m_percentile_cache == nullptr)
        throw Zelk::StateError(
            format(L"No percentile input cache for percentile implementation %p.", static_cast<const void*>(this)));
    return *m_percentile_cache;
}

Map& PercentileImplementation::get_percentile_input_map() const
{
    if (m_percentile_map == nullptr)
        throw Zelk::StateError(
            format(L"No percentile input map for percentile implementation %p.", static_cast<const void*>(this)));
    return *m_percentile_map;
}

ConnectionPoint& PercentileImplementation::get_percentile_input_connection_point() const
{
    if (m_percentile_point == nullptr)
        throw Zelk::StateError(
            format(L"Missing percentile input map connection point for percentile implementation %p.",
                   static_cast<const void*>(this)));
    return *m_percentile_point;
}

// ---- Configuration ----

void PercentileImplementation::set_radius(double radius, double rounding_threshold)
{
    double r = radius > 0.0 ? radius : 0.0;
    if (rounding_threshold > 0.0 && r > rounding_threshold)
        r = Zelk::Math::round(r);
    if (m_supersampling)
        r *= 2.0;
    m_radius = r;
    m_zero_radius = r == 0.0;
}

void PercentileImplementation::select_implementation(bool high_precision_histogram, bool supersampling,
                                                     double percentile)
{
    m_percentile = percentile;
    if (supersampling != m_supersampling)
    {
        m_radius *= m_supersampling ? 0.5 : 2.0;
        m_supersampling = supersampling;
    }
    m_fine = false;
    if (m_zero_radius)
    {
        m_kind = PASS_THROUGH;
        m_low_precision = &StaticImplementation::percentile_passthrough<LowPrecisionPixel>;
        m_high_precision = &StaticImplementation::percentile_passthrough<HighPrecisionPixel>;
    }
    else if (!has_percentile_input() && percentile == 0.0)
    {
        m_kind = MINIMUM;
        m_low_precision = &StaticImplementation::min_percentile<LowPrecisionPixel>;
        m_high_precision = &StaticImplementation::min_percentile<HighPrecisionPixel>;
    }
    else if (!has_percentile_input() && percentile == 1.0)
    {
        m_kind = MAXIMUM;
        m_low_precision = &StaticImplementation::max_percentile<LowPrecisionPixel>;
        m_high_precision = &StaticImplementation::max_percentile<HighPrecisionPixel>;
    }
    else if (high_precision_histogram)
    {
        m_fine = true;
        const bool whole = Zelk::Math::fraction(m_radius) == 0.0;
        m_kind = whole ? INTEGER : FRACTIONAL;
        m_low_precision = whole ? &StaticImplementation::percentile_int<LowPrecisionPixel, true>
                                : &StaticImplementation::percentile_double<LowPrecisionPixel, true>;
        m_high_precision = whole ? &StaticImplementation::percentile_int<HighPrecisionPixel, true>
                                 : &StaticImplementation::percentile_double<HighPrecisionPixel, true>;
    }
    else
    {
        // The coarse histogram kernels work up to a capped radius.
        m_radius = std::min(m_radius, LARGEST_HISTOGRAM_RADIUS);
        const bool whole = Zelk::Math::fraction(m_radius) == 0.0;
        if (whole && m_radius >= LARGE_RADIUS_FROM)
        {
            m_kind = LARGE_RADIUS;
            m_low_precision = &StaticImplementation::percentile_int_large_radius<LowPrecisionPixel>;
            m_high_precision = &StaticImplementation::percentile_int_large_radius<HighPrecisionPixel>;
        }
        else
        {
            m_kind = whole ? INTEGER : FRACTIONAL;
            m_low_precision = whole ? &StaticImplementation::percentile_int<LowPrecisionPixel, false>
                                    : &StaticImplementation::percentile_double<LowPrecisionPixel, false>;
            m_high_precision = whole ? &StaticImplementation::percentile_int<HighPrecisionPixel, false>
                                     : &StaticImplementation::percentile_double<HighPrecisionPixel, false>;
        }
    }
}

double PercentileImplementation::get_largest_radius(int32_t block_width, bool high_precision_pixels) const
{
    // Bytes of one ring entry, and the ring's extra rows and columns beyond those of a whole radius.
    double entry = 0.0;
    double extra = 0.0;
    switch (m_kind)
    {
    case MINIMUM:
    case MAXIMUM:
        entry = static_cast<double>(high_precision_pixels ? sizeof(HighPrecisionPixel) : sizeof(LowPrecisionPixel));
        break;
    case INTEGER:
        entry = 4.0 * sizeof(uint16_t);
        break;
    case FRACTIONAL:
        entry = 4.0 * sizeof(uint16_t);
        extra = 2.0;
        break;
    case PASS_THROUGH:
    case LARGE_RADIUS:
        return INFINITY;
    }
    // (w + extra + 2R) (2R + 1 + extra) entries within the budget: the largest whole R of the quadratic
    // 4 R^2 + 2 (w + 1 + 2 extra) R + (w + extra) (1 + extra) - budget / entry <= 0.
    const double w = std::max(block_width, 1);
    const double b = 2.0 * (w + 1.0 + 2.0 * extra);
    const double c = (w + extra) * (1.0 + extra) - RING_BYTE_BUDGET / entry;
    const double largest = std::floor((-b + std::sqrt(b * b - 16.0 * c)) / 8.0);
    // The extremes ring a radius rounded up, the histograms one truncated: R + f keeps the ring of R.
    return m_kind == MINIMUM || m_kind == MAXIMUM ? largest : std::nextafter(largest + 1.0, 0.0);
}

// ---- Readers ----

template <class Pixel>
void PercentileImplementation::read(ColorBitmapCache* cache, Map* map, ConnectionPoint* point, Pixel* pixels, int32_t n,
                                    int32_t x, int32_t y, bool column) const
{
    constexpr bool high = std::is_same_v<Pixel, HighPrecisionPixel>;
    if (cache != nullptr)
    {
        // A column is read as the row of the picture turned by a quarter, from (y, -x - 1).
        const int32_t a = column ? y : x;
        const int32_t b = column ? -x - 1 : y;
        if (m_supersampling)
        {
            const double da = column ? 0.0 : 0.5;
            const double db = column ? 0.5 : 0.0;
            if constexpr (high)
                cache->read_directed_row(pixels, pixels + n, a, b, 1.0, 1.0, da, db);
            else
                cache->read_directed_row_float(pixels, pixels + n, a, b, 1.0, 1.0, da, db);
        }
        else if (column)
        {
            if constexpr (high)
                cache->read_rotated_row(pixels, pixels + n, a, b, 1.0, 1.0);
            else
                cache->read_rotated_row_float(pixels, pixels + n, a, b, 1.0, 1.0);
        }
        else
        {
            if constexpr (high)
                cache->read_row(pixels, pixels + n, a, b, 1.0, 1.0);
            else
                cache->read_row_float(pixels, pixels + n, a, b, 1.0, 1.0);
        }
    }
    else if (map != nullptr)
    {
        using RowColor = std::conditional_t<high, Map::RowColor, Map::RowColorFloat>;
        const uint64_t key = reinterpret_cast<uintptr_t>(point);
        // With supersampling the map is read at half the coordinates and each of its pixels repeated twice.
        const int32_t start = column ? y : x;
        const int32_t count = m_supersampling ? n / 2 + 2 : n;
        const int32_t px = m_supersampling ? Zelk::Math::floor_to_int(x / 2.0) : x;
        const int32_t py = m_supersampling ? Zelk::Math::floor_to_int(y / 2.0) : y;
        std::vector<RowColor> samples(static_cast<size_t>(count));
        const int32_t a = column ? py : px;
        const int32_t b = column ? -px - 1 : py;
        if constexpr (high)
            map->sample_row_rotated(samples, key, a, b, column ? 0.0 : 1.0, column ? 1.0 : 0.0);
        else
            map->sample_row_rotated_float(samples, key, a, b, column ? 0.0 : 1.0, column ? 1.0 : 0.0);
        const int32_t phase = m_supersampling ? (start % 2 != 0 ? 1 : 0) : 0;
        for (int32_t k = 0; k < n; ++k)
        {
            const int32_t source = m_supersampling ? (k + phase) / 2 : k;
            for (int c = 0; c < 4; ++c)
                pixels[k].channels[c] = samples[static_cast<size_t>(source)][static_cast<size_t>(c)];
        }
    }
    else
        return;
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            pixels[k].channels[c] = clamp_unit(pixels[k].channels[c]);
}

template <class Pixel>
void PercentileImplementation::fetch_row(Pixel* pixels, int32_t n, int32_t x, int32_t y) const
{
    read(m_input_cache, m_input_map, m_input_point, pixels, n, x, y, false);
}

template <class Pixel>
void PercentileImplementation::fetch_column(Pixel* pixels, int32_t n, int32_t x, int32_t y) const
{
    read(m_input_cache, m_input_map, m_input_point, pixels, n, x, y, true);
}

template <class Pixel>
void PercentileImplementation::fetch_percentile_row(Pixel* pixels, int32_t n, int32_t x, int32_t y) const
{
    read(m_percentile_cache, m_percentile_map, m_percentile_point, pixels, n, x, y, false);
}

template void PercentileImplementation::fetch_row(HighPrecisionPixel*, int32_t, int32_t, int32_t) const;
template void PercentileImplementation::fetch_row(LowPrecisionPixel*, int32_t, int32_t, int32_t) const;
template void PercentileImplementation::fetch_column(HighPrecisionPixel*, int32_t, int32_t, int32_t) const;
template void PercentileImplementation::fetch_column(LowPrecisionPixel*, int32_t, int32_t, int32_t) const;
template void PercentileImplementation::fetch_percentile_row(HighPrecisionPixel*, int32_t, int32_t, int32_t) const;
template void PercentileImplementation::fetch_percentile_row(LowPrecisionPixel*, int32_t, int32_t, int32_t) const;

// ---- Blocks ----

void PercentileImplementation::render_block(RenderingBlock& block) const
{
    if (block.is_complete())
    {
        const RenderingBlock::Rectangle& r = block.get_rectangle();
        throw Zelk::StateError(
            format(L"Unexpected percentile request for complete block (%i;%i %i;%i) (percentile implementation %p).",
                   r.x0, r.y0, r.x1, r.y1, static_cast<const void*>(this)));
    }
    const Kernel kernel = block.is_high_precision() ? m_high_precision : m_low_precision;
    if (kernel != nullptr)
        kernel(*this, block);
    block.set_complete(true);
}

bool PercentileImplementation::fill_callback(RenderingBlock& block, void* context)
{
    static_cast<const PercentileImplementation*>(context)->render_block(block);
    return true;
}

} // namespace PVNLib
