// Gain curve: a ramp over the window from Start to End made S-shaped (or flattened) about the window's middle
// by Schlick's gain function, optionally inverted and scaled into the range from Minimum to Maximum. The
// first generation reads Invert once per pass; the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class GainCurveEngine : public Curves::WindowCurve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"GainCurve", L"Gain 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"GainCurve2", L"Gain", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation) { return describe_window(L"Gain", generation); }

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
        record.value = map(record, context, states, key, Curves::WindowReading::START_THEN_END, [&](double t) {
            const double k = gain_factor(m_shape.sample(record, context, states, key, false));
            const double l = (1.0 - 2.0 * t) * k;
            return t < 0.5 ? t / (l + 1.0) : (l - t) / (l - 1.0);
        });
    }

protected:
    GainCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : WindowCurve(manager, params, describe(generation), generation, L"Gain")
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            // The range of -1 to 1 comes first, so the default reads back as 0.875.
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.apply_default(defaults, 0.875, 1);
            m_minimum.apply_default(defaults, 0.0, 1);
            m_maximum.apply_default(defaults, 1.0, 1);
            m_start.apply_default(defaults, 0.0, 1);
            m_end.apply_default(defaults, 1.0, 1);
            apply_invert_default(defaults);
        });
    }

private:
    // Schlick's gain with the parameter 1 - g: the bias factor of 1 - g.
    static double gain_factor(double gain) { return Curves::bias_factor(1.0 - gain); }
};

class GainCurve final : public ComponentGeneration<GainCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class GainCurve2 final : public ComponentGeneration<GainCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(GainCurve)
PVN_REGISTER_COMPONENT(GainCurve2)

} // namespace PVNLib
