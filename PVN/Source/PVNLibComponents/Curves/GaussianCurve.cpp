// Gaussian curve: a bell centred on 0.5 whose width the Width input sets, optionally inverted and scaled into
// the range from Minimum to Maximum. The points keep their built perks. The first generation reads Invert
// once per pass; the current one lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

namespace
{

// The scale at which the bell of Width 1 has fallen to 0.015 at 0 and 1.
const double WIDTH_SCALE = Zelk::Math::sqrt(-Zelk::Math::log(0.015)) * 1.4142135623730951;

} // namespace

class GaussianCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"GaussianCurve", L"Gaussian 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"GaussianCurve2", L"Gaussian", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({value_input(L"Width"), value_input(L"Minimum"), value_input(L"Maximum"),
                                bool_input(L"Invert", generation != 1)},
                               L"Width");
    }

    // The bell's steepness: 52 at Width 0, the width scale at Width 1.
    static double steepness(double width)
    {
        const double p = Zelk::Math::pow(10.0, (1.0 - width) * 2.0 - 1.0);
        return (52.0 - WIDTH_SCALE) * ((p - 0.1) / 9.9) + WIDTH_SCALE;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_maximum.update();
        m_minimum.update();
        m_width.update();
        if (m_generation == 1)
            m_invert.constant = input(L"Invert").get_bool_value();
        else
            m_invert.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, get_checksum_salt(), lo, hi);
        const double k = steepness(m_width.sample(record, context, states, key, false));
        const double f = (record.t - 0.5) * k;
        double y = Zelk::Math::pow(2.718281828459045, -(f * f) * 2.0);
        if (invert)
            y = 1.0 - y;
        record.value = lo + (hi - lo) * y;
    }

protected:
    GaussianCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_width = ValueInput(input(L"Width"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            m_invert = BoolInput(input(L"Invert"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_width.apply_default(defaults, 1.0);
            m_minimum.apply_default(defaults, 0.0);
            m_maximum.apply_default(defaults, 1.0);
            m_invert.apply_default(defaults, false);
        });
    }

private:
    ValueInput m_width;
    ValueInput m_maximum;
    ValueInput m_minimum;
    BoolInput m_invert;
    int m_generation;
};

class GaussianCurve final : public ComponentGeneration<GaussianCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class GaussianCurve2 final : public ComponentGeneration<GaussianCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(GaussianCurve)
PVN_REGISTER_COMPONENT(GaussianCurve2)

} // namespace PVNLib
