// Base of the components that read the render job's source picture (the image and the selection): the
// mapping of sample points onto the picture, stretched over the output or, in the particle scaling mode of
// the older generations, fitted into the unit square; the pixel snap, bilinear and cubic B-spline
// interpolation; the set-up of a pass from the data exchange and its image revision; the bound record; and
// the "ScalingMode" property of the scalable generations.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Imaging/BitmapCache.h"

#include "Zelk_Core/Math.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

class DataExchange;

// Runs when a pass finds a new image revision of the data exchange that the component was not told of:
// reports the change to the component and what it feeds, prepares it again and runs the map's base
// initialisation. Fails a check with the given message and source file when the component still does not
// count as changed (for instance while change notifications are held back).
void reinitialize_after_unnoticed_change(Map& map, Renderer& renderer,
                                         const SamplableComponent::SampleFlowValues& flow_values,
                                         const wchar_t* message, const char* source_file, unsigned line);

class ExchangeInputMap : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    enum ScalingMode : uint32_t
    {
        SCALING_BACKGROUND = 0,
        SCALING_PARTICLE = 1,
    };

    ~ExchangeInputMap() override;

    void release() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;

    Perks get_own_perks() const override;
    // Tied to the source image, except in the particle mode (which follows the filter's Size).
    bool is_size_independent() const override;
    bool is_bitmap_based() const override;
    bool can_generate_bounds(const MapBound& bound) const override { return true; }
    bool generate_bound() const override;

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;

    uint32_t get_scaling_mode() const { return m_scaling_mode; }
    double get_scale_x() const { return m_scale_x; }
    double get_scale_y() const { return m_scale_y; }

    // Component schema of the scalable generations: the base items and the required "ScalingMode" item.
    static void create_scalable_component_schema(Serialization::Schema& item);

protected:
    // scalable: the generation with the "ScalingMode" property, whose messages name class_name;
    // unnoticed_message and source_file: the text and file of the unnoticed-change check.
    ExchangeInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable,
                     const wchar_t* class_name, const wchar_t* unnoticed_message, const char* source_file);

    // Whether the exchange's working caches are those held from the last full set-up.
    virtual bool holds_working_data(DataExchange& exchange) const = 0;
    // Takes the exchange's working caches (and whatever else the class reads) at a full set-up.
    virtual void take_working_data(DataExchange& exchange, int32_t width, int32_t height) = 0;
    virtual void forget_working_data() = 0;
    // The cache that the workers read, or null.
    virtual BitmapCache* get_working_cache() const = 0;

    bool is_particle() const { return m_scalable && m_scaling_mode == SCALING_PARTICLE; }
    bool is_mirrored() const { return m_mirror; }
    DataExchange* get_held_exchange() const { return m_exchange; }

    // Maps the record's point onto the picture and interpolates N channels read by read(i, j, values);
    // finish(record, values) writes the colour. Points outside the particle square give transparent black,
    // invalid points opaque magenta, each with its code folded into the record's checksum.
    template <int N, class Read, class Finish>
    void sample_picture(SampleRecord& record, const Read& read, const Finish& finish) const
    {
        double x = record.x;
        double y = record.y;
        const uint32_t salt = get_checksum_salt();
        const bool particle = is_particle();
        if (particle)
        {
            const double u = x - m_margin_x;
            const double v = y - m_margin_y;
            if (u > 1.0 - 2.0 * m_margin_x || v < 0.0 || u < 0.0 || v > 1.0 - 2.0 * m_margin_y)
            {
                record.red = record.green = record.blue = record.alpha = 0.0;
                record.checksum = merge_sample_checksum(record.checksum, salt);
                return;
            }
            x = u;
            y = v;
        }
        const double px = x * m_scale_x - 0.5;
        const double py = y * m_scale_y - 0.5;
        if (!is_sample_point_valid(px, py))
        {
            record.red = 1.0;
            record.green = 0.0;
            record.blue = 1.0;
            record.alpha = 1.0;
            record.checksum = merge_sample_checksum(record.checksum, salt ^ 1u);
            return;
        }
        const int32_t ix = Zelk::Math::floor_to_int(px);
        const int32_t iy = Zelk::Math::floor_to_int(py);
        const double fx = std::abs(px - ix);
        const double fy = std::abs(py - iy);
        if (particle)
        {
            const uint32_t hash =
                ((static_cast<uint32_t>(ix) * 702395077u) ^ (static_cast<uint32_t>(iy) * 915488749u)) + 1u;
            record.checksum = merge_sample_checksum(record.checksum, hash ^ salt);
        }

        double values[N];
        const double e = m_snap_tolerance;
        if ((fx <= e || fx >= 1.0 - e) && (fy <= e || fy >= 1.0 - e))
        {
            read(fx <= e ? ix : ix + 1, fy <= e ? iy : iy + 1, values);
            finish(record, values);
            return;
        }
        double p[N];
        if (needs_derivative())
        {
            double weights[8];
            Utils::compute_bspline_weights(fx, fy, weights);
            for (int c = 0; c < N; ++c)
                values[c] = 0.0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                {
                    read(ix - 1 + i, iy - 1 + j, p);
                    const double w = weights[i] * weights[4 + j];
                    for (int c = 0; c < N; ++c)
                        values[c] += w * p[c];
                }
        }
        else
        {
            double p10[N];
            double p01[N];
            double p11[N];
            read(ix, iy, p);
            read(ix + 1, iy, p10);
            read(ix, iy + 1, p01);
            read(ix + 1, iy + 1, p11);
            for (int c = 0; c < N; ++c)
            {
                const double top = p[c] + fx * (p10[c] - p[c]);
                const double bottom = p01[c] + fx * (p11[c] - p01[c]);
                values[c] = top + fy * (bottom - top);
            }
        }
        finish(record, values);
    }

private:
    // ArgumentError "Invalid scaling mode value = %d in <class> component '%ls'" for a stored mode other
    // than 0 or 1.
    void check_scaling_mode() const;

    bool m_scalable;
    std::wstring m_class_name;
    const wchar_t* m_unnoticed_message;
    const char* m_source_file;
    std::vector<std::wstring> m_captions;
    uint32_t m_scaling_mode = SCALING_BACKGROUND;
    int32_t m_image_revision = 0;
    double m_scale_x = 1.0;
    double m_scale_y = 1.0;
    double m_margin_x = 0.0;
    double m_margin_y = 0.0;
    double m_snap_tolerance = 0.0;
    bool m_mirror = true;
    DataExchange* m_exchange = nullptr;
};

} // namespace PVNLib
