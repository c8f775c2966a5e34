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
            return Curves::obsolete_curve_class(L"LinearCurve", L"Linear 6.002");
        return Curves::current_curve_class(L"LinearCurve2", L"Linear", L"Curves");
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
        : WindowCurve(manager, params, describe(generation))
    {
        Curves::construct_component(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            Curves::apply_value_default(m_minimum, defaults, 0.0, 1);
            Curves::apply_value_default(m_maximum, defaults, 1.0, 1);
            Curves::apply_value_default(m_start, defaults, 0.0, 1);
            Curves::apply_value_default(m_end, defaults, 1.0, 1);
            m_invert.point->apply_default_bool_value(defaults, false);
        });
    }

private:
};

using LinearCurve = Curves::CurveGeneration<LinearCurveEngine, 1>;
using LinearCurve2 = Curves::CurveGeneration<LinearCurveEngine, 2>;

namespace
{

const bool registered = Curves::register_generations<LinearCurveEngine, 1, 2>();

} // namespace

} // namespace PVNLib
