// The polygon pattern: one regular polygon or star centred in every cell of the unit grid, measured by the
// star measure on the point's offset from its cell's centre. Four generations stay registered:
//   Polygon4  the number of sides and the fit flag may both be driven by maps, per point;
//   Polygon3  the sides are read once per pass, the fit flag per point;
//   Polygon2  sides and "CompensateRadius" once per pass;
//   Polygon   as Polygon2, but a squash below 0.5 flattens the shape's v axis instead of its u axis.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

// The members of a generation, in declaration order: the ten that all share, then the current generation's fit
// radius and sides inputs, Polygon3's fit radius and the sector constants of the pass's sides, or the first two
// generations' compensate flag and those constants.
struct PolygonSharedMembers
{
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
};

template <int Generation>
struct PolygonMembers : PolygonSharedMembers
{
    bool m_compensate = true;
    Shapes::StarSector m_sector;
};

template <>
struct PolygonMembers<3> : PolygonSharedMembers
{
    BoolInput m_fit;
    Shapes::StarSector m_sector;
};

template <>
struct PolygonMembers<4> : PolygonSharedMembers
{
    BoolInput m_fit;
    IntegerInput m_sides;
};

template <int Generation>
class PolygonEngine : public MapEngine, private PolygonMembers<Generation>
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
        if constexpr (Generation == 1)
            this->m_bevel.update();
        this->m_background.update();
        this->m_radius.update();
        this->m_squash.update();
        this->m_star.update();
        this->m_inner.update();
        this->m_outer.update();
        this->m_bevel_width.update();
        this->m_rotation.update();
        this->m_colour.update();
        if constexpr (Generation != 1)
            this->m_bevel.update();
        if constexpr (Generation == 4)
        {
            // The sector constants follow the sides at every point.
            this->m_fit.update();
            this->m_sides.update();
        }
        else
        {
            if constexpr (Generation == 3)
                this->m_fit.update();
            this->m_sector = Shapes::StarSector::of(input(L"Sides").get_unsigned_value());
            if constexpr (Generation <= 2)
                this->m_compensate = input(L"CompensateRadius").get_bool_value();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        const uint32_t salt = get_checksum_salt();
        StarSector sector;
        if constexpr (Generation == 4)
            sector = StarSector::of(this->m_sides.sample(record, context, states, key));
        else
            sector = this->m_sector;
        bool fit = false;
        if constexpr (Generation >= 3)
            fit = this->m_fit.sample(record, context, states, key);
        else
            fit = this->m_compensate;

        double background[4];
        read_color(this->m_background, record, context, states, key, background);
        const double radius = this->m_radius.sample(record, context, states, key, false);
        const double squash = this->m_squash.sample(record, context, states, key, false);
        const double star = this->m_star.sample(record, context, states, key, false);
        StarFrame frame;
        if (!star_half_sizes(sector, radius * 0.5, squash, star, Generation == 1, frame))
        {
            outside(record, salt, background);
            return;
        }
        const double inner = this->m_inner.sample(record, context, states, key, false);
        const double outer = this->m_outer.sample(record, context, states, key, false);
        star_corners(inner, outer, frame);
        const double bevel = this->m_bevel_width.sample(record, context, states, key, false);

        const double fx = tile_coordinate(record.x);
        const double fy = tile_coordinate(record.y);
        double st;
        double ct;
        this->m_rotation.at(record, context, states, key, st, ct);
        const double pu = ct * fx + st * fy - ct * 0.5 - st * 0.5;
        const double pv = ct * fy - st * fx + st * 0.5 - ct * 0.5;
        polygon_result(record, context, states, key, this->m_colour, this->m_bevel, salt, background, sector, frame,
                       fit, bevel, pu, pv);
    }

protected:
    PolygonEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation))
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            this->m_colour = ColorInput(input(L"Color"));
            this->m_background = ColorInput(input(L"Background"));
            this->m_rotation = Shapes::TurnInput(input(L"Rotation"), true);
            this->m_radius = ValueInput(input(L"Radius"));
            this->m_squash = ValueInput(input(L"Squash"));
            this->m_bevel_width = ValueInput(input(L"BevelWidth"));
            this->m_inner = ValueInput(input(L"InnerRadius"));
            this->m_outer = ValueInput(input(L"OuterRadius"));
            this->m_star = ValueInput(input(L"StarFactor"));
            this->m_bevel = CurveInput(input(L"BevelCurve"));
            if constexpr (Generation >= 3)
                this->m_fit = BoolInput(input(L"FitRadius"));
            if constexpr (Generation == 4)
                this->m_sides = IntegerInput(input(L"Sides"));

            Shapes::apply_color_default(this->m_colour, defaults, {0.0, 128.0 / 255.0, 1.0, 1.0}, true);
            Shapes::apply_color_default(this->m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            this->m_rotation.point->set_real_ui_range(0.0, 3.6);
            this->m_rotation.apply_default(defaults, 0.0, 1);
            this->m_bevel_width.apply_default(defaults, 0.2, 1);
            this->m_outer.apply_default(defaults, 0.0, 1);
            this->m_inner.apply_default(defaults, 0.0, 1);
            this->m_star.apply_default(defaults, 0.0, 1);
            this->m_squash.point->set_real_ui_range(-1.0, 1.0);
            this->m_squash.apply_default(defaults, 0.5, 1);
            this->m_radius.apply_default(defaults, 1.0, 1);
            if constexpr (Generation == 4)
            {
                this->m_fit.apply_default(defaults, true);
                this->m_sides.apply_default(defaults, 5);
            }
            else if constexpr (Generation == 3)
            {
                this->m_fit.apply_default(defaults, true);
                input(L"Sides").apply_default_unsigned_value(defaults, 5);
            }
            else
            {
                input(L"Sides").apply_default_unsigned_value(defaults, 5);
                input(L"CompensateRadius").apply_default_bool_value(defaults, true);
            }
            Shapes::add_bevel_presets(this->m_bevel, defaults);
        });
    }
};

class Ngon final : public ComponentGeneration<PolygonEngine<1>, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Ngon2 final : public ComponentGeneration<PolygonEngine<2>, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Ngon3 final : public ComponentGeneration<PolygonEngine<3>, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Ngon4 final : public ComponentGeneration<PolygonEngine<4>, 4>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Ngon)
PVN_REGISTER_COMPONENT(Ngon2)
PVN_REGISTER_COMPONENT(Ngon3)
PVN_REGISTER_COMPONENT(Ngon4)
