// Linear curve: a clamped ramp, 0 up to Start, rising to 1 at End, 1 beyond, optionally inverted and scaled
// into the range from Minimum to Maximum. The first generation reads Invert once per pass; the current one
// lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class LinearCurveEngine : public Curves::WindowCurve
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"LinearCurve", L"Linear 6.002", CLASS_TYPE_CURVE);
        return current_class_info(L"LinearCurve2", L"Linear", L"Curves", CLASS_TYPE_CURVE);
    }

    static ComponentInterfaceDescription describe(int generation) { return describe_window(nullptr, generation); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        WindowCurve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        update_window();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        record.value =
            map(record, context, states, key, Curves::WindowReading::START_THEN_END, [](double t) { return t; });
    }

protected:
    LinearCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : WindowCurve(manager, params, describe(generation), generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_minimum.apply_default(defaults, 0.0, 1);
            m_maximum.apply_default(defaults, 1.0, 1);
            m_start.apply_default(defaults, 0.0, 1);
            m_end.apply_default(defaults, 1.0, 1);
            apply_invert_default(defaults);
        });
    }

private:
};

class LinearCurve final : public ComponentGeneration<LinearCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class LinearCurve2 final : public ComponentGeneration<LinearCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(LinearCurve)
PVN_REGISTER_COMPONENT(LinearCurve2)

} // namespace PVNLib
