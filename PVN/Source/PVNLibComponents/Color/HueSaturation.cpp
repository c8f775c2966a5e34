// Hue / Saturation: each colour through hue, lightness and saturation, the hue turned (Hue 0.5 keeps it,
// 0 and 1 turn by half a circle), the saturation scaled (0.5 keeps it), back to RGB, then pulled towards
// black or white by Lightness (0.5 keeps it).
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"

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
                value->point->set_perks(1);
            }
            m_hue.point->set_real_ui_range(-1.8, 1.8);
            m_hue.apply_default(defaults, 0.6666666666666666);
            m_hue.point->set_perks(1);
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
        adjust(record, context, states, key, [&](SampleRecord& at, bool hdr) {
            m_source.sample(at, context, states, key, hdr);
        });
    }

    // The row path takes constant settings only: they are read once for the run, then each point runs the
    // point path's arithmetic.
    bool compute_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                      uint64_t key) override
    {
        if (m_hue.map != nullptr || m_saturation.map != nullptr || m_lightness.map != nullptr)
            return false;
        SampleRecord first;
        const Settings settings = settings_at(first, context, nullptr, key);
        return ColorAdjustments::adjust_span(m_source, {}, rgba, count, x, dx, y, context, key,
                                             [&](SampleRecord& record, const auto& read_source) {
                                                 apply(record, settings, read_source);
                                             });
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
    struct Settings
    {
        double hue, saturation, lightness;
    };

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
        const double hue = settings.hue;
        const double saturation = settings.saturation;
        const double lightness = settings.lightness;
        read_source(record, false);

        double h = 0.0, l = 0.0, s = 0.0, a = 0.0;
        Utils::rgba_to_hlsa(record.red, record.green, record.blue, record.alpha, h, l, s, a);
        // Left unwrapped: the conversion back wraps it.
        const double turned = (hue * 360.0 + (-180.0)) + h;
        const double e = (saturation + saturation) - 1.0;
        double scaled;
        if (e <= 0.0)
            scaled = s * e + s;
        else if (e == 1.0)
            scaled = s == 0.0 ? s : 1.0;
        else
            scaled = s / (1.0 - e);
        // Salt XOR 1 marks the clip at the top (a saturation of exactly 1 included), XOR 2 the clip at 0.
        if (scaled >= 1.0)
        {
            scaled = 1.0;
            merge_choice(record, 1);
        }
        else if (scaled < 0.0)
        {
            scaled = 0.0;
            merge_choice(record, 2);
        }
        Utils::hlsa_to_rgba(turned, l, scaled, a, record.red, record.green, record.blue, record.alpha);

        const double m = (lightness + lightness) - 1.0;
        if (lightness == 0.0)
            record.red = record.green = record.blue = 0.0;
        else if (lightness == 1.0)
            record.red = record.green = record.blue = 1.0;
        else if (m > 0.0)
            for (double* channel : {&record.red, &record.green, &record.blue})
                *channel = m + (1.0 - m) * *channel;
        else
            for (double* channel : {&record.red, &record.green, &record.blue})
                *channel = (m + 1.0) * *channel;
    }

    ColorInput m_source;
    ValueInput m_hue;
    ValueInput m_saturation;
    ValueInput m_lightness;
};

PVN_REGISTER_COMPONENT(HueSaturation)

} // namespace PVNLib
