// Phase curve: the "Source" curve read at x - (2 Phase - 1) x PhaseMax x 100, neither wrapped nor clamped.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

namespace PVNLib
{

class PhaseCurve : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
    PVN_CURVE_CLASS(PhaseCurve)

public:
    void refresh() override
    {
        m_source.update();
        m_phase.update();
        m_scale = input_point(*this, L"PhaseMax").get_real_value() * 100.0;
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const double c = m_phase.sample(record, context, states, key, false);
        const double argument = record.t - ((c + c) - 1.0) * m_scale;
        record.value = m_source.sample_at(record, context, states, key, argument);
    }

private:
    CurveSourceInput m_source;
    ValueInput m_phase;
    // PhaseMax x 100: the largest shift.
    double m_scale = 0.01;
};

PhaseCurve::PhaseCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : CurveComponent(manager, params, get_class_interface_description()), m_source(input_point(*this, L"Source")),
      m_phase(input_point(*this, L"Phase"))
{
    construct_curve(*this, [&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        m_phase.point->set_real_ui_range(-1.0, 1.0);
        m_phase.constant = 0.75;
        m_phase.point->apply_default_real_value(defaults, 0.75);
        input_point(*this, L"PhaseMax").apply_default_real_value(defaults, m_scale);
    });
}

const ClassInfo& PhaseCurve::get_class_info_static()
{
    static const ClassInfo info = curve_class_info(L"PhaseCurve", L"Phase", L"Curve Ops");
    return info;
}

ComponentInterfaceDescription PhaseCurve::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Phase", L"Phase", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"PhaseMax", L"Phase Max", CONNECTION_POINT_GRAYSCALE, 0);
    description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
    description.set_default_connection(L"Phase", DEFAULT_MAP);
    description.set_default_connection(L"Source", DEFAULT_CURVE);
    return description;
}

namespace
{

const bool phase_registered = ComponentRegistrar<PhaseCurve>::register_class();

} // namespace

} // namespace PVNLib
