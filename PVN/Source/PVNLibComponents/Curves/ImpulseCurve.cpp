// Impulse curve: a single bump, 0 left of an interval, a rising ramp, a plateau at 1, a falling ramp and 0
// again, optionally inverted and scaled into the range from Minimum to Maximum. The ramps are bias-shaped
// and, with Smooth, eased by a sine. The first generation reads Smooth and Invert once per pass (Smooth on by
// default); the current one lets maps drive both per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class ImpulseCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"ImpulseCurve", L"Impulse 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"ImpulseCurve2", L"Impulse", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const bool per_point = generation != 1;
        return describe_inputs({value_input(L"Position"),
                                value_input(L"Width"),
                                value_input(L"Plateau"),
                                {L"Shape1", L"Shape 1", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Shape2", L"Shape 2", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                value_input(L"Balance"),
                                value_input(L"Minimum"),
                                value_input(L"Maximum"),
                                bool_input(L"Smooth", per_point),
                                bool_input(L"Invert", per_point)},
                               L"Position");
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_position.update();
        m_width.update();
        m_plateau.update();
        m_shape1.update();
        m_shape2.update();
        m_balance.update();
        m_minimum.update();
        m_maximum.update();
        if (m_generation == 1)
        {
            // Plain switches, fixed for the pass: Smooth (which picks the easing), then Invert, read from their
            // points.
            m_smooth_flag = input(L"Smooth").get_bool_value();
            m_easing = m_smooth_flag ? &ease_sine : &ease_none;
            m_invert_flag = input(L"Invert").get_bool_value();
            return;
        }
        m_invert.update();
        m_smooth.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t salt = get_checksum_salt();
        bool invert = m_invert_flag;
        Easing easing = m_easing;
        if (m_generation != 1)
        {
            invert = m_invert.sample(record, context, states, key);
            easing = m_smooth.sample(record, context, states, key) ? &ease_sine : &ease_none;
        }
        const double position = m_position.sample(record, context, states, key, false);
        const double width = m_width.sample(record, context, states, key, false);
        const double plateau = m_plateau.sample(record, context, states, key, false);
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, salt, lo, hi);
        const double balance = m_balance.sample(record, context, states, key, false);

        const double a = (2.0 * position - 0.5) - 0.5 * width;
        const double r = a + width;
        const double x = record.t;
        double y;
        if (x <= a)
        {
            y = 0.0;
            merge_choice(record, 1);
        }
        else if (x >= r)
        {
            y = 0.0;
            merge_choice(record, 2);
        }
        else
        {
            const double c = a + (width - plateau * width) * balance;
            const double d = c + plateau * width;
            if (x < c)
            {
                const double shape = m_shape1.sample(record, context, states, key, false);
                y = easing(ramp((x - a) / (c - a), shape));
                merge_choice(record, 3);
            }
            else if (x < d)
            {
                y = 1.0;
                merge_choice(record, 4);
            }
            else
            {
                const double shape = m_shape2.sample(record, context, states, key, false);
                y = easing(ramp((x - r) / (d - r), shape));
            }
        }
        if (invert)
            y = 1.0 - y;
        record.value = lo + (hi - lo) * y;
    }

protected:
    ImpulseCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_position = ValueInput(input(L"Position"));
            m_width = ValueInput(input(L"Width"));
            m_plateau = ValueInput(input(L"Plateau"));
            m_shape1 = ValueInput(input(L"Shape1"));
            m_shape2 = ValueInput(input(L"Shape2"));
            m_balance = ValueInput(input(L"Balance"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            if (m_generation != 1)
            {
                m_invert = BoolInput(input(L"Invert"));
                m_smooth = BoolInput(input(L"Smooth"));
            }
            m_invert_flag = false;
            m_smooth_flag = false;
            m_easing = &ease_none;
            const Serialization::DataItem* defaults = params.get_defaults();
            m_position.point->set_real_ui_range(-1.0, 1.0);
            m_position.apply_default(defaults, 0.5, 1);
            m_width.apply_default(defaults, 0.5, 1);
            m_plateau.apply_default(defaults, 0.2, 1);
            m_shape1.point->set_real_ui_range(-1.0, 1.0);
            m_shape1.apply_default(defaults, 0.5, 1);
            m_shape2.point->set_real_ui_range(-1.0, 1.0);
            m_shape2.apply_default(defaults, 0.5, 1);
            m_balance.apply_default(defaults, 0.5, 1);
            m_maximum.apply_default(defaults, 1.0, 1);
            m_minimum.apply_default(defaults, 0.0, 1);
            if (m_generation == 1)
            {
                input(L"Invert").apply_default_bool_value(defaults, false);
                input(L"Smooth").apply_default_bool_value(defaults, true);
                return;
            }
            m_invert.apply_default(defaults, false);
            m_smooth.apply_default(defaults, false);
        });
    }

private:
    using Easing = double (*)(double);

    // A ramp position t shaped by the bias of the shape.
    static double ramp(double t, double shape) { return Curves::apply_bias(t, Curves::bias_factor(shape)); }
    static double ease_sine(double y) { return (Zelk::Math::sin((2.0 * y - 1.0) * Curves::HALF_PI) + 1.0) * 0.5; }
    static double ease_none(double y) { return y; }

    ValueInput m_position;
    ValueInput m_width;
    ValueInput m_plateau;
    ValueInput m_shape1;
    ValueInput m_shape2;
    ValueInput m_balance;
    ValueInput m_maximum;
    ValueInput m_minimum;
    // Current generation: Invert and Smooth may be driven by maps.
    BoolInput m_invert;
    BoolInput m_smooth;
    // First generation: plain switches read once per pass, and the easing Smooth chose.
    bool m_invert_flag = false;
    bool m_smooth_flag = false;
    Easing m_easing = &ease_none;
    int m_generation;
};

class ImpulseCurve final : public ComponentGeneration<ImpulseCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class ImpulseCurve2 final : public ComponentGeneration<ImpulseCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(ImpulseCurve)
PVN_REGISTER_COMPONENT(ImpulseCurve2)

} // namespace PVNLib
