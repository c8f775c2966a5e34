/*
 * Lets a group's inner graph deliver its result through a component with a single "Source" input.
 * Once a change is flagged, initialize looks up the map or curve behind that input and keeps its
 * pointer, and compute_sample hands the sampling call straight to it, so initialize has to come
 * first. Changes travel the other way: propagate_change runs the base class's handling and then
 * notifies the group found by name. The map and curve versions mirror each other and differ in
 * their sampling call, point flags and group type. The free functions at the end build group
 * names, replace a renamed class and combine perks.
 */
#include "PVNLib/Graph/GroupRootComponents.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/CurveGroup.h"
#include "PVNLib/Graph/MapGroup.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

constexpr uint32_t NAME_PROPERTY_ATTRIBUTES = 0x200;

// Used for the constructors as well as the component schemas, so the points of a live instance and
// those in the schema come from one definition. The name "Source" given here is the one the
// constructors and initialize look up, so all of them must change together.
ComponentInterfaceDescription make_source_description(uint32_t type, uint32_t flags, int32_t default_kind)
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Source", L"Source", type, flags);
    description.set_default_connection(L"Source", default_kind);
    return description;
}

[[noreturn]] void refuse_defaults_schema()
{
    throw Zelk::RuntimeError(L"Component defaults schema is not supported.");
}

} // namespace

// ---- Map group root ----

MapGroupRootComponent::MapGroupRootComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description())
{
    // The point already exists here, because the base constructor was given the description that
    // declares it.
    get_interface().get_connection_point(L"Source")->set_perks(POINT_PERK_FORWARDS_KEYS);
}

MapGroupRootComponent::~MapGroupRootComponent()
{
    // Called in the destructor body, while virtual calls still reach this class; once the base
    // destructor starts, they no longer do.
    prepare_destruction();
}

void MapGroupRootComponent::propagate_change(ConnectionPoint* point)
{
    Map::propagate_change(point);
    // An empty group name means the root sits in no group, so there is nobody further out to
    // notify.
    if (get_group_name().empty())
        return;
    RenderableComponent* group = get_component_manager()->get_renderable_component(get_group_name());
    // The cast result is used at once, so a non-empty group name must belong to an existing
    // MapGroup whenever a change is propagated.
    Zelk::checked_cast<MapGroup>(group)->notify_changed(nullptr);
}

void MapGroupRootComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                           uint64_t caller_key)
{
    // m_source starts as null and is not tested here: sampling relies on an earlier initialize
    // having found a map. The caller's key and states go through unaltered.
    m_source->sample_hdr_cached(record, context, states, caller_key);
}

void MapGroupRootComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // The lookup is skipped while nothing has changed, so a new feeder of "Source" is picked up
    // only if this component is also marked as changed.
    if (is_changed())
        m_source = get_interface().get_connection_point(L"Source")->get_map();
}

const ClassInfo& MapGroupRootComponent::get_class_info_static()
{
    // Being local to the function, the object is built on the first call, even if that call comes
    // during static initialisation, and every caller gets the same instance.
    static const ClassInfo info(L"MapGroupResult", L"Map Group Result", L"ServiceComponents", PLACEMENT_NOT_LISTED,
                                false, CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 2, 0, 0, false);
    return info;
}

ComponentInterfaceDescription MapGroupRootComponent::get_class_interface_description()
{
    // The map input carries the HDR flag, in line with the sample_hdr_cached call in
    // compute_sample; the curve root has neither.
    return make_source_description(CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR | CONNECTION_POINT_REQUIRED,
                                   DEFAULT_MAP);
}

void MapGroupRootComponent::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void MapGroupRootComponent::create_defaults_schema(Serialization::Schema&)
{
    refuse_defaults_schema();
}

// ---- Curve group root ----

CurveGroupRootComponent::CurveGroupRootComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : Curve(manager, params, get_class_interface_description())
{
    get_interface().get_connection_point(L"Source")->set_perks(POINT_PERK_FORWARDS_KEYS);
}

CurveGroupRootComponent::~CurveGroupRootComponent()
{
    prepare_destruction();
}

void CurveGroupRootComponent::propagate_change(ConnectionPoint* point)
{
    Curve::propagate_change(point);
    if (get_group_name().empty())
        return;
    RenderableComponent* group = get_component_manager()->get_renderable_component(get_group_name());
    // The counterpart of the map version: the named group must be a CurveGroup here.
    Zelk::checked_cast<CurveGroup>(group)->notify_changed(nullptr);
}

void CurveGroupRootComponent::compute_sample(SampleRecord& record, SamplingContext& context,
                                             const MetadataStack* states, uint64_t caller_key)
{
    m_source->sample_cached(record, context, states, caller_key);
}

void CurveGroupRootComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Curve::initialize(renderer, flow_values);
    // As in the map root, the pointer stays as it was until a change is flagged, and
    // compute_sample depends on it.
    if (is_changed())
        m_source = get_interface().get_connection_point(L"Source")->get_curve();
}

const ClassInfo& CurveGroupRootComponent::get_class_info_static()
{
    static const ClassInfo info(L"CurveGroupResult", L"Curve Group Result", L"ServiceComponents", PLACEMENT_NOT_LISTED,
                                false, CLASS_TYPE_CURVE, CLASS_DOMAIN_NORMAL, 2, 0, 0, false);
    return info;
}

ComponentInterfaceDescription CurveGroupRootComponent::get_class_interface_description()
{
    return make_source_description(CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED, DEFAULT_CURVE);
}

void CurveGroupRootComponent::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void CurveGroupRootComponent::create_defaults_schema(Serialization::Schema&)
{
    refuse_defaults_schema();
}

// ---- Naming and perks ----

std::wstring make_group_display_name(const ClassInfo& info, const Zelk::LocalizedString& name)
{
    // The local string keeps the characters alive while format reads them through c_str().
    const std::wstring text = name.get_value();
    if (text.empty())
        return info.get_display_name();
    return info.get_display_name() + Zelk::Strings::format(L" '%ls'", text.c_str());
}

Property make_group_name_property(IPropertyNotifier& notifier, const Zelk::LocalizedString& name, uint32_t interface_id)
{
    // Builds the property only; giving the class itself another name is the work of
    // rename_group_class.
    Property property(notifier, L"Name", L"Name", PROPERTY_LOCALIZED_STRING, 1,
                      get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY), false);
    property.set_attributes(NAME_PROPERTY_ATTRIBUTES);
    property.set_localized_string(name);
    return property;
}

void rename_group_class(TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                        const Zelk::LocalizedString& name)
{
    // Copied before the unload, so the new definition does not depend on the entry about to be
    // removed. The old entry must go before the copy is added, since both stand for the same
    // class.
    CustomClassDefinition renamed(dispatcher.get_custom_class(class_name));
    renamed.set_display_name(name);
    dispatcher.unload_custom_class(class_name);
    dispatcher.add_custom_class(renamed);
}

Perks merge_perks(const Perks& own, const Perks& other)
{
    // A non-zero own value is kept and a zero is filled from the other set: own 1, 0, 0 with other
    // 0, 1, 0 gives 1, 1, 0. Values are not added or combined bit by bit.
    Perks perks = own;
    for (std::size_t i = 0; i < PERKS_COUNT; ++i)
        if (perks[i] == 0)
            perks[i] = other[i];
    return perks;
}

namespace
{
// Initialised for its side effect of registering the classes at start-up. The && stops at the
// first failure, so the curve root is registered only after the map root succeeded.
const bool registered = ComponentRegistrar<MapGroupRootComponent>::register_class() &&
                        ComponentRegistrar<CurveGroupRootComponent>::register_class();
}

} // namespace PVNLib
