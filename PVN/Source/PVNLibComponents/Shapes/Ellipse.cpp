// The ellipse pattern: one ellipse centred in every cell of the unit grid, drawn as the free ellipse draws its
// body (no origin, no anchor).
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

class Ellipse final : public MapFrame<Ellipse>
{
public:
    Ellipse(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_colour = ColorInput(input(L"Color"));
            m_background = ColorInput(input(L"Background"));
            m_radius = ValueInput(input(L"Radius"));
            m_squash = ValueInput(input(L"Squash"));
            m_rotation = Shapes::TurnInput(input(L"Rotation"), false);
            m_bevel_width = ValueInput(input(L"BevelWidth"));
            m_bevel = CurveInput(input(L"BevelCurve"));

            Shapes::apply_color_default(m_colour, defaults, {1.0, 128.0 / 255.0, 0.0, 1.0}, true);
            Shapes::apply_color_default(m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            m_radius.apply_default(defaults, 1.0, 1);
            m_rotation.point->set_real_ui_range(0.0, 3.6);
            m_rotation.apply_default(defaults, 0.0, 1);
            m_squash.point->set_real_ui_range(-1.0, 1.0);
            m_squash.apply_default(defaults, 0.35, 1);
            m_bevel_width.apply_default(defaults, 0.2, 1);
            Shapes::add_bevel_presets(m_bevel, defaults);
        });
    }
    ~Ellipse() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = Shapes::shape_class_info(L"Ellipse", L"Ellipse", false);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        using namespace Shapes;
        return describe_shape({
            COLOR_INPUT,
            BACKGROUND_INPUT,
            shape_value(L"Radius", L"Radius"),
            shape_value(L"Rotation", L"Rotation"),
            shape_value(L"Squash", L"Squash"),
            BEVEL_WIDTH_INPUT,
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
        m_background.update();
        m_radius.update();
        m_squash.update();
        m_rotation.update();
        m_colour.update();
        m_bevel_width.update();
        m_bevel.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        const uint32_t salt = get_checksum_salt();
        double background[4];
        read_color(m_background, record, context, states, key, background);
        const double radius = m_radius.sample(record, context, states, key, false);
        const double squash = m_squash.sample(record, context, states, key, false);
        double hx;
        double hy;
        if (!ellipse_half_sizes(radius, squash, hx, hy))
        {
            outside(record, salt, background);
            return;
        }
        const double fx = tile_coordinate(record.x);
        const double fy = tile_coordinate(record.y);
        double s;
        double c;
        m_rotation.at(record, context, states, key, s, c);
        const double px = ((c * fx + s * fy) - c / 2.0 - s / 2.0) / hx;
        const double py = ((c * fy - s * fx) + s / 2.0 - c / 2.0) / hy;
        const double d = px * px + py * py;
        if (!(d < 1.0))
        {
            outside(record, salt, background);
            return;
        }
        inside(record, context, states, key, m_colour, m_bevel, salt, background, 1.0 - Zelk::Math::sqrt(d),
               [&] { return m_bevel_width.sample(record, context, states, key, false); });
    }

private:
    ColorInput m_colour;
    ColorInput m_background;
    ValueInput m_radius;
    ValueInput m_squash;
    Shapes::TurnInput m_rotation;
    ValueInput m_bevel_width;
    CurveInput m_bevel;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Ellipse)
