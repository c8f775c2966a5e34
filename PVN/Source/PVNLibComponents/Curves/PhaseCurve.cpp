// Phase curve: the "Source" curve read at x - (2 Phase - 1) x PhaseMax x 100, neither wrapped nor clamped.
#include "PVNLibComponents/Curves/CurveShaping.h"

namespace PVNLib
{

class PhaseCurve : public CurveFrame<PhaseCurve>
{
public:
    PhaseCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        construct([&] {
            m_source = CurveInput(input(L"Source"));
            m_phase = ValueInput(input(L"Phase"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_phase.point->set_real_ui_range(-1.0, 1.0);
            m_phase.apply_default(defaults, 0.75);
            input(L"PhaseMax").apply_default_real_value(defaults, m_scale);
        });
    }
    ~PhaseCurve() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"PhaseCurve", L"Phase", L"Curve Ops", CLASS_TYPE_CURVE);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description =
            describe_inputs({value_input(L"Phase"),
                             {L"PhaseMax", L"Phase Max", CONNECTION_POINT_GRAYSCALE, 0},
                             {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED}},
                            L"Phase");
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveFrame::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        m_phase.update();
        m_scale = input(L"PhaseMax").get_real_value() * 100.0;
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double c = m_phase.sample(record, context, states, key, false);
        const double argument = record.t - ((c + c) - 1.0) * m_scale;
        record.value = m_source.sample(record, context, states, key, argument);
    }

private:
    CurveInput m_source;
    ValueInput m_phase;
    // PhaseMax x 100: the largest shift.
    double m_scale = 0.01;
};

PVN_REGISTER_COMPONENT(PhaseCurve)

} // namespace PVNLib
