// The blend component shared by every generation: a Foreground colour put onto a Background colour by a
// blend mode at an Opacity. A generation supplies, as static members of its class:
//
//     static constexpr bool MAPPED_MODE;        // the mode is read per point (a map may feed it), or once
//                                               // per pass in initialize
//     static constexpr bool HDR;                // HDR colour inputs, read and given out unclamped
//     static constexpr bool UPDATE_INPUTS_FIRST;// per-pass mode: inputs refreshed before the mode is checked
//     static uint32_t mode_count();
//     static const wchar_t* const* mode_captions();
//     static BlendFunction mode_function(uint32_t mode);   // null past the list
//
// A per-pass mode is listed first among the inputs, a per-point mode last.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

template <class T>
class BlendComponent : public MapFrame<T>
{
public:
    BlendComponent(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_foreground = ColorInput(this->input(L"Foreground"));
            m_foreground.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_foreground.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_background = ColorInput(this->input(L"Background"));
            m_background.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_background.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_opacity = ValueInput(this->input(L"Opacity"));
            m_opacity.apply_default(defaults, 0.5);
            m_opacity.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            ConnectionPoint& mode = this->input(L"Mode");
            const wchar_t* const* captions = T::mode_captions();
            for (uint32_t i = 0; i < T::mode_count(); ++i)
                mode.add_string(captions[i]);
            if constexpr (T::MAPPED_MODE)
            {
                m_mode = IntegerInput(mode);
                m_mode.apply_default(defaults, 0);
            }
            else
                mode.apply_default_unsigned_value(defaults, 0);
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t colour_flags = T::HDR ? CONNECTION_POINT_HDR : 0u;
        const InputDeclaration foreground{L"Foreground", L"Foreground", CONNECTION_POINT_COLOR, colour_flags};
        const InputDeclaration background{L"Background", L"Background", CONNECTION_POINT_COLOR, colour_flags};
        const InputDeclaration opacity{L"Opacity", L"Opacity", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE};
        if constexpr (T::MAPPED_MODE)
            return describe_inputs({foreground,
                                    background,
                                    opacity,
                                    {L"Mode", L"Mode", CONNECTION_POINT_LIST, CONNECTION_POINT_SAMPLABLE}},
                                   L"Foreground");
        else
            return describe_inputs({{L"Mode", L"Mode", CONNECTION_POINT_LIST, 0}, foreground, background, opacity},
                                   L"Foreground");
    }

    bool clamps_output() const override { return T::HDR; }

    void initialize(Renderer& renderer, const typename MapFrame<T>::SampleFlowValues& flow_values) override
    {
        MapFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if constexpr (T::MAPPED_MODE)
        {
            update_inputs();
            m_mode.update();
        }
        else
        {
            if constexpr (T::UPDATE_INPUTS_FIRST)
                update_inputs();
            const uint32_t mode = this->input(L"Mode").get_unsigned_value();
            const BlendFunction operation = T::mode_function(mode);
            if (operation == nullptr)
                throw_mode_error(mode);
            m_operation = operation;
            if constexpr (!T::UPDATE_INPUTS_FIRST)
                update_inputs();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        BlendFunction operation = m_operation;
        if constexpr (T::MAPPED_MODE)
        {
            const uint32_t mode = m_mode.sample(record, context, states, key);
            operation = T::mode_function(mode);
            if (operation == nullptr)
                throw_mode_error(mode);
        }
        m_foreground.sample(record, context, states, key, T::HDR);
        const BlendColor foreground{record.red, record.green, record.blue, record.alpha};
        m_background.sample(record, context, states, key, T::HDR);
        const BlendColor background{record.red, record.green, record.blue, record.alpha};
        const double opacity = m_opacity.sample(record, context, states, key, false);
        BlendColor result;
        operation(result, background, foreground, opacity);
        record.red = result.red;
        record.green = result.green;
        record.blue = result.blue;
        record.alpha = result.alpha;
    }

protected:
    ~BlendComponent() override = default;

private:
    void update_inputs()
    {
        m_foreground.update();
        m_background.update();
        m_opacity.update();
    }

    [[noreturn]] void throw_mode_error(uint32_t mode) const
    {
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected mode %u in blend '%ls'.", mode, this->get_name().c_str()));
    }

    // The per-pass operation; none until the first pass chooses one.
    BlendFunction m_operation = nullptr;
    ColorInput m_foreground;
    ColorInput m_background;
    ValueInput m_opacity;
    IntegerInput m_mode;
};

} // namespace PVNLib
