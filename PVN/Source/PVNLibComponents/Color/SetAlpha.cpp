// Set Alpha: the Source's colour with its alpha replaced by New Alpha, or 1 - New Alpha with Invert Alpha on.
// Nothing is required: without a source the colour is the Source constant. The three generations share
// one engine:
//   1  reads Source clamped; its output reaches every reader unclamped;
//   2  reads Source unclamped and declares HDR output;
//   3  as 2, with Invert Alpha drivable by a map.
#include "PVNLibComponents/Color/ColorAdjustment.h"

namespace PVNLib
{

template <int GENERATION>
class SetAlphaEngine : public MapFrame<SetAlphaEngine<GENERATION>>
{
    using Frame = MapFrame<SetAlphaEngine<GENERATION>>;

public:
    SetAlphaEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            m_new_alpha = ValueInput(this->input(L"NewAlpha"));
            if constexpr (GENERATION == 3)
                m_invert_alpha = BoolInput(this->input(L"InvertAlpha"));
            else
                m_invert_flag = false;
            m_source.apply_default(defaults, RGBAColor{1.0, 0.0, 0.0, 1.0});
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_new_alpha.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_new_alpha.point->set_real_ui_range(0.0, 2.55);
            m_new_alpha.apply_default(defaults, 0.5);
            if constexpr (GENERATION == 3)
                m_invert_alpha.apply_default(defaults, false);
            else
                this->input(L"InvertAlpha").apply_default_bool_value(defaults, false);
        });
    }
    ~SetAlphaEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        m_new_alpha.update();
        if constexpr (GENERATION == 3)
        {
            m_invert_alpha.update();
        }
        else
        {
            // The older generations' switch is the point's flag for the pass.
            m_invert_flag = this->input(L"InvertAlpha").get_bool_value();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = GENERATION == 3 ? m_invert_alpha.sample(record, context, states, key) : m_invert_flag;
        const double a = m_new_alpha.sample(record, context, states, key, false);
        m_source.sample(record, context, states, key, GENERATION >= 2);
        record.alpha = invert ? 1.0 - a : a;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            GENERATION == 3   ? ClassInfo(L"SetAlpha3", L"Set Alpha", L"Channels", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
            : GENERATION == 2 ? ColorAdjustments::obsolete_class(L"SetAlpha2", L"Set Alpha 6.002")
                              : ColorAdjustments::obsolete_class(L"SetAlpha", L"Set Alpha 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, GENERATION == 1 ? 0u : uint32_t(CONNECTION_POINT_HDR)},
             {L"NewAlpha", L"New Alpha", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
             {L"InvertAlpha", L"Invert Alpha", CONNECTION_POINT_BOOL,
              GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
            L"Source");
    }

private:
    ColorInput m_source;
    ValueInput m_new_alpha;
    // Invert Alpha: an input a map may drive in the current generation, a flag read per pass in the older ones.
    BoolInput m_invert_alpha;
    bool m_invert_flag = false;
};

class AlphaSetter final : public SetAlphaEngine<1>
{
public:
    using SetAlphaEngine::SetAlphaEngine;
};

class AlphaSetter2 final : public SetAlphaEngine<2>
{
public:
    using SetAlphaEngine::SetAlphaEngine;
};

class AlphaSetter3 final : public SetAlphaEngine<3>
{
public:
    using SetAlphaEngine::SetAlphaEngine;
};

PVN_REGISTER_COMPONENT(AlphaSetter)
PVN_REGISTER_COMPONENT(AlphaSetter2)
PVN_REGISTER_COMPONENT(AlphaSetter3)

} // namespace PVNLib
