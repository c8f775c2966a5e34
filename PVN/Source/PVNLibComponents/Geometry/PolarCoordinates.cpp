// Polar coordinates: "From Polar" reads the Source as a strip whose x is the angle around a centre (one turn
// over "Arc") and whose y is the distance from it (scaled by "Radius"), and shows it wrapped around the
// centre; "To Polar" unrolls the Source into that strip. The two are inverse to each other. The "XY Anchor"
// measures the origin and the centre and sets the length unit. The first generation has one point for both
// the strip's origin and the disc's centre; the second places them apart.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

constexpr double SMALLEST_LENGTH = 2.220446049250313e-16;

// A length no closer to 0 than 2^-52 (a NaN stays).
double length_away_from_zero(double v)
{
    return Zelk::Math::abs(v) <= SMALLEST_LENGTH ? SMALLEST_LENGTH : v;
}

} // namespace

class PolarCoordinatesEngine : public AnchoredEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return current_class_info(generation == 1 ? L"PolarCoordinates" : L"PolarCoordinates2",
                                  generation == 1 ? L"Polar Coordinates" : L"Polar Coordinates 2", L"Debug",
                                  CLASS_TYPE_MAP);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t hdr = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        ComponentInterfaceDescription description;
        declare_input(description,
                      {L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR});
        declare_input(description, {L"OriginX", L"Origin X", CONNECTION_POINT_GRAYSCALE, hdr});
        declare_input(description, {L"OriginY", L"Origin Y", CONNECTION_POINT_GRAYSCALE, hdr});
        if (generation == 2)
        {
            declare_input(description, {L"CenterX", L"Center X", CONNECTION_POINT_GRAYSCALE, hdr});
            declare_input(description, {L"CenterY", L"Center Y", CONNECTION_POINT_GRAYSCALE, hdr});
        }
        declare_input(description, {L"Arc", L"Arc Length(X)", CONNECTION_POINT_GRAYSCALE, hdr});
        declare_input(description, {L"Radius", L"Radius(Y)", CONNECTION_POINT_GRAYSCALE, hdr});
        declare_input(description, {L"Transform", L"Transform", CONNECTION_POINT_LIST, 0});
        declare_input(description, {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, 0});
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

    Perks get_own_perks() const override { return geometry_perks(m_generation == 1); }
    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_origin_x.update();
        m_origin_y.update();
        if (m_generation == 2)
        {
            m_centre_x.update();
            m_centre_y.update();
        }
        m_arc.update();
        m_radius.update();
        m_source.update();
        const uint32_t transform = input(L"Transform").get_unsigned_value();
        if (transform > 1)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Unexpected transformation mode %u in Polar Coordinates '%ls'.", transform, get_name().c_str()));
        m_to_polar = transform == 1;
        take_extent();
        m_anchor = anchor_of(input(L"Mode").get_unsigned_value(), L"Polar Coordinates");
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
        double ox = m_origin_x.sample(record, context, states, key, true);
        double oy = m_origin_y.sample(record, context, states, key, true);
        double cx = ox;
        double cy = oy;
        if (m_generation == 2)
        {
            cx = m_centre_x.sample(record, context, states, key, true);
            cy = m_centre_y.sample(record, context, states, key, true);
        }
        const double arc = length_away_from_zero(m_arc.sample(record, context, states, key, true));
        const double radius = length_away_from_zero(m_radius.sample(record, context, states, key, true));
        const bool scaling = m_anchor.scaling;
        const double unit = m_anchor.unit;
        if (scaling)
        {
            ox *= m_anchor.sx;
            oy *= m_anchor.sy;
            cx *= m_anchor.sx;
            cy *= m_anchor.sy;
        }
        double sx;
        double sy;
        if (!m_to_polar)
        {
            double dx = record.x - cx;
            double dy = record.y - cy;
            if (scaling)
            {
                dx *= 1.0 / unit;
                dy *= 1.0 / unit;
            }
            double theta = Zelk::Math::atan2(dy, dx);
            if (theta < 0.0)
                theta += Zelk::Math::TWO_PI;
            double a = arc * theta / Zelk::Math::TWO_PI;
            double b = 2.0 * (radius * Zelk::Math::sqrt(dx * dx + dy * dy));
            if (scaling)
            {
                a *= unit;
                b *= unit;
            }
            sx = ox + a;
            sy = oy + b;
        }
        else
        {
            double dx = record.x - ox;
            double dy = record.y - oy;
            if (scaling)
            {
                dx *= 1.0 / unit;
                dy *= 1.0 / unit;
            }
            const double theta = dx / arc * Zelk::Math::TWO_PI;
            const double rho = dy / radius * 0.5;
            double s = 0.0;
            double c = 1.0;
            Zelk::Math::sin_cos(theta, s, c);
            double u = c * rho;
            double v = rho * s;
            if (scaling)
            {
                u *= unit;
                v *= unit;
            }
            sx = cx + u;
            sy = cy + v;
        }
        read_at(record, sx, sy, true);
    }

protected:
    PolarCoordinatesEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : AnchoredEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            m_origin_x = ValueInput(input(L"OriginX"));
            m_origin_y = ValueInput(input(L"OriginY"));
            m_arc = ValueInput(input(L"Arc"));
            m_radius = ValueInput(input(L"Radius"));
            m_radius.apply_default(defaults, 1.0);
            m_arc.apply_default(defaults, 1.0);
            if (generation == 2)
            {
                m_centre_x = ValueInput(input(L"CenterX"));
                m_centre_y = ValueInput(input(L"CenterY"));
                m_centre_y.apply_default(defaults, 0.5);
                m_centre_x.apply_default(defaults, 0.5);
            }
            m_origin_y.apply_default(defaults, 0.0);
            m_origin_x.apply_default(defaults, 0.0);
            ConnectionPoint& transform = input(L"Transform");
            transform.add_string(L"From Polar");
            transform.add_string(L"To Polar");
            transform.apply_default_unsigned_value(defaults, 0);
            add_xy_anchor_items(input(L"Mode"), defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_source;
    ValueInput m_origin_x;
    ValueInput m_origin_y;
    ValueInput m_centre_x;
    ValueInput m_centre_y;
    ValueInput m_arc;
    ValueInput m_radius;
    bool m_to_polar = false;
};

class PolarCoordinates final : public ComponentGeneration<PolarCoordinatesEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class PolarCoordinates2 final : public ComponentGeneration<PolarCoordinatesEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(PolarCoordinates)
PVN_REGISTER_COMPONENT(PolarCoordinates2)

} // namespace PVNLib
