// Repeat curves: the "Source" curve repeated R times per unit of argument, every second period mirrored with
// "Mirror". The current generation lets a map drive "Mirror"; both generations share the engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class RepeatCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"RepeatCurve", L"Repeat 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"RepeatCurve2", L"Repeat", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_inputs({value_input(L"Repeat", 0),
                                bool_input(L"Mirror", generation != 1),
                                {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                               L"Source", DEFAULT_CURVE);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        // The first generation takes the count, the switch as the point's flag, then the curve; the current
        // one the curve, the switch (which a map may drive), then the count.
        if (m_generation == 1)
        {
            update_repeat();
            m_mirror.map = nullptr;
            m_mirror.constant = input(L"Mirror").get_bool_value();
            m_source.update();
            return;
        }
        m_source.update();
        m_mirror.update();
        update_repeat();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const bool mirror = m_mirror.sample(record, context, states, key);
        const double x = record.t;
        // The total conversion keeps NaN and huge arguments defined; their f is whatever the formula gives.
        const int32_t k = Zelk::Math::floor_to_int(x * m_repeat);
        const double period = 1.0 / m_repeat;
        double f = (x - static_cast<double>(k) * period) / period;
        if (mirror && (k & 1) != 0)
            f = 1.0 - f;
        merge_choice(record, static_cast<uint32_t>(k));
        record.value = m_source.sample(record, context, states, key, f);
    }

protected:
    RepeatCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_source = CurveInput(input(L"Source"));
            m_mirror = BoolInput(input(L"Mirror"));
            input(L"Repeat").apply_default_real_value(params.get_defaults(), 0.05);
            m_mirror.apply_default(params.get_defaults(), false);
        });
    }

private:
    void update_repeat()
    {
        m_repeat = input(L"Repeat").get_real_value() * 100.0;
        if (m_repeat == 0.0)
            m_repeat = CURVE_EPSILON;
    }

    int m_generation;
    CurveInput m_source;
    // Repeats per unit of argument; never 0.
    double m_repeat = 0.05;
    BoolInput m_mirror;
};

class RepeatCurve final : public ComponentGeneration<RepeatCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class RepeatCurve2 final : public ComponentGeneration<RepeatCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(RepeatCurve)
PVN_REGISTER_COMPONENT(RepeatCurve2)

} // namespace PVNLib
