#include "PVNLib/Graph/GroupComponentBase.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/GraphView.h"
#include "PVNLib/Graph/GroupRootComponents.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVNLib
{

template <class Base, class Root>
GroupComponent<Base, Root>::GroupComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                                           const std::wstring& class_name, const ComponentCreateParams& params)
    : Base(manager, dispatcher, class_name, params)
{
    try
    {
        m_group_info = std::make_unique<GroupInfo>(this, Root::get_class_info_static().get_class_name());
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

template <class Base, class Root>
void GroupComponent<Base, Root>::release()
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
    deferred.run([&] { Base::release(); });
    deferred.raise_if_any();
}

template <class Base, class Root>
void GroupComponent<Base, Root>::dispose()
{
    m_group_info.reset();
    Base::dispose();
}

template <class Base, class Root>
std::wstring GroupComponent<Base, Root>::get_display_name() const
{
    return make_group_display_name(
        this->get_class_info(),
        this->get_dispatcher().get_custom_class(this->get_custom_class_name()).get_display_name());
}

template <class Base, class Root>
void GroupComponent<Base, Root>::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        append_property(properties, get_property(L"Name", interface_id));
    Base::get_properties(properties, interface_id);
}

template <class Base, class Root>
Property GroupComponent<Base, Root>::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Name")
        return make_group_name_property(
            const_cast<GroupComponent&>(*this),
            this->get_dispatcher().get_custom_class(this->get_custom_class_name()).get_display_name(), interface_id);
    return Base::get_property(name, interface_id);
}

template <class Base, class Root>
void GroupComponent<Base, Root>::set_property(const Property& property)
{
    if (property.get_name() == L"Name")
        rename_group_class(this->get_dispatcher(), this->get_custom_class_name(), property.get_localized_string());
    else
        Base::set_property(property);
}

template <class Base, class Root>
void GroupComponent<Base, Root>::fetch(FetchItemHolder& holder)
{
    Base::fetch(holder);
    m_group_info->fetch();
}

template <class Base, class Root>
void GroupComponent<Base, Root>::propagate_change(ConnectionPoint* point)
{
    Base::propagate_change(point);
    if (point != nullptr && point->get_proxy_control_component() != nullptr)
        point->get_proxy_control_component()->notify_changed(nullptr);
}

template <class Base, class Root>
SamplableComponent* GroupComponent<Base, Root>::find_root() const
{
    return m_group_info && m_group_info->has_root_component() ? m_group_info->get_root_component() : nullptr;
}

template <class Base, class Root>
Perks GroupComponent<Base, Root>::collect_perks(PerksMemo& memo) const
{
    const SamplableComponent* root = find_root();
    return root != nullptr ? merge_perks(this->get_own_perks(), root->get_perks(memo)) : this->get_own_perks();
}

template <class Base, class Root>
void GroupComponent<Base, Root>::add_to_graph(GraphView& graph)
{
    Base::add_to_graph(graph);
    if (SamplableComponent* root = find_root())
        graph.add_flow(root, nullptr, this);
}

template <class Base, class Root>
void GroupComponent<Base, Root>::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    if (SamplableComponent* root = find_root())
        root->collect_samplable_components(components);
    Base::collect_samplable_components(components);
}

template <class Base, class Root>
void GroupComponent<Base, Root>::initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values)
{
    Base::initialize(renderer, flow_values);
    if (!this->is_changed())
        return;
    SamplableComponent* root = m_group_info->get_root_component();
    if (root != m_root)
        m_root = Zelk::checked_cast<Root>(root);
}

template <class Base, class Root>
bool GroupComponent<Base, Root>::is_bitmap_based_upstream() const
{
    const SamplableComponent* root = find_root();
    return (root != nullptr && root->is_bitmap_based_upstream()) || Base::is_bitmap_based_upstream();
}

template <class Base, class Root>
void GroupComponent<Base, Root>::create_component_schema(const std::wstring&, Serialization::Schema& item)
{
    Base::create_component_schema(item);
}

template class GroupComponent<CustomCurve, CurveGroupRootComponent>;
template class GroupComponent<CustomMap, MapGroupRootComponent>;

} // namespace PVNLib
