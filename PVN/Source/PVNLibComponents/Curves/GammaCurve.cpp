// Gamma curve: a ramp over the window from Start to End raised to the power 0.1^(2 Gamma - 1), optionally
// inverted and scaled into the range from Minimum to Maximum. The points keep their built perks, so connected
// sources are sampled under keys mixed with their points. The first generation reads Invert once per pass;
// the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class GammaCurveEngine : public Curves::WindowCurve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"GammaCurve", L"Gamma 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"GammaCurve2", L"Gamma", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation) { return describe_window(L"Gamma", generation); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        WindowCurve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        // The gamma curves refresh their inputs in an order of their own, Gamma after the window and Invert last.
        m_maximum.update();
        m_minimum.update();
        m_end.update();
        m_start.update();
        m_shape.update();
        update_invert();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        record.value = map(record, context, states, key, Curves::WindowReading::END_THEN_START, [&](double t) {
            return Zelk::Math::pow(t, exponent(m_shape.sample(record, context, states, key, false)));
        });
    }

protected:
    GammaCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : WindowCurve(manager, params, describe(generation), generation, L"Gamma")
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.apply_default(defaults, 0.65);
            m_start.apply_default(defaults, 0.0);
            m_end.apply_default(defaults, 1.0);
            m_minimum.apply_default(defaults, 0.0);
            m_maximum.apply_default(defaults, 1.0);
            apply_invert_default(defaults);
        });
    }

private:
    // From 10 at Gamma 0 through 1 at 0.5 to 0.1 at 1.
    static double exponent(double gamma) { return Zelk::Math::pow(0.1, 2.0 * gamma - 1.0); }
};

class GammaCurve final : public ComponentGeneration<GammaCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class GammaCurve2 final : public ComponentGeneration<GammaCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(GammaCurve)
PVN_REGISTER_COMPONENT(GammaCurve2)

} // namespace PVNLib
