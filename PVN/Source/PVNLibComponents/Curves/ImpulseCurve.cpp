// Impulse curve: a single bump, 0 left of an interval, a rising ramp, a plateau at 1, a falling ramp and 0
// again, optionally inverted and scaled into the range from Minimum to Maximum. The ramps are bias-shaped
// and, with Smooth, eased by a sine. The first generation reads Smooth and Invert once per pass (Smooth on by
// default); the current one lets maps drive both per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class ImpulseCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return Curves::obsolete_curve_class(L"ImpulseCurve", L"Impulse 6.002");
        return Curves::current_curve_class(L"ImpulseCurve2", L"Impulse", L"Curves");
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Position", L"Width", L"Plateau"});
        description.add_connection_point(L"Shape1", L"Shape 1", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE);
        description.add_connection_point(L"Shape2", L"Shape 2", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE);
        Curves::add_value_inputs(description, {L"Balance", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Smooth", generation != 1);
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Position", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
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
        m_invert.update();
        m_smooth.update();
        m_shape1_factor = Curves::bias_factor(m_shape1.constant);
        m_shape2_factor = Curves::bias_factor(m_shape2.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t salt = get_checksum_salt();
        const bool invert = m_invert.sample(record, context, states, key);
        const bool smooth = m_smooth.sample(record, context, states, key);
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
            Curves::merge_choice(record, salt, 1);
        }
        else if (x >= r)
        {
            y = 0.0;
            Curves::merge_choice(record, salt, 2);
        }
        else
        {
            const double c = a + (width - plateau * width) * balance;
            const double d = c + plateau * width;
            if (x < c)
            {
                y = ramp((x - a) / (c - a), shape_factor(m_shape1, m_shape1_factor, record, context, states, key),
                         smooth);
                Curves::merge_choice(record, salt, 3);
            }
            else if (x < d)
            {
                y = 1.0;
                Curves::merge_choice(record, salt, 4);
            }
            else
            {
                y = ramp((x - r) / (d - r), shape_factor(m_shape2, m_shape2_factor, record, context, states, key),
                         smooth);
            }
        }
        if (invert)
            y = 1.0 - y;
        record.value = lo + (hi - lo) * y;
    }

protected:
    ImpulseCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_position(Curves::find_point(*this, L"Position")),
          m_width(Curves::find_point(*this, L"Width")), m_plateau(Curves::find_point(*this, L"Plateau")),
          m_shape1(Curves::find_point(*this, L"Shape1")), m_shape2(Curves::find_point(*this, L"Shape2")),
          m_balance(Curves::find_point(*this, L"Balance")), m_maximum(Curves::find_point(*this, L"Maximum")),
          m_minimum(Curves::find_point(*this, L"Minimum")), m_invert(Curves::find_point(*this, L"Invert")),
          m_smooth(Curves::find_point(*this, L"Smooth"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_position.point->set_real_ui_range(-1.0, 1.0);
            Curves::apply_value_default(m_position, defaults, 0.5, 1);
            Curves::apply_value_default(m_width, defaults, 0.5, 1);
            Curves::apply_value_default(m_plateau, defaults, 0.2, 1);
            m_shape1.point->set_real_ui_range(-1.0, 1.0);
            Curves::apply_value_default(m_shape1, defaults, 0.5, 1);
            m_shape2.point->set_real_ui_range(-1.0, 1.0);
            Curves::apply_value_default(m_shape2, defaults, 0.5, 1);
            Curves::apply_value_default(m_balance, defaults, 0.5, 1);
            Curves::apply_value_default(m_maximum, defaults, 1.0, 1);
            Curves::apply_value_default(m_minimum, defaults, 0.0, 1);
            m_invert.point->apply_default_bool_value(defaults, false);
            m_smooth.constant = generation == 1;
            m_smooth.point->apply_default_bool_value(defaults, generation == 1);
        });
    }

private:
    // The bias factor of a shape input: worked out per pass for a constant, per point for a map, which is
    // sampled only on its own ramp.
    static double shape_factor(const ValueInput& shape, double constant_factor, SampleRecord& record,
                               SamplingContext& context, const MetadataStack* states, uint64_t key)
    {
        if (shape.map == nullptr)
            return constant_factor;
        return Curves::bias_factor(shape.sample(record, context, states, key, false));
    }

    // A ramp position t shaped by the bias factor, then eased by a sine when smooth.
    static double ramp(double t, double factor, bool smooth)
    {
        const double y = Curves::apply_bias(t, factor);
        if (!smooth)
            return y;
        return (Zelk::Math::sin((2.0 * y - 1.0) * Curves::HALF_PI) + 1.0) * 0.5;
    }

    ValueInput m_position;
    ValueInput m_width;
    ValueInput m_plateau;
    ValueInput m_shape1;
    ValueInput m_shape2;
    ValueInput m_balance;
    ValueInput m_maximum;
    ValueInput m_minimum;
    BoolInput m_invert;
    BoolInput m_smooth;
    double m_shape1_factor = 0.0;
    double m_shape2_factor = 0.0;
};

using ImpulseCurve = Curves::CurveGeneration<ImpulseCurveEngine, 1>;
using ImpulseCurve2 = Curves::CurveGeneration<ImpulseCurveEngine, 2>;

namespace
{

const bool registered = Curves::register_generations<ImpulseCurveEngine, 1, 2>();

} // namespace

} // namespace PVNLib
