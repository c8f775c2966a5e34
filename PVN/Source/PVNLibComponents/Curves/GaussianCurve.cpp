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

class GaussianCurveEngine : public Curve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return Curves::obsolete_curve_class(L"GaussianCurve", L"Gaussian 6.002");
        return Curves::current_curve_class(L"GaussianCurve2", L"Gaussian", L"Curves");
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Width", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Width", DEFAULT_MAP);
        return description;
    }

    // The bell's steepness: 52 at Width 0, the width scale at Width 1.
    static double steepness(double width)
    {
        const double p = Zelk::Math::pow(10.0, (1.0 - width) * 2.0 - 1.0);
        return (52.0 - WIDTH_SCALE) * ((p - 0.1) / 9.9) + WIDTH_SCALE;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_maximum.update();
        m_minimum.update();
        m_width.update();
        m_invert.update();
        m_steepness = steepness(m_width.constant);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, get_checksum_salt(), lo, hi);
        const double k =
            m_width.map == nullptr ? m_steepness : steepness(m_width.sample(record, context, states, key, false));
        const double f = (record.t - 0.5) * k;
        double y = Zelk::Math::pow(2.718281828459045, -(f * f) * 2.0);
        if (invert)
            y = 1.0 - y;
        record.value = lo + (hi - lo) * y;
    }

protected:
    GaussianCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_width(Curves::find_point(*this, L"Width")),
          m_maximum(Curves::find_point(*this, L"Maximum")), m_minimum(Curves::find_point(*this, L"Minimum")),
          m_invert(Curves::find_point(*this, L"Invert"))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            Curves::apply_value_default(m_width, defaults, 1.0);
            Curves::apply_value_default(m_minimum, defaults, 0.0);
            Curves::apply_value_default(m_maximum, defaults, 1.0);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

private:
    ValueInput m_width;
    ValueInput m_maximum;
    ValueInput m_minimum;
    BoolInput m_invert;
    // The steepness of the constant Width, worked out once per pass.
    double m_steepness = 0.0;
};

using GaussianCurve = Curves::CurveGeneration<GaussianCurveEngine, 1>;
using GaussianCurve2 = Curves::CurveGeneration<GaussianCurveEngine, 2>;

namespace
{

const bool registered = Curves::register_generations<GaussianCurveEngine, 1, 2>();

} // namespace

} // namespace PVNLib
