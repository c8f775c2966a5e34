// The three- and five-colour gradients: a cyclic band of colour stops along x or y, repeated a whole number
// of times per unit, with a transition curve shaping the blend between neighbouring stops. The stops are
// rebuilt from their inputs at every changed pass and kept sorted by position (ties keep colour order).
// Three generations share this engine:
//   1: colours read and the result clamped to 0..1; Rotate and Repeat read once per pass;
//   2: colours in high dynamic range, the result unclamped;
//   3: Rotate and Repeat may be fed by maps and are read per sample.
#pragma once

#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

template <int Generation, uint32_t Count>
class ColorGradientGeneration : public MapFrame<ColorGradientGeneration<Generation, Count>>
{
    using Frame = MapFrame<ColorGradientGeneration<Generation, Count>>;
    static constexpr bool HDR = Generation >= 2;
    static constexpr bool MAPPED_LISTS = Generation >= 3;

public:
    // One colour stop: its cached colour input (allocated on its own) and its position.
    struct ColorGradientItem
    {
        std::unique_ptr<ColorInput> color;
        double position = 0.0;
    };

    ColorGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            if constexpr (MAPPED_LISTS)
            {
                m_repeat = IntegerInput(this->input(L"Repeat"));
                m_transition_point = &this->input(L"Transition");
                m_rotate = IntegerInput(this->input(L"Rotate"));
                add_rotate_items(*m_rotate.point);
                m_rotate.apply_default(defaults, 0);
            }
            else
            {
                m_transition_point = &this->input(L"Transition");
                m_reversed = false;
                m_horizontal = true;
                m_repeat_count = 0;
            }
            set_gradient_type(Count == 3 ? 1 : 2);
            for (uint32_t k = 0; k < m_color_count; ++k)
                m_items[k].color->apply_default(defaults, default_color(k));
            for (uint32_t k = 1; k <= m_color_count; ++k)
                this->input(Zelk::Strings::format(L"Position%u", k))
                    .apply_default_real_value(defaults, (2.0 * k - 1.0) / (2.0 * m_color_count));
            if constexpr (MAPPED_LISTS)
                m_repeat.apply_default(defaults, 1);
            else
            {
                ConnectionPoint& rotate = this->input(L"Rotate");
                add_rotate_items(rotate);
                rotate.apply_default_unsigned_value(defaults, 0);
                this->input(L"Repeat").apply_default_unsigned_value(defaults, 1);
            }
            for (const wchar_t* preset : {L"Smooth", L"Bands", L"Waves", L"Noise"})
                m_transition_point->add_string(preset);
            m_transition_point->apply_default_unsigned_value(defaults, 0);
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

    void release() final
    {
        for (ColorGradientItem& item : m_items)
            item.color.reset();
        m_items.clear();
        Map::release();
    }
    void dispose() final { m_items.clear(); }

    bool clamps_output() const final { return HDR; }

    Perks get_own_perks() const final { return gradient_perks(true); }

    // Fixes the number of colours: 1 for three, 2 for five; once only.
    void set_gradient_type(int32_t type)
    {
        if (m_gradient_type != 0)
            throw Zelk::StateError(L"Gradient type for color gradient component already assigned.");
        m_gradient_type = type;
        if (type == 1)
            m_color_count = 3;
        else if (type == 2)
            m_color_count = 5;
        else if (type == 0)
            throw Zelk::ArgumentError(L"Attempt to set unsupported color gradient type.");
        else
            throw Zelk::StateError(Zelk::Strings::format(L"Unexpected color gradient type %i.", m_gradient_type));
        m_items.resize(m_color_count);
        update_items();
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        if (m_color_count == 0)
            throw Zelk::StateError(Zelk::Strings::format(L"Color count in color gradient %p was not initialized.",
                                                         static_cast<const void*>(this)));
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        update_items();
        if constexpr (MAPPED_LISTS)
        {
            take_transition_curve();
            m_rotate.update();
            m_repeat.update();
        }
        else
        {
            const uint32_t rotate = this->input(L"Rotate").get_unsigned_value();
            if (rotate >= 4)
                throw_unexpected_rotate(rotate, class_name(), this->get_name());
            m_reversed = rotate == 2 || rotate == 3;
            m_horizontal = rotate == 0 || rotate == 2;
            m_repeat_count = this->input(L"Repeat").get_unsigned_value();
            take_transition_curve();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        double t;
        if constexpr (MAPPED_LISTS)
        {
            const uint32_t repeat = m_repeat.sample(record, context, states, key);
            const uint32_t rotate = m_rotate.sample(record, context, states, key);
            if (rotate >= 4)
                throw_unexpected_rotate(rotate, class_name(), this->get_name());
            t = repetition_phase(static_cast<double>(repeat) * ((rotate & 1u) != 0 ? record.y : record.x));
            if (rotate >= 2)
                t = 1.0 - t;
        }
        else
        {
            t = repetition_phase(static_cast<double>(m_repeat_count) * (m_horizontal ? record.x : record.y));
            if (m_reversed)
                t = 1.0 - t;
        }

        const uint32_t n = m_color_count;
        const double first = m_items[0].position;
        const double last = m_items[n - 1].position;
        const double gap = first + (1.0 - last);
        uint32_t lower = n - 1;
        uint32_t upper = 0;
        double u;
        if (t <= first)
            u = gap == 0.0 ? 1.0 : (1.0 - last + t) / gap;
        else if (t > last)
            u = (t - last) / gap;
        else
        {
            // A phase that is not a number finds no stop and takes the last segment.
            upper = n - 1;
            for (uint32_t i = 1; i < n; ++i)
                if (t <= m_items[i].position)
                {
                    upper = i;
                    break;
                }
            lower = upper - 1;
            const double below = m_items[lower].position;
            u = (t - below) / (m_items[upper].position - below);
        }

        double high[4];
        m_items[upper].color->sample(record, context, states, key, HDR);
        copy_color(record, high);
        double low[4];
        m_items[lower].color->sample(record, context, states, key, HDR);
        copy_color(record, low);
        const double w =
            m_transition_curve == nullptr
                ? u
                : sample_curve_input(record, context, states, curve_input_sample_key(*m_transition_point, key),
                                     m_transition_curve, u);
        this->merge_choice(record, lower);
        blend_colors(record, low, high, w);
        if constexpr (!HDR)
            clamp_color(record);
    }

    // The order of the item list: by position.
    static bool position_compare(const ColorGradientItem& a, const ColorGradientItem& b)
    {
        return a.position < b.position;
    }

private:
    // The class named by the rotate errors, by generation.
    static const wchar_t* class_name()
    {
        constexpr const wchar_t* names[] = {L"ColorGradient", L"ColorGradient2", L"ColorGradient3"};
        return names[Generation - 1];
    }

    static RGBAColor default_color(uint32_t k)
    {
        static constexpr double three[3][3] = {{255, 149, 0}, {255, 250, 214}, {191, 88, 68}};
        static constexpr double five[5][3] = {
            {0, 103, 0}, {0, 255, 38}, {187, 187, 187}, {255, 250, 165}, {255, 177, 79}};
        const double(&c)[3] = Count == 3 ? three[k] : five[k];
        return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0};
    }

    // Rebuilds the items from the inputs, stop K into item K - 1, then sorts them by position; equal
    // positions keep their colour order.
    void update_items()
    {
        for (uint32_t k = 1; k <= m_color_count; ++k)
        {
            ColorGradientItem& item = m_items[k - 1];
            item.color.reset();
            item.color = std::make_unique<ColorInput>(this->input(Zelk::Strings::format(L"Color%u", k)));
            item.color->point->set_perks(POINT_PERK_FORWARDS_KEYS);
            item.color->update();
            item.position = this->input(Zelk::Strings::format(L"Position%u", k)).get_real_value();
        }
        std::stable_sort(m_items.begin(), m_items.end(), position_compare);
    }

    // The transition curve of the pass: the connected curve or the selected preset, when the point has one
    // to deliver or is required.
    void take_transition_curve()
    {
        m_transition_curve = nullptr;
        if (m_transition_point->has_samplable_source() ||
            (m_transition_point->get_flags() & CONNECTION_POINT_REQUIRED) != 0)
            m_transition_curve = m_transition_point->get_curve();
    }

    std::vector<ColorGradientItem> m_items;
    int32_t m_gradient_type = 0;
    uint32_t m_color_count = 0;
    ConnectionPoint* m_transition_point = nullptr;
    Curve* m_transition_curve = nullptr;
    // The current generation reads Rotate and Repeat per sample; the older ones keep what initialize read.
    IntegerInput m_rotate;
    IntegerInput m_repeat;
    bool m_reversed = false;
    bool m_horizontal = true;
    uint32_t m_repeat_count = 0;
};

} // namespace PVNLib
