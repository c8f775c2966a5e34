// The Smudge components: smear their Source along a direction like paint blown by wind. They render through
// bitmap caches of their own: at initialisation they bind their inputs to the wind engine and build an
// optional cache of the Source colours, an optional cache of the Trail values and the result cache of the
// smudged picture in the pixel frame turned by the wind angle; a sample reads the result cache with bilinear
// or B-spline interpolation. The two generations differ in their names and their engine generation.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Geometry/SmudgeEngine.h"

#include "PVNLib/Core/Property.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

template <bool ClampsColours>
class SmudgeComponent : public MapEngine
{
public:
    using Engine = BasicSmudgeImplementation<ClampsColours>;

    ~SmudgeComponent() override;

    void release() override;
    void dispose() override;

    // The ten inputs, Source the default connection.
    static ComponentInterfaceDescription describe();
    // The class item: the common items, one per input, the required "Orthogonal" item and, inside "Source",
    // the "InputCacheSettings" item, which the components accept but neither read nor write.
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void store_defaults(Serialization::DataItem& item) const override;

    bool is_metadata_suppressor(uint32_t kind) const override { return kind == 1; }
    Perks get_own_perks() const override;
    bool clamps_output() const override { return true; }
    // Read from its caches while the engine smears; while bypassed, as its Source.
    bool is_bitmap_based() const override;

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;

    // Shows the inputs of the chosen angle mode and hides (disconnecting) the others; nothing happens when
    // the flag is unchanged unless forced.
    void set_orthogonal(bool orthogonal, bool force);
    bool is_orthogonal() const { return m_orthogonal; }

    const Engine& get_engine() const { return *m_engine; }
    ColorBitmapCache* get_input_cache() const { return m_input_cache; }
    MaskBitmapCache* get_radius_cache() const { return m_radius_cache; }
    ColorBitmapCache* get_result_cache() const { return m_result_cache; }

    // Hands the settings to the engine and, unless it is bypassed, replaces the three caches.
    void set_up_caches(bool reverse, bool cache_source, bool cache_radius, bool supersampled, double trail,
                       double max_trail, double angle, double density);

protected:
    SmudgeComponent(ComponentManager* manager, const ComponentCreateParams& params, const wchar_t* class_name);

private:
    void destroy_caches(Zelk::DeferredException& deferred);
    SamplableComponent* get_source_component() const;

    const wchar_t* m_class_name;
    ColorInput m_source;
    ValueInput m_trail;
    ValueInput m_max_trail;
    ValueInput m_density;
    double m_edge_tolerance = 0.0;
    std::unique_ptr<Engine> m_engine;
    double m_rotation_sine = 0.0;
    double m_rotation_cosine = 1.0;
    InputCacheSettings m_cache_settings{false, 0, 0.0, 1.0};
    ColorBitmapCache* m_input_cache = nullptr;
    MaskBitmapCache* m_radius_cache = nullptr;
    ColorBitmapCache* m_result_cache = nullptr;
    bool m_orthogonal = true;
};

extern template class SmudgeComponent<true>;
extern template class SmudgeComponent<false>;

// A registered Smudge class of one engine generation: its class information, inputs and schemas.
template <class T, bool ClampsColours>
class SmudgeClass : public FrameRegistration<T, SmudgeComponent<ClampsColours>>
{
public:
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return SmudgeComponent<ClampsColours>::describe();
    }
    static void create_component_schema(Serialization::Schema& item)
    {
        SmudgeComponent<ClampsColours>::create_component_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        SmudgeComponent<ClampsColours>::create_defaults_schema(item);
    }

protected:
    using FrameRegistration<T, SmudgeComponent<ClampsColours>>::FrameRegistration;
};

} // namespace PVNLib
