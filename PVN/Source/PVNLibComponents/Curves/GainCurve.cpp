// Gain curve: a ramp over the window from Start to End made S-shaped (or flattened) about the window's middle
// by Schlick's gain function, optionally inverted and scaled into the range from Minimum to Maximum. The
// first generation reads Invert once per pass; the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/ComponentRegistrar.h"

namespace PVNLib
{

class GainCurveEngine : public Curve
{
public:
    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Gain", L"Start", L"End", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Gain", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_gain.update();
        m_minimum.update();
        m_maximum.update();
        m_start.update();
        m_end.update();
        m_invert.update();
        m_gain_factor = gain_factor(m_gain.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        const Curves::WindowInputs window{m_maximum, m_minimum, m_start, m_end};
        record.value = Curves::map_window(
            record, context, states, key, get_checksum_salt(), window, Curves::WindowReading::START_THEN_END,
            invert, [&](double t) {
                const double k = m_gain.map == nullptr
                                     ? m_gain_factor
                                     : gain_factor(m_gain.sample(record, context, states, key, false));
                const double l = (1.0 - 2.0 * t) * k;
                return t < 0.5 ? t / (l + 1.0) : (l - t) / (l - 1.0);
            });
    }

protected:
    GainCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_gain(Curves::find_point(*this, L"Gain")),
          m_maximum(Curves::find_point(*this, L"Maximum")), m_minimum(Curves::find_point(*this, L"Minimum")),
          m_end(Curves::find_point(*this, L"End")), m_start(Curves::find_point(*this, L"Start")),
          m_invert(Curves::find_point(*this, L"Invert"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            // The range of -1 to 1 comes first, so the default reads back as 0.875.
            m_gain.point->set_real_ui_range(-1.0, 1.0);
            Curves::apply_value_default(m_gain, defaults, 0.875, 1);
            Curves::apply_value_default(m_minimum, defaults, 0.0, 1);
            Curves::apply_value_default(m_maximum, defaults, 1.0, 1);
            Curves::apply_value_default(m_start, defaults, 0.0, 1);
            Curves::apply_value_default(m_end, defaults, 1.0, 1);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

private:
    // Schlick's gain with the parameter 1 - g: the bias factor of 1 - g.
    static double gain_factor(double gain) { return Curves::bias_factor(1.0 - gain); }

    ValueInput m_gain;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
    // The factor of the constant Gain, worked out once per pass.
    double m_gain_factor = 0.0;
};

using GainCurve = Curves::CurveGeneration<GainCurveEngine, 1>;
using GainCurve2 = Curves::CurveGeneration<GainCurveEngine, 2>;

template <>
const ClassInfo& GainCurve::get_class_info_static()
{
    static const ClassInfo info = Curves::obsolete_curve_class(L"GainCurve", L"Gain 6.002");
    return info;
}

template <>
const ClassInfo& GainCurve2::get_class_info_static()
{
    static const ClassInfo info = Curves::current_curve_class(L"GainCurve2", L"Gain", L"Curves");
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<GainCurve>::register_class();
const bool registered2 = ComponentRegistrar<GainCurve2>::register_class();

} // namespace

} // namespace PVNLib
