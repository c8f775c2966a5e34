#include "PVNLibComponents/Blurs/BlurBase.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLibComponents/Blurs/BlurCellSizes.h"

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
    const double pass_scale_x = std::max(ws, 1) / static_cast<double>(ws);
    const double pass_scale_y = std::max(hs, 1) / static_cast<double>(hs);
    m_tolerance = 1e-10 * s;
    const double limit = get_last_settings().optimize_blurs ? 40.0 : 0.0;
    // The second generation measures its radii in pass pixels.
    const double rx = m_generation == 2 ? radius_x * s * pass_scale_x : radius_x * s;
    const double ry = m_generation == 2 ? radius_y * s * pass_scale_y : radius_y * s;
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
        CacheStorage* storage = get_renderer().get_cache_storage();
        // The Source is a required input, so its record holds a map here: the connected one, or the point's
        // placeholder while nothing is connected.
        if (!read_directly)
            m_caches[SOURCE] = Zelk::SharedObjectRef<ColorBitmapCache>(
                new ColorBitmapCache(*map, m_source.point, source_options, source_scale_x, source_scale_y,
                                     get_last_settings().supersample_explicit_inputs, high, cell_a, p0, false,
                                     ColorBitmapCache::SAMPLING_BILINEAR));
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
        // No pass may keep reading a cache that is about to go.
        clear_inputs();
        Zelk::DeferredException ignored;
        release_caches(ignored);
        throw;
    }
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


} // namespace PVNLib
