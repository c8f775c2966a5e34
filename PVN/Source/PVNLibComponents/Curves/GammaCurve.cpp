// Gamma curve: a ramp over the window from Start to End raised to the power 0.1^(2 Gamma - 1), optionally
// inverted and scaled into the range from Minimum to Maximum. The points keep their built perks, so connected
// sources are sampled under keys mixed with their points. The first generation reads Invert once per pass;
// the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/ComponentRegistrar.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class GammaCurveEngine : public Curve
{
public:
    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Gamma", L"Start", L"End", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Gamma", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_maximum.update();
        m_minimum.update();
        m_end.update();
        m_start.update();
        m_gamma.update();
        m_invert.update();
        m_exponent = exponent(m_gamma.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        const Curves::WindowInputs window{m_maximum, m_minimum, m_start, m_end};
        record.value = Curves::map_window(
            record, context, states, key, get_checksum_salt(), window, Curves::WindowReading::END_THEN_START,
            invert, [&](double t) {
                const double power = m_gamma.map == nullptr
                                         ? m_exponent
                                         : exponent(m_gamma.sample(record, context, states, key, false));
                return Zelk::Math::pow(t, power);
            });
    }

protected:
    GammaCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_gamma(Curves::find_point(*this, L"Gamma")),
          m_maximum(Curves::find_point(*this, L"Maximum")), m_minimum(Curves::find_point(*this, L"Minimum")),
          m_end(Curves::find_point(*this, L"End")), m_start(Curves::find_point(*this, L"Start")),
          m_invert(Curves::find_point(*this, L"Invert"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_gamma.point->set_real_ui_range(-1.0, 1.0);
            Curves::apply_value_default(m_gamma, defaults, 0.65);
            Curves::apply_value_default(m_start, defaults, 0.0);
            Curves::apply_value_default(m_end, defaults, 1.0);
            Curves::apply_value_default(m_minimum, defaults, 0.0);
            Curves::apply_value_default(m_maximum, defaults, 1.0);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

private:
    // From 10 at Gamma 0 through 1 at 0.5 to 0.1 at 1.
    static double exponent(double gamma) { return Zelk::Math::pow(0.1, 2.0 * gamma - 1.0); }

    ValueInput m_gamma;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
    // The exponent of the constant Gamma, worked out once per pass.
    double m_exponent = 1.0;
};

using GammaCurve = Curves::CurveGeneration<GammaCurveEngine, 1>;
using GammaCurve2 = Curves::CurveGeneration<GammaCurveEngine, 2>;

template <>
const ClassInfo& GammaCurve::get_class_info_static()
{
    static const ClassInfo info = Curves::obsolete_curve_class(L"GammaCurve", L"Gamma 6.002");
    return info;
}

template <>
const ClassInfo& GammaCurve2::get_class_info_static()
{
    static const ClassInfo info = Curves::current_curve_class(L"GammaCurve2", L"Gamma", L"Curves");
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<GammaCurve>::register_class();
const bool registered2 = ComponentRegistrar<GammaCurve2>::register_class();

} // namespace

} // namespace PVNLib
