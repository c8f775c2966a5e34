// The curve switches: one of their curve sources evaluated at the argument. The current generation chooses
// per point (a map may drive the Selector at the sample's image point); the older ones once per pass.
#include "PVNLibComponents/Switches/SwitchSources.h"

namespace PVNLib
{

template <class T>
class CurveSwitchComponent : public CurveFrame<T>
{
public:
    CurveSwitchComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : CurveFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            for (uint32_t i = 0; i < T::SOURCES; ++i)
            {
                m_sources[i] = CurveInput(this->input(SWITCH_SOURCE_NAMES[i]));
                m_sources[i].apply_default(defaults, 0);
            }
            m_selector = IntegerInput(this->input(L"Selector"));
            m_selector.apply_default(defaults, 1);
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        for (uint32_t i = 0; i < T::SOURCES; ++i)
            description.add_connection_point(SWITCH_SOURCE_NAMES[i], SWITCH_SOURCE_CAPTIONS[i], CONNECTION_POINT_CURVE,
                                             0, 0, 0);
        description
            .add_connection_point(L"Selector", L"Selector", CONNECTION_POINT_UNSIGNED,
                                  T::MAPPED_SELECTOR ? CONNECTION_POINT_SAMPLABLE : 0u, 0, 0)
            .set_unsigned_range(1, T::SOURCES);
        description.set_default_connection(L"Source1", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const typename CurveFrame<T>::SampleFlowValues& flow_values) override
    {
        CurveFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if constexpr (T::MAPPED_SELECTOR)
            update_switch_inputs<true>(m_sources, T::SOURCES, m_selector, m_chosen, false);
        else
        {
            // The number is kept as read, also when it names no source; only the source it names is readied.
            m_chosen = m_selector.point->get_unsigned_value();
            m_sources[checked_source_position(m_chosen, T::SOURCES)].update();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // The position of the chosen source: per point from the mapped Selector, else the pass's number less one.
        const uint32_t chosen = T::MAPPED_SELECTOR
                                    ? chosen_switch_source<true>(0, m_selector, record, context, states, key)
                                    : m_chosen - 1u;
        // The chosen curve is read in this record, so that its own checksum is merged into the record's as it
        // stands. A number that names no source (a pass whose Selector check failed) would read past the
        // sources: the argument itself.
        if (chosen < T::SOURCES)
            m_sources[chosen].sample_here(record, context, states, key);
        else
            record.value = record.t;
    }

protected:
    ~CurveSwitchComponent() override = default;

private:
    // The chosen source number of the older generations, read once per pass.
    uint32_t m_chosen = 1;
    std::array<CurveInput, SWITCH_SOURCES_MAX> m_sources;
    IntegerInput m_selector;
};

#define PVN_CURVE_SWITCH_CLASS(T, COUNT, MAPPED, NAME, DISPLAY, CATEGORY, PLACEMENT)                 \
    class T final : public CurveSwitchComponent<T>                                                   \
    {                                                                                                \
    public:                                                                                          \
        static constexpr uint32_t SOURCES = COUNT;                                                   \
        static constexpr bool MAPPED_SELECTOR = MAPPED;                                              \
        using CurveSwitchComponent::CurveSwitchComponent;                                            \
        ~T() override { prepare_destruction(); }                                                     \
        static const ClassInfo& get_class_info_static()                                              \
        {                                                                                            \
            static const ClassInfo info(NAME, DISPLAY, CATEGORY, PLACEMENT, true, CLASS_TYPE_CURVE); \
            return info;                                                                             \
        }                                                                                            \
    };

PVN_CURVE_SWITCH_CLASS(SwitchCurve3, 12, true, L"SwitchCurve3", L"Switch", L"Curve Ops", PLACEMENT_CURVES)
PVN_CURVE_SWITCH_CLASS(SwitchCurve2, 12, false, L"SwitchCurve2", L"Switch 6.003", L"Obsolete", PLACEMENT_OTHERS)
PVN_CURVE_SWITCH_CLASS(SwitchCurve, 5, false, L"SwitchCurve", L"Switch 1.002", L"Obsolete", PLACEMENT_OTHERS)

#undef PVN_CURVE_SWITCH_CLASS

} // namespace PVNLib

PVN_REGISTER_COMPONENT(SwitchCurve3)
PVN_REGISTER_COMPONENT(SwitchCurve2)
PVN_REGISTER_COMPONENT(SwitchCurve)
