#include "PVNLibComponents/Blurs/PercentileBase.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLibComponents/Blurs/BlurCellSizes.h"
#include "PVNLibComponents/PixelCoordinates.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVNLib
{

PercentileBase::PercentileBase(ComponentManager* manager, const ComponentCreateParams& params,
                               const ComponentInterfaceDescription& description)
    : InputCacheBase(manager, params, description)
{
}

PercentileBase::~PercentileBase()
{
    prepare_destruction();
    // The caches still present go the result first, then the percentile input's, then the source's.
    for (int index : {RESULT, SECOND, SOURCE})
        m_caches[index].reset();
}

void PercentileBase::clear_inputs()
{
    m_implementation.reset_input();
    m_implementation.reset_percentile_input();
}

void PercentileBase::prepare(Renderer& renderer)
{
    InputCacheBase::prepare(renderer);
    if (!is_changed())
        return;
    uint32_t perks = 2;
    if (get_interface().has_connection_point(L"Radius") && input(L"Radius").get_real_value() == 0.0)
        perks = 1;
    m_source.point->set_perks(perks);
}

bool PercentileBase::is_bitmap_based() const
{
    if (m_supersampling)
        return false;
    if (!m_implementation.is_zero_radius())
        return true;
    return m_source.map != nullptr && m_source.map->is_bitmap_based();
}

void PercentileBase::initialize_percentile(const ValueInput* percentile_input, bool high_precision_histogram,
                                           bool supersampling, double percentile, double radius)
{
    const InputCacheSettings source_settings = source_cache_settings(m_settings, get_last_settings().antialiasing_off);
    const RenderDraftOptions source_options = to_rendering_options(source_settings);
    const int32_t ws = get_seamless_region_width();
    const int32_t hs = get_seamless_region_height();
    const double source_scale_x = std::max(std::round(source_settings.resolution * ws), 1.0) / ws;
    const double source_scale_y = std::max(std::round(source_settings.resolution * hs), 1.0) / hs;
    const double s = get_sampling_scale();
    m_size = s;
    m_supersampling = supersampling;
    m_tolerance = 1e-10 * s;
    const double threshold = get_last_settings().optimize_blurs ? 20.0 : 0.0;
    const double radius_pixels = s * radius;

    clear_inputs();
    m_implementation.set_radius(radius_pixels, threshold);
    if (m_implementation.is_zero_radius())
        return;

    const int32_t k = source_settings.antialiasing != 1 ? 1 : 0;
    m_margin = k;
    BitmapCache::Size source_cell, result_cell;
    const int32_t w0 = get_output_width();
    const int32_t h0 = get_output_height();
    const bool seamless = get_last_settings().seamless;
    if (seamless)
        source_cell = result_cell = BitmapCache::calculate_cell_size({w0, h0});
    else
    {
        // The sizes only decide how the work is cut into cells and what is held; the values are the same for
        // any.
        match_cell_sizes(BitmapCache::calculate_cell_size({w0 + 2 * k, h0 + 2 * k}), radius_pixels, radius_pixels,
                         source_cell, result_cell);
        search_percentile_cell_sizes(w0, h0, radius_pixels, needs_derivative(), source_cell, result_cell);
    }
    const BitmapCache::Size wrap = seamless ? BitmapCache::Size{ws, hs} : BitmapCache::Size{};
    // Only the result grid is twice as fine while supersampling: the source and percentile caches hold the
    // tile at its own resolution, so a doubled wrap would read past the tile instead of around it.
    const BitmapCache::Size result_wrap = supersampling ? BitmapCache::Size{2 * wrap.width, 2 * wrap.height} : wrap;

    Zelk::DeferredException deferred;
    release_caches(deferred);
    deferred.raise_if_any();
    try
    {
        const bool high = needs_high_precision();
        const bool stored = get_last_settings().supersample_explicit_inputs;
        InputCacheSettings percentile_settings = source_settings;
        percentile_settings.resolution = 1.0;
        const RenderDraftOptions percentile_options = to_rendering_options(percentile_settings);
        Map* map = m_source.map;
        if (map != nullptr && map->is_bitmap_based())
            m_implementation.set_input_map(map, m_source.point);
        else if (map != nullptr)
        {
            m_caches[SOURCE] = Zelk::SharedObjectRef<ColorBitmapCache>(
                new ColorBitmapCache(*map, m_source.point, source_options, source_scale_x, source_scale_y, stored, high,
                                     source_cell, wrap, false, ColorBitmapCache::SAMPLING_BILINEAR));
            m_implementation.set_input_cache(m_caches[SOURCE].get());
        }
        if (percentile_input != nullptr && percentile_input->map != nullptr)
        {
            Map* percentile_map = percentile_input->map;
            if (percentile_map->is_bitmap_based())
                m_implementation.set_percentile_input_map(percentile_map, percentile_input->point);
            else
            {
                m_caches[SECOND] = Zelk::SharedObjectRef<ColorBitmapCache>(
                    new ColorBitmapCache(*percentile_map, percentile_input->point, percentile_options, 1.0, 1.0, stored,
                                         high, source_cell, wrap, false, ColorBitmapCache::SAMPLING_NEAREST));
                m_implementation.set_percentile_input_cache(m_caches[SECOND].get());
            }
        }
        m_caches[RESULT] = Zelk::SharedObjectRef<ColorBitmapCache>(new ColorBitmapCache(
            get_renderer().get_cache_storage(), &PercentileImplementation::fill_callback, &m_implementation,
            percentile_options, 1.0, 1.0, high, result_cell, result_wrap, false, ColorBitmapCache::SAMPLING_NEAREST));
    }
    catch (...)
    {
        Zelk::DeferredException ignored;
        release_caches(ignored);
        throw;
    }
    m_implementation.select_implementation(high_precision_histogram, supersampling, percentile);
    const double largest = m_implementation.get_largest_radius(result_cell.width, needs_high_precision());
    if (!(m_implementation.get_radius() <= largest))
    {
        clear_inputs();
        Zelk::DeferredException ignored;
        release_caches(ignored);
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Radius of %g pixels in component '%ls' is above the largest supported radius of %g pixels.",
            m_implementation.get_radius(), get_name().c_str(), largest));
    }
}

void PercentileBase::read_pixel(double (&color)[4], int32_t x, int32_t y) const
{
    ColorBitmapCache& cache = *m_caches[RESULT];
    if (!m_supersampling)
    {
        cache.get_color(color, x, y, true);
        return;
    }
    // The result holds twice the resolution: a pixel is the mean of its 2 x 2 result pixels.
    const int32_t points[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (const auto& p : points)
    {
        double c[4];
        cache.get_color(c, 2 * x + p[0], 2 * y + p[1], true);
        for (int k = 0; k < 4; ++k)
            sum[k] += c[k];
    }
    for (int k = 0; k < 4; ++k)
        color[k] = sum[k] * 0.25;
}

void PercentileBase::sample_percentile(SampleRecord& record, SamplingContext& context, uint64_t key)
{
    if (m_implementation.is_zero_radius() || !m_caches[RESULT])
    {
        m_source.sample(record, context, nullptr, key, false);
        return;
    }
    double x = record.x, y = record.y;
    wrap_point(x, y);
    const double qx = m_size * x - 0.5;
    const double qy = m_size * y - 0.5;
    if (!is_sample_point_valid(qx, qy))
    {
        mark_invalid(record);
        return;
    }
    int32_t ix = floor_within_reach(qx);
    int32_t iy = floor_within_reach(qy);
    const double fx = std::fabs(qx - ix);
    const double fy = std::fabs(qy - iy);
    const double t = m_tolerance;
    double result[4];
    const bool column_found = fx <= t || fx >= 1.0 - t;
    const bool row_found = fy <= t || fy >= 1.0 - t;
    if (column_found && row_found)
        read_pixel(result, fx <= t ? ix : ix + 1, fy <= t ? iy : iy + 1);
    else if (needs_derivative())
    {
        double weights[8];
        Utils::compute_bspline_weights(fx, fy, weights);
        for (double& channel : result)
            channel = 0.0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                double p[4];
                read_pixel(p, ix - 1 + i, iy - 1 + j);
                for (int c = 0; c < 4; ++c)
                    result[c] += weights[i] * weights[4 + j] * p[c];
            }
    }
    else
    {
        double p00[4], p10[4], p01[4], p11[4];
        read_pixel(p00, ix, iy);
        read_pixel(p10, ix + 1, iy);
        read_pixel(p01, ix, iy + 1);
        read_pixel(p11, ix + 1, iy + 1);
        for (int c = 0; c < 4; ++c)
        {
            const double top = p00[c] + (p10[c] - p00[c]) * fx;
            const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
            result[c] = top + (bottom - top) * fy;
        }
    }
    record.red = result[0] > 1.0 ? 1.0 : (result[0] > 0.0 ? result[0] : 0.0);
    record.green = result[1] > 1.0 ? 1.0 : (result[1] > 0.0 ? result[1] : 0.0);
    record.blue = result[2] > 1.0 ? 1.0 : (result[2] > 0.0 ? result[2] : 0.0);
    record.alpha = result[3] > 1.0 ? 1.0 : (result[3] > 0.0 ? result[3] : 0.0);
}

} // namespace PVNLib
