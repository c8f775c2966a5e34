// Stairs curve: the window from Start to End cut into Steps equal intervals, each climbing one stair between
// the output Minimum and Maximum at its Threshold, through a rise as wide as Smooth makes it, eased by a sine
// or straight (Linear). The first generation reads Steps, Linear and Invert once per pass, the second lets
// maps drive Linear and Invert, the current one Steps as well; with nothing connected all three agree.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

class StairsCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return Curves::obsolete_curve_class(L"StairsCurve", L"Stairs 6.002");
        if (generation == 2)
            return Curves::obsolete_curve_class(L"StairsCurve2", L"Stairs 6.003");
        return Curves::current_curve_class(L"StairsCurve3", L"Stairs", L"Curves");
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Threshold", L"Smooth", L"Start", L"End", L"Minimum", L"Maximum"});
        description
            .add_connection_point(L"Steps", L"Steps", CONNECTION_POINT_UNSIGNED,
                                  generation == 3 ? CONNECTION_POINT_SAMPLABLE : 0u)
            .set_unsigned_range(1, 100);
        Curves::add_bool_input(description, L"Linear", generation != 1);
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Start", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_threshold.update();
        m_smooth.update();
        m_maximum.update();
        m_minimum.update();
        m_end.update();
        m_start.update();
        m_invert.update();
        m_linear.update();
        m_steps.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t salt = get_checksum_salt();
        const uint32_t steps = m_steps.sample(record, context, states, key);
        const bool invert = m_invert.sample(record, context, states, key);
        const bool linear = m_linear.sample(record, context, states, key);
        const double threshold = m_threshold.sample(record, context, states, key, false);
        const double smooth = m_smooth.sample(record, context, states, key, false);
        double top = m_maximum.sample(record, context, states, key, false);
        double bottom = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, salt, bottom, top);
        double b = m_end.sample(record, context, states, key, false);
        double a = m_start.sample(record, context, states, key, false);
        Curves::order_pair(record, salt, a, b);

        const double x = record.t;
        double t;
        if (x <= a)
        {
            t = 0.0;
            Curves::merge_choice(record, salt, 1);
        }
        else if (x > b)
        {
            t = 1.0;
            Curves::merge_choice(record, salt, 2u * steps + 1u);
        }
        else
        {
            t = climb((x - a) / (b - a), steps, threshold, smooth, linear, record, salt);
        }
        if (invert)
            t = 1.0 - t;
        record.value = (top - bottom) * t + bottom;
    }

protected:
    StairsCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_threshold(Curves::find_point(*this, L"Threshold")),
          m_smooth(Curves::find_point(*this, L"Smooth")), m_maximum(Curves::find_point(*this, L"Maximum")),
          m_minimum(Curves::find_point(*this, L"Minimum")), m_end(Curves::find_point(*this, L"End")),
          m_start(Curves::find_point(*this, L"Start")), m_invert(Curves::find_point(*this, L"Invert")),
          m_linear(Curves::find_point(*this, L"Linear")), m_steps(Curves::find_point(*this, L"Steps"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            Curves::apply_value_default(m_threshold, defaults, 0.5);
            Curves::apply_value_default(m_smooth, defaults, 0.1);
            Curves::apply_value_default(m_start, defaults, 0.0);
            Curves::apply_value_default(m_end, defaults, 1.0);
            Curves::apply_value_default(m_minimum, defaults, 0.0);
            Curves::apply_value_default(m_maximum, defaults, 1.0);
            m_steps.constant = 7;
            m_steps.point->apply_default_unsigned_value(defaults, 7);
            m_linear.point->apply_default_bool_value(defaults, false);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

private:
    // The staircase at u in (0, 1]: the flat level or the rise of the stair that u falls in. Merges the level j
    // as 2j + 1 and the rise from level k as 2k + 2.
    static double climb(double u, uint32_t steps, double threshold, double smooth, bool linear, SampleRecord& record,
                        uint32_t salt)
    {
        const double n = static_cast<double>(steps);
        const int32_t k = Zelk::Math::floor_to_int(n * u);
        const double v = static_cast<double>(k) / n;
        const double w = (static_cast<double>(k) + 1.0) / n;
        const double d = w - v;
        const double c = threshold * d + v;
        const double h = smooth * d * 0.5;
        const double floor = v + Curves::SHAPE_EPSILON;
        double hi = std::max(std::min(c + h, w), floor);
        double lo = std::max(std::min(c - h, w), floor);
        // The rise is made symmetric about its centre.
        const double du = Zelk::Math::abs(hi - c);
        const double dl = Zelk::Math::abs(c - lo);
        if (du > dl)
            hi = std::max(std::min(c + dl, w), floor);
        else
            lo = std::max(std::min(c - du, w), floor);

        // Choices are counted in 32 bits, wrapping like the checksum they go into.
        const uint32_t level = 2u * static_cast<uint32_t>(k);
        if (u < lo)
        {
            Curves::merge_choice(record, salt, level + 1u);
            return v;
        }
        if (u > hi || hi == lo)
        {
            Curves::merge_choice(record, salt, level + 3u);
            return w;
        }
        const double r = (u - lo) / (hi - lo);
        Curves::merge_choice(record, salt, level + 2u);
        if (linear)
            return v + d * r;
        return v + d * (Zelk::Math::sin((2.0 * r - 1.0) * Curves::HALF_PI) + 1.0) * 0.5;
    }

    ValueInput m_threshold;
    ValueInput m_smooth;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
    BoolInput m_linear;
    IntegerInput m_steps;
};

using StairsCurve = Curves::CurveGeneration<StairsCurveEngine, 1>;
using StairsCurve2 = Curves::CurveGeneration<StairsCurveEngine, 2>;
using StairsCurve3 = Curves::CurveGeneration<StairsCurveEngine, 3>;

namespace
{

const bool registered = Curves::register_generations<StairsCurveEngine, 1, 2, 3>();

} // namespace

} // namespace PVNLib
