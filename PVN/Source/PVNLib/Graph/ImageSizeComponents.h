// Slaves of the root that output the width and the height of the rendered image in pixels, as a grey colour.
#pragma once

#include "PVNLib/Graph/Map.h"

namespace PVNLib
{

// Shared by ImageWidth and ImageHeight: a constant grey set at initialisation from the requested output size.
class ImageSizeComponent : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    ImageSizeComponent(ComponentManager* manager, const ComponentCreateParams& params, bool height);
    ~ImageSizeComponent() override;

    uint32_t get_slavery_type() const override { return 2; }
    Perks get_own_perks() const override;
    bool can_be_slave_for(const RenderableComponent* master) const override;
    bool clamps_output() const override { return true; }
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    bool m_height;
    double m_base_color[4] = {1.0, 1.0, 1.0, 1.0};
    double m_output_color[4] = {1.0, 1.0, 1.0, 1.0};
};

class ImageWidth : public ImageSizeComponent, public virtual Zelk::Features::NonCopyable
{
public:
    ImageWidth(ComponentManager* manager, const ComponentCreateParams& params);
    ~ImageWidth() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

class ImageHeight : public ImageSizeComponent, public virtual Zelk::Features::NonCopyable
{
public:
    ImageHeight(ComponentManager* manager, const ComponentCreateParams& params);
    ~ImageHeight() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

} // namespace PVNLib
