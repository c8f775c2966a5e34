// Slaves of the root that output the column and the row of the output pixel being rendered, read from the
// pixel entries the renderer pushes onto the metadata stack.
#pragma once

#include "PVNLib/Graph/Map.h"

namespace PVNLib
{

// Shared by PixelX (metadata index 2) and PixelY (index 3).
class PixelPositionComponent : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    PixelPositionComponent(ComponentManager* manager, const ComponentCreateParams& params, uint32_t index);
    ~PixelPositionComponent() override;

    uint32_t get_slavery_type() const override { return 2; }
    Perks get_own_perks() const override;
    bool can_be_slave_for(const RenderableComponent* master) const override;
    bool clamps_output() const override { return true; }
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    uint32_t m_index;
    uint64_t m_key;
    double m_base_color[4] = {1.0, 1.0, 1.0, 1.0};
    double m_sampling_rate = 0.0;
};

class PixelX : public PixelPositionComponent, public virtual Zelk::Features::NonCopyable
{
public:
    PixelX(ComponentManager* manager, const ComponentCreateParams& params);
    ~PixelX() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

class PixelY : public PixelPositionComponent, public virtual Zelk::Features::NonCopyable
{
public:
    PixelY(ComponentManager* manager, const ComponentCreateParams& params);
    ~PixelY() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

} // namespace PVNLib
