#include "PVNLibComponents/Blurs/BlurBase.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLibComponents/Blurs/BlurCellSizes.h"
#include "PVNLibComponents/PixelCoordinates.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

double clamp_unit(double value)
{
    return value > 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
}

} // namespace

// ---- Life ----

BlurBase::BlurBase(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description, int generation)
    : InputCacheBase(manager, params, description), m_generation(generation)
{
    m_first.configure(0, 1.0, 1.0, 0, 0, 0.0, 0.0, 0.0);
    m_second.configure(0, 1.0, 1.0, 0, 0, 0.0, 0.0, 0.0);
}

BlurBase::~BlurBase()
{
    prepare_destruction();
}

void BlurBase::clear_inputs()
{
    m_first.clear_input();
    m_second.clear_input();
}

bool BlurBase::is_bitmap_based() const
{
    if (!m_first.is_pass_through() || !m_second.is_pass_through())
        return true;
    return m_source.map != nullptr && m_source.map->is_bitmap_based();
}

// ---- Set-up ----

void BlurBase::compute_cell_sizes(int32_t d, const double (&radius)[2], BitmapCache::Size& a,
                                  BitmapCache::Size& b) const
{
    const int32_t w0 = get_output_width();
    const int32_t h0 = get_output_height();
    if (get_last_settings().seamless)
    {
        a = b = BitmapCache::calculate_cell_size({w0, h0});
        return;
    }
    // The sizes only decide how the work is cut into cells and what is held; the blurred values are the same
    // for any.
    match_cell_sizes(BitmapCache::calculate_cell_size({w0 + 2 * d, h0 + 2 * d}), radius[0], radius[1], a, b);
    search_blur_cell_sizes(w0, h0, radius[0], radius[1], needs_derivative(), a, b);
}

void BlurBase::setup_blur(bool gaussian, double radius_x, double radius_y, double angle)
{
    const double s = get_sampling_scale();
    const int32_t ws = get_seamless_region_width();
    const int32_t hs = get_seamless_region_height();
    const InputCacheSettings source_settings = source_cache_settings(m_settings, get_last_settings().antialiasing_off);
    const RenderDraftOptions source_options = to_rendering_options(source_settings);
    const RenderDraftOptions pass_options = source_options;
    const double source_scale_x = std::max(std::round(source_settings.resolution * ws), 1.0) / ws;
    const double source_scale_y = std::max(std::round(source_settings.resolution * hs), 1.0) / hs;
    const double pass_scale_x = 1.0;
    const double pass_scale_y = 1.0;
    m_tolerance = 1e-10 * s;
    const double limit = get_last_settings().optimize_blurs ? 40.0 : 0.0;
    const double rx = radius_x * s;
    const double ry = radius_y * s;
    const uint32_t passes = gaussian ? 3 : 1;

    m_first.configure(passes, pass_scale_x, pass_scale_y, 0, 0, rx, angle, limit);
    m_first.clear_input();
    const int32_t second_offset = m_generation >= 3 ? 0 : 1;
    m_second.configure(passes, pass_scale_x, pass_scale_y, -second_offset, second_offset, ry, 90.0, limit);
    m_second.clear_input();

    m_source.update();
    if (m_first.is_pass_through() && m_second.is_pass_through())
        return;
    if ((angle == 0.0 && m_first.get_orientation() != BlurImplementation::ALONG_X) ||
        m_second.get_orientation() != BlurImplementation::ALONG_Y)
        throw Zelk::LogicError(
            format(L"Unexpected blur implementation orientations for blur-based component '%ls'(%ls).",
                   get_name().c_str(), Zelk::describe_object(this).c_str()));

    const int32_t d = m_generation >= 3 ? 0 : (source_settings.antialiasing != 1 ? 1 : 0);
    m_sample_offset[0] = -d;
    m_sample_offset[1] = d;

    BitmapCache::Size cell_a, cell_b;
    const double radii[2] = {rx, ry};
    compute_cell_sizes(d, radii, cell_a, cell_b);

    const bool seamless = get_last_settings().seamless;
    const BitmapCache::Size p0 = seamless ? BitmapCache::Size{ws, hs} : BitmapCache::Size{};

    Zelk::DeferredException deferred;
    release_caches(deferred);
    deferred.raise_if_any();

    try
    {
        Map* map = m_source.map;
        const bool high = needs_high_precision();
        const bool read_directly = map != nullptr && map->is_bitmap_based();
        if (map != nullptr && !read_directly)
            m_caches[SOURCE] = Zelk::SharedObjectRef<ColorBitmapCache>(
                new ColorBitmapCache(*map, m_source.point, source_options, source_scale_x, source_scale_y,
                                     get_last_settings().supersample_explicit_inputs, high, cell_a, p0, false,
                                     ColorBitmapCache::SAMPLING_BILINEAR));
        CacheStorage* storage = get_renderer().get_cache_storage();
        auto pass_cache = [&](BlurImplementation& pass, const BitmapCache::Size& wrap, const BitmapCache::Size& cell) {
            return Zelk::SharedObjectRef<ColorBitmapCache>(
                new ColorBitmapCache(storage, &BlurImplementation::fill_callback, &pass, pass_options, pass_scale_x,
                                     pass_scale_y, high, cell, wrap, false, ColorBitmapCache::SAMPLING_NEAREST));
        };
        auto bind_source = [&](BlurImplementation& pass) {
            if (read_directly)
                pass.set_input_map(map, m_source.point);
            else
                pass.set_input_cache(m_caches[SOURCE].get());
        };
        const BitmapCache::Size p1 =
            m_first.get_orientation() == BlurImplementation::ALONG_X ? p0 : BitmapCache::Size{};
        const BitmapCache::Size p2{p1.height, p1.width};
        if (m_first.is_pass_through())
        {
            // Only the second pass blurs: its work moves to the first pass, turned by a quarter.
            m_first.configure(passes, pass_scale_x, pass_scale_y, 0, 0, ry, angle + 90.0, limit);
            m_second.configure(passes, pass_scale_x, pass_scale_y, 0, 0, 0.0, 0.0, limit);
            bind_source(m_first);
            m_caches[RESULT] = pass_cache(m_first, p2, cell_b);
        }
        else
        {
            bind_source(m_first);
            if (m_second.is_pass_through())
                m_caches[RESULT] = pass_cache(m_first, p1, cell_b);
            else
            {
                m_caches[SECOND] = pass_cache(m_first, p1, cell_b);
                m_second.set_input_cache(m_caches[SECOND].get());
                m_caches[RESULT] = pass_cache(m_second, p2, cell_b);
            }
        }
    }
    catch (...)
    {
        Zelk::DeferredException ignored;
        release_caches(ignored);
        throw;
    }
    keep_rows_in_flight(get_output_width() + 2 * d, get_output_height() + 2 * d, m_first.get_margin(),
                        m_second.get_margin(), source_scale_x, source_scale_y);

    const double sine = m_first.get_sine();
    const double cosine = m_first.get_cosine();
    if (m_first.is_pass_through() || m_second.is_pass_through())
    {
        m_transform_a = sine * s;
        m_transform_b = cosine * s;
    }
    else
    {
        m_transform_a = cosine * s;
        m_transform_b = -sine * s;
    }
}

void BlurBase::keep_rows_in_flight(int32_t width, int32_t height, int32_t first_margin, int32_t second_margin,
                                   double source_scale_x, double source_scale_y)
{
    // The source is read by the first pass, the intermediate cache by the second, the result by the samples in
    // the blocks being rendered: each cache's reader fills the cells of the next one.
    auto side = [](const ColorBitmapCache* cache) {
        return cache == nullptr ? 0.0 : double(std::max(cache->get_cell_size().width, cache->get_cell_size().height));
    };
    const BitmapCache::Size block = BitmapCache::calculate_cell_size({get_output_width(), get_output_height()});
    const double source_scale = std::max(source_scale_x, source_scale_y);
    const double first_reader = side(m_caches[SECOND] ? m_caches[SECOND].get() : m_caches[RESULT].get());
    // Along the axes, the rows being rendered are rows of the caches in the picture's frame and columns of
    // those of a frame turned by a quarter (a pass along y fills its cache turned); at other angles the bands
    // are counted either way.
    using Axis = ColorBitmapCache::BandAxis;
    Axis picture = ColorBitmapCache::BAND_EITHER;
    Axis result = ColorBitmapCache::BAND_EITHER;
    if (m_first.get_orientation() == BlurImplementation::ALONG_X)
    {
        picture = ColorBitmapCache::BAND_OF_ROWS;
        result = m_caches[SECOND] ? ColorBitmapCache::BAND_OF_COLUMNS : ColorBitmapCache::BAND_OF_ROWS;
    }
    else if (m_first.get_orientation() == BlurImplementation::ALONG_Y && !m_caches[SECOND])
    {
        picture = ColorBitmapCache::BAND_OF_ROWS;
        result = ColorBitmapCache::BAND_OF_COLUMNS;
    }
    keep_cells_in_flight(m_caches[SOURCE].get(), width * source_scale, height * source_scale,
                         first_margin * source_scale, first_reader * source_scale, picture);
    keep_cells_in_flight(m_caches[SECOND].get(), width, height, second_margin, side(m_caches[RESULT].get()), picture);
    // The bilinear mix reads one pixel past a point, on one side. The samples read the result's cells in the
    // order of the blocks, done with a row of cells once the blocks below it pass: no earlier block's cells
    // need keeping.
    keep_cells_in_flight(m_caches[RESULT].get(), width, height, 0.5, std::max(block.width, block.height), result, 1.0);
}

// ---- Sampling ----

void BlurBase::read_pixel(double (&color)[4], int32_t x, int32_t y) const
{
    m_caches[RESULT]->get_color(color, x, y, false);
}

bool BlurBase::sample_blurred(SampleRecord& record, SamplingContext& context, uint64_t key)
{
    if ((m_first.is_pass_through() && m_second.is_pass_through()) || !m_caches[RESULT])
    {
        m_source.sample(record, context, nullptr, key, m_generation >= 2);
        return true;
    }
    double wx = record.x, wy = record.y;
    wrap_point(wx, wy);
    const double u = m_transform_b * wx + m_transform_a * wy - 0.5;
    const double v = m_transform_b * wy - m_transform_a * wx - 0.5;
    if (!is_sample_point_valid(u, v))
    {
        mark_invalid(record);
        return false;
    }
    const int32_t ix = Zelk::Math::floor_to_int(u);
    const int32_t iy = Zelk::Math::floor_to_int(v);
    const double fx = std::fabs(u - ix);
    const double fy = std::fabs(v - iy);
    const int32_t bx = ix - m_sample_offset[0];
    const int32_t by = iy - m_sample_offset[1];
    const double t = m_tolerance;
    double result[4];
    const bool centre_x = fx <= t || fx >= 1.0 - t;
    const bool centre_y = fy <= t || fy >= 1.0 - t;
    bool clamp_alpha_only = false;
    if (centre_x && centre_y)
    {
        read_pixel(result, bx + (fx >= 1.0 - t ? 1 : 0), by + (fy >= 1.0 - t ? 1 : 0));
    }
    else if (needs_derivative())
    {
        double weights[8];
        Utils::compute_bspline_weights(fx, fy, weights);
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
            {
                double p[4];
                read_pixel(p, bx - 1 + k, by - 1 + r);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * weights[k] * weights[4 + r];
            }
        for (int c = 0; c < 4; ++c)
            result[c] = sum[c];
        clamp_alpha_only = true;
    }
    else
    {
        double c00[4], c01[4], c11[4], c10[4];
        read_pixel(c00, bx, by);
        read_pixel(c01, bx, by + 1);
        read_pixel(c11, bx + 1, by + 1);
        read_pixel(c10, bx + 1, by);
        for (int c = 0; c < 4; ++c)
        {
            const double top = c00[c] + (c10[c] - c00[c]) * fx;
            const double bottom = c01[c] + (c11[c] - c01[c]) * fx;
            result[c] = top + (bottom - top) * fy;
        }
    }
    if (m_generation == 1)
        for (double& channel : result)
            channel = clamp_unit(channel);
    else if (clamp_alpha_only)
        result[3] = clamp_unit(result[3]);
    record.red = result[0];
    record.green = result[1];
    record.blue = result[2];
    record.alpha = result[3];
    return true;
}

inline bool BlurBase::centre_pixel(double x, double y, int32_t& column, int32_t& row) const
{
    double wx = x, wy = y;
    wrap_point(wx, wy);
    const double u = m_transform_b * wx + m_transform_a * wy - 0.5;
    const double v = m_transform_b * wy - m_transform_a * wx - 0.5;
    if (!is_sample_point_valid(u, v))
        return false;
    const int32_t ix = floor_within_reach(u);
    const int32_t iy = floor_within_reach(v);
    const double fx = std::fabs(u - ix);
    const double fy = std::fabs(v - iy);
    const double t = m_tolerance;
    if (!((fx <= t || fx >= 1.0 - t) && (fy <= t || fy >= 1.0 - t)))
        return false;
    column = ix - m_sample_offset[0] + (fx >= 1.0 - t ? 1 : 0);
    row = iy - m_sample_offset[1] + (fy >= 1.0 - t ? 1 : 0);
    return true;
}

int32_t BlurBase::count_centre_run(double from, double step, int32_t limit, double y, int32_t column, int32_t row,
                                   int32_t step_column, int32_t step_row) const
{
    int32_t m = 0;
#if defined(__SSE2__)
    if (!get_last_settings().seamless)
    {
        const __m128d b = _mm_set1_pd(m_transform_b);
        const __m128d a = _mm_set1_pd(m_transform_a);
        const __m128d by = _mm_set1_pd(m_transform_b * y);
        const __m128d ay = _mm_set1_pd(m_transform_a * y);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d reach = _mm_set1_pd(10000000.0);
        const __m128d low = _mm_set1_pd(m_tolerance);
        const __m128d high = _mm_set1_pd(1.0 - m_tolerance);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d start = _mm_set1_pd(from);
        const __m128d steps = _mm_set1_pd(step);
        // Whole numbers throughout, so every sum below is exact.
        const __m128d offset_x = _mm_set1_pd(static_cast<double>(m_sample_offset[0]));
        const __m128d offset_y = _mm_set1_pd(static_cast<double>(m_sample_offset[1]));
        const __m128d column_step = _mm_set1_pd(2.0 * step_column);
        const __m128d row_step = _mm_set1_pd(2.0 * step_row);
        __m128d index = _mm_set_pd(1.0, 0.0);
        __m128d columns = _mm_set_pd(static_cast<double>(column) + step_column, static_cast<double>(column));
        __m128d rows = _mm_set_pd(static_cast<double>(row) + step_row, static_cast<double>(row));
        // floor_within_reach of each lane: the truncation, one less where it lies above the value.
        const auto floor_of = [&one](__m128d value) {
            const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(value));
            return _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, value), one));
        };
        for (; m + 2 <= limit; m += 2)
        {
            const __m128d x = _mm_add_pd(start, _mm_mul_pd(index, steps));
            const __m128d u = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b, x), ay), half);
            const __m128d v = _mm_sub_pd(_mm_sub_pd(by, _mm_mul_pd(a, x)), half);
            const __m128d valid =
                _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, u), reach), _mm_cmplt_pd(_mm_andnot_pd(sign, v), reach));
            const __m128d ix = floor_of(u);
            const __m128d iy = floor_of(v);
            const __m128d fx = _mm_andnot_pd(sign, _mm_sub_pd(u, ix));
            const __m128d fy = _mm_andnot_pd(sign, _mm_sub_pd(v, iy));
            const __m128d up_x = _mm_cmpge_pd(fx, high);
            const __m128d up_y = _mm_cmpge_pd(fy, high);
            const __m128d centred =
                _mm_and_pd(_mm_or_pd(_mm_cmple_pd(fx, low), up_x), _mm_or_pd(_mm_cmple_pd(fy, low), up_y));
            const __m128d at_column = _mm_add_pd(_mm_sub_pd(ix, offset_x), _mm_and_pd(up_x, one));
            const __m128d at_row = _mm_add_pd(_mm_sub_pd(iy, offset_y), _mm_and_pd(up_y, one));
            const __m128d expected = _mm_and_pd(_mm_cmpeq_pd(at_column, columns), _mm_cmpeq_pd(at_row, rows));
            const int passed = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(valid, centred), expected));
            if (passed != 3)
                return m + (passed & 1);
            index = _mm_add_pd(index, two);
            columns = _mm_add_pd(columns, column_step);
            rows = _mm_add_pd(rows, row_step);
        }
    }
#endif
    for (int32_t next_column = 0, next_row = 0; m < limit; ++m)
        if (!centre_pixel(from + static_cast<double>(m) * step, y, next_column, next_row) ||
            next_column != column + m * step_column || next_row != row + m * step_row)
            break;
    return m;
}

bool BlurBase::sample_blurred_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                                   uint64_t key)
{
    if ((m_first.is_pass_through() && m_second.is_pass_through()) || !m_caches[RESULT])
        return m_source.sample_span(rgba, count, x, dx, y, context, key, m_generation >= 2);
    // Points that fall on pixel centres read one pixel of the result each, as sample_blurred does there: a run of
    // them on consecutive pixels of one row, or of one column (the result of a pass across the rows lies turned
    // by a quarter), is read from the cache in one call. Every other point goes through sample_blurred.
    int32_t k = 0;
    while (k < count)
    {
        int32_t column = 0, row = 0;
        if (!centre_pixel(x, y, column, row))
        {
            sample_points(rgba + 4 * std::ptrdiff_t(k), 1, x, dx, y,
                          [&](SampleRecord& record) { sample_blurred(record, context, key); });
            ++k;
            x += dx;
            continue;
        }
        // x advances by repeated addition, as sample_points steps. The second point sets the run's direction.
        int32_t n = 1;
        double next = x + dx;
        int32_t step_column = 1, step_row = 0;
        int32_t next_column = 0, next_row = 0;
        if (k + 1 < count && centre_pixel(next, y, next_column, next_row) && next_column == column &&
            (next_row == row + 1 || next_row == row - 1))
        {
            step_column = 0;
            step_row = next_row - row;
        }
        while (k + n < count)
        {
            double step = 0.0;
            const int64_t steady = steady_additions(next, dx, step);
            if (steady == 0)
            {
                if (!centre_pixel(next, y, next_column, next_row) || next_row != row + n * step_row ||
                    next_column != column + n * step_column)
                    break;
                next += dx;
                ++n;
                continue;
            }
            // The points the additions give, tested without waiting for one another.
            const int32_t limit = static_cast<int32_t>(std::min<int64_t>(count - k - n, steady));
            const int32_t passed = count_centre_run(next, step, limit, y, column + n * step_column, row + n * step_row,
                                                    step_column, step_row);
            next += static_cast<double>(passed) * step;
            n += passed;
            if (passed < limit)
                break;
        }
        double* out = rgba + 4 * std::ptrdiff_t(k);
        if (step_row == 0)
            m_caches[RESULT]->get_colors(out, n, column, row);
        else
            m_caches[RESULT]->get_column_colors(out, n, column, row, step_row);
        if (m_generation == 1)
            for (double* channel = out; channel != out + 4 * std::ptrdiff_t(n); ++channel)
                *channel = clamp_unit(*channel);
        k += n;
        x = next;
    }
    return true;
}


} // namespace PVNLib
