// Circular arc curves: inside the window Start..End the argument is bent along an arc of a circle, sagging
// below the diagonal for "Sector" under one half and bulging above it over one half; below the window the
// result is 0, above it 1, scaled into Minimum..Maximum. The current generation (stored as
// "CircularArcCurve2") lets a map drive "Invert"; both generations share the engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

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
        r = Zelk::Math::sin(Curves::HALF_PI - a);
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

class ArcCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"CircularArcCurve", L"Circular Arc 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"CircularArcCurve2", L"Circular Arc", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({value_input(L"Sector"), value_input(L"Start"), value_input(L"End"),
                                value_input(L"Minimum"), value_input(L"Maximum"),
                                bool_input(L"Invert", generation != 1)},
                               L"Sector");
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_sector.update();
        m_minimum.update();
        m_maximum.update();
        m_start.update();
        m_end.update();
        if (m_invert_is_input)
            m_invert.update();
        else
            m_invert_flag = input(L"Invert").get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert_is_input ? m_invert.sample(record, context, states, key) : m_invert_flag;
        const uint32_t salt = get_checksum_salt();
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, salt, lo, hi);
        double start = m_start.sample(record, context, states, key, false);
        double end = m_end.sample(record, context, states, key, false);
        Curves::order_pair(record, salt, start, end);
        const double x = record.t;
        double t;
        if (x <= start)
        {
            t = 0.0;
            merge_choice(record, 1);
        }
        else if (x > end)
        {
            t = 1.0;
            merge_choice(record, 2);
        }
        else
        {
            const double sector = m_sector.sample(record, context, states, key, false);
            const double m = (x - start) / (end - start);
            t = Arc(sector).shape(m);
        }
        if (invert)
            t = 1.0 - t;
        record.value = (hi - lo) * t + lo;
    }

protected:
    ArcCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_invert_is_input(generation != 1)
    {
        construct([&] {
            m_sector = ValueInput(input(L"Sector"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            m_end = ValueInput(input(L"End"));
            m_start = ValueInput(input(L"Start"));
            if (m_invert_is_input)
                m_invert = BoolInput(input(L"Invert"));
            m_invert_flag = false;
            const Serialization::DataItem* defaults = params.get_defaults();
            m_sector.point->set_real_ui_range(-0.9, 0.9);
            m_sector.apply_default(defaults, 0.9, 1);
            m_minimum.apply_default(defaults, 0.0, 1);
            m_maximum.apply_default(defaults, 1.0, 1);
            m_start.apply_default(defaults, 0.0, 1);
            m_end.apply_default(defaults, 1.0, 1);
            if (m_invert_is_input)
                m_invert.apply_default(defaults, false);
            else
                input(L"Invert").apply_default_bool_value(defaults, false);
        });
    }

private:
    ValueInput m_sector;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    // Invert: a setting read per pass in the first generation, an input from the second on.
    const bool m_invert_is_input;
    bool m_invert_flag = false;
    BoolInput m_invert;
};

class ArcCurve final : public ComponentGeneration<ArcCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ArcCurve2 final : public ComponentGeneration<ArcCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(ArcCurve)
PVN_REGISTER_COMPONENT(ArcCurve2)

} // namespace PVNLib
