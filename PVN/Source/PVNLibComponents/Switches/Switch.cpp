// The switches: one of their colour sources passed through unchanged. The current generation chooses per
// point (a map may drive the Selector); the older ones choose once per pass.
#include "PVNLibComponents/Switches/SwitchSources.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

// Whose perks a switch adds to its own.
enum class SwitchPerks
{
    EveryInput,   // every connected input, the Selector included (the component's default)
    Sources,      // every connected source
    ChosenSource, // the source the Selector names
};

// Shared body of the five generations; T supplies the source count, flags, perk rule and colours.
// T is still incomplete while this base class is instantiated, so its constants can be used inside
// method bodies but not, for example, as the size of a member array.
template <class T>
class SwitchComponent : public MapFrame<T>
{
public:
    // No source chosen yet.
    static constexpr uint32_t NONE = ~0u;

    SwitchComponent(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            bind_switch_sources(this->get_interface(), m_sources, T::SOURCES, T::colours(), defaults);
            m_selector = IntegerInput(this->input(L"Selector"));
            // The Selector counts from 1, so this default is Source1, at position 0 in m_sources.
            m_selector.apply_default(defaults, 1);
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_switch_inputs(T::SOURCES, T::HDR, T::MAPPED_SELECTOR);
    }

    // Goes with the HDR flag, so the two oldest generations, whose sources are not HDR, answer
    // false.
    bool clamps_output() const override { return T::HDR; }

    // The switch's own perks come first; a slot still at 0 is filled from the connected
    // components, and the first non-zero value wins. If the switch has 0 in a slot and Source1 to
    // Source3 supply 0, 5 and 7, the result is 5, so the order of the add calls matters.
    Perks collect_perks(PerksMemo& memo) const override
    {
        if constexpr (T::PERKS == SwitchPerks::EveryInput)
            return MapFrame<T>::collect_perks(memo);
        Perks perks = this->get_own_perks();
        auto add = [&](const ConnectionPoint& point) {
            // An input with no component connected has no perks to ask for and adds nothing.
            if (!point.has_connected_component())
                return;
            const Perks& source = point.get_connected_component_perks(memo);
            for (size_t i = 0; i < PERKS_COUNT; ++i)
                if (perks[i] == 0)
                    perks[i] = source[i];
        };
        if constexpr (T::PERKS == SwitchPerks::Sources)
        {
            for (uint32_t i = 0; i < T::SOURCES; ++i)
                add(*m_sources[i].point);
        }
        else
        {
            // The source the Selector names, looked up by its name: a number that names none fails the lookup.
            const uint32_t n = m_selector.point->get_unsigned_value();
            // The number comes from the point, not from m_chosen, so the answer does not rest on
            // an earlier initialize. Number 3 becomes the name Source3.
            add(*this->get_interface().get_connection_point(Zelk::Strings::format(L"Source%u", n)));
        }
        return perks;
    }

    void initialize(Renderer& renderer, const typename MapFrame<T>::SampleFlowValues& flow_values) override
    {
        MapFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        // With the Selector read per pass, a number that names no source throws in here, and only
        // the ChosenSource generation then keeps its previous m_chosen. With a mapped Selector
        // m_chosen is left alone and stays NONE.
        update_switch_inputs<T::MAPPED_SELECTOR>(m_sources, T::SOURCES, m_selector, m_chosen,
                                                 T::PERKS == SwitchPerks::ChosenSource);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // The choice always names a source: the Selector's constant lies within the sources (its point refuses
        // other values), a mapped choice is held within its range, and a pass whose choice failed is not sampled.
        const uint32_t chosen =
            chosen_switch_source<T::MAPPED_SELECTOR>(m_chosen, m_selector, record, context, states, key);
        // The last step, so that the record ends with the chosen source's colour, also after a
        // mapped Selector was sampled with the same record.
        m_sources[chosen].sample(record, context, states, key, T::HDR);
    }

protected:
    ~SwitchComponent() override = default;

private:
    uint32_t m_chosen = NONE;
    // Sized for the largest generation. Only the first T::SOURCES entries are bound; the
    // five-source Switch leaves the other seven default-constructed, so loops have to stop at
    // T::SOURCES.
    std::array<ColorInput, SWITCH_SOURCES_MAX> m_sources;
    IntegerInput m_selector;
};

// Makes one final class per generation. COLOURS must hold at least COUNT entries, as
// bind_switch_sources indexes it up to COUNT - 1.
#define PVN_SWITCH_CLASS(T, COUNT, COLOURS, IS_HDR, MAPPED, PERK_RULE, NAME, DISPLAY, CATEGORY, PLACEMENT) \
    class T final : public SwitchComponent<T>                                                              \
    {                                                                                                      \
    public:                                                                                                \
        static constexpr uint32_t SOURCES = COUNT;                                                         \
        static constexpr bool HDR = IS_HDR;                                                                \
        static constexpr bool MAPPED_SELECTOR = MAPPED;                                                    \
        static constexpr SwitchPerks PERKS = PERK_RULE;                                                    \
        static const RGBAColor* colours() { return COLOURS; }                                              \
        using SwitchComponent::SwitchComponent;                                                            \
        ~T() override { prepare_destruction(); }                                                           \
        static const ClassInfo& get_class_info_static()                                                    \
        {                                                                                                  \
            static const ClassInfo info(NAME, DISPLAY, CATEGORY, PLACEMENT, true, CLASS_TYPE_MAP);         \
            return info;                                                                                   \
        }                                                                                                  \
    };

// Only Switch5 can take its Selector from a map. Different points may then show different sources,
// so its perks come from all connected sources, whereas Switch4 has one source per pass and asks
// only that one.
PVN_SWITCH_CLASS(Switch5, 12, SWITCH_SOURCE_COLORS, true, true, SwitchPerks::Sources, L"Switch5", L"Switch",
                 L"Processing", PLACEMENT_MAPS)
PVN_SWITCH_CLASS(Switch4, 12, SWITCH_SOURCE_COLORS, true, false, SwitchPerks::ChosenSource, L"Switch4", L"Switch 6.003",
                 L"Obsolete", PLACEMENT_OTHERS)
PVN_SWITCH_CLASS(Switch3, 12, SWITCH_SOURCE_COLORS, true, false, SwitchPerks::EveryInput, L"Switch3", L"Switch 2.009",
                 L"Obsolete", PLACEMENT_OTHERS)
PVN_SWITCH_CLASS(Switch2, 12, SWITCH_SOURCE_COLORS, false, false, SwitchPerks::EveryInput, L"Switch2", L"Switch 1.017",
                 L"Obsolete", PLACEMENT_OTHERS)
PVN_SWITCH_CLASS(Switch, 5, FIRST_SWITCH_SOURCE_COLORS, false, false, SwitchPerks::EveryInput, L"Switch",
                 L"Switch 1.002", L"Obsolete", PLACEMENT_OTHERS)

#undef PVN_SWITCH_CLASS

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Switch5)
PVN_REGISTER_COMPONENT(Switch4)
PVN_REGISTER_COMPONENT(Switch3)
PVN_REGISTER_COMPONENT(Switch2)
PVN_REGISTER_COMPONENT(Switch)
