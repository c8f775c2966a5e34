// Brightness / Contrast: each channel (or, with Preserve Color, the luminance) through a line about 0.5 whose
// slope is the tangent of the contrast angle, clipped to 0 or 1 outside the line's span, then shifted by the
// brightness and clamped to [0, 1]. The older generations read Preserve Color once per pass (the first one
// measures the luminance with the precise weights and sets it clamped); the current one lets a map drive it.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Math.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
class BrightnessContrastEngine : public MapFrame<BrightnessContrastEngine<GENERATION>>
{
    using Frame = MapFrame<BrightnessContrastEngine<GENERATION>>;
    static constexpr bool MAPPED_PRESERVE = GENERATION == 3;

public:
    BrightnessContrastEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            m_brightness = ValueInput(this->input(L"Brightness"));
            m_contrast = ValueInput(this->input(L"Contrast"));
            if constexpr (MAPPED_PRESERVE)
                m_preserve_color = BoolInput(this->input(L"PreserveColor"));
            else
                m_preserve_color = false;
            for (auto [value, built_in] : {std::pair{&m_contrast, 0.75}, std::pair{&m_brightness, 0.5}})
            {
                value->point->set_perks(POINT_PERK_FORWARDS_KEYS);
                value->point->set_real_ui_range(-1.0, 1.0);
                value->apply_default(defaults, built_in);
            }
            if constexpr (MAPPED_PRESERVE)
                m_preserve_color.apply_default(defaults, false);
            else
                this->input(L"PreserveColor").apply_default_bool_value(defaults, false);
        });
    }
    ~BrightnessContrastEngine() override { this->prepare_destruction(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        // The current generation takes Preserve Color last; the older ones read the setting first.
        if constexpr (!MAPPED_PRESERVE)
            m_preserve_color = this->input(L"PreserveColor").get_bool_value();
        m_brightness.update();
        m_contrast.update();
        m_source.update();
        if constexpr (MAPPED_PRESERVE)
            m_preserve_color.update();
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
        bool preserve = false;
        if constexpr (MAPPED_PRESERVE)
            preserve = m_preserve_color.sample(record, context, states, key);
        else
            preserve = m_preserve_color;
        const double brightness = m_brightness.sample(record, context, states, key, false);
        const double contrast = m_contrast.sample(record, context, states, key, false);
        const double shift = (brightness + brightness) - 1.0;
        // Kept a hair inside (0, 1) so that the extreme contrasts give steep or flat lines, never infinite.
        const double slope =
            Zelk::Math::tan((contrast * 0.9999999999999996 + 2.220446049250313e-16) * 1.5707963267948966);
        const double h = 0.5 / slope;
        const double lo = 0.5 - h;
        const double hi = h + 0.5;

        read_source(record, false);
        if (preserve && GENERATION == 1)
        {
            const double y =
                line(record, (0.298839 * record.red + 0.586811 * record.green) + 0.11435 * record.blue, lo, hi, slope);
            Utils::set_luminance_clamped(record.red, record.green, record.blue, shift + y);
            return;
        }
        if (preserve)
        {
            const double y =
                line(record, ColorAdjustments::simple_luminance(record.red, record.green, record.blue), lo, hi, slope);
            Utils::set_luminance(record.red, record.green, record.blue, shift + y);
            record.red = ColorAdjustments::clamp_unit(record.red);
            record.green = ColorAdjustments::clamp_unit(record.green);
            record.blue = ColorAdjustments::clamp_unit(record.blue);
            return;
        }
        for (double* channel : {&record.red, &record.green, &record.blue})
            *channel = ColorAdjustments::clamp_unit(line(record, *channel, lo, hi, slope) + shift);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            GENERATION == 3   ? ColorAdjustments::adjustment_class(L"BrightnessContrast3", L"Brightness / Contrast")
            : GENERATION == 2 ? ColorAdjustments::obsolete_class(L"BrightnessContrast2", L"Brightness / Contrast 6.002")
                              : ColorAdjustments::obsolete_class(L"BrightnessContrast", L"Brightness / Contrast 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                {L"Brightness", L"Brightness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Contrast", L"Contrast", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"PreserveColor", L"Preserve Color", CONNECTION_POINT_BOOL,
                                 GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    // The line through (0.5, 0.5) over its span from lo to hi, clipped outside it: salt XOR 1 marks the
    // bottom, salt XOR 2 the top.
    double line(SampleRecord& record, double v, double lo, double hi, double slope) const
    {
        if (lo >= v)
        {
            this->merge_choice(record, 1);
            return 0.0;
        }
        if (v > hi)
        {
            this->merge_choice(record, 2);
            return 1.0;
        }
        return (v + (-0.5)) * slope + 0.5;
    }

    ColorInput m_source;
    ValueInput m_brightness;
    ValueInput m_contrast;
    // A map may drive Preserve Color in the current generation; the older ones read it once per pass.
    std::conditional_t<MAPPED_PRESERVE, BoolInput, bool> m_preserve_color{};
};

class BrightnessContrast final : public BrightnessContrastEngine<1>
{
public:
    using BrightnessContrastEngine::BrightnessContrastEngine;
};

class BrightnessContrast2 final : public BrightnessContrastEngine<2>
{
public:
    using BrightnessContrastEngine::BrightnessContrastEngine;
};

class BrightnessContrast3 final : public BrightnessContrastEngine<3>
{
public:
    using BrightnessContrastEngine::BrightnessContrastEngine;
};

PVN_REGISTER_COMPONENT(BrightnessContrast)
PVN_REGISTER_COMPONENT(BrightnessContrast2)
PVN_REGISTER_COMPONENT(BrightnessContrast3)

} // namespace PVNLib
