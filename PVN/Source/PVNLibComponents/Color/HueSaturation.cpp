// Hue / Saturation: each colour through hue, lightness and saturation, the hue turned (Hue 0.5 keeps it,
// 0 and 1 turn by half a circle), the saturation scaled (0.5 keeps it), back to RGB, then pulled towards
// black or white by Lightness (0.5 keeps it).
#include "PVNLibComponents/Color/ColorAdjustment.h"
#include "PVNLibComponents/Color/HueSaturationSpan.h"

namespace PVNLib
{

class HueSaturation : public MapFrame<HueSaturation>
{
public:
    HueSaturation(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            m_hue = ValueInput(input(L"Hue"));
            m_saturation = ValueInput(input(L"Saturation"));
            m_lightness = ValueInput(input(L"Lightness"));
            for (ValueInput* value : {&m_lightness, &m_saturation})
            {
                value->point->set_real_ui_range(-1.0, 1.0);
                value->apply_default(defaults, 0.5);
                value->point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            m_hue.point->set_real_ui_range(-1.8, 1.8);
            m_hue.apply_default(defaults, 0.6666666666666666);
            m_hue.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }
    ~HueSaturation() override { prepare_destruction(); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_hue.update();
        m_saturation.update();
        m_lightness.update();
        m_source.update();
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
        apply(record, settings_at(record, context, states, key), read_source);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = ColorAdjustments::adjustment_class(L"HueSaturation", L"Hue / Saturation");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                {L"Hue", L"Hue", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Saturation", L"Saturation", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Lightness", L"Lightness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE}},
                               L"Source");
    }

private:
    using Settings = HueSaturationSpan::Settings;

    Settings settings_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                         uint64_t key) const
    {
        const double hue = m_hue.sample(record, context, states, key, false);
        const double saturation = m_saturation.sample(record, context, states, key, false);
        const double lightness = m_lightness.sample(record, context, states, key, false);
        return {hue, saturation, lightness};
    }

    // Source read through read_source, then turned, saturated and lightened.
    template <class ReadSource>
    void apply(SampleRecord& record, const Settings& settings, const ReadSource& read_source) const
    {
        read_source(record, false);
        double colour[4] = {record.red, record.green, record.blue, record.alpha};
        const uint32_t choice = HueSaturationSpan::adjust_colour(settings, colour);
        if (choice != 0)
            merge_choice(record, choice);
        record.red = colour[0];
        record.green = colour[1];
        record.blue = colour[2];
        record.alpha = colour[3];
    }

    ColorInput m_source;
    ValueInput m_hue;
    ValueInput m_saturation;
    ValueInput m_lightness;
};

PVN_REGISTER_COMPONENT(HueSaturation)

} // namespace PVNLib
