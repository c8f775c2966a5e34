// Blur: a box blur of "Radius" sample units in both directions, or (with "Gaussian") three boxes of a third
// of the radius each. Generation 1 ("Blur 1.017") blurs through the first engine generation (clamped results,
// a non-HDR source); generation 2 keeps high dynamic range values.
#include "PVNLibComponents/Blurs/BlurGeneration.h"

namespace PVNLib
{

template <int GENERATION>
class BlurEngine : public PlainBlurFrame<BlurEngine<GENERATION>, BlurBaseOf<GENERATION>>
{
    using Frame = PlainBlurFrame<BlurEngine<GENERATION>, BlurBaseOf<GENERATION>>;

public:
    BlurEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            this->input(L"Radius").apply_default_real_value(params.get_defaults(), 0.1);
            this->input(L"Gaussian").apply_default_bool_value(params.get_defaults(), true);
        });
    }
    ~BlurEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        const double radius = this->input(L"Radius").get_real_value();
        const bool gaussian = this->input(L"Gaussian").get_bool_value();
        this->setup_blur(gaussian, radius, radius, 0.0);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = GENERATION == 2 ? current_class_info(L"Blur2", L"Blur", L"Processing", 0)
                                                      : obsolete_class_info(L"Blur", L"Blur 1.017", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, 0},
                                {L"Gaussian", L"Gaussian", CONNECTION_POINT_BOOL, 0}},
                               L"Source");
    }
};

class Blur final : public BlurEngine<1>
{
public:
    using BlurEngine::BlurEngine;
};

class Blur2 final : public BlurEngine<2>
{
public:
    using BlurEngine::BlurEngine;
};

PVN_REGISTER_COMPONENT(Blur)
PVN_REGISTER_COMPONENT(Blur2)

} // namespace PVNLib
