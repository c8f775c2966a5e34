// The multiblend: seven coloured layers, each with its opacity, stacked with the Normal over composite,
// layer 1 at the bottom. The layers are read from the top down so that a layer of opacity 0 is not read and
// a layer that covers fully hides (and spares reading) everything below it; the composite then runs from
// the lowest layer read up.
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

#include <array>

namespace PVNLib
{

template <class T, bool hdr>
class MultiBlendComponent : public MapFrame<T>
{
public:
    static constexpr uint32_t LAYERS = 7;

    MultiBlendComponent(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            for (uint32_t n = 0; n < LAYERS; ++n)
            {
                m_layers[n] = ColorInput(this->input(LAYER_NAMES[n]));
                m_layers[n].apply_default(defaults, LAYER_DEFAULTS[n]);
                m_layers[n].point->set_perks(POINT_PERK_FORWARDS_KEYS);
                m_opacities[n] = ValueInput(this->input(OPACITY_NAMES[n]));
                m_opacities[n].apply_default(defaults, OPACITY_DEFAULTS[n]);
                m_opacities[n].point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t colour = hdr ? CONNECTION_POINT_HDR : 0u;
        const uint32_t grey = CONNECTION_POINT_SAMPLABLE;
        return describe_inputs(
            {
                {L"Layer7", L"Layer 7", CONNECTION_POINT_COLOR, colour},
                {L"Opacity7", L"Opacity 7", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer6", L"Layer 6", CONNECTION_POINT_COLOR, colour},
                {L"Opacity6", L"Opacity 6", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer5", L"Layer 5", CONNECTION_POINT_COLOR, colour},
                {L"Opacity5", L"Opacity 5", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer4", L"Layer 4", CONNECTION_POINT_COLOR, colour},
                {L"Opacity4", L"Opacity 4", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer3", L"Layer 3", CONNECTION_POINT_COLOR, colour},
                {L"Opacity3", L"Opacity 3", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer2", L"Layer 2", CONNECTION_POINT_COLOR, colour},
                {L"Opacity2", L"Opacity 2", CONNECTION_POINT_GRAYSCALE, grey},
                {L"Layer1", L"Layer 1", CONNECTION_POINT_COLOR, colour},
                {L"Opacity1", L"Opacity 1", CONNECTION_POINT_GRAYSCALE, grey},
            },
            L"Layer1");
    }

    bool clamps_output() const override { return hdr; }

    void initialize(Renderer& renderer, const typename MapFrame<T>::SampleFlowValues& flow_values) override
    {
        MapFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        for (uint32_t n = 0; n < LAYERS; ++n)
        {
            m_layers[n].update();
            m_opacities[n].update();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // Top down: the layers read and their opacities, until the bottom or a layer that covers fully.
        BlendColor colours[LAYERS];
        double opacities[LAYERS];
        bool read[LAYERS] = {};
        BlendColor w;
        uint32_t lowest = 0;
        for (uint32_t n = LAYERS; n-- > 0;)
        {
            const double o = m_opacities[n].sample(record, context, states, key, false);
            if (n == 0)
            {
                const BlendColor c = read_layer(0, record, context, states, key);
                const double t = o * c.alpha;
                w = {c.red, c.green, c.blue, BlendMaths::clamp_unit(t)};
                if (w.alpha != 0.0)
                {
                    w.red = unit(c.red * t / w.alpha);
                    w.green = unit(c.green * t / w.alpha);
                    w.blue = unit(c.blue * t / w.alpha);
                }
                break;
            }
            if (o == 0.0)
                continue;
            const BlendColor c = read_layer(n, record, context, states, key);
            if (o * c.alpha == 1.0)
            {
                w = c;
                lowest = n;
                break;
            }
            colours[n] = c;
            opacities[n] = o;
            read[n] = true;
        }
        // Bottom up: each layer read over what lies below it.
        for (uint32_t n = lowest + 1; n < LAYERS; ++n)
            if (read[n] && opacities[n] * colours[n].alpha != 0.0)
                (hdr ? blend_normal_hdr : blend_normal)(w, w, colours[n], opacities[n]);
        record.red = w.red;
        record.green = w.green;
        record.blue = w.blue;
        record.alpha = w.alpha;
    }

protected:
    ~MultiBlendComponent() override = default;

private:
    static double unit(double v) { return hdr ? v : BlendMaths::clamp_unit(v); }

    BlendColor read_layer(uint32_t n, SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                          uint64_t key) const
    {
        m_layers[n].sample(record, context, states, key, hdr);
        return {record.red, record.green, record.blue, record.alpha};
    }

    static constexpr const wchar_t* LAYER_NAMES[LAYERS] = {L"Layer1", L"Layer2", L"Layer3", L"Layer4",
                                                           L"Layer5", L"Layer6", L"Layer7"};
    static constexpr const wchar_t* OPACITY_NAMES[LAYERS] = {L"Opacity1", L"Opacity2", L"Opacity3", L"Opacity4",
                                                             L"Opacity5", L"Opacity6", L"Opacity7"};
    // About 1/n for layer n, so that the seven default layers weigh alike.
    static constexpr double OPACITY_DEFAULTS[LAYERS] = {1.0, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14};
    static inline const RGBAColor LAYER_DEFAULTS[LAYERS] = {
        {0.0, 0.0, 0.992, 1.0}, {0.0, 0.76, 1.0, 1.0},    {0.0, 1.0, 1.0, 1.0},  {0.125, 1.0, 0.184, 1.0},
        {1.0, 1.0, 0.168, 1.0}, {1.0, 0.772, 0.113, 1.0}, {1.0, 0.066, 0.0, 1.0}};

    std::array<ColorInput, LAYERS> m_layers;
    std::array<ValueInput, LAYERS> m_opacities;
};

class MultiBlend2 final : public MultiBlendComponent<MultiBlend2, true>
{
public:
    using MultiBlendComponent::MultiBlendComponent;
    ~MultiBlend2() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"Multiblend2", L"Multiblend", L"Processing", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
};

class MultiBlend final : public MultiBlendComponent<MultiBlend, false>
{
public:
    using MultiBlendComponent::MultiBlendComponent;
    ~MultiBlend() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"Multiblend", L"Multiblend 1.017", L"Obsolete", PLACEMENT_OTHERS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(MultiBlend2)
PVN_REGISTER_COMPONENT(MultiBlend)
