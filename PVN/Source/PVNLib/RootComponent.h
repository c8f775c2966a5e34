// The filter's root: the single component of class "Result" that the renderer samples for the result.
#pragma once

#include "PVNLib/Map.h"

namespace PVNLib
{

class RootComponent : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    RootComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~RootComponent() override;

    void release() override;
    void dispose() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    Perks get_own_perks() const override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item) {}
    static void create_defaults_schema(Serialization::Schema& item);
    // Declares the unique item "Lighting" that the root contributes to every "Preset" and "DefaultPreset".
    static void create_lighting_schema(Serialization::Schema& parent);
};

} // namespace PVNLib
