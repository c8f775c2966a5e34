// Levels: everything at or below the black point becomes 0, the white point maps to 1 and Gamma bends the
// ramp between them (0.1^(2 Gamma - 1)); with Preserve Color only the luminance is remapped and the chroma
// kept. The three generations share one engine:
//   1  reads Source clamped, clips above the white point to 1 and keeps the output in [0, 1] (precise
//      luminance, clamped luminance setting);
//   2  reads Source unclamped, drops negative channels and lets the ramp run past 1 (HDR output);
//   3  as 2, with Preserve Color drivable by a map.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Math.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
class LevelsEngine : public MapFrame<LevelsEngine<GENERATION>>
{
    using Frame = MapFrame<LevelsEngine<GENERATION>>;
    static constexpr bool MAPPED_PRESERVE = GENERATION == 3;

public:
    LevelsEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            m_black_point = ValueInput(this->input(L"BlackPoint"));
            m_white_point = ValueInput(this->input(L"WhitePoint"));
            m_gamma = ValueInput(this->input(L"Gamma"));
            if constexpr (MAPPED_PRESERVE)
                m_preserve_color = BoolInput(this->input(L"PreserveColor"));
            else
                m_preserve_color = false;
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_black_point.apply_default(defaults, 0.0);
            m_black_point.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_white_point.apply_default(defaults, 1.0);
            m_white_point.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_gamma.point->set_real_ui_range(-1.0, 1.0);
            m_gamma.apply_default(defaults, 0.5);
            m_gamma.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if constexpr (MAPPED_PRESERVE)
                m_preserve_color.apply_default(defaults, false);
            else
                this->input(L"PreserveColor").apply_default_bool_value(defaults, false);
        });
    }
    ~LevelsEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        m_black_point.update();
        m_white_point.update();
        m_gamma.update();
        if constexpr (MAPPED_PRESERVE)
            m_preserve_color.update();
        m_is_identity = m_black_point.map == nullptr && m_white_point.map == nullptr && m_gamma.map == nullptr &&
                        m_black_point.constant == 0.0 && m_white_point.constant == 1.0 && m_gamma.constant == 0.5;
        if constexpr (!MAPPED_PRESERVE)
            m_preserve_color = this->input(L"PreserveColor").get_bool_value();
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
        if (m_is_identity)
        {
            read_source(record, false);
            return;
        }
        const Ramp ramp = ramp_at(record, context, states, key);
        apply(record, ramp, preserve, read_source);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 3   ? ColorAdjustments::adjustment_class(L"Levels3", L"Levels")
                                      : GENERATION == 2 ? ColorAdjustments::obsolete_class(L"Levels2", L"Levels 6.002")
                                                        : ColorAdjustments::obsolete_class(L"Levels", L"Levels 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"BlackPoint", L"Black Point", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Gamma", L"Gamma", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"WhitePoint", L"White Point", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"PreserveColor", L"Preserve Color", CONNECTION_POINT_BOOL,
                                 GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    // The ramp of the points' settings: its bounds (swapped when black is above white), 1 / (hi - lo) and the
    // gamma exponent.
    struct Ramp
    {
        double lo = 0.0;
        double hi = 1.0;
        double scale = 1.0;
        double exponent = 1.0;
        bool swapped = false;
    };

    // The ramp at the record's point, marking a swap (salt XOR 1).
    Ramp ramp_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        const double black = m_black_point.sample(record, context, states, key, false);
        const double white = m_white_point.sample(record, context, states, key, false);
        // Pulled a hair apart, so that equal points give a hard threshold instead of an empty range.
        const double b = black * 0.9999999999999996 + 4.440892098500626e-16;
        const double w = white * 0.9999999999999996;
        Ramp ramp;
        ramp.lo = b;
        ramp.hi = w;
        if (b > w)
        {
            ramp.lo = w;
            ramp.hi = b;
            ramp.swapped = true;
            this->merge_choice(record, 1);
        }
        const double gamma = m_gamma.sample(record, context, states, key, false);
        ramp.exponent = Zelk::Math::pow(0.1, (gamma + gamma) - 1.0);
        ramp.scale = 1.0 / (ramp.hi - ramp.lo);
        return ramp;
    }

    // Source read through read_source, then through the ramp.
    template <class ReadSource>
    void apply(SampleRecord& record, const Ramp& ramp, bool preserve, const ReadSource& read_source) const
    {
        read_source(record, GENERATION >= 2);
        double* const channels[3] = {&record.red, &record.green, &record.blue};
        if (GENERATION >= 2)
            for (double* channel : channels)
                if (*channel < 0.0)
                    *channel = 0.0;

        if (preserve)
        {
            const double y = GENERATION == 1
                                 ? (record.red * 0.298839 + record.green * 0.586811) + record.blue * 0.11435
                                 : ColorAdjustments::simple_luminance(record.red, record.green, record.blue);
            const double luminance = remap(record, y, ramp.lo, ramp.hi, ramp.scale, ramp.exponent);
            if (GENERATION == 1)
                Utils::set_luminance_clamped(record.red, record.green, record.blue, luminance);
            else
                Utils::set_luminance(record.red, record.green, record.blue, luminance);
            return;
        }
        for (double* channel : channels)
            *channel = remap(record, *channel, ramp.lo, ramp.hi, ramp.scale, ramp.exponent);
    }

    // One value through the ramp from lo to hi, marking the clips: salt XOR 1 at the bottom, and in the
    // first generation salt XOR 2 at the top.
    double remap(SampleRecord& record, double v, double lo, double hi, double scale, double exponent) const
    {
        if (GENERATION == 1 && v > hi)
        {
            this->merge_choice(record, 2);
            return 1.0;
        }
        if (hi == lo || v <= lo)
        {
            this->merge_choice(record, 1);
            return 0.0;
        }
        return Zelk::Math::pow((v - lo) * scale, exponent);
    }

    ColorInput m_source;
    ValueInput m_black_point;
    ValueInput m_white_point;
    ValueInput m_gamma;
    // A map may drive the current generation's Preserve Color; the older ones read it once per pass.
    std::conditional_t<MAPPED_PRESERVE, BoolInput, bool> m_preserve_color{};
    // Black 0, white 1 and gamma 0.5, all constant: the source passes through as ordinary reading gives it.
    bool m_is_identity = false;
};

class Levels final : public LevelsEngine<1>
{
public:
    using LevelsEngine::LevelsEngine;
};

class Levels2 final : public LevelsEngine<2>
{
public:
    using LevelsEngine::LevelsEngine;
};

class Levels3 final : public LevelsEngine<3>
{
public:
    using LevelsEngine::LevelsEngine;
};

PVN_REGISTER_COMPONENT(Levels)
PVN_REGISTER_COMPONENT(Levels2)
PVN_REGISTER_COMPONENT(Levels3)

} // namespace PVNLib
