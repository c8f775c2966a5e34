// Motion Blur: blurs "Radius" sample units along "Angle" and (1 - "Directional") x "Radius" across it, with a
// box or (with "Gaussian") three-box kernel. Generation 3 blurs through the third engine generation (results
// centred on the source pixel), 2 through the second, 1 through the first (clamped, non-HDR source).
#include "PVNLibComponents/Blurs/BlurGeneration.h"

namespace PVNLib
{

template <int GENERATION>
class MotionBlurEngine : public PlainBlurFrame<MotionBlurEngine<GENERATION>, BlurBaseOf<GENERATION>>
{
    using Frame = PlainBlurFrame<MotionBlurEngine<GENERATION>, BlurBaseOf<GENERATION>>;

public:
    MotionBlurEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            this->input(L"Radius").apply_default_real_value(defaults, 0.1);
            this->input(L"Directional").apply_default_real_value(defaults, 0.7);
            this->input(L"Angle").apply_default_real_value(defaults, 30.0);
            this->input(L"Gaussian").apply_default_bool_value(defaults, true);
        });
    }
    ~MotionBlurEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        const double radius = this->input(L"Radius").get_real_value();
        const double across = (1.0 - this->input(L"Directional").get_real_value()) * radius;
        // The angle matters only when the two radii differ (NaN counts as different).
        const double angle = radius == across ? 0.0 : this->input(L"Angle").get_real_value();
        const bool gaussian = this->input(L"Gaussian").get_bool_value();
        this->setup_blur(gaussian, radius, across, angle);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 3
                                          ? current_class_info(L"MotionBlur3", L"Motion Blur", L"Processing", 0)
                                      : GENERATION == 2 ? obsolete_class_info(L"MotionBlur2", L"Motion Blur 2.001", 0)
                                                        : obsolete_class_info(L"MotionBlur", L"Motion Blur 1.017", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, 0},
                                {L"Directional", L"Directional", CONNECTION_POINT_GRAYSCALE, 0},
                                {L"Angle", L"Angle", CONNECTION_POINT_ANGLE, 0},
                                {L"Gaussian", L"Gaussian", CONNECTION_POINT_BOOL, 0}},
                               L"Source");
    }
};

class MotionBlur final : public MotionBlurEngine<1>
{
public:
    using MotionBlurEngine::MotionBlurEngine;
};

class MotionBlur2 final : public MotionBlurEngine<2>
{
public:
    using MotionBlurEngine::MotionBlurEngine;
};

class MotionBlur3 final : public MotionBlurEngine<3>
{
public:
    using MotionBlurEngine::MotionBlurEngine;
};

PVN_REGISTER_COMPONENT(MotionBlur)
PVN_REGISTER_COMPONENT(MotionBlur2)
PVN_REGISTER_COMPONENT(MotionBlur3)

} // namespace PVNLib
