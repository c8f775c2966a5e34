// Circular arc curves: inside the window Start..End the argument is bent along an arc of a circle, sagging
// below the diagonal for "Sector" under one half and bulging above it over one half; below the window the
// result is 0, above it 1, scaled into Minimum..Maximum. The current generation (stored as
// "CircularArcCurve2") lets a map drive "Invert"; both generations share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

#include <utility>

namespace PVNLib
{

namespace
{

// The arc of one sector value: l = 2 s - 1 and the ends (o, r) and (r, o) of the arc on the unit circle.
struct Arc
{
    explicit Arc(double sector) : l(sector + sector - 1.0)
    {
        if (l == 0.0)
            return;
        const double a = (1.0 - Zelk::Math::abs(l)) * 0.7853981633974483;
        o = Zelk::Math::sin(a);
        r = Zelk::Math::sin(HALF_PI - a);
    }

    // The shape value at m in 0..1.
    double shape(double m) const
    {
        if (l == 0.0)
            return m;
        if (l < 0.0)
        {
            const double p = m * (r - o) + o;
            const double u = (Zelk::Math::sqrt(1.0 - p * p) - r) / (o - r);
            if (u < 0.0)
                return 0.0;
            return u > 1.0 ? 1.0 : (u == u ? u : 0.0);
        }
        const double p = (r - o) * (1.0 - m) + o;
        const double u = (Zelk::Math::sqrt(1.0 - p * p) - r) / (o - r);
        if (u < 0.0)
            return 1.0;
        return u > 1.0 ? 0.0 : (u == u ? 1.0 - u : 1.0);
    }

    double l;
    double o = 0.0;
    double r = 0.0;
};

} // namespace

class ArcCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_sector.update();
        m_minimum.update();
        m_maximum.update();
        m_start.update();
        m_end.update();
        m_invert.update();
        // The sines of a constant sector are the same for every sample.
        m_constant_arc = Arc(m_sector.constant);
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        // An unconnected "Invert" reads nothing and merges nothing, so the old generation's setting fits here.
        const bool invert = m_invert.sample(record, context, states, key);
        const uint32_t salt = get_checksum_salt();
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        order_range(record, salt, lo, hi);
        double start = m_start.sample(record, context, states, key, false);
        double end = m_end.sample(record, context, states, key, false);
        order_range(record, salt, start, end);
        const double x = record.t;
        double t;
        if (x <= start)
        {
            t = 0.0;
            merge_choice(record, salt ^ 1u);
        }
        else if (x > end)
        {
            t = 1.0;
            merge_choice(record, salt ^ 2u);
        }
        else
        {
            const double m = (x - start) / (end - start);
            if (m_sector.map == nullptr)
                t = m_constant_arc.shape(m);
            else
                t = Arc(m_sector.sample(record, context, states, key, false)).shape(m);
        }
        if (invert)
            t = 1.0 - t;
        record.value = (hi - lo) * t + lo;
    }

protected:
    ArcCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description)
        : CurveComponent(manager, params, description), m_sector(input_point(*this, L"Sector")),
          m_maximum(input_point(*this, L"Maximum")), m_minimum(input_point(*this, L"Minimum")),
          m_end(input_point(*this, L"End")), m_start(input_point(*this, L"Start")),
          m_invert(input_point(*this, L"Invert"))
    {
        construct_curve(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_sector.point->set_real_ui_range(-0.9, 0.9);
            const std::pair<ValueInput*, double> values[] = {
                {&m_sector, 0.9}, {&m_minimum, 0.0}, {&m_maximum, 1.0}, {&m_start, 0.0}, {&m_end, 1.0}};
            for (const auto& [input, value] : values)
            {
                input->constant = value;
                input->point->apply_default_real_value(defaults, value);
                input->point->set_perks(1);
            }
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

    static ComponentInterfaceDescription describe(uint32_t invert_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Sector", L"Sector", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Start", L"Start", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"End", L"End", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Minimum", L"Minimum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Maximum", L"Maximum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Invert", L"Invert", CONNECTION_POINT_BOOL, invert_flags);
        description.set_default_connection(L"Sector", DEFAULT_MAP);
        return description;
    }

private:
    ValueInput m_sector;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
    Arc m_constant_arc{0.9};
};

PVN_CURVE_GENERATION(ArcCurve, ArcCurveEngine, L"CircularArcCurve", L"Circular Arc 6.002", L"Obsolete", (0))
PVN_CURVE_GENERATION(ArcCurve2, ArcCurveEngine, L"CircularArcCurve2", L"Circular Arc", L"Curves", (16))

} // namespace PVNLib
