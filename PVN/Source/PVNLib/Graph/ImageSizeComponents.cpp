/*
 * Outputs one dimension of the rendered image as a constant colour. The two concrete classes
 * differ in the flag they pass to the shared base, which picks width or height. The colour is
 * worked out in initialize and merely copied out by compute_sample, so sampling costs no lookup of
 * the settings.
 */
#include "PVNLib/Graph/ImageSizeComponents.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

// The empty interface description means the component declares no connection points of its own.
ImageSizeComponent::ImageSizeComponent(ComponentManager* manager, const ComponentCreateParams& params, bool height)
    : Map(manager, params, ComponentInterfaceDescription()), m_height(height)
{
}

ImageSizeComponent::~ImageSizeComponent()
{
    prepare_destruction();
}

Perks ImageSizeComponent::get_own_perks() const
{
    // Value initialisation clears all perks, so just the two set below are reported.
    Perks perks{};
    perks[PERK_IMAGE_DEPENDENT] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool ImageSizeComponent::can_be_slave_for(const RenderableComponent* master) const
{
    // The null test has to come first, as the class name is read through the pointer.
    return master != nullptr && master->get_class_info().get_class_name() == L"Result";
}

void ImageSizeComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // Without a flagged change the previous colour stays in use, so a new output size takes effect
    // only along with such a change.
    if (!is_changed())
        return;
    const RenderingSettings& settings = renderer.get_settings();
    // Scaled by the sampling rate and not rounded: a width of 800 at a rate of 0.5 gives 400.
    const double x =
        static_cast<double>(m_height ? settings.output_height : settings.output_width) * settings.sampling_rate;
    for (int c = 0; c < 3; ++c)
        m_output_color[c] = m_base_color[c] * x;
    // Alpha is copied unscaled, so the output stays opaque at 1 whatever the image size.
    m_output_color[3] = m_base_color[3];
}

void ImageSizeComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                        uint64_t caller_key)
{
    record.red = m_output_color[0];
    record.green = m_output_color[1];
    record.blue = m_output_color[2];
    record.alpha = m_output_color[3];
}

ComponentInterfaceDescription ImageSizeComponent::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void ImageSizeComponent::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

ImageWidth::ImageWidth(ComponentManager* manager, const ComponentCreateParams& params)
    : ImageSizeComponent(manager, params, false)
{
}

ImageWidth::~ImageWidth()
{
    // The base destructor calls prepare_destruction again, so that function must tolerate repeated
    // calls on one object.
    prepare_destruction();
}

const ClassInfo& ImageWidth::get_class_info_static()
{
    static const ClassInfo info(L"ImageWidth", L"Image Width", L"Slaves", PLACEMENT_OTHERS, false, CLASS_TYPE_MAP);
    return info;
}

ImageHeight::ImageHeight(ComponentManager* manager, const ComponentCreateParams& params)
    : ImageSizeComponent(manager, params, true)
{
}

ImageHeight::~ImageHeight()
{
    prepare_destruction();
}

const ClassInfo& ImageHeight::get_class_info_static()
{
    static const ClassInfo info(L"ImageHeight", L"Image Height", L"Slaves", PLACEMENT_OTHERS, false, CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib
