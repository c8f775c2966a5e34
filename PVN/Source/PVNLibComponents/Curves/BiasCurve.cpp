// Bias curve: a ramp over the window from Start to End bent towards its start or its end by Schlick's bias
// function, optionally inverted and scaled into the range from Minimum to Maximum. The first generation
// reads Invert once per pass; the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class BiasCurveEngine : public Curves::WindowCurve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"BiasCurve", L"Bias 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"BiasCurve2", L"Bias", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation) { return describe_window(L"Bias", generation); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        WindowCurve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_shape.update();
        update_window();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        record.value = map(record, context, states, key, Curves::WindowReading::ALL_THEN_TESTS, [&](double t) {
            const double factor = Curves::bias_factor(m_shape.sample(record, context, states, key, false));
            return Curves::apply_bias(t, factor);
        });
    }

protected:
    BiasCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : WindowCurve(manager, params, describe(generation), generation, L"Bias")
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            // The Bias default goes in before its range of -1 to 1, so it reads as 0.9.
            m_shape.apply_default(defaults, 0.8, 1);
            m_maximum.apply_default(defaults, 1.0, 1);
            m_minimum.apply_default(defaults, 0.0, 1);
            m_end.apply_default(defaults, 0.0, 1);
            m_start.apply_default(defaults, 1.0, 1);
            // The first generation sets the Bias range before the Invert default, the current one after it.
            if (generation == 1)
                m_shape.point->set_real_ui_range(-1.0, 1.0);
            apply_invert_default(defaults);
            if (generation != 1)
                m_shape.point->set_real_ui_range(-1.0, 1.0);
        });
    }
};

class BiasCurve final : public ComponentGeneration<BiasCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class BiasCurve2 final : public ComponentGeneration<BiasCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(BiasCurve)
PVN_REGISTER_COMPONENT(BiasCurve2)

} // namespace PVNLib
