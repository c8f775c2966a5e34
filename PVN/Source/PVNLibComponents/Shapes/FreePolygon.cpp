// The free polygon: one regular polygon or star at an origin placed in the frame of the XY anchor, measured by
// the star measure on the point's offset from that origin in the anchor's unit. Three generations stay
// registered:
//   FreePolygon3  sides, anchor and fit flag may be driven by maps, per point;
//   FreePolygon2  sides and anchor are read once per pass, the fit flag per point;
//   FreePolygon   sides, anchor and "CompensateRadius" once per pass.
// The older two answer their perks by the anchor.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

class FreePolygonEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        static const wchar_t* const names[] = {L"FreePolygon", L"FreePolygon2", L"FreePolygon3"};
        static const wchar_t* const displays[] = {L"Free Polygon 6.002", L"Free Polygon 6.003", L"Free Polygon"};
        return Shapes::generation_class_info(generation, names, displays);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        using namespace Shapes;
        const bool current = generation == 3;
        const InputDeclaration fit =
            generation >= 2
                ? InputDeclaration{L"FitRadius", L"Fit Radius", CONNECTION_POINT_BOOL, CONNECTION_POINT_SAMPLABLE}
                : InputDeclaration{L"CompensateRadius", L"Fit Radius", CONNECTION_POINT_BOOL, 0};
        return describe_shape({
            COLOR_INPUT,
            BACKGROUND_INPUT,
            shape_value(L"Radius", L"Radius", true),
            shape_value(L"OriginX", L"Origin X", true),
            shape_value(L"OriginY", L"Origin Y", true),
            shape_value(L"StarFactor", L"Star"),
            shape_value(L"Rotation", L"Rotation"),
            shape_value(L"Squash", L"Squash"),
            shape_value(L"OuterRadius", L"Outer Corners"),
            shape_value(L"InnerRadius", L"Inner Corners"),
            BEVEL_WIDTH_INPUT,
            {L"Sides", L"Sides", CONNECTION_POINT_UNSIGNED, current ? CONNECTION_POINT_SAMPLABLE : 0u, 3, 100},
            fit,
            anchor_input(current),
            BEVEL_CURVE_INPUT,
        });
    }

    bool clamps_output() const override { return true; }

    Perks get_own_perks() const override { return Shapes::free_shape_perks(m_generation != 3 && m_anchor.scales()); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_background.update();
        m_radius.update();
        m_squash.update();
        m_star.update();
        m_inner.update();
        m_outer.update();
        m_bevel_width.update();
        m_origin_x.update();
        m_origin_y.update();
        m_rotation.update();
        m_colour.update();
        m_bevel.update();
        if (m_generation >= 2)
            m_fit.update();
        if (m_generation == 3)
        {
            // The sector constants follow the sides at every point.
            m_anchor.update(*this);
            m_sides.update();
            return;
        }
        const uint32_t sides = input(L"Sides").get_unsigned_value();
        if (m_generation == 1)
            m_fit.constant = m_fit.point->get_bool_value();
        m_sector = Shapes::StarSector::of(sides);
        m_anchor.update(*this);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        const uint32_t salt = get_checksum_salt();
        const StarSector sector =
            m_generation == 3 ? StarSector::of(m_sides.sample(record, context, states, key)) : m_sector;
        const XYAnchor anchor = m_anchor.at(record, context, states, key);
        bool fit = m_fit.constant;
        if (m_generation >= 2)
            fit = m_fit.sample(record, context, states, key);

        double background[4];
        read_color(m_background, record, context, states, key, background);
        const double radius = m_radius.sample(record, context, states, key, true);
        const double squash = m_squash.sample(record, context, states, key, false);
        const double star = m_star.sample(record, context, states, key, false);
        double h = radius * 0.5;
        if (Zelk::Math::abs(h) <= SMALLEST_EXTENT)
            h = SMALLEST_EXTENT;
        StarFrame frame;
        if (!star_half_sizes(sector, h, squash, star, false, frame))
        {
            outside(record, salt, background);
            return;
        }
        const double inner = m_inner.sample(record, context, states, key, false);
        const double outer = m_outer.sample(record, context, states, key, false);
        const double bevel = m_bevel_width.sample(record, context, states, key, false);
        const double x0 = m_origin_x.sample(record, context, states, key, true);
        const double y0 = m_origin_y.sample(record, context, states, key, true);
        star_corners(inner, outer, frame);
        double dx = record.x - x0;
        double dy = record.y - y0;
        if (anchor.scaling)
        {
            const double r = 1.0 / anchor.unit;
            dx = r * (record.x - anchor.sx * x0);
            dy = r * (record.y - anchor.sy * y0);
        }
        double st;
        double ct;
        m_rotation.at(record, context, states, key, st, ct);
        const double pu = ct * dx + st * dy;
        const double pv = ct * dy - st * dx;
        polygon_result(record, context, states, key, m_colour, m_bevel, salt, background, sector, frame, fit, bevel, pu,
                       pv);
    }

protected:
    FreePolygonEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_colour = ColorInput(input(L"Color"));
            m_background = ColorInput(input(L"Background"));
            m_radius = ValueInput(input(L"Radius"));
            m_origin_x = ValueInput(input(L"OriginX"));
            m_origin_y = ValueInput(input(L"OriginY"));
            m_rotation = Shapes::TurnInput(input(L"Rotation"), true);
            m_squash = ValueInput(input(L"Squash"));
            m_bevel_width = ValueInput(input(L"BevelWidth"));
            m_inner = ValueInput(input(L"InnerRadius"));
            m_outer = ValueInput(input(L"OuterRadius"));
            m_star = ValueInput(input(L"StarFactor"));
            m_bevel = CurveInput(input(L"BevelCurve"));
            m_fit = BoolInput(input(generation >= 2 ? L"FitRadius" : L"CompensateRadius"));
            m_sides = IntegerInput(input(L"Sides"));

            Shapes::apply_color_default(m_colour, defaults, {0.0, 128.0 / 255.0, 1.0, 1.0});
            m_rotation.point->set_real_ui_range(0.0, 3.6);
            m_rotation.apply_default(defaults, 0.0, 1);
            m_origin_y.apply_default(defaults, 0.44, 1);
            m_origin_x.apply_default(defaults, 0.33, 1);
            m_bevel_width.apply_default(defaults, 0.2, 1);
            m_outer.apply_default(defaults, 0.0, 1);
            m_inner.apply_default(defaults, 0.0, 1);
            m_star.apply_default(defaults, 0.0, 1);
            m_squash.point->set_real_ui_range(-1.0, 1.0);
            m_squash.apply_default(defaults, 0.5, 1);
            m_radius.apply_default(defaults, 1.0, 1);
            Shapes::apply_color_default(m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            m_fit.apply_default(defaults, true);
            m_sides.apply_default(defaults, 5);
            m_anchor.bind(input(L"Mode"), defaults, generation == 3);
            Shapes::add_bevel_presets(m_bevel, defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_colour;
    ColorInput m_background;
    ValueInput m_radius;
    ValueInput m_origin_x;
    ValueInput m_origin_y;
    Shapes::TurnInput m_rotation;
    ValueInput m_squash;
    ValueInput m_bevel_width;
    ValueInput m_inner;
    ValueInput m_outer;
    ValueInput m_star;
    CurveInput m_bevel;
    BoolInput m_fit;
    Shapes::ShapeAnchor m_anchor;
    // Read per point in the current generation; the older ones keep the pass's sector constants.
    IntegerInput m_sides;
    Shapes::StarSector m_sector;
};

class FreeNgon final : public ComponentGeneration<FreePolygonEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeNgon2 final : public ComponentGeneration<FreePolygonEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeNgon3 final : public ComponentGeneration<FreePolygonEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(FreeNgon)
PVN_REGISTER_COMPONENT(FreeNgon2)
PVN_REGISTER_COMPONENT(FreeNgon3)
