// The refractions: the Source seen through a transparent relief given by "Height". Three probes of the height
// around the point (half a thousandth of a pixel away, read exactly, past the height's cache, under the Height
// point's own key) give the depth and the slope; a vertical line of sight bent at that slope by Snell's law
// with the index ratio 1 - "Refraction" moves the point along the slope by depth times tan of the bend.
// Three generations share one engine; they keep their own order of operations, which decides the last bits:
//   1: height read from the four channels as they come, Source read clamped;
//   2: height channels clamped to 0..1 first, Source read unclamped;
//   3: height in high dynamic range, only its negative channels raised to 0 (a negative depth is recorded in
//      the checksum), and the normal formed in another order.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "Zelk_Core/Math.h"

#include <limits>

namespace PVNLib
{

namespace
{

constexpr double SMALLEST_SLOPE = 1e-10;

double clamp_channel(double c)
{
    return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0;
}
double raise_negative(double c)
{
    return c < 0.0 ? 0.0 : c;
}

} // namespace

class RefractionEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        switch (generation)
        {
        case 1:
            return obsolete_class_info(L"Refraction", L"Refraction 1.017", CLASS_TYPE_MAP);
        case 2:
            return obsolete_class_info(L"Refraction2", L"Refraction 2.001", CLASS_TYPE_MAP);
        default:
            return current_class_info(L"Refraction3", L"Refraction", L"Processing", CLASS_TYPE_MAP);
        }
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t required = CONNECTION_POINT_REQUIRED;
        const uint32_t hdr = generation >= 2 ? CONNECTION_POINT_HDR : 0u;
        const InputDeclaration height = generation == 1
                                            ? InputDeclaration{L"Height", L"Height", CONNECTION_POINT_COLOR, required}
                                            : InputDeclaration{L"Height", L"Height", CONNECTION_POINT_GRAYSCALE,
                                                               required | CONNECTION_POINT_SAMPLABLE |
                                                                   (generation == 3 ? CONNECTION_POINT_HDR : 0u)};
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, required | hdr}, height, value_input(L"Refraction")},
            L"Source");
    }

    Perks get_own_perks() const override { return geometry_perks(false); }
    bool clamps_output() const override { return m_generation >= 2; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        m_height.update();
        m_refraction.update();
        m_step = 0.0005 / get_sampling_scale();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const double d = m_step;
        SampleRecord a = probe(record, -d, -d, context, states);
        if (m_generation == 3 && gray_value(a) < 0.0)
            merge_choice(record, 1);
        finish_probe(record, a);
        SampleRecord b = probe(record, d, -d, context, states);
        finish_probe(record, b);
        SampleRecord c = probe(record, -d, d, context, states);
        finish_probe(record, c);
        double nx;
        double ny;
        double depth;
        const double two_d = 2.0 * d;
        if (m_generation <= 2)
        {
            depth = height_sum(a) / 3.0;
            const double sx = depth - height_sum(b) / 3.0;
            const double sy = depth - height_sum(c) / 3.0;
            const double q = sx * sx + sy * sy + two_d * two_d;
            nx = 0.0;
            ny = 0.0;
            if (q != 0.0)
            {
                const double root = Zelk::Math::sqrt(q);
                nx = sx / root;
                ny = sy / root;
            }
        }
        else
        {
            depth = gray_value(a);
            const double gx = depth - gray_value(b);
            const double gy = depth - gray_value(c);
            const double l2 = two_d * two_d + (gy * gy + gx * gx);
            nx = gx;
            ny = gy;
            if (l2 != 0.0)
            {
                const double inverse = 1.0 / Zelk::Math::sqrt(l2);
                nx = gx * inverse;
                ny = gy * inverse;
            }
        }
        const double r = m_refraction.sample(record, context, states, key, false);
        double x = record.x;
        double y = record.y;
        if (depth >= SMALLEST_SLOPE)
        {
            const double s = Zelk::Math::sqrt(nx * nx + ny * ny);
            if (s >= SMALLEST_SLOPE)
            {
                const double a1 = Zelk::Math::asin(s);
                const double a2 = Zelk::Math::asin((1.0 - r) * s);
                const double t = Zelk::Math::tan(a2 - a1);
                if (m_generation <= 2)
                {
                    x = x + nx * depth * t;
                    y = y + ny * depth * t;
                }
                else
                {
                    x = x + nx * (depth * t);
                    y = y + ny * (depth * t);
                }
            }
        }
        sample_source_at(m_source, record, x, y, context, states, key, m_generation >= 2);
    }

protected:
    RefractionEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_source = ColorInput(input(L"Source"));
            m_height = ColorInput(input(L"Height"));
            m_refraction = ValueInput(input(L"Refraction"));
            m_height.point->set_perks(POINT_PERK_OWN_KEY);
            m_refraction.apply_default(params.get_defaults(), 0.6, 1);
            ConnectionPoint& height = input(L"Height");
            height.set_high_precision(true);
            height.set_derivative(true);
        });
    }

private:
    // The height source's own computation at the point moved by (dx, dy), under the Height point's identity.
    SampleRecord probe(const SampleRecord& record, double dx, double dy, SamplingContext& context,
                       const MetadataStack* states) const
    {
        SampleRecord fresh;
        fresh.x = record.x + dx;
        fresh.y = record.y + dy;
        if (m_height.map != nullptr)
            m_height.map->compute_sample(fresh, context, states, reinterpret_cast<uintptr_t>(m_height.point));
        else
        {
            fresh.red = m_height.color[0];
            fresh.green = m_height.color[1];
            fresh.blue = m_height.color[2];
            fresh.alpha = m_height.color[3];
        }
        return fresh;
    }

    // Brings a probe's channels into the generation's range and merges its checksum.
    void finish_probe(SampleRecord& record, SampleRecord& probe) const
    {
        double* const channels[4] = {&probe.red, &probe.green, &probe.blue, &probe.alpha};
        if (m_generation == 2)
            for (double* channel : channels)
                *channel = clamp_channel(*channel);
        else if (m_generation == 3)
            for (double* channel : channels)
                *channel = raise_negative(*channel);
        record.checksum = merge_sample_checksum(record.checksum, probe.checksum);
    }

    // Three times the grey of a probe: (R + G + B) * A.
    static double height_sum(const SampleRecord& probe) { return (probe.red + probe.green + probe.blue) * probe.alpha; }

    int m_generation;
    ColorInput m_source;
    ColorInput m_height;
    ValueInput m_refraction;
    // Half the distance between the probes, in units; set per pass.
    double m_step = std::numeric_limits<double>::quiet_NaN();
};

class Refract final : public ComponentGeneration<RefractionEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Refract2 final : public ComponentGeneration<RefractionEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Refract3 final : public ComponentGeneration<RefractionEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Refract)
PVN_REGISTER_COMPONENT(Refract2)
PVN_REGISTER_COMPONENT(Refract3)

} // namespace PVNLib
