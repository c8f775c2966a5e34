// The free rectangle: one axis-aligned rectangle between two corner points placed in the frame of the XY
// anchor, with corners rounded by a fraction of its shorter half side; its depth is the distance to the edge
// of the rounded rectangle. Unlike the other shapes, an inside point merges the salt XOR 1 as well, and the
// bevel position is settled before the colour is read. Three generations stay registered:
//   FreeRectangle3  the anchor may be driven by a map, per point;
//   FreeRectangle2  the anchor is read once per pass;
//   FreeRectangle   as FreeRectangle2, with the composed colour kept within 0..1.
// The older two answer their perks by the anchor.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

class FreeRectangleEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        static const wchar_t* const names[] = {L"FreeRectangle", L"FreeRectangle2", L"FreeRectangle3"};
        static const wchar_t* const displays[] = {L"Free Rectangle 3.002", L"Free Rectangle 6.003", L"Free Rectangle"};
        return Shapes::generation_class_info(generation, names, displays);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        using namespace Shapes;
        return describe_shape({
            COLOR_INPUT,
            BACKGROUND_INPUT,
            shape_value(L"StartX", L"Start X", true),
            shape_value(L"StartY", L"Start Y", true),
            shape_value(L"EndX", L"End X", true),
            shape_value(L"EndY", L"End Y", true),
            shape_value(L"Corners", L"Corners"),
            BEVEL_WIDTH_INPUT,
            anchor_input(generation == 3),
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
        m_start_x.update();
        m_start_y.update();
        m_end_x.update();
        m_end_y.update();
        m_corners.update();
        m_bevel_width.update();
        m_background.update();
        m_colour.update();
        m_bevel.update();
        m_anchor.update(*this);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        using namespace Shapes;
        constexpr double e = SMALLEST_EXTENT;
        const uint32_t salt = get_checksum_salt();
        const XYAnchor anchor = m_anchor.at(record, context, states, key);
        const double x0 = m_start_x.sample(record, context, states, key, true);
        const double y0 = m_start_y.sample(record, context, states, key, true);
        const double x1 = m_end_x.sample(record, context, states, key, true);
        const double y1 = m_end_y.sample(record, context, states, key, true);
        const double corners = m_corners.sample(record, context, states, key, false);

        double xmin = x1 < x0 ? x1 : x0;
        double xmax = x1 < x0 ? x0 : x1;
        double ymin = y1 < y0 ? y1 : y0;
        double ymax = y1 < y0 ? y0 : y1;
        if (anchor.scaling)
        {
            xmin *= anchor.sx;
            xmax *= anchor.sx;
            ymin *= anchor.sy;
            ymax *= anchor.sy;
        }
        const double x = record.x;
        const double y = record.y;
        double m = 0.0;
        double h = 0.0;
        bool inside = y < ymax + e && x < xmax + e && x >= xmin - e && y >= ymin - e;
        if (inside)
        {
            const double height = ymax - ymin;
            const double width = xmax - xmin;
            h = 0.5 * (height < width ? height : width);
            const double r = corners * h;
            m = rounded_depth(x, y, xmin, xmax, ymin, ymax, r);
            inside = m > 0.0;
        }
        if (!inside)
        {
            m_background.sample(record, context, states, key, true);
            merge_choice(record, 1);
            return;
        }
        const double bevel = m_bevel_width.sample(record, context, states, key, false);
        double background[4];
        read_color(m_background, record, context, states, key, background);
        const double w = h * bevel;
        merge_choice(record, 1);
        const double t = bevel_position(record, salt, m, w);
        double c[4];
        read_color(m_colour, record, context, states, key, c);
        set_color(record, background);
        finish_inside(record, context, states, key, m_bevel, salt, c, background, t, m_generation == 1);
    }

protected:
    FreeRectangleEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_colour = ColorInput(input(L"Color"));
            m_background = ColorInput(input(L"Background"));
            m_start_x = ValueInput(input(L"StartX"));
            m_start_y = ValueInput(input(L"StartY"));
            m_end_x = ValueInput(input(L"EndX"));
            m_end_y = ValueInput(input(L"EndY"));
            m_corners = ValueInput(input(L"Corners"));
            m_bevel_width = ValueInput(input(L"BevelWidth"));
            m_bevel = CurveInput(input(L"BevelCurve"));

            Shapes::apply_color_default(m_colour, defaults, {0.2, 0.8, 0.0, 1.0});
            Shapes::apply_color_default(m_background, defaults, {1.0, 1.0, 1.0, 0.0});
            for (auto [value, setting] : {std::pair{&m_bevel_width, 0.2},
                                          {&m_corners, 0.2},
                                          {&m_end_y, 0.88},
                                          {&m_end_x, 0.77},
                                          {&m_start_y, 0.22},
                                          {&m_start_x, 0.11}})
                value->apply_default(defaults, setting, 1);
            m_anchor.bind(input(L"Mode"), defaults, generation == 3);
            Shapes::add_bevel_presets(m_bevel, defaults);
        });
    }

private:
    // The depth of (x, y), inside the box, in the rectangle whose corners are rounded with radius r: the
    // distance to the rounding circle in a corner zone, else to the nearest side.
    static double rounded_depth(double x, double y, double xmin, double xmax, double ymin, double ymax, double r)
    {
        constexpr double e = Shapes::SMALLEST_EXTENT;
        using Zelk::Math::abs;
        if (r != 0.0)
        {
            double cx = 0.0;
            double cy = 0.0;
            bool corner = true;
            if (y < ymin + r + e && x < xmin + r + e)
            {
                cx = xmin + r;
                cy = ymin + r;
            }
            else if (y < ymin + r + e && x < (xmax - r) + r + e && x >= xmax - r - e)
            {
                cx = xmax - r;
                cy = ymin + r;
            }
            else if (y >= ymax - r - e && x < xmin + r + e && y < (ymax - r) + r + e)
            {
                cx = xmin + r;
                cy = ymax - r;
            }
            else if (y < (ymax - r) + r + e && x < (xmax - r) + r + e && x >= xmax - r - e && y >= ymax - r - e)
            {
                cx = xmax - r;
                cy = ymax - r;
            }
            else
                corner = false;
            if (corner)
            {
                const double du = cx - x;
                const double dv = cy - y;
                return r - Zelk::Math::sqrt(du * du + dv * dv);
            }
        }
        double m = abs(x - xmin);
        const double sides[3] = {abs(xmax - x), abs(y - ymin), abs(ymax - y)};
        for (double d : sides)
            if (d < m)
                m = d;
        return m;
    }

    int m_generation;
    ColorInput m_colour;
    ColorInput m_background;
    ValueInput m_start_x;
    ValueInput m_start_y;
    ValueInput m_end_x;
    ValueInput m_end_y;
    ValueInput m_corners;
    ValueInput m_bevel_width;
    CurveInput m_bevel;
    Shapes::ShapeAnchor m_anchor;
};

class FreeRectangle final : public ComponentGeneration<FreeRectangleEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeRectangle2 final : public ComponentGeneration<FreeRectangleEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class FreeRectangle3 final : public ComponentGeneration<FreeRectangleEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(FreeRectangle)
PVN_REGISTER_COMPONENT(FreeRectangle2)
PVN_REGISTER_COMPONENT(FreeRectangle3)
