// Sharpen: an unsharp mask. Each colour is pushed away from a Gaussian blur of radius "Radius" / 20 around it:
// s + k (s - b) with k = 5 x "Amount"; with "Preserve Color" only the luminance is pushed. Generations:
//   3  "PreserveColor" may be driven by a map; HDR source and result;
//   2  "PreserveColor" is a plain setting;
//   1  first blur engine generation, source read clamped, precise luminance weights, result clamped.
#include "PVNLibComponents/Blurs/BlurGeneration.h"

#include "PVNLib/Core/Utils.h"

namespace PVNLib
{

template <int GENERATION>
class SharpenEngine : public BlurFrame<SharpenEngine<GENERATION>, BlurBaseOf<GENERATION >= 2 ? 2 : 1>>
{
    using Frame = BlurFrame<SharpenEngine<GENERATION>, BlurBaseOf<GENERATION >= 2 ? 2 : 1>>;

public:
    SharpenEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_amount = ValueInput(this->input(L"Amount"));
            if constexpr (GENERATION == 3)
                m_preserve = BoolInput(this->input(L"PreserveColor"));
            m_amount.apply_default(defaults, 0.3, 1);
            if constexpr (GENERATION == 3)
                m_preserve.apply_default(defaults, false);
            else
                this->input(L"PreserveColor").apply_default_bool_value(defaults, false);
            this->m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS | POINT_PERK_OWN_KEY);
            this->input(L"Radius").apply_default_real_value(defaults, 0.2);
        });
    }
    ~SharpenEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_amount.update();
        if constexpr (GENERATION == 3)
            m_preserve.update();
        else
            m_preserve_setting = this->input(L"PreserveColor").get_bool_value();
        const double radius = this->input(L"Radius").get_real_value() / 20.0;
        this->setup_blur(true, radius, radius, 0.0);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool preserve = m_preserve_setting;
        if constexpr (GENERATION == 3)
            preserve = m_preserve.sample(record, context, states, key);
        this->refuse_loops();
        const double amount = m_amount.sample(record, context, states, key, false);
        if (!this->sample_blurred(record, context, key))
            return;
        combine(record, preserve, amount,
                [&](SampleRecord& at, bool hdr) { this->m_source.sample(at, context, nullptr, key, hdr); });
    }

    // The sharpened colour from the blurred one in the record and Source's, read through read_source.
    template <class ReadSource>
    void combine(SampleRecord& record, bool preserve, double amount, const ReadSource& read_source) const
    {
        const double blurred[3] = {record.red, record.green, record.blue};
        read_source(record, GENERATION >= 2);
        const double k = 5.0 * amount;
        if (k < 1e-10)
            return;
        if (preserve)
        {
            const double w[3] = {GENERATION == 1 ? 0.298839 : 0.3, GENERATION == 1 ? 0.586811 : 0.59,
                                 GENERATION == 1 ? 0.11435 : 0.11};
            const double ys = w[0] * record.red + w[1] * record.green + w[2] * record.blue;
            const double yb = w[0] * blurred[0] + w[1] * blurred[1] + w[2] * blurred[2];
            if (GENERATION == 1)
                Utils::set_luminance_clamped(record.red, record.green, record.blue, ys + k * (ys - yb));
            else
                Utils::set_luminance(record.red, record.green, record.blue, ys + k * (ys - yb));
        }
        else
        {
            record.red += k * (record.red - blurred[0]);
            record.green += k * (record.green - blurred[1]);
            record.blue += k * (record.blue - blurred[2]);
        }
        if (GENERATION == 1)
            for (double* channel : {&record.red, &record.green, &record.blue})
                *channel = *channel > 1.0 ? 1.0 : (*channel > 0.0 ? *channel : 0.0);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 3   ? current_class_info(L"Sharpen3", L"Sharpen", L"Processing", 0)
                                      : GENERATION == 2 ? obsolete_class_info(L"Sharpen2", L"Sharpen 6.002", 0)
                                                        : obsolete_class_info(L"Sharpen", L"Sharpen 1.017", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"Amount", L"Amount", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, 0},
                                {L"PreserveColor", L"Preserve Color", CONNECTION_POINT_BOOL,
                                 GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    ValueInput m_amount;
    // "PreserveColor": a map may drive it in the current generation; the older ones read the setting per pass.
    BoolInput m_preserve;
    bool m_preserve_setting = false;
};

class Sharpen final : public SharpenEngine<1>
{
public:
    using SharpenEngine::SharpenEngine;
};

class Sharpen2 final : public SharpenEngine<2>
{
public:
    using SharpenEngine::SharpenEngine;
};

class Sharpen3 final : public SharpenEngine<3>
{
public:
    using SharpenEngine::SharpenEngine;
};

PVN_REGISTER_COMPONENT(Sharpen)
PVN_REGISTER_COMPONENT(Sharpen2)
PVN_REGISTER_COMPONENT(Sharpen3)

} // namespace PVNLib
