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
            return Curves::obsolete_curve_class(L"BiasCurve", L"Bias 6.002");
        return Curves::current_curve_class(L"BiasCurve2", L"Bias", L"Curves");
    }

    static ComponentInterfaceDescription describe(int generation) { return describe_window(L"Bias", generation); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        WindowCurve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_bias.update();
        update_window();
        m_bias_factor = Curves::bias_factor(m_bias.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        record.value = map(record, context, states, key, Curves::WindowReading::ALL_THEN_TESTS, [&](double t) {
            const double factor = m_bias.map == nullptr
                                      ? m_bias_factor
                                      : Curves::bias_factor(m_bias.sample(record, context, states, key, false));
            return Curves::apply_bias(t, factor);
        });
    }

protected:
    BiasCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : WindowCurve(manager, params, describe(generation)), m_bias(Curves::find_point(*this, L"Bias"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            // The Bias default goes in before its range of -1 to 1, so it reads as 0.9.
            Curves::apply_value_default(m_bias, defaults, 0.8, 1);
            Curves::apply_value_default(m_maximum, defaults, 1.0, 1);
            Curves::apply_value_default(m_minimum, defaults, 0.0, 1);
            Curves::apply_value_default(m_end, defaults, 0.0, 1);
            Curves::apply_value_default(m_start, defaults, 1.0, 1);
            m_invert.point->apply_default_bool_value(defaults, false);
            m_bias.point->set_real_ui_range(-1.0, 1.0);
        });
    }

private:
    ValueInput m_bias;
    // The shaping factor of the constant Bias, worked out once per pass.
    double m_bias_factor = 0.0;
};

using BiasCurve = Curves::CurveGeneration<BiasCurveEngine, 1>;
using BiasCurve2 = Curves::CurveGeneration<BiasCurveEngine, 2>;

namespace
{

const bool registered = Curves::register_generations<BiasCurveEngine, 1, 2>();

} // namespace

} // namespace PVNLib
