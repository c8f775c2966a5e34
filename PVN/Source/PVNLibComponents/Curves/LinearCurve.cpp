// Linear curve: a clamped ramp, 0 up to Start, rising to 1 at End, 1 beyond, optionally inverted and scaled
// into the range from Minimum to Maximum. The first generation reads Invert once per pass; the current one
// lets a map drive it per point.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/ComponentRegistrar.h"

namespace PVNLib
{

class LinearCurveEngine : public Curve
{
public:
    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description;
        Curves::add_value_inputs(description, {L"Start", L"End", L"Minimum", L"Maximum"});
        Curves::add_bool_input(description, L"Invert", generation != 1);
        description.set_default_connection(L"Start", DEFAULT_MAP);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Curve::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_minimum.update();
        m_maximum.update();
        m_start.update();
        m_end.update();
        m_invert.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = m_invert.sample(record, context, states, key);
        const Curves::WindowInputs window{m_maximum, m_minimum, m_start, m_end};
        record.value = Curves::map_window(record, context, states, key, get_checksum_salt(), window,
                                          Curves::WindowReading::START_THEN_END, invert, [](double t) { return t; });
    }

protected:
    LinearCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : Curve(manager, params, describe(generation)), m_maximum(Curves::find_point(*this, L"Maximum")),
          m_minimum(Curves::find_point(*this, L"Minimum")), m_end(Curves::find_point(*this, L"End")),
          m_start(Curves::find_point(*this, L"Start")), m_invert(Curves::find_point(*this, L"Invert"))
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
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
};

using LinearCurve = Curves::CurveGeneration<LinearCurveEngine, 1>;
using LinearCurve2 = Curves::CurveGeneration<LinearCurveEngine, 2>;

template <>
const ClassInfo& LinearCurve::get_class_info_static()
{
    static const ClassInfo info = Curves::obsolete_curve_class(L"LinearCurve", L"Linear 6.002");
    return info;
}

template <>
const ClassInfo& LinearCurve2::get_class_info_static()
{
    static const ClassInfo info = Curves::current_curve_class(L"LinearCurve2", L"Linear", L"Curves");
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<LinearCurve>::register_class();
const bool registered2 = ComponentRegistrar<LinearCurve2>::register_class();

} // namespace

} // namespace PVNLib
