// High Pass: p = (s + 1 - b) / 2 per channel, b a Gaussian blur of radius "Radius" / 5; flat areas become mid
// grey. "Contrast" stretches p around 0.5 with a slope from 1 (contrast 0) towards a threshold (contrast 1);
// "Monochrome" stretches the luminance of p. All four generations blur through the first engine generation:
//   4  "Monochrome" may be driven by a map;
//   3  "Monochrome" is a plain setting;
//   2  a map on "Contrast" is sampled after p is formed, into the same record (its own colour is stretched);
//   1  as 2, with the precise luminance weights.
#include "PVNLibComponents/Blurs/BlurBase.h"

#include "Zelk_Core/Math.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
class HighPassEngine : public BlurFrame<HighPassEngine<GENERATION>>
{
    using Frame = BlurFrame<HighPassEngine<GENERATION>>;
    static constexpr bool MAPPED_MONOCHROME = GENERATION == 4;

public:
    HighPassEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params, 1)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_contrast = ValueInput(this->input(L"Contrast"));
            if constexpr (MAPPED_MONOCHROME)
                m_monochrome = BoolInput(this->input(L"Monochrome"));
            else
                m_monochrome = true;
            m_contrast.apply_default(defaults, 0.0);
            if constexpr (MAPPED_MONOCHROME)
                m_monochrome.apply_default(defaults, true);
            else
                this->input(L"Monochrome").apply_default_bool_value(defaults, true);
            this->m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS | POINT_PERK_OWN_KEY);
            this->input(L"Radius").apply_default_real_value(defaults, 0.1);
        });
    }
    ~HighPassEngine() override { this->prepare_destruction(); }

    // The output is computed per point from the source and its blur, never read from a raster alone.
    bool is_bitmap_based() const override { return false; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_contrast.update();
        if constexpr (MAPPED_MONOCHROME)
            m_monochrome.update();
        else
            m_monochrome = this->input(L"Monochrome").get_bool_value();
        const double radius = this->input(L"Radius").get_real_value() / 5.0;
        this->setup_blur(true, radius, radius, 0.0);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool mono = false;
        if constexpr (MAPPED_MONOCHROME)
            mono = m_monochrome.sample(record, context, states, key);
        else
            mono = m_monochrome;
        this->refuse_loops();
        if (!this->sample_blurred(record, context, key))
            return;
        combine(record, context, states, key, mono,
                [&](SampleRecord& at, bool hdr) { this->m_source.sample(at, context, nullptr, key, hdr); });
    }

    // The high-pass colour from the blurred one in the record and Source's, read through read_source.
    template <class ReadSource>
    void combine(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key, bool mono,
                 const ReadSource& read_source)
    {
        const double inverse[3] = {1.0 - record.red, 1.0 - record.green, 1.0 - record.blue};
        const bool late_contrast = GENERATION <= 2 && m_contrast.map != nullptr;
        double c = late_contrast ? 0.0 : m_contrast.sample(record, context, states, key, false);
        read_source(record, false);
        record.red = (inverse[0] - record.red) * 0.5 + record.red;
        record.green = (inverse[1] - record.green) * 0.5 + record.green;
        record.blue = (inverse[2] - record.blue) * 0.5 + record.blue;
        if (late_contrast)
            c = m_contrast.sample(record, context, states, key, false);
        // 1 itself is taken as the largest contrast below it, so that the tangent stays finite; any other value
        // is taken as it is.
        const double taken = c == 1.0 ? MAX_CONTRAST : c;
        const double slope = Zelk::Math::tan((taken + 1.0) * 0.7853981633974483);
        const double h = 0.5 / slope;
        const double lo = 0.5 - h;
        const double hi = h + 0.5;
        if (mono)
        {
            const double y = GENERATION == 1 ? 0.298839 * record.red + 0.586811 * record.green + 0.11435 * record.blue
                                             : 0.3 * record.red + 0.59 * record.green + 0.11 * record.blue;
            const double v = stretch(record, y, slope, lo, hi);
            record.red = v;
            record.green = v;
            record.blue = v;
        }
        else
        {
            record.red = stretch(record, record.red, slope, lo, hi);
            record.green = stretch(record, record.green, slope, lo, hi);
            record.blue = stretch(record, record.blue, slope, lo, hi);
        }
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 4 ? current_class_info(L"HighPass4", L"High Pass", L"Processing", 0)
                                      : GENERATION == 3 ? obsolete_class_info(L"HighPass3", L"High Pass 6.002", 0)
                                      : GENERATION == 2 ? obsolete_class_info(L"HighPass2", L"High Pass 2.001", 0)
                                                        : obsolete_class_info(L"HighPass", L"High Pass 1.017", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                {L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, 0},
                                {L"Contrast", L"Contrast", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Monochrome", L"Monochrome", CONNECTION_POINT_BOOL,
                                 GENERATION == 4 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    static constexpr double MAX_CONTRAST = 1.0 - 2.220446049250313e-16;

    double stretch(SampleRecord& record, double x, double slope, double lo, double hi) const
    {
        double v;
        if (x <= lo)
        {
            this->merge_choice(record, 1);
            v = 0.0;
        }
        else if (x > hi)
        {
            this->merge_choice(record, 2);
            v = 1.0;
        }
        else
            v = slope * (x - 0.5) + 0.5;
        return v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0);
    }

    ValueInput m_contrast;
    // A map may drive the current generation's Monochrome; the older ones read it once per pass.
    std::conditional_t<MAPPED_MONOCHROME, BoolInput, bool> m_monochrome{};
};

class HighPass final : public HighPassEngine<1>
{
public:
    using HighPassEngine::HighPassEngine;
};

class HighPass2 final : public HighPassEngine<2>
{
public:
    using HighPassEngine::HighPassEngine;
};

class HighPass3 final : public HighPassEngine<3>
{
public:
    using HighPassEngine::HighPassEngine;
};

class HighPass4 final : public HighPassEngine<4>
{
public:
    using HighPassEngine::HighPassEngine;
};

PVN_REGISTER_COMPONENT(HighPass)
PVN_REGISTER_COMPONENT(HighPass2)
PVN_REGISTER_COMPONENT(HighPass3)
PVN_REGISTER_COMPONENT(HighPass4)

} // namespace PVNLib
