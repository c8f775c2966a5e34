// Hue / Saturation: each colour through hue, lightness and saturation, the hue turned (Hue 0.5 keeps it,
// 0 and 1 turn by half a circle), the saturation scaled (0.5 keeps it), back to RGB, then pulled towards
// black or white by Lightness (0.5 keeps it).
#include "PVNLibComponents/Color/ColorAdjustment.h"
#include "PVNLibComponents/Color/HlsConversion.h"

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
    // point path's arithmetic on Source's colour, read as read_span_point reads it.
    bool compute_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                      uint64_t key) override
    {
        if (m_hue.map != nullptr || m_saturation.map != nullptr || m_lightness.map != nullptr)
            return false;
        SampleRecord first;
        const Settings settings = settings_at(first, context, nullptr, key);
        if (!m_source.sample_span(rgba, count, x, dx, y, context, key, true))
            return false;
        const bool clamped = m_source.span_reads_clamped(false);
        const auto read = [clamped](double v) { return clamped ? (v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0)) : v; };
        for (double* pixel = rgba; pixel != rgba + 4 * std::ptrdiff_t(count); pixel += 4)
        {
            double colour[4] = {read(pixel[0]), read(pixel[1]), read(pixel[2]), read(pixel[3])};
            adjust_colour(settings, colour);
            for (int c = 0; c < 4; ++c)
                pixel[c] = colour[c];
        }
        return true;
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
        read_source(record, false);
        double colour[4] = {record.red, record.green, record.blue, record.alpha};
        const uint32_t choice = adjust_colour(settings, colour);
        if (choice != 0)
            merge_choice(record, choice);
        record.red = colour[0];
        record.green = colour[1];
        record.blue = colour[2];
        record.alpha = colour[3];
    }

    // One RGBA colour turned, saturated and lightened in place; the clip mark of the saturation (1 at the top,
    // a saturation of exactly 1 included, 2 at 0) or 0.
    static uint32_t adjust_colour(const Settings& settings, double (&colour)[4])
    {
        const double hue = settings.hue;
        const double saturation = settings.saturation;
        const double lightness = settings.lightness;

        double h = 0.0, l = 0.0, s = 0.0;
        HlsConversion::rgb_to_hls(colour[0], colour[1], colour[2], h, l, s);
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
        uint32_t choice = 0;
        if (scaled >= 1.0)
        {
            scaled = 1.0;
            choice = 1;
        }
        else if (scaled < 0.0)
        {
            scaled = 0.0;
            choice = 2;
        }
        HlsConversion::hls_to_rgb(turned, l, scaled, colour[0], colour[1], colour[2]);
        colour[3] = HlsConversion::clamp01(colour[3]);

        const double m = (lightness + lightness) - 1.0;
        if (lightness == 0.0)
            colour[0] = colour[1] = colour[2] = 0.0;
        else if (lightness == 1.0)
            colour[0] = colour[1] = colour[2] = 1.0;
        else if (m > 0.0)
            for (int c = 0; c < 3; ++c)
                colour[c] = m + (1.0 - m) * colour[c];
        else
            for (int c = 0; c < 3; ++c)
                colour[c] = (m + 1.0) * colour[c];
        return choice;
    }

    ColorInput m_source;
    ValueInput m_hue;
    ValueInput m_saturation;
    ValueInput m_lightness;
};

PVN_REGISTER_COMPONENT(HueSaturation)

} // namespace PVNLib
