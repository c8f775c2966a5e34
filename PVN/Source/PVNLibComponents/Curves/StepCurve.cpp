// Step curves: one smoothed step from 0 to 1 around "Threshold", the rise "Smooth" wide, biased by "Shape"
// and eased by a sine unless "Linear". The current generation lets maps drive "Linear" and "Invert"; both
// generations share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

#include <algorithm>

namespace PVNLib
{

class StepCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_threshold.update();
        m_smooth.update();
        m_shape.update();
        m_invert.update();
        m_linear.update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        // Unconnected flags read nothing and merge nothing, so the old generation's fixed settings fit here.
        const bool invert = m_invert.sample(record, context, states, key);
        const bool linear = m_linear.sample(record, context, states, key);
        const double threshold = m_threshold.sample(record, context, states, key, false);
        const double smooth = m_smooth.sample(record, context, states, key, false);
        const double shape = m_shape.sample(record, context, states, key, false);
        const uint32_t salt = get_checksum_salt();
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
            merge_choice(record, salt ^ 1u);
        }
        else if (hi == lo || x > hi)
        {
            y = 1.0;
            merge_choice(record, salt ^ 3u);
        }
        else
        {
            double r = apply_bias((x - lo) / (hi - lo), shape_bias(shape));
            if (!linear)
                r = sine_ease(r);
            y = r;
            merge_choice(record, salt ^ 2u);
        }
        record.value = invert ? 1.0 - y : y;
    }

protected:
    StepCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                    const ComponentInterfaceDescription& description)
        : CurveComponent(manager, params, description), m_threshold(input_point(*this, L"Threshold")),
          m_smooth(input_point(*this, L"Smooth")), m_shape(input_point(*this, L"Shape")),
          m_invert(input_point(*this, L"Invert")), m_linear(input_point(*this, L"Linear"))
    {
        construct_curve(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_threshold.constant = 0.5;
            m_threshold.point->apply_default_real_value(defaults, 0.5);
            m_threshold.point->set_perks(1);
            m_smooth.constant = 0.1;
            m_smooth.point->apply_default_real_value(defaults, 0.1);
            m_smooth.point->set_perks(1);
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.constant = 0.5;
            m_shape.point->apply_default_real_value(defaults, 0.5);
            m_shape.point->set_perks(1);
            m_linear.point->apply_default_bool_value(defaults, false);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

    // "Linear" and "Invert" are settings (flags 0) or samplable (16).
    static ComponentInterfaceDescription describe(uint32_t flag_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Threshold", L"Threshold", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Smooth", L"Smooth", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Shape", L"Shape", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Linear", L"Linear", CONNECTION_POINT_BOOL, flag_flags);
        description.add_connection_point(L"Invert", L"Invert", CONNECTION_POINT_BOOL, flag_flags);
        description.set_default_connection(L"Threshold", DEFAULT_MAP);
        return description;
    }

private:
    ValueInput m_threshold;
    ValueInput m_smooth;
    ValueInput m_shape;
    BoolInput m_invert;
    BoolInput m_linear;
};

PVN_CURVE_GENERATION(StepCurve, StepCurveEngine, L"StepCurve", L"Step 6.002", L"Obsolete", (0))
PVN_CURVE_GENERATION(StepCurve2, StepCurveEngine, L"StepCurve2", L"Step", L"Curves", (16))

} // namespace PVNLib
