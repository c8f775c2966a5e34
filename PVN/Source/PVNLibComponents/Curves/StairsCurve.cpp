// Stairs curve: the window from Start to End cut into Steps equal intervals, each climbing one stair between
// the output Minimum and Maximum at its Threshold, through a rise as wide as Smooth makes it, eased by a sine
// or straight (Linear). The first generation reads Steps, Linear and Invert once per pass, the second lets
// maps drive Linear and Invert, the current one Steps as well; with nothing connected all three agree.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

class StairsCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"StairsCurve", L"Stairs 6.002", CLASS_TYPE_CURVE);
        if (generation == 2)
            return obsolete_class_info(L"StairsCurve2", L"Stairs 6.003", CLASS_TYPE_CURVE);
        return current_class_info(L"StairsCurve3", L"Stairs", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs(
            {value_input(L"Threshold"),
             value_input(L"Smooth"),
             value_input(L"Start"),
             value_input(L"End"),
             value_input(L"Minimum"),
             value_input(L"Maximum"),
             {L"Steps", L"Steps", CONNECTION_POINT_UNSIGNED, generation == 3 ? CONNECTION_POINT_SAMPLABLE : 0u, 1, 100},
             bool_input(L"Linear", generation != 1),
             bool_input(L"Invert", generation != 1)},
            L"Start");
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_threshold.update();
        m_smooth.update();
        m_maximum.update();
        m_minimum.update();
        m_end.update();
        m_start.update();
        // The first generation reads its three settings from their points, the second its bool inputs and the
        // "Steps" setting, the current one all three cached inputs.
        if (m_generation == 1)
        {
            m_steps.value = input(L"Steps").get_unsigned_value();
            m_linear.constant = input(L"Linear").get_bool_value();
            m_invert.constant = input(L"Invert").get_bool_value();
            return;
        }
        m_invert.update();
        m_linear.update();
        if (m_generation == 2)
            m_steps.value = input(L"Steps").get_unsigned_value();
        else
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
            merge_choice(record, 1);
        }
        else if (x > b)
        {
            t = 1.0;
            merge_choice(record, 2u * steps + 1u);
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
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_threshold = ValueInput(input(L"Threshold"));
            m_smooth = ValueInput(input(L"Smooth"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            m_end = ValueInput(input(L"End"));
            m_start = ValueInput(input(L"Start"));
            m_invert = BoolInput(input(L"Invert"));
            m_linear = BoolInput(input(L"Linear"));
            m_steps = IntegerInput(input(L"Steps"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_threshold.apply_default(defaults, 0.5);
            m_smooth.apply_default(defaults, 0.1);
            m_start.apply_default(defaults, 0.0);
            m_end.apply_default(defaults, 1.0);
            m_minimum.apply_default(defaults, 0.0);
            m_maximum.apply_default(defaults, 1.0);
            m_steps.apply_default(defaults, 7);
            m_linear.apply_default(defaults, false);
            m_invert.apply_default(defaults, false);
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
            PVNLib::merge_choice(record, salt, level + 1u);
            return v;
        }
        if (u > hi || hi == lo)
        {
            PVNLib::merge_choice(record, salt, level + 3u);
            return w;
        }
        const double r = (u - lo) / (hi - lo);
        PVNLib::merge_choice(record, salt, level + 2u);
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
    int m_generation;
};

class StairsCurve final : public ComponentGeneration<StairsCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class StairsCurve2 final : public ComponentGeneration<StairsCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class StairsCurve3 final : public ComponentGeneration<StairsCurveEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(StairsCurve)
PVN_REGISTER_COMPONENT(StairsCurve2)
PVN_REGISTER_COMPONENT(StairsCurve3)

} // namespace PVNLib
