// Invert: each colour channel x becomes 1 - x while the Invert switch is on; alpha is kept. The older
// generation reads the switch once per pass; the current one lets a map drive it.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
class InvertEngine : public MapFrame<InvertEngine<GENERATION>>
{
    using Frame = MapFrame<InvertEngine<GENERATION>>;
    static constexpr bool MAPPED_SWITCH = GENERATION == 2;

public:
    InvertEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            m_source = ColorInput(this->input(L"Source"));
            if constexpr (MAPPED_SWITCH)
                m_invert = BoolInput(this->input(L"Invert"));
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if constexpr (MAPPED_SWITCH)
                m_invert.apply_default(params.get_defaults(), true);
            else
            {
                m_invert = true;
                this->input(L"Invert").apply_default_bool_value(params.get_defaults(), true);
            }
        });
    }
    ~InvertEngine() override { this->prepare_destruction(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        if constexpr (MAPPED_SWITCH)
            m_invert.update();
        else
            m_invert = this->input(L"Invert").get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        adjust(record, context, states, key,
               [&](SampleRecord& at, bool hdr) { m_source.sample(at, context, states, key, hdr); });
    }

    // The adjustment at the record's point, Source read through read_source(record, hdr).
    template <class ReadSource>
    void adjust(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                const ReadSource& read_source)
    {
        bool invert = false;
        if constexpr (MAPPED_SWITCH)
            invert = m_invert.sample(record, context, states, key);
        else
            invert = m_invert;
        read_source(record, false);
        if (!invert)
            return;
        record.red = 1.0 - record.red;
        record.green = 1.0 - record.green;
        record.blue = 1.0 - record.blue;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 2 ? ColorAdjustments::adjustment_class(L"Invert2", L"Invert")
                                                      : ColorAdjustments::obsolete_class(L"Invert", L"Invert 6.002");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                {L"Invert", L"Invert", CONNECTION_POINT_BOOL,
                                 GENERATION == 2 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    ColorInput m_source;
    // A map may drive the current generation's switch; the older one reads it once per pass.
    std::conditional_t<MAPPED_SWITCH, BoolInput, bool> m_invert{};
};

class Invert final : public InvertEngine<1>
{
public:
    using InvertEngine::InvertEngine;
};

class Invert2 final : public InvertEngine<2>
{
public:
    using InvertEngine::InvertEngine;
};

PVN_REGISTER_COMPONENT(Invert)
PVN_REGISTER_COMPONENT(Invert2)

} // namespace PVNLib
