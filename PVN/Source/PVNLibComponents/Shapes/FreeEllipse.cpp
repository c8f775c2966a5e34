// The free ellipse: one ellipse at an origin placed in the frame of the XY anchor; its depth is 1 - the
// normalised distance from the centre and its bevel width the "BevelWidth" value itself. Three generations
// stay registered:
//   FreeEllipse3  the anchor may be driven by a map, per point;
//   FreeEllipse2  the anchor is read once per pass;
//   FreeEllipse   as FreeEllipse2, with origins read clamped, and perks that follow the anchor.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

class FreeEllipseEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        static const wchar_t* const names[] = {L"FreeEllipse", L"FreeEllipse2", L"FreeEllipse3"};
        static const wchar_t* const displays[] = {L"Free Ellipse 2.004", L"Free Ellipse 6.003", L"Free Ellipse"};
        return Shapes::generation_class_info(generation, names, displays);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        using namespace Shapes;
        return describe_shape({
            COLOR_INPUT,
            BACKGROUND_INPUT,
            shape_value(L"Radius", L"Radius", true),
            shape_value(L"OriginX", L"Origin X", true),
            shape_value(L"OriginY", L"Origin Y", true),
            shape_value(L"Rotation", L"Rotation"),
            shape_value(L"Squash", L"Squash"),
            BEVEL_WIDTH_INPUT,
            anchor_input(generation == 3),
            BEVEL_CURVE_INPUT,
        });
    }

    bool clamps_output() const override { return true; }

    Perks get_own_perks() const override { return Shapes::free_shape_perks(m_generation == 1 && m_anchor.scales()); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_background.update();
        m_radius.update();
        m_squash.update();
        m_origin_x.update();
        m_origin_y.update();
        m_rotation.update();
        m_colour.update();
        m_bevel_width.update();
        m_bevel.update();
        m_anchor.update(*this);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        const uint32_t salt = get_checksum_salt();
        const XYAnchor anchor = m_anchor.at(record, context, states, key);
        double background[4];
        read_color(m_background, record, context, states, key, background);
        const double radius = m_radius.sample(record, context, states, key, true);
        const double squash = m_squash.sample(record, context, states, key, false);
        double hx;
        double hy;
        if (!ellipse_half_sizes(radius, squash, hx, hy))
        {
            outside(record, salt, background);
            return;
        }
        const bool hdr_origin = m_generation != 1;
        const double x0 = m_origin_x.sample(record, context, states, key, hdr_origin);
        const double y0 = m_origin_y.sample(record, context, states, key, hdr_origin);
        double dx = record.x - x0;
        double dy = record.y - y0;
        if (anchor.scaling)
        {
            const double r = 1.0 / anchor.unit;
            dx = (record.x - anchor.sx * x0) * r;
            dy = (record.y - anchor.sy * y0) * r;
        }
        double s;
        double c;
        m_rotation.at(record, context, states, key, s, c);
        const double px = (c * dx + s * dy) / hx;
        const double py = (c * dy - s * dx) / hy;
        const double d = px * px + py * py;
        if (!(d < 1.0))
        {
            outside(record, salt, background);
            return;
        }
        inside(record, context, states, key, m_colour, m_bevel, salt, background, 1.0 - Zelk::Math::sqrt(d),
               [&] { return m_bevel_width.sample(record, context, states, key, false); });
    }

protected:
    FreeEllipseEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_colour = ColorInput(input(L"Color"));
            m_background = ColorInput(input(L"Background"));
            m_radius = ValueInput(input(L"Radius"));
            m_origin_x = ValueInput(input(L"OriginX"));
            m_origin_y = ValueInput(input(L"OriginY"));
            m_squash = ValueInput(input(L"Squash"));
            m_rotation = Shapes::TurnInput(input(L"Rotation"), false);
            m_bevel_width = ValueInput(input(L"BevelWidth"));
            m_bevel = CurveInput(input(L"BevelCurve"));

            Shapes::apply_color_default(m_colour, defaults, {1.0, 128.0 / 255.0, 0.0, 1.0});
            Shapes::apply_color_default(m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            m_radius.apply_default(defaults, 1.0, 1);
            m_origin_x.apply_default(defaults, 0.33, 1);
            m_origin_y.apply_default(defaults, 0.44, 1);
            m_rotation.point->set_real_ui_range(0.0, 3.6);
            m_rotation.apply_default(defaults, 0.0, 1);
            m_squash.point->set_real_ui_range(-1.0, 1.0);
            m_squash.apply_default(defaults, 0.35, 1);
            m_bevel_width.apply_default(defaults, 0.2, 1);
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
    ValueInput m_squash;
    Shapes::TurnInput m_rotation;
    ValueInput m_bevel_width;
    CurveInput m_bevel;
    Shapes::ShapeAnchor m_anchor;
};

class FreeEllipse final : public ComponentGeneration<FreeEllipseEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeEllipse2 final : public ComponentGeneration<FreeEllipseEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeEllipse3 final : public ComponentGeneration<FreeEllipseEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(FreeEllipse)
PVN_REGISTER_COMPONENT(FreeEllipse2)
PVN_REGISTER_COMPONENT(FreeEllipse3)
