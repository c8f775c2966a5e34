// Threshold: where the mean of the Source's red, green and blue lies below the threshold the result is Low,
// at or above it High, and inside a window as wide as Smooth around it a linear blend of the two. The window
// is kept centred on the threshold within [epsilon, 1]. The three classes share one engine:
//   Threshold2    reads Low and High unclamped and declares HDR output;
//   Threshold     reads them clamped;
//   ThresholdOld  a debug variant: the window may reach 0, and it tests the top of the window first, so an
//                 empty window gives Low and the top of a window gives the blend at 1.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

enum class ThresholdVariant
{
    DEBUG,
    FIRST,
    SECOND,
};

template <ThresholdVariant VARIANT>
class ThresholdEngine : public MapFrame<ThresholdEngine<VARIANT>>
{
    using Frame = MapFrame<ThresholdEngine<VARIANT>>;
    static constexpr bool HDR = VARIANT == ThresholdVariant::SECOND;
    static constexpr double EPSILON = VARIANT == ThresholdVariant::DEBUG ? 0.0 : 2.220446049250313e-16;

public:
    ThresholdEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            m_threshold = ValueInput(this->input(L"Threshold"));
            m_smooth = ValueInput(this->input(L"Smooth"));
            m_low = ColorInput(this->input(L"Low"));
            m_high = ColorInput(this->input(L"High"));
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_threshold.apply_default(defaults, 0.5);
            m_threshold.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_smooth.apply_default(defaults, 0.1);
            m_smooth.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_low.apply_default(defaults, RGBAColor{0.0, 0.0, 0.0, 1.0});
            m_low.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_high.apply_default(defaults, RGBAColor{1.0, 1.0, 1.0, 1.0});
            m_high.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }
    ~ThresholdEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return HDR; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        m_threshold.update();
        m_smooth.update();
        m_low.update();
        m_high.update();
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
        read_source(record, false);
        const double m = (record.red + record.green + record.blue) / 3.0;
        const double t = m_threshold.sample(record, context, states, key, false);
        const double h = m_smooth.sample(record, context, states, key, false) * 0.5;
        double l = 0.0;
        double u = 0.0;
        window(t, h, l, u);

        if (VARIANT == ThresholdVariant::DEBUG)
        {
            if (m > u)
            {
                m_high.sample(record, context, states, key, HDR);
                this->merge_choice(record, 2);
                return;
            }
            m_low.sample(record, context, states, key, HDR);
            if (m < l || u == l)
            {
                this->merge_choice(record, 1);
                return;
            }
            const double low[4] = {record.red, record.green, record.blue, record.alpha};
            m_high.sample(record, context, states, key, HDR);
            const double f = (m - l) / (u - l);
            record.red = low[0] + (record.red - low[0]) * f;
            record.green = low[1] + (record.green - low[1]) * f;
            record.blue = low[2] + (record.blue - low[2]) * f;
            record.alpha = low[3] + (record.alpha - low[3]) * f;
            return;
        }

        if (m < l)
        {
            m_low.sample(record, context, states, key, HDR);
            this->merge_choice(record, 1);
            return;
        }
        if (m >= u || u == l)
        {
            m_high.sample(record, context, states, key, HDR);
            this->merge_choice(record, 2);
            return;
        }
        m_high.sample(record, context, states, key, HDR);
        const double high[4] = {record.red, record.green, record.blue, record.alpha};
        m_low.sample(record, context, states, key, HDR);
        const double f = (m - l) / (u - l);
        record.red = (high[0] - record.red) * f + record.red;
        record.green = (high[1] - record.green) * f + record.green;
        record.blue = (high[2] - record.blue) * f + record.blue;
        record.alpha = (high[3] - record.alpha) * f + record.alpha;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            VARIANT == ThresholdVariant::SECOND ? ColorAdjustments::adjustment_class(L"Threshold2", L"Threshold")
            : VARIANT == ThresholdVariant::FIRST
                ? ColorAdjustments::obsolete_class(L"Threshold", L"Threshold 1.017")
                : ClassInfo(L"Threshold1", L"Threshold", L"Debug", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t colour_flags = HDR ? uint32_t(CONNECTION_POINT_HDR) : 0u;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                {L"Threshold", L"Threshold", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Smooth", L"Smooth", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"Low", L"Low", CONNECTION_POINT_COLOR, colour_flags},
                                {L"High", L"High", CONNECTION_POINT_COLOR, colour_flags}},
                               L"Source");
    }

private:
    // The window [l, u] around threshold t with half-width h: it keeps the smaller of the two half-widths left
    // after clamping.
    static void window(double t, double h, double& l, double& u)
    {
        u = clamp(t + h);
        l = clamp(t - h);
        const double du = Zelk::Math::abs(u - t);
        const double dl = Zelk::Math::abs(t - l);
        if (du > dl)
            u = clamp(t + dl);
        else
            l = clamp(t - du);
    }

    // min(x, 1), then max(that, epsilon), in that order.
    static double clamp(double x) { return std::max(std::min(x, 1.0), EPSILON); }

    ColorInput m_source;
    ValueInput m_threshold;
    ValueInput m_smooth;
    ColorInput m_low;
    ColorInput m_high;
};

class ThresholdOld final : public ThresholdEngine<ThresholdVariant::DEBUG>
{
public:
    using ThresholdEngine::ThresholdEngine;
};

class Threshold final : public ThresholdEngine<ThresholdVariant::FIRST>
{
public:
    using ThresholdEngine::ThresholdEngine;
};

class Threshold2 final : public ThresholdEngine<ThresholdVariant::SECOND>
{
public:
    using ThresholdEngine::ThresholdEngine;
};

PVN_REGISTER_COMPONENT(Threshold2)
PVN_REGISTER_COMPONENT(Threshold)
PVN_REGISTER_COMPONENT(ThresholdOld)

} // namespace PVNLib
