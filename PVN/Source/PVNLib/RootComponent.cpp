#include "PVNLib/RootComponent.h"

#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/Serialization.h"

#include "Zelk_Core/Exception.h"

using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

const bool root_registered = ComponentRegistrar<RootComponent>::register_class();

void add_value(Schema& parent, const wchar_t* name, uint32_t mode, uint32_t type)
{
    parent.add_item(name, mode).add_parameter(L"value", type, PARAMETER_REQUIRED);
}

void add_triple(Schema& parent, const wchar_t* name, uint32_t mode, const wchar_t* a, const wchar_t* b,
                const wchar_t* c)
{
    Schema& item = parent.add_item(name, mode);
    item.add_parameter(a, TYPE_REAL, PARAMETER_REQUIRED);
    item.add_parameter(b, TYPE_REAL, PARAMETER_REQUIRED);
    item.add_parameter(c, TYPE_REAL, PARAMETER_REQUIRED);
}

void add_occlusion_settings(Schema& parent, const wchar_t* name)
{
    Schema& item = parent.add_item(name, ITEM_UNIQUE);
    add_value(item, L"RayDirections", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"TraceDistance", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(item, L"RayJittering", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"RayBounce", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"AvoidStreaks", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"DirectSamples", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"ROQuality", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
}

} // namespace

RootComponent::RootComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description())
{
}

RootComponent::~RootComponent()
{
    prepare_destruction();
}

void RootComponent::release()
{
    Map::release();
}

void RootComponent::dispose()
{
    Map::dispose();
}

const ClassInfo& RootComponent::get_class_info_static()
{
    static const ClassInfo info(L"Result", L"Result", L"ServiceComponents", PLACEMENT_NOT_LISTED, true,
                                CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 3, 0, 1, false);
    return info;
}

ComponentInterfaceDescription RootComponent::get_class_interface_description()
{
    // The result channel inputs join once the colour and greyscale connection point types exist.
    return ComponentInterfaceDescription();
}

Perks RootComponent::get_own_perks() const
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    perks[PERK_NORMAL_CACHE] = 1;
    perks[PERK_CLIP] = 1;
    return perks;
}

void RootComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t caller_key)
{
    throw Zelk::LogicError(L"Specific implementation of compute_sample is required.");
}

void RootComponent::create_component_schema(Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void RootComponent::create_defaults_schema(Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

void RootComponent::create_lighting_schema(Schema& parent)
{
    Schema& lighting = parent.add_item(L"Lighting", ITEM_UNIQUE);
    add_value(lighting, L"Height", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(lighting, L"PBRElevation", ITEM_UNIQUE, TYPE_UNSIGNED);
    add_value(lighting, L"PBRCustomHeight", ITEM_UNIQUE, TYPE_REAL);

    Schema& environment = lighting.add_item(L"Environment", ITEM_REQUIRED_UNIQUE);
    add_value(environment, L"Source", ITEM_REQUIRED_UNIQUE, TYPE_ID);
    add_value(environment, L"Brightness", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(environment, L"Saturation", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(environment, L"Rotation", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_triple(environment, L"RotationAxis", ITEM_UNIQUE, L"x", L"y", L"z");

    Schema& ambience = lighting.add_item(L"Ambience", ITEM_UNIQUE);
    add_triple(ambience, L"AmbientLight", ITEM_REQUIRED_UNIQUE, L"red", L"green", L"blue");
    add_value(ambience, L"Shadowing", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_occlusion_settings(ambience, L"CurrentOcclusionSettings");
    add_occlusion_settings(ambience, L"CustomOcclusionSettings");
    Schema& artistic = ambience.add_item(L"ArtisticSettings", ITEM_UNIQUE);
    add_value(artistic, L"BlackPoint", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(artistic, L"Midtones", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(artistic, L"WhitePoint", ITEM_REQUIRED_UNIQUE, TYPE_REAL);

    Schema& light = lighting.add_item(L"Light", ITEM_NORMAL);
    add_triple(light, L"Color", ITEM_REQUIRED_UNIQUE, L"red", L"green", L"blue");
    add_value(light, L"Latitude", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(light, L"Longitude", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(light, L"AngularWidthIndex", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(light, L"AffectDiffuseSpecular", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
}

} // namespace PVNLib
