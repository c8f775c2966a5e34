// The polygon pattern: one regular polygon or star centred in every cell of the unit grid, measured by the
// star measure on the point's offset from its cell's centre. Four generations stay registered:
//   Polygon4  the number of sides and the fit flag may both be driven by maps, per point;
//   Polygon3  the sides are read once per pass, the fit flag per point;
//   Polygon2  sides and "CompensateRadius" once per pass;
//   Polygon   as Polygon2, but a squash below 0.5 flattens the shape's v axis instead of its u axis.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

class PolygonEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        static const wchar_t* const names[] = {L"Polygon", L"Polygon2", L"Polygon3", L"Polygon4"};
        static const wchar_t* const displays[] = {L"Polygon 2.001", L"Polygon 6.002", L"Polygon 6.003", L"Polygon"};
        return Shapes::generation_class_info(generation, names, displays);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        using namespace Shapes;
        const uint32_t sides_flags = generation == 4 ? CONNECTION_POINT_SAMPLABLE : 0u;
        const InputDeclaration fit =
            generation >= 3
                ? InputDeclaration{L"FitRadius", L"Fit Radius", CONNECTION_POINT_BOOL, CONNECTION_POINT_SAMPLABLE}
                : InputDeclaration{L"CompensateRadius", L"Fit Radius", CONNECTION_POINT_BOOL, 0};
        return describe_shape({
            COLOR_INPUT,
            BACKGROUND_INPUT,
            shape_value(L"Radius", L"Radius"),
            shape_value(L"StarFactor", L"Star"),
            shape_value(L"Rotation", L"Rotation"),
            shape_value(L"Squash", L"Squash"),
            shape_value(L"OuterRadius", L"Outer Corners"),
            shape_value(L"InnerRadius", L"Inner Corners"),
            BEVEL_WIDTH_INPUT,
            {L"Sides", L"Sides", CONNECTION_POINT_UNSIGNED, sides_flags, 3, 100},
            fit,
            BEVEL_CURVE_INPUT,
        });
    }

    bool clamps_output() const override { return true; }
    Perks get_own_perks() const override { return Shapes::pattern_shape_perks(); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        if (m_generation == 1)
            m_bevel.update();
        m_background.update();
        m_radius.update();
        m_squash.update();
        m_star.update();
        m_inner.update();
        m_outer.update();
        m_bevel_width.update();
        m_rotation.update();
        m_colour.update();
        if (m_generation != 1)
            m_bevel.update();
        if (m_generation >= 3)
            m_fit.update();
        if (m_generation == 4)
        {
            // The sector constants follow the sides at every point.
            m_sides.update();
            return;
        }
        m_sector = Shapes::StarSector::of(m_sides.point->get_unsigned_value());
        if (m_generation <= 2)
            m_fit.constant = m_fit.point->get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        const uint32_t salt = get_checksum_salt();
        const Shapes::StarSector sector =
            m_generation == 4 ? StarSector::of(m_sides.sample(record, context, states, key)) : m_sector;
        bool fit = m_fit.constant;
        if (m_generation >= 3)
            fit = m_fit.sample(record, context, states, key);

        double background[4];
        read_color(m_background, record, context, states, key, background);
        const double radius = m_radius.sample(record, context, states, key, false);
        const double squash = m_squash.sample(record, context, states, key, false);
        const double star = m_star.sample(record, context, states, key, false);
        StarFrame frame;
        if (!star_half_sizes(sector, radius * 0.5, squash, star, m_generation == 1, frame))
        {
            outside(record, salt, background);
            return;
        }
        const double inner = m_inner.sample(record, context, states, key, false);
        const double outer = m_outer.sample(record, context, states, key, false);
        star_corners(inner, outer, frame);
        const double bevel = m_bevel_width.sample(record, context, states, key, false);

        const double fx = tile_coordinate(record.x);
        const double fy = tile_coordinate(record.y);
        double st;
        double ct;
        m_rotation.at(record, context, states, key, st, ct);
        const double pu = ct * fx + st * fy - ct * 0.5 - st * 0.5;
        const double pv = ct * fy - st * fx + st * 0.5 - ct * 0.5;
        polygon_result(record, context, states, key, m_colour, m_bevel, salt, background, sector, frame, fit, bevel, pu,
                       pv);
    }

protected:
    PolygonEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_colour = ColorInput(input(L"Color"));
            m_background = ColorInput(input(L"Background"));
            m_rotation = Shapes::TurnInput(input(L"Rotation"), true);
            m_radius = ValueInput(input(L"Radius"));
            m_squash = ValueInput(input(L"Squash"));
            m_bevel_width = ValueInput(input(L"BevelWidth"));
            m_inner = ValueInput(input(L"InnerRadius"));
            m_outer = ValueInput(input(L"OuterRadius"));
            m_star = ValueInput(input(L"StarFactor"));
            m_bevel = CurveInput(input(L"BevelCurve"));
            m_fit = BoolInput(input(generation >= 3 ? L"FitRadius" : L"CompensateRadius"));
            m_sides = IntegerInput(input(L"Sides"));

            Shapes::apply_color_default(m_colour, defaults, {0.0, 128.0 / 255.0, 1.0, 1.0}, true);
            Shapes::apply_color_default(m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            m_rotation.point->set_real_ui_range(0.0, 3.6);
            m_rotation.apply_default(defaults, 0.0, 1);
            m_bevel_width.apply_default(defaults, 0.2, 1);
            m_outer.apply_default(defaults, 0.0, 1);
            m_inner.apply_default(defaults, 0.0, 1);
            m_star.apply_default(defaults, 0.0, 1);
            m_squash.point->set_real_ui_range(-1.0, 1.0);
            m_squash.apply_default(defaults, 0.5, 1);
            m_radius.apply_default(defaults, 1.0, 1);
            if (generation >= 3)
            {
                m_fit.apply_default(defaults, true);
                m_sides.apply_default(defaults, 5);
            }
            else
            {
                m_sides.apply_default(defaults, 5);
                m_fit.apply_default(defaults, true);
            }
            Shapes::add_bevel_presets(m_bevel, defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_colour;
    ColorInput m_background;
    Shapes::TurnInput m_rotation;
    ValueInput m_radius;
    ValueInput m_squash;
    ValueInput m_bevel_width;
    ValueInput m_inner;
    ValueInput m_outer;
    ValueInput m_star;
    CurveInput m_bevel;
    // The fit flag ("CompensateRadius" read once per pass in the first two generations).
    BoolInput m_fit;
    // Read per point in the current generation; the older ones keep the constants of the pass's sides.
    IntegerInput m_sides;
    // The older generations' sector constants of the pass.
    Shapes::StarSector m_sector;
};

using Ngon = ComponentGeneration<PolygonEngine, 1>;
using Ngon2 = ComponentGeneration<PolygonEngine, 2>;
using Ngon3 = ComponentGeneration<PolygonEngine, 3>;
using Ngon4 = ComponentGeneration<PolygonEngine, 4>;

} // namespace PVNLib

PVN_REGISTER_GENERATIONS(PolygonEngine, 1, 2, 3, 4)
