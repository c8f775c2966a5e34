// Bias curve: a ramp over the window from Start to End bent towards its start or its end by Schlick's bias
// function, optionally inverted and scaled into the range from Minimum to Maximum. The first generation
// reads Invert once per pass; the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/ComponentRegistrar.h"

namespace PVNLib
{

class BiasCurveEngine : public Curve
{
public:
    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Bias", L"Start", L"End", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Bias", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_bias.update();
        m_minimum.update();
        m_maximum.update();
        m_start.update();
        m_end.update();
        m_invert.update();
        m_bias_factor = Curves::bias_factor(m_bias.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        const Curves::WindowInputs window{m_maximum, m_minimum, m_start, m_end};
        record.value = Curves::map_window(
            record, context, states, key, get_checksum_salt(), window, Curves::WindowReading::ALL_THEN_TESTS,
            invert, [&](double t) {
                const double factor = m_bias.map == nullptr
                                          ? m_bias_factor
                                          : Curves::bias_factor(m_bias.sample(record, context, states, key, false));
                return Curves::apply_bias(t, factor);
            });
    }

protected:
    BiasCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_bias(Curves::find_point(*this, L"Bias")),
          m_maximum(Curves::find_point(*this, L"Maximum")), m_minimum(Curves::find_point(*this, L"Minimum")),
          m_end(Curves::find_point(*this, L"End")), m_start(Curves::find_point(*this, L"Start")),
          m_invert(Curves::find_point(*this, L"Invert"))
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
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
    // The shaping factor of the constant Bias, worked out once per pass.
    double m_bias_factor = 0.0;
};

using BiasCurve = Curves::CurveGeneration<BiasCurveEngine, 1>;
using BiasCurve2 = Curves::CurveGeneration<BiasCurveEngine, 2>;

template <>
const ClassInfo& BiasCurve::get_class_info_static()
{
    static const ClassInfo info = Curves::obsolete_curve_class(L"BiasCurve", L"Bias 6.002");
    return info;
}

template <>
const ClassInfo& BiasCurve2::get_class_info_static()
{
    static const ClassInfo info = Curves::current_curve_class(L"BiasCurve2", L"Bias", L"Curves");
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<BiasCurve>::register_class();
const bool registered2 = ComponentRegistrar<BiasCurve2>::register_class();

} // namespace

} // namespace PVNLib
