// Bitmap Cache: renders whatever feeds "Source" once into a tiled colour cache (at the resolution, antialiasing,
// jittering and edge-only rendering of the Source's input cache settings) and answers every sample from it,
// unfiltered, bilinear or cubic B-spline. A source tied to the image passes straight through. Without a wrap
// any pixel is valid: the cache makes the cells a point needs wherever it lies.
#include "PVNLibComponents/Blurs/InputCacheBase.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <cmath>

namespace PVNLib
{

class BitmapCacheComponent : public InputCacheFrame<BitmapCacheComponent, InputCacheBase>
{
    using Frame = InputCacheFrame<BitmapCacheComponent, InputCacheBase>;

public:
    enum ResampleMode : uint32_t
    {
        RESAMPLE_NONE = 0,
        RESAMPLE_BILINEAR = 1,
        RESAMPLE_BICUBIC = 2,
    };

    BitmapCacheComponent(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        construct([&] {
            ConnectionPoint& resample = input(L"Resample");
            for (const wchar_t* item : {L"None", L"Bilinear", L"Bicubic"})
                resample.add_string(item);
            resample.apply_default_unsigned_value(params.get_defaults(), RESAMPLE_BILINEAR);
        });
    }
    ~BitmapCacheComponent() override { prepare_destruction(); }

    bool clamps_output() const override { return true; }
    Perks get_own_perks() const override
    {
        Perks perks = Frame::get_own_perks();
        perks[PERK_BLUR_RADIUS] = 0;
        return perks;
    }
    bool is_bitmap_based() const override
    {
        return has_caches() || (m_source.map != nullptr && m_source.map->is_bitmap_based());
    }

    void prepare(Renderer& renderer) override
    {
        Frame::prepare(renderer);
        if (is_changed())
            m_source.point->set_perks(POINT_PERK_OWN_KEY);
    }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        // Draft rendering caches coarsely: no edges-only rendering, antialiasing or jittering, a resolution of
        // at most 0.25.
        const InputCacheSettings settings = source_cache_settings(m_settings, get_last_settings().antialiasing_off);
        const int32_t wr = get_seamless_region_width();
        const int32_t hr = get_seamless_region_height();
        m_factor_x = std::max(std::round(settings.resolution * wr), 1.0) / wr;
        m_factor_y = std::max(std::round(settings.resolution * hr), 1.0) / hr;
        m_scale = get_sampling_scale();
        m_source.update();
        const bool seamless = get_last_settings().seamless;
        const BitmapCache::Size wrap = seamless ? BitmapCache::Size{wr, hr} : BitmapCache::Size{};
        const BitmapCache::Size cell = BitmapCache::calculate_cell_size({get_output_width(), get_output_height()});
        Zelk::DeferredException deferred;
        release_caches(deferred);
        deferred.raise_if_any();
        const uint32_t mode = input(L"Resample").get_unsigned_value();
        if (mode > RESAMPLE_BICUBIC)
            throw Zelk::StateError(L"Unexpected resample mode of bitmap cache component.");
        m_mode = mode;
        Map* map = m_source.map;
        if (map == nullptr || map->is_size_independent())
            return;
        m_caches[RESULT] = Zelk::SharedObjectRef<ColorBitmapCache>(
            new ColorBitmapCache(*map, m_source.point, to_rendering_options(settings), m_factor_x, m_factor_y,
                                 get_last_settings().supersample_explicit_inputs, needs_high_precision(), cell, wrap,
                                 false, ColorBitmapCache::SAMPLING_NEAREST));
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        (void)key;
        if (!has_caches())
        {
            read_through(record, context, states);
            return;
        }
        double x = record.x, y = record.y;
        wrap_point(x, y);
        const double cx = x * m_scale * m_factor_x - 0.5;
        const double cy = y * m_scale * m_factor_y - 0.5;
        if (!is_sample_point_valid(cx, cy))
        {
            mark_invalid(record);
            return;
        }
        ColorBitmapCache& cache = *m_caches[RESULT];
        double color[4];
        if (m_mode == RESAMPLE_NONE)
            cache.get_color(color, Zelk::Math::round_to_int(cx), Zelk::Math::round_to_int(cy), false);
        else
        {
            const int32_t ix = Zelk::Math::floor_to_int(cx);
            const int32_t iy = Zelk::Math::floor_to_int(cy);
            const double fx = std::fabs(cx - ix);
            const double fy = std::fabs(cy - iy);
            if (m_mode == RESAMPLE_BILINEAR)
            {
                double p00[4], p10[4], p01[4], p11[4];
                cache.get_color(p00, ix, iy, false);
                cache.get_color(p10, ix + 1, iy, false);
                cache.get_color(p01, ix, iy + 1, false);
                cache.get_color(p11, ix + 1, iy + 1, false);
                for (int c = 0; c < 4; ++c)
                {
                    const double top = p00[c] + (p10[c] - p00[c]) * fx;
                    const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
                    color[c] = top + (bottom - top) * fy;
                }
            }
            else
            {
                double weights[8];
                Utils::compute_bspline_weights(fx, fy, weights);
                for (double& channel : color)
                    channel = 0.0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                    {
                        double p[4];
                        cache.get_color(p, ix - 1 + i, iy - 1 + j, false);
                        for (int c = 0; c < 4; ++c)
                            color[c] += weights[i] * weights[4 + j] * p[c];
                    }
                color[3] = color[3] > 0.0 ? std::min(color[3], 1.0) : 0.0;
            }
        }
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"BitmapCache", L"Bitmap Cache", L"Advanced", PLACEMENT_OTHERS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"Resample", L"Filtering", CONNECTION_POINT_LIST, 0}},
            L"Source");
    }

private:
    void clear_inputs() override {}

    // The source's own computation at the point, under the Source point's key (or the constant colour).
    void read_through(SampleRecord& record, SamplingContext& context, const MetadataStack* states) const
    {
        if (m_source.map == nullptr)
        {
            m_source.sample(record, context, states, 0, true);
            return;
        }
        m_source.map->compute_sample(record, context, states, reinterpret_cast<uintptr_t>(m_source.point));
    }

    uint32_t m_mode = RESAMPLE_BILINEAR;
    double m_scale = 1.0;
    double m_factor_x = 1.0;
    double m_factor_y = 1.0;
};

PVN_REGISTER_COMPONENT(BitmapCacheComponent)

} // namespace PVNLib
