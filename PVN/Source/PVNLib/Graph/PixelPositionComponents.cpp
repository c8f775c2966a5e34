/*
 * Answers a sample with the pixel's integer column or row, scaled by the sampling rate and
 * multiplied into a base colour. The metadata key is worked out once from the index at
 * construction; the same key is declared as a requirement and later searched for in the stack. The
 * two concrete classes differ only in the index they pass, 2 or 3, and in their class info.
 * initialize has to run before sampling, because the rate starts at 0 and would turn every
 * position into 0.
 */
#include "PVNLib/Graph/PixelPositionComponents.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include <cstring>

namespace PVNLib
{

PixelPositionComponent::PixelPositionComponent(ComponentManager* manager, const ComponentCreateParams& params,
                                               uint32_t index)
    : Map(manager, params, ComponentInterfaceDescription()), m_index(index),
      m_key(SampleFlowMap::get_metadata_key(SampleFlowMap::get_pixel_metadata_owner(), index))
{
}

PixelPositionComponent::~PixelPositionComponent()
{
    prepare_destruction();
}

Perks PixelPositionComponent::get_own_perks() const
{
    Perks perks{};
    perks[PERK_IMAGE_DEPENDENT] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool PixelPositionComponent::can_be_slave_for(const RenderableComponent* master) const
{
    // The master is matched by the text of its class name, so renaming that class would detach
    // these slaves. A null master is refused.
    return master != nullptr && master->get_class_info().get_class_name() == L"Result";
}

void PixelPositionComponent::collect_shared_values(MetadataDeclarationSet& provided,
                                                   MetadataDeclarationSet& required) const
{
    // Only the required set is filled; the component reads the entry and provides none itself.
    MetadataDeclaration declaration;
    declaration.component = SampleFlowMap::get_pixel_metadata_owner();
    declaration.index = m_index;
    declaration.key = m_key;
    declaration.kind = METADATA_REQUIRES;
    declaration.size = 0;
    required.insert(declaration);
}

void PixelPositionComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // An unchanged component keeps the rate copied by an earlier initialisation.
    if (is_changed())
        m_sampling_rate = renderer.get_settings().sampling_rate;
}

void PixelPositionComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                            uint64_t caller_key)
{
    // Opaque black is the answer whenever no usable entry turns up: no stack, no matching key, or
    // a matching entry without a value.
    record.red = record.green = record.blue = 0.0;
    record.alpha = 1.0;
    if (states == nullptr)
        return;
    for (const MetadataEntry& entry : states->entries)
    {
        // A zero key ends the search, so entries behind it are not seen.
        if (entry.key == 0)
            return;
        if (entry.key != m_key)
            continue;
        if (entry.value == nullptr)
            return;
        int32_t value;
        // Copying the bytes avoids any assumption about the alignment or type behind the pointer.
        // With a rate of 0.5, pixel 10 gives 5.0 in each colour channel under the default base
        // colour.
        std::memcpy(&value, entry.value, sizeof(value));
        const double d = value * m_sampling_rate;
        record.red = m_base_color[0] * d;
        record.green = m_base_color[1] * d;
        record.blue = m_base_color[2] * d;
        record.alpha = m_base_color[3];
        return;
    }
}

ComponentInterfaceDescription PixelPositionComponent::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void PixelPositionComponent::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

PixelX::PixelX(ComponentManager* manager, const ComponentCreateParams& params)
    : PixelPositionComponent(manager, params, 2)
{
}

PixelX::~PixelX()
{
    prepare_destruction();
}

const ClassInfo& PixelX::get_class_info_static()
{
    static const ClassInfo info(L"PixelX", L"Pixel X", L"Slaves", PLACEMENT_OTHERS, false, CLASS_TYPE_MAP);
    return info;
}

PixelY::PixelY(ComponentManager* manager, const ComponentCreateParams& params)
    : PixelPositionComponent(manager, params, 3)
{
}

PixelY::~PixelY()
{
    prepare_destruction();
}

const ClassInfo& PixelY::get_class_info_static()
{
    static const ClassInfo info(L"PixelY", L"Pixel Y", L"Slaves", PLACEMENT_OTHERS, false, CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib
