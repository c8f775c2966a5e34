#include "PVNLibComponents/Blurs/BlurImplementation.h"

#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

constexpr const char* SOURCE_NAME = "PVN/Source/PVNLibComponents/BlurImplementation";

// A buffer of at least `size` values that the thread keeps from one line or cell to the next, so that filling
// the many small cells of a blur allocates nothing per line. The thread's buffer is taken while in use: a fill
// nested on the same thread (a pass reading a cache whose cells are filled on demand) finds none and makes its
// own. Buffers above KEPT_BYTES are not kept. The values are left as the last user left them.
template <class T>
struct ThreadBuffer
{
    static constexpr std::size_t KEPT_BYTES = std::size_t(1) << 20;

    explicit ThreadBuffer(std::size_t size) : values(std::move(spare()))
    {
        if (values.size() < size)
            values.resize(size);
    }
    ~ThreadBuffer()
    {
        if (values.size() * sizeof(T) <= KEPT_BYTES)
            spare() = std::move(values);
    }
    ThreadBuffer(const ThreadBuffer&) = delete;
    ThreadBuffer& operator=(const ThreadBuffer&) = delete;

    static std::vector<T>& spare()
    {
        thread_local std::vector<T> kept;
        return kept;
    }

    std::vector<T> values;
};

// A running sum of four channels with Kahan compensation, so that long lines keep their precision.
struct CompensatedSum
{
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double compensation[4] = {0.0, 0.0, 0.0, 0.0};

    void add(int c, double value)
    {
        const double y = value - compensation[c];
        const double t = sum[c] + y;
        compensation[c] = (t - sum[c]) - y;
        sum[c] = t;
    }
};

// A running sum of four channels whose every addition keeps its exact rounding error (two-sum); the errors are
// gathered apart and added back when the sum is read.
struct TwoSumCompensatedSum
{
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double error[4] = {0.0, 0.0, 0.0, 0.0};

    void add(int c, double value)
    {
        const double t = sum[c] + value;
        const double rounded_value = t - sum[c];
        error[c] += (sum[c] - (t - rounded_value)) + (value - rounded_value);
        sum[c] = t;
    }
    double value(int c) const { return sum[c] + error[c]; }
};

// One box of 2a + 1 equal taps over n pixels, in place: pixel k becomes the mean of pixels k .. k + 2a.
template <class Pixel>
void box_whole(Pixel* line, int32_t n, int32_t a)
{
    using Channel = typename Pixel::channel_type;
    const int32_t width = 2 * a + 1;
    const int32_t out = n - 2 * a;
    if (out <= 0)
        return;
    const double factor = 1.0 / width;
    CompensatedSum s;
    for (int32_t j = 0; j < width; ++j)
        for (int c = 0; c < 4; ++c)
            s.add(c, line[j].channels[c]);
    double leaving[4];
    for (int32_t k = 0; k < out; ++k)
    {
        // The entering pixel is added, then the leaving one subtracted.
        if (k > 0)
            for (int c = 0; c < 4; ++c)
            {
                s.add(c, line[k + 2 * a].channels[c]);
                s.add(c, -leaving[c]);
            }
        for (int c = 0; c < 4; ++c)
        {
            leaving[c] = line[k].channels[c];
            line[k].channels[c] = static_cast<Channel>(s.sum[c] * factor);
        }
    }
}

// One box of radius a + f (0 < f < 1) over n pixels, in place: 2a + 3 taps weighing f, 1 (2a + 1 times), f,
// normalised by 1 / (2(a + f) + 1); pixel k becomes the mix of pixels k .. k + 2a + 2.
template <class Pixel>
void box_fractional(Pixel* line, int32_t n, int32_t a, double f)
{
    using Channel = typename Pixel::channel_type;
    const int32_t out = n - 2 * a - 2;
    if (out <= 0)
        return;
    const double factor = 1.0 / (2.0 * (a + f) + 1.0);
    const double g = 1.0 - f;
    TwoSumCompensatedSum s;
    for (int c = 0; c < 4; ++c)
    {
        s.add(c, f * line[0].channels[c]);
        for (int32_t j = 1; j <= 2 * a + 1; ++j)
            s.add(c, line[j].channels[c]);
        s.add(c, f * line[2 * a + 2].channels[c]);
    }
    double leaving[4];
    for (int32_t k = 0; k < out; ++k)
    {
        // The window moves by one pixel: f of the end pixel that leaves and 1 - f of its neighbour are removed,
        // 1 - f of the pixel that becomes whole and f of the new end pixel are added.
        if (k > 0)
            for (int c = 0; c < 4; ++c)
            {
                s.add(c, -(f * leaving[c]));
                s.add(c, -(g * line[k].channels[c]));
                s.add(c, g * line[k + 2 * a + 1].channels[c]);
                s.add(c, f * line[k + 2 * a + 2].channels[c]);
            }
        for (int c = 0; c < 4; ++c)
        {
            leaving[c] = line[k].channels[c];
            line[k].channels[c] = static_cast<Channel>(s.value(c) * factor);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same boxes with the four channels of a pixel in one AVX register: each channel gets the operations of the
// scalar code above in the same order (element-wise IEEE arithmetic, no fused multiply-add), so the bytes are
// the same. Used where the processor has AVX2.
template <class Pixel>
__attribute__((target("avx2"), always_inline)) inline __m256d wide_load(const Pixel& pixel)
{
    static_assert(sizeof(Pixel) == 4 * sizeof(typename Pixel::channel_type));
    if constexpr (std::is_same_v<typename Pixel::channel_type, float>)
        return _mm256_cvtps_pd(_mm_loadu_ps(pixel.channels));
    else
        return _mm256_loadu_pd(pixel.channels);
}

template <class Pixel>
__attribute__((target("avx2"), always_inline)) inline void wide_store(Pixel& pixel, __m256d value)
{
    if constexpr (std::is_same_v<typename Pixel::channel_type, float>)
        _mm_storeu_ps(pixel.channels, _mm256_cvtpd_ps(value));
    else
        _mm256_storeu_pd(pixel.channels, value);
}

__attribute__((target("avx2"), always_inline)) inline void wide_add(__m256d& sum, __m256d& compensation, __m256d value)
{
    const __m256d y = _mm256_sub_pd(value, compensation);
    const __m256d t = _mm256_add_pd(sum, y);
    compensation = _mm256_sub_pd(_mm256_sub_pd(t, sum), y);
    sum = t;
}

__attribute__((target("avx2"), always_inline)) inline void wide_two_sum_add(__m256d& sum, __m256d& error, __m256d value)
{
    const __m256d t = _mm256_add_pd(sum, value);
    const __m256d rounded_value = _mm256_sub_pd(t, sum);
    error = _mm256_add_pd(
        error, _mm256_add_pd(_mm256_sub_pd(sum, _mm256_sub_pd(t, rounded_value)), _mm256_sub_pd(value, rounded_value)));
    sum = t;
}

// The sign flipped, as the scalar negation does it (also for zeros).
__attribute__((target("avx2"), always_inline)) inline __m256d wide_negate(__m256d value)
{
    return _mm256_xor_pd(value, _mm256_set1_pd(-0.0));
}

// The state of one line's box: its compensated running sum and the pixel that left last.
struct WideBox
{
    __m256d sum;
    __m256d compensation;
    __m256d leaving;

    __attribute__((target("avx2"), always_inline)) void clear() { sum = compensation = leaving = _mm256_setzero_pd(); }
    __attribute__((target("avx2"), always_inline)) void add(__m256d value) { wide_add(sum, compensation, value); }
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) void start_whole(const Pixel* line, int32_t a)
    {
        clear();
        for (int32_t j = 0; j < 2 * a + 1; ++j)
            add(wide_load(line[j]));
    }
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) void step_whole(Pixel* line, int32_t k, int32_t a, __m256d factor)
    {
        if (k > 0)
        {
            add(wide_load(line[k + 2 * a]));
            add(wide_negate(leaving));
        }
        leaving = wide_load(line[k]);
        wide_store(line[k], _mm256_mul_pd(sum, factor));
    }
    // The fractional box keeps its errors in `compensation` and reads sum + errors.
    __attribute__((target("avx2"), always_inline)) void add_exact(__m256d value)
    {
        wide_two_sum_add(sum, compensation, value);
    }
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) void start_fractional(const Pixel* line, int32_t a, __m256d f)
    {
        clear();
        add_exact(_mm256_mul_pd(f, wide_load(line[0])));
        for (int32_t j = 1; j <= 2 * a + 1; ++j)
            add_exact(wide_load(line[j]));
        add_exact(_mm256_mul_pd(f, wide_load(line[2 * a + 2])));
    }
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) void step_fractional(Pixel* line, int32_t k, int32_t a, __m256d f,
                                                                        __m256d g, __m256d factor)
    {
        if (k > 0)
        {
            add_exact(wide_negate(_mm256_mul_pd(f, leaving)));
            add_exact(wide_negate(_mm256_mul_pd(g, wide_load(line[k]))));
            add_exact(_mm256_mul_pd(g, wide_load(line[k + 2 * a + 1])));
            add_exact(_mm256_mul_pd(f, wide_load(line[k + 2 * a + 2])));
        }
        leaving = wide_load(line[k]);
        wide_store(line[k], _mm256_mul_pd(_mm256_add_pd(sum, compensation), factor));
    }
};

// The boxes over a line, its state held in registers.
template <class Pixel, std::size_t... I>
__attribute__((target("avx2"))) void wide_box_whole(Pixel* const* lines, int32_t n, int32_t a,
                                                    std::index_sequence<I...>)
{
    const int32_t width = 2 * a + 1;
    const int32_t out = n - 2 * a;
    if (out <= 0)
        return;
    const __m256d factor = _mm256_set1_pd(1.0 / width);
    WideBox box[sizeof...(I)];
    (box[I].start_whole(lines[I], a), ...);
    for (int32_t k = 0; k < out; ++k)
        (box[I].step_whole(lines[I], k, a, factor), ...);
}

template <class Pixel, std::size_t... I>
__attribute__((target("avx2"))) void wide_box_fractional(Pixel* const* lines, int32_t n, int32_t a, double f,
                                                         std::index_sequence<I...>)
{
    const int32_t out = n - 2 * a - 2;
    if (out <= 0)
        return;
    const __m256d factor = _mm256_set1_pd(1.0 / (2.0 * (a + f) + 1.0));
    const __m256d fs = _mm256_set1_pd(f);
    const __m256d gs = _mm256_set1_pd(1.0 - f);
    WideBox box[sizeof...(I)];
    (box[I].start_fractional(lines[I], a, fs), ...);
    for (int32_t k = 0; k < out; ++k)
        (box[I].step_fractional(lines[I], k, a, fs, gs, factor), ...);
}

bool has_wide_kernels()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
template <class Pixel, std::size_t... I>
void wide_box_whole(Pixel* const* lines, int32_t n, int32_t a, std::index_sequence<I...>)
{
    (box_whole(lines[I], n, a), ...);
}

template <class Pixel, std::size_t... I>
void wide_box_fractional(Pixel* const* lines, int32_t n, int32_t a, double f, std::index_sequence<I...>)
{
    (box_fractional(lines[I], n, a, f), ...);
}

bool has_wide_kernels()
{
    return false;
}
#endif

template <class Pixel>
auto& bitmap_of(RenderingBlock& block)
{
    if constexpr (std::is_same_v<Pixel, ColorBitmapCache::HighPrecisionPixel>)
        return block.get_high_precision_bitmap();
    else
        return block.get_low_precision_bitmap();
}

// The samples of a map along one line of the pass frame into the line buffer.
template <class Pixel, class RowColor>
void sample_map_line(Map& map, ConnectionPoint* point, Pixel* line, int32_t n, int32_t a, int32_t b, double cosine,
                     double sine)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(point);
    // The thread's kept buffer: a line of samples allocates nothing once the thread has met a line as long.
    ThreadBuffer<RowColor> buffer(static_cast<std::size_t>(n));
    const std::span<RowColor> samples(buffer.values.data(), static_cast<std::size_t>(n));
    if constexpr (std::is_same_v<RowColor, Map::RowColor>)
        map.sample_row_rotated(samples, key, a, b, cosine, sine);
    else
        map.sample_row_rotated_float(samples, key, a, b, cosine, sine);
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 4; ++c)
            line[k].channels[c] = samples[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
}

} // namespace

void BlurImplementation::configure(uint32_t passes, double scale_x, double scale_y, int32_t offset_x, int32_t offset_y,
                                   double radius, double angle, double rounding_limit)
{
    m_scale_x = scale_x;
    m_scale_y = scale_y;
    m_offset_x = offset_x;
    m_offset_y = offset_y;
    double r = radius >= 0.0 && passes > 0 ? radius / passes : 0.0;
    if (rounding_limit > 0.0 && r > rounding_limit)
        r = Zelk::Math::round(r);
    // A radius beyond any line length blurs no differently from one as long as the line; the limit keeps the
    // margins and the whole-pixel part within the integer range.
    constexpr double MAX_RADIUS = 1.0e6;
    if (!(r <= MAX_RADIUS))
        r = r > 0.0 ? MAX_RADIUS : 0.0;
    m_radius = r;
    m_pass_through = r == 0.0;
    const double normalized = Zelk::Math::normalize_angle(true, angle);
    m_orientation = normalized == 0.0 ? ALONG_X : (normalized == 90.0 ? ALONG_Y : TURNED);
    Zelk::Math::sin_cos(normalized * 3.141592653589793 / 180.0, m_sine, m_cosine);
    m_extra_passes = passes > 0 ? passes - 1 : 0;
    m_whole = Zelk::Math::fraction(r) == 0.0;
}

void BlurImplementation::set_input_cache(ColorBitmapCache* cache)
{
    m_input_cache = cache;
    m_input_map = nullptr;
    m_input_point = nullptr;
}

void BlurImplementation::set_input_map(Map* map, ConnectionPoint* point)
{
    if (map != nullptr && !map->is_bitmap_based())
        throw Zelk::ArgumentError(
            format(L"Non-explicit map '%ls'(%ls) cannot be used as input for blur implementation %p.",
                   map->get_name().c_str(), Zelk::describe_object(map).c_str(), static_cast<const void*>(this)));
    m_input_cache = nullptr;
    m_input_map = map;
    m_input_point = point;
}

void BlurImplementation::clear_input()
{
    m_input_cache = nullptr;
    m_input_map = nullptr;
    m_input_point = nullptr;
}

ColorBitmapCache& BlurImplementation::get_input_cache() const
{
    if (m_input_cache == nullptr)
        throw Zelk::StateError(format(L"No input cache for blur implementation %p.", static_cast<const void*>(this)));
    return *m_input_cache;
}

Map& BlurImplementation::get_input_map() const
{
    if (m_input_map == nullptr)
        throw Zelk::StateError(format(L"No input map for blur implementation %p.", static_cast<const void*>(this)));
    return *m_input_map;
}

ConnectionPoint& BlurImplementation::get_input_point() const
{
    if (m_input_point == nullptr)
        throw Zelk::StateError(format(L"Missing input map's connection point for blur implementation %p.",
                                      static_cast<const void*>(this)));
    return *m_input_point;
}

int32_t BlurImplementation::get_margin() const
{
    if (m_pass_through)
        return 0;
    const int32_t a = Zelk::Math::truncate_to_int(m_radius);
    return (m_whole ? a : a + 1) * static_cast<int32_t>(m_extra_passes + 1);
}

void BlurImplementation::read_line(ColorBitmapCache::HighPrecisionPixel* line, int32_t n, int32_t a, int32_t b) const
{
    if (m_input_cache != nullptr)
    {
        switch (m_orientation)
        {
        case ALONG_X:
            m_input_cache->read_row(line, line + n, a, b, m_scale_x, m_scale_y);
            break;
        case ALONG_Y:
            m_input_cache->read_rotated_row(line, line + n, a, b, m_scale_x, m_scale_y);
            break;
        default:
            m_input_cache->read_directed_row(line, line + n, a, b, m_scale_x, m_scale_y, m_cosine, m_sine);
            break;
        }
    }
    else if (m_input_map != nullptr)
    {
        const double c = m_orientation == ALONG_X ? 1.0 : (m_orientation == ALONG_Y ? 0.0 : m_cosine);
        const double s = m_orientation == ALONG_X ? 0.0 : (m_orientation == ALONG_Y ? 1.0 : m_sine);
        sample_map_line<ColorBitmapCache::HighPrecisionPixel, Map::RowColor>(*m_input_map, m_input_point, line, n, a, b,
                                                                             c, s);
    }
}

void BlurImplementation::read_line(ColorBitmapCache::LowPrecisionPixel* line, int32_t n, int32_t a, int32_t b) const
{
    if (m_input_cache != nullptr)
    {
        switch (m_orientation)
        {
        case ALONG_X:
            m_input_cache->read_row_float(line, line + n, a, b, m_scale_x, m_scale_y);
            break;
        case ALONG_Y:
            m_input_cache->read_rotated_row_float(line, line + n, a, b, m_scale_x, m_scale_y);
            break;
        default:
            m_input_cache->read_directed_row_float(line, line + n, a, b, m_scale_x, m_scale_y, m_cosine, m_sine);
            break;
        }
    }
    else if (m_input_map != nullptr)
    {
        const double c = m_orientation == ALONG_X ? 1.0 : (m_orientation == ALONG_Y ? 0.0 : m_cosine);
        const double s = m_orientation == ALONG_X ? 0.0 : (m_orientation == ALONG_Y ? 1.0 : m_sine);
        sample_map_line<ColorBitmapCache::LowPrecisionPixel, Map::RowColorFloat>(*m_input_map, m_input_point, line, n,
                                                                                 a, b, c, s);
    }
}

bool BlurImplementation::has_wide_kernels()
{
    return PVNLib::has_wide_kernels();
}

template <class Pixel>
void BlurImplementation::blur_line(Pixel* line, int32_t n, bool allow_wide) const
{
    if (m_pass_through)
        return;
    const int32_t a = Zelk::Math::truncate_to_int(m_radius);
    if (m_whole && !(a > 0))
        Zelk::Helpers::raise_check_failed("radius > 0", L"invalid blur integral radius", "blur_int", SOURCE_NAME, 161);
    const double f = m_radius - a;
    const bool wide = allow_wide && PVNLib::has_wide_kernels();
    Pixel* const lines[1] = {line};
    for (uint32_t pass = 0; pass <= m_extra_passes; ++pass)
    {
        if (m_whole)
        {
            if (wide)
                wide_box_whole(lines, n, a, std::make_index_sequence<1>());
            else
                box_whole(line, n, a);
            n -= 2 * a;
        }
        else
        {
            if (wide)
                wide_box_fractional(lines, n, a, f, std::make_index_sequence<1>());
            else
                box_fractional(line, n, a, f);
            n -= 2 * a + 2;
        }
    }
}

template void BlurImplementation::blur_line(ColorBitmapCache::HighPrecisionPixel*, int32_t, bool) const;
template void BlurImplementation::blur_line(ColorBitmapCache::LowPrecisionPixel*, int32_t, bool) const;

template <class Pixel>
void BlurImplementation::fill_rows(RenderingBlock& block) const
{
    const RenderingBlock::Rectangle& rect = block.get_rectangle();
    const int32_t width = block.get_width();
    const int32_t height = block.get_height();
    const int32_t margin = get_margin();
    const int32_t n = width + 2 * margin;
    // One line buffer for every row and every box pass.
    ThreadBuffer<Pixel> buffer(static_cast<std::size_t>(n));
    // Cleared as a new buffer is: a pass without an input reads nothing into its line.
    std::fill_n(buffer.values.data(), static_cast<std::size_t>(n), Pixel{});
    Pixel* const line = buffer.values.data();
    auto& bitmap = bitmap_of<Pixel>(block);
    for (int32_t i = static_cast<int32_t>(block.get_scanline_count()); i < height; ++i)
    {
        read_line(line, n, m_offset_x + rect.x0 - margin, m_offset_y + rect.y0 + i);
        blur_line(line, n);
        Pixel* row = bitmap.get_row(i);
        for (int32_t k = 0; k < width; ++k)
            row[k] = line[k];
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
    }
}

void BlurImplementation::fill_block(RenderingBlock& block) const
{
    if (block.is_complete())
    {
        const RenderingBlock::Rectangle& r = block.get_rectangle();
        throw Zelk::StateError(
            format(L"Unexpected blur request for complete block (%i;%i %i;%i) (blur implementation %p).", r.x0, r.y0,
                   r.x1, r.y1, static_cast<const void*>(this)));
    }
    if (block.is_high_precision())
        fill_rows<ColorBitmapCache::HighPrecisionPixel>(block);
    else
        fill_rows<ColorBitmapCache::LowPrecisionPixel>(block);
    block.set_complete(true);
}

bool BlurImplementation::fill_callback(RenderingBlock& block, void* context)
{
    static_cast<const BlurImplementation*>(context)->fill_block(block);
    return true;
}

} // namespace PVNLib
