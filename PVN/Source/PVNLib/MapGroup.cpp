#include "PVNLib/MapGroup.h"

#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Controls/ControlComponent.h"
#include "PVNLib/GraphView.h"
#include "PVNLib/GroupRootComponents.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

MapGroup::MapGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                   const ComponentCreateParams& params)
    : Map(manager, params, dispatcher.get_interface_description(class_name)), m_dispatcher(dispatcher),
      m_class_info(dispatcher.get_class_info(class_name))
{
    try
    {
        m_group_info = std::make_unique<GroupInfo>(this, MapGroupRootComponent::get_class_info_static().get_class_name());
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

MapGroup::~MapGroup()
{
    prepare_destruction();
}

void MapGroup::release()
{
    Zelk::DeferredException deferred;
    if (m_group_info)
    {
        bool emptied = false;
        deferred.run([&] {
            m_group_info->release();
            emptied = true;
        });
        if (emptied)
            m_group_info.reset();
    }
    deferred.run([&] { Map::release(); });
    deferred.raise_if_any();
}

void MapGroup::dispose()
{
    m_group_info.reset();
    Map::dispose();
}

std::wstring MapGroup::get_display_name() const
{
    return make_group_display_name(m_class_info, m_dispatcher.get_custom_class(m_class_info.get_class_name()).get_display_name());
}

void MapGroup::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        append_property(properties, get_property(L"Name", interface_id));
    Map::get_properties(properties, interface_id);
}

Property MapGroup::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Name")
        return make_group_name_property(const_cast<MapGroup&>(*this),
                                        m_dispatcher.get_custom_class(m_class_info.get_class_name()).get_display_name(),
                                        interface_id);
    return Map::get_property(name, interface_id);
}

void MapGroup::set_property(const Property& property)
{
    if (property.get_name() == L"Name")
        rename_group_class(m_dispatcher, m_class_info.get_class_name(), property.get_localized_string());
    else
        Map::set_property(property);
}

void MapGroup::fetch(FetchItemHolder& holder)
{
    Map::fetch(holder);
    m_group_info->fetch();
}

void MapGroup::propagate_change(ConnectionPoint* point)
{
    Map::propagate_change(point);
    if (point != nullptr && point->get_proxy_control_component() != nullptr)
        point->get_proxy_control_component()->notify_changed(nullptr);
}

SamplableComponent* MapGroup::find_root() const
{
    return m_group_info && m_group_info->has_root_component() ? m_group_info->get_root_component() : nullptr;
}

Perks MapGroup::collect_perks(PerksMemo& memo) const
{
    const SamplableComponent* root = find_root();
    return root != nullptr ? merge_perks(get_own_perks(), root->get_perks(memo)) : get_own_perks();
}

void MapGroup::add_to_graph(GraphView& graph)
{
    Map::add_to_graph(graph);
    if (SamplableComponent* root = find_root())
        graph.add_flow(root, nullptr, this);
}

void MapGroup::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    if (SamplableComponent* root = find_root())
        root->collect_samplable_components(components);
    Map::collect_samplable_components(components);
}

void MapGroup::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                              uint64_t caller_key)
{
    m_root->sample_hdr_cached(record, context, states, caller_key);
}

void MapGroup::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    SamplableComponent* root = m_group_info->get_root_component();
    if (root != m_root)
        m_root = Zelk::checked_cast<MapGroupRootComponent>(root);
}

bool MapGroup::is_bitmap_based_upstream() const
{
    const SamplableComponent* root = find_root();
    return (root != nullptr && root->is_bitmap_based_upstream()) || Map::is_bitmap_based_upstream();
}

void MapGroup::create_component_schema(const std::wstring&, Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

namespace
{
const bool registered = CustomComponentRegistrar<MapGroup>::register_class();
}

} // namespace PVNLib
