// Step curves: one smoothed step from 0 to 1 around "Threshold", the rise "Smooth" wide, biased by "Shape"
// and eased by a sine unless "Linear". The current generation lets maps drive "Linear" and "Invert"; both
// generations share the engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include <algorithm>

namespace PVNLib
{

class StepCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"StepCurve", L"Step 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"StepCurve2", L"Step", L"Curves", CLASS_TYPE_CURVE);
    }

    // "Linear" and "Invert" are settings in the first generation, samplable after.
    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({value_input(L"Threshold"), value_input(L"Smooth"), value_input(L"Shape"),
                                bool_input(L"Linear", generation != 1), bool_input(L"Invert", generation != 1)},
                               L"Threshold");
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_threshold.update();
        m_smooth.update();
        m_shape.update();
        if (m_flags_are_inputs)
        {
            m_invert_input.update();
            m_linear_input.update();
        }
        else
        {
            m_invert = input(L"Invert").get_bool_value();
            m_linear = input(L"Linear").get_bool_value();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool invert = m_invert;
        bool linear = m_linear;
        if (m_flags_are_inputs)
        {
            invert = m_invert_input.sample(record, context, states, key);
            linear = m_linear_input.sample(record, context, states, key);
        }
        const double threshold = m_threshold.sample(record, context, states, key, false);
        const double smooth = m_smooth.sample(record, context, states, key, false);
        const double shape = m_shape.sample(record, context, states, key, false);
        const double x = record.t;

        const double h = smooth * 0.5;
        double hi = std::max(std::min(threshold + h, 1.0), CURVE_EPSILON);
        double lo = std::max(std::min(threshold - h, 1.0), CURVE_EPSILON);
        const double du = Zelk::Math::abs(hi - threshold);
        const double dl = Zelk::Math::abs(threshold - lo);
        if (du > dl)
            hi = std::max(std::min(threshold + dl, 1.0), CURVE_EPSILON);
        else
            lo = std::max(std::min(threshold - du, 1.0), CURVE_EPSILON);

        double y;
        if (lo > x)
        {
            y = 0.0;
            merge_choice(record, 1);
        }
        else if (hi == lo || x > hi)
        {
            y = 1.0;
            merge_choice(record, 3);
        }
        else
        {
            double r = Curves::apply_shape_bias((x - lo) / (hi - lo), Curves::shape_bias(shape));
            if (!linear)
                r = Curves::sine_ease(r);
            y = r;
            merge_choice(record, 2);
        }
        record.value = invert ? 1.0 - y : y;
    }

protected:
    StepCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_flags_are_inputs(generation != 1)
    {
        construct([&] {
            m_threshold = ValueInput(input(L"Threshold"));
            m_smooth = ValueInput(input(L"Smooth"));
            m_shape = ValueInput(input(L"Shape"));
            m_invert = false;
            m_linear = false;
            if (m_flags_are_inputs)
            {
                m_invert_input = BoolInput(input(L"Invert"));
                m_linear_input = BoolInput(input(L"Linear"));
            }
            const Serialization::DataItem* defaults = params.get_defaults();
            m_threshold.apply_default(defaults, 0.5, 1);
            m_smooth.apply_default(defaults, 0.1, 1);
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.apply_default(defaults, 0.5, 1);
            if (m_flags_are_inputs)
            {
                m_linear_input.apply_default(defaults, false);
                m_invert_input.apply_default(defaults, false);
            }
            else
            {
                input(L"Linear").apply_default_bool_value(defaults, false);
                input(L"Invert").apply_default_bool_value(defaults, false);
            }
        });
    }

private:
    ValueInput m_threshold;
    ValueInput m_smooth;
    ValueInput m_shape;
    // "Invert" and "Linear": settings read per pass in the first generation, inputs from the second on.
    const bool m_flags_are_inputs;
    bool m_invert = false;
    bool m_linear = false;
    BoolInput m_invert_input;
    BoolInput m_linear_input;
};

class StepCurve final : public ComponentGeneration<StepCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class StepCurve2 final : public ComponentGeneration<StepCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(StepCurve)
PVN_REGISTER_COMPONENT(StepCurve2)

} // namespace PVNLib
