// The three- and five-colour gradients: a cyclic band of colour stops along x or y, repeated a whole number
// of times per unit, with a transition curve shaping the blend between neighbouring stops. The stops are kept
// in colour order with their cached inputs, and a per-pass index list orders them by position (ties keep
// colour order). Three generations share this engine:
//   1: colours read and the result clamped to 0..1; Rotate and Repeat read once per pass;
//   2: colours in high dynamic range, the result unclamped;
//   3: Rotate and Repeat may be fed by maps and are read per sample.
#pragma once

#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <string>

namespace PVNLib
{

template <int Generation, uint32_t Count>
class ColorGradientGeneration final : public MapFrame<ColorGradientGeneration<Generation, Count>>
{
    using Frame = MapFrame<ColorGradientGeneration<Generation, Count>>;
    static constexpr bool HDR = Generation >= 2;
    static constexpr bool MAPPED_LISTS = Generation >= 3;

public:
    ColorGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_direction.repeat = IntegerInput(this->input(L"Repeat"));
            m_transition = CurveInput(this->input(L"Transition"));
            m_direction.rotate = IntegerInput(this->input(L"Rotate"));
            add_rotate_items(*m_direction.rotate.point);
            m_direction.rotate.apply_default(defaults, 0);
            for (uint32_t k = 0; k < Count; ++k)
            {
                m_stops[k].color = ColorInput(this->input(Zelk::Strings::format(L"Color%u", k + 1)));
                m_stops[k].color.apply_default(defaults, default_color(k));
                m_stops[k].position_point = &this->input(Zelk::Strings::format(L"Position%u", k + 1));
            }
            for (uint32_t k = 0; k < Count; ++k)
            {
                m_stops[k].position = (2.0 * (k + 1) - 1.0) / (2.0 * Count);
                m_stops[k].position_point->apply_default_real_value(defaults, m_stops[k].position);
            }
            m_direction.repeat.apply_default(defaults, 1);
            for (const wchar_t* preset : {L"Smooth", L"Bands", L"Waves", L"Noise"})
                m_transition.point->add_string(preset);
            m_transition.apply_default(defaults, 0);
        });
    }
    ~ColorGradientGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static();

    static ComponentInterfaceDescription get_class_interface_description()
    {
        std::vector<std::wstring> names;
        for (uint32_t k = 1; k <= Count; ++k)
        {
            names.push_back(Zelk::Strings::format(L"Color%u", k));
            names.push_back(Zelk::Strings::format(L"Color %u", k));
        }
        for (uint32_t k = 1; k <= Count; ++k)
        {
            names.push_back(Zelk::Strings::format(L"Position%u", k));
            names.push_back(Zelk::Strings::format(L"Position %u", k));
        }
        std::vector<InputDeclaration> inputs;
        for (uint32_t k = 0; k < 2 * Count; ++k)
            inputs.push_back({names[2 * k].c_str(), names[2 * k + 1].c_str(),
                              k < Count ? CONNECTION_POINT_COLOR : CONNECTION_POINT_GRAYSCALE,
                              k < Count && HDR ? CONNECTION_POINT_HDR : 0u});
        const uint32_t lists = MAPPED_LISTS ? CONNECTION_POINT_SAMPLABLE : 0u;
        inputs.push_back({L"Rotate", L"Rotate", CONNECTION_POINT_LIST, lists});
        inputs.push_back({L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, lists});
        inputs.push_back({L"Transition", L"Transition", CONNECTION_POINT_CURVE, 0});
        return describe_gradient_inputs(inputs, L"Color1", L"Transition");
    }

    bool clamps_output() const override { return HDR; }

    Perks get_own_perks() const override { return gradient_perks(true); }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        update_stops();
        // The current generation takes the curve before its lists; the older ones read Rotate and Repeat first.
        if constexpr (MAPPED_LISTS)
        {
            m_transition.update();
            m_direction.update(*this, class_name());
        }
        else
        {
            m_direction.update(*this, class_name());
            m_transition.update();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        gradient_at(record, context, states, key, [&](uint32_t stop, double(&colour)[4]) {
            m_stops[stop].color.sample(record, context, states, key, HDR);
            copy_color(record, colour);
        });
    }

private:
    // The gradient at the record's point, the colour of stop k (in colour order) read through
    // read_stop(k, colour); the upper stop is read first.
    template <class ReadStop>
    void gradient_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                     const ReadStop& read_stop)
    {
        const double t = m_direction.phase(record, m_direction.read(record, context, states, key, *this, class_name()));

        const double first = m_stops[m_order[0]].position;
        const double last = m_stops[m_order[Count - 1]].position;
        const double gap = first + (1.0 - last);
        uint32_t lower = Count - 1;
        uint32_t upper = 0;
        double u;
        if (t <= first)
            u = gap == 0.0 ? 1.0 : (1.0 - last + t) / gap;
        else if (t > last)
            u = (t - last) / gap;
        else
        {
            // A phase that is not a number finds no stop and takes the last segment.
            upper = Count - 1;
            for (uint32_t i = 1; i < Count; ++i)
                if (t <= m_stops[m_order[i]].position)
                {
                    upper = i;
                    break;
                }
            lower = upper - 1;
            const double below = m_stops[m_order[lower]].position;
            u = (t - below) / (m_stops[m_order[upper]].position - below);
        }

        double high[4];
        read_stop(m_order[upper], high);
        double low[4];
        read_stop(m_order[lower], low);
        const double w = m_transition.sample(record, context, states, key, u);
        this->merge_choice(record, lower);
        blend_colors(record, low, high, w);
        if constexpr (!HDR)
            clamp_color(record);
    }

    // The class named by the rotate errors, by generation.
    static const wchar_t* class_name()
    {
        constexpr const wchar_t* names[] = {L"ColorGradient", L"ColorGradient2", L"ColorGradient3"};
        return names[Generation - 1];
    }

    struct Stop
    {
        ColorInput color;
        ConnectionPoint* position_point = nullptr;
        double position = 0.0;
    };

    static RGBAColor default_color(uint32_t k)
    {
        static constexpr double three[3][3] = {{255, 149, 0}, {255, 250, 214}, {191, 88, 68}};
        static constexpr double five[5][3] = {
            {0, 103, 0}, {0, 255, 38}, {187, 187, 187}, {255, 250, 165}, {255, 177, 79}};
        const double(&c)[3] = Count == 3 ? three[k] : five[k];
        return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0};
    }

    // Refreshes every stop in place and orders them by position, ties in colour order.
    void update_stops()
    {
        for (uint32_t k = 0; k < Count; ++k)
        {
            Stop& stop = m_stops[k];
            stop.color.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            stop.color.update();
            stop.position = stop.position_point->get_real_value();
            m_order[k] = k;
        }
        std::stable_sort(m_order, m_order + Count,
                         [&](uint32_t a, uint32_t b) { return m_stops[a].position < m_stops[b].position; });
    }

    Stop m_stops[Count];
    uint32_t m_order[Count] = {};
    CurveInput m_transition;
    // The first two generations read the rotation and the count once per pass.
    GradientDirection<MAPPED_LISTS> m_direction;
};

} // namespace PVNLib
