// Repeat curves: the "Source" curve repeated R times per unit of argument, every second period mirrored with
// "Mirror". The current generation lets a map drive "Mirror"; both generations share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class RepeatCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_source.update();
        m_mirror.update();
        m_repeat = input_point(*this, L"Repeat").get_real_value() * 100.0;
        if (m_repeat == 0.0)
            m_repeat = CURVE_EPSILON;
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const bool mirror = m_mirror.sample(record, context, states, key);
        const double x = record.t;
        // The total conversion keeps NaN and huge arguments defined; their f is whatever the formula gives.
        const int32_t k = Zelk::Math::floor_to_int(x * m_repeat);
        const double period = 1.0 / m_repeat;
        double f = (x - static_cast<double>(k) * period) / period;
        if (mirror && (k & 1) != 0)
            f = 1.0 - f;
        merge_choice(record, get_checksum_salt() ^ static_cast<uint32_t>(k));
        record.value = m_source.sample_at(record, context, states, key, f);
    }

protected:
    RepeatCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                      const ComponentInterfaceDescription& description)
        : CurveComponent(manager, params, description), m_source(input_point(*this, L"Source")),
          m_mirror(input_point(*this, L"Mirror"))
    {
        construct_curve(*this, [&] {
            input_point(*this, L"Repeat").apply_default_real_value(params.get_defaults(), 0.05);
            m_mirror.point->apply_default_bool_value(params.get_defaults(), false);
        });
    }

    static ComponentInterfaceDescription describe(uint32_t mirror_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Repeat", L"Repeat", CONNECTION_POINT_GRAYSCALE, 0);
        description.add_connection_point(L"Mirror", L"Mirror", CONNECTION_POINT_BOOL, mirror_flags);
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

private:
    CurveSourceInput m_source;
    // Repeats per unit of argument; never 0.
    double m_repeat = 0.05;
    BoolInput m_mirror;
};

PVN_CURVE_GENERATION(RepeatCurve, RepeatCurveEngine, L"RepeatCurve", L"Repeat 6.002", L"Obsolete", (0))
PVN_CURVE_GENERATION(RepeatCurve2, RepeatCurveEngine, L"RepeatCurve2", L"Repeat", L"Curve Ops", (16))

} // namespace PVNLib
