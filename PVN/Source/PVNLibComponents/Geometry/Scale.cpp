// The scalings: the Source enlarged or shrunk about an origin measured in the frame of the "XY Anchor". A
// "Squash" below 0.5 pulls the vertical factor toward 0, above 0.5 the horizontal one; "Percentage" blends
// between no change and the full factors. Factors are kept away from 0 and the Source point is made finite, so
// no division by zero and no infinite point reach the Source. The first generation reads its anchor once per
// pass, the second per point.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "Zelk_Core/Math.h"

#include <limits>

namespace PVNLib
{

namespace
{

constexpr double SMALLEST_FACTOR = 2.220446049250313e-16;

// A factor no closer to 0 than 2^-52 (a NaN stays).
double away_from_zero(double k)
{
    return Zelk::Math::abs(k) <= SMALLEST_FACTOR ? SMALLEST_FACTOR : k;
}

// NaN and +infinity become the largest finite double, -infinity its negative.
double made_finite(double c)
{
    constexpr double LARGEST = std::numeric_limits<double>::max();
    if (c - c == 0.0)
        return c;
    return c < 0.0 ? -LARGEST : LARGEST;
}

} // namespace

class ScaleEngine : public OriginTransformEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return generation == 1 ? obsolete_class_info(L"Scale", L"Scale 6.003", CLASS_TYPE_MAP)
                               : current_class_info(L"Scale2", L"Scale", L"Transform", CLASS_TYPE_MAP);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_origin_transform({{scale_name(generation), L"Scale", CONNECTION_POINT_GRAYSCALE,
                                           CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE},
                                          value_input(L"Squash")},
                                         generation);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_scale.update();
        m_squash.update();
        update_origin_inputs();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        transform_sample(*this, m_source, record, context, states, key);
    }

    // The transform at the record's point, ending with read_at(record, x, y, hdr): Source read at (x, y).
    template <class ReadAt>
    void transform(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                   const ReadAt& read_at)
    {
        const XYAnchor anchor = origin_anchor_at(L"Scale", record, context, states, key);
        const double s = m_scale.sample(record, context, states, key, true);
        const double q = m_squash.sample(record, context, states, key, false);
        const double p = m_percentage.sample(record, context, states, key, false);
        const double mx = q < 0.5 ? 1.0 : 2.0 * (1.0 - q);
        const double my = q > 0.5 ? 1.0 : 2.0 * q;
        const double kx = away_from_zero(p * (s * mx - 1.0) + 1.0);
        const double ky = away_from_zero(p * (s * my - 1.0) + 1.0);
        double ox = 0.0;
        double oy = 0.0;
        origin_at(anchor, record, context, states, key, ox, oy);
        const double sx = made_finite((record.x - ox) / kx + ox);
        const double sy = made_finite((record.y - oy) / ky + oy);
        read_at(record, sx, sy, true);
    }

protected:
    ScaleEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : OriginTransformEngine(manager, params, describe(generation), generation, L"Scale")
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            take_origin_inputs(defaults);
            m_scale = ValueInput(input(scale_name(generation)));
            m_squash = ValueInput(input(L"Squash"));
            m_squash.point->set_real_ui_range(-1.0, 1.0);
            m_squash.apply_default(defaults, 0.5, 1);
            m_scale.apply_default(defaults, 0.33, 1);
            add_xy_anchor_items(m_mode, defaults);
        });
    }

private:
    static const wchar_t* scale_name(int generation) { return generation == 1 ? L"Scale" : L"Scale2"; }

    ValueInput m_scale;
    ValueInput m_squash;
};

class Scale final : public ComponentGeneration<ScaleEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Scale2 final : public ComponentGeneration<ScaleEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Scale)
PVN_REGISTER_COMPONENT(Scale2)

} // namespace PVNLib
