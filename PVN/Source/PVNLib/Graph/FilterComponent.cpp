#include "PVNLib/Graph/FilterComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/GroupRootComponents.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <limits>
#include <typeinfo>
#include <unordered_map>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

[[noreturn]] void raise_not_implemented(const wchar_t* operation)
{
    throw Zelk::LogicError(format(L"Specific implementation of %ls is required.", operation));
}

bool is_group_root(const FilterComponent* component)
{
    return dynamic_cast<const MapGroupRootComponent*>(component) != nullptr ||
           dynamic_cast<const CurveGroupRootComponent*>(component) != nullptr;
}

} // namespace

FetchItemHolder::~FetchItemHolder()
{
    if (!m_handled)
        Zelk::Kernel::report_exception(Zelk::StateError(
            format(L"Serialization fetch item holder %p was not handled properly.", static_cast<const void*>(this))));
}

StoreItemHolder::~StoreItemHolder()
{
    if (!m_handled)
        Zelk::Kernel::report_exception(Zelk::StateError(
            format(L"Serialization store item holder %p was not handled properly.", static_cast<const void*>(this))));
}

// ---------------------------------------------------------------------------------------------
// FilterComponent

FilterComponent::FilterComponent(ComponentManager* manager) : FilterItem(manager)
{
}

FilterComponent::~FilterComponent()
{
    prepare_destruction();
}

void FilterComponent::release()
{
    Zelk::DeferredException deferred;
    if (!m_group_name.empty())
        deferred.run([&] { set_group_name(L""); });
    FilterItem::release();
    deferred.raise_if_any();
}

void FilterComponent::dispose()
{
    if (!m_group_name.empty())
        set_group_name(L"");
    FilterItem::dispose();
}

std::wstring FilterComponent::get_display_name() const
{
    return get_class_info().get_display_name();
}

std::wstring FilterComponent::get_description() const
{
    return get_class_info().get_display_name();
}

void FilterComponent::fetch(FetchItemHolder& holder)
{
    raise_not_implemented(L"fetch");
}

void FilterComponent::store(StoreItemHolder& holder) const
{
    raise_not_implemented(L"store");
}

bool FilterComponent::is_connected(bool visible_only) const
{
    raise_not_implemented(L"is_connected");
}

bool FilterComponent::is_connected_to(const FilterComponent* component, bool through_groups) const
{
    raise_not_implemented(L"is_connected_to");
}

bool FilterComponent::is_connected_to(const ConnectionPoint* point) const
{
    raise_not_implemented(L"is_connected_to");
}

bool FilterComponent::is_service_component() const
{
    raise_not_implemented(L"is_service_component");
}

bool FilterComponent::is_custom_component() const
{
    raise_not_implemented(L"is_custom_component");
}

bool FilterComponent::is_scriptable_component() const
{
    raise_not_implemented(L"is_scriptable_component");
}

bool FilterComponent::is_a_group() const
{
    raise_not_implemented(L"is_a_group");
}

uint64_t FilterComponent::get_slaves_count() const
{
    raise_not_implemented(L"get_slaves_count");
}

uint32_t FilterComponent::get_slavery_type() const
{
    raise_not_implemented(L"get_slavery_type");
}

RenderableComponent* FilterComponent::get_master_component()
{
    raise_not_implemented(L"get_master_component");
}

const RenderableComponent* FilterComponent::get_master_component() const
{
    raise_not_implemented(L"get_master_component");
}

bool FilterComponent::has_samplable_source() const
{
    raise_not_implemented(L"has_samplable_source");
}

bool FilterComponent::supports_default_values() const
{
    raise_not_implemented(L"supports_default_values");
}

GroupInfo& FilterComponent::get_group_info()
{
    throw Zelk::LogicError(
        format(L"Group info getting is not implemented for the component %ls.", Zelk::describe_object(this).c_str()));
}

void FilterComponent::set_group_name(const std::wstring& group_name)
{
    if (group_name == m_group_name)
        return;
    set_group(group_name, L"");
}

void FilterComponent::set_group_and_name(const std::wstring& group_name, const std::wstring& name_in_group)
{
    if (group_name.empty() != name_in_group.empty())
        throw Zelk::ArgumentError(L"Group name and component name in the group must be both empty or non-empty");
    if (group_name == m_group_name && name_in_group == m_name_in_group)
        return;
    set_group(group_name, name_in_group);
}

void FilterComponent::set_group(const std::wstring& group_name, const std::wstring& name_in_group)
{
    ComponentManager* manager = get_component_manager();
    if (!m_group_name.empty())
    {
        RenderableComponent* old_group = manager->get_renderable_component(m_group_name);
        old_group->get_group_info().remove_component(this);
    }
    m_group_name = group_name;
    if (!m_group_name.empty())
    {
        try
        {
            RenderableComponent* new_group = manager->get_renderable_component(m_group_name);
            check_grouping_loop(*new_group);
            if (name_in_group.empty())
                new_group->get_group_info().add_component(this);
            else
                new_group->get_group_info().add_component(this, name_in_group);
        }
        catch (...)
        {
            // The component has left its former group; a failed join leaves it in no group rather than
            // naming a group that does not list it.
            if (m_name_in_group.empty())
                m_group_name.clear();
            throw;
        }
    }
    on_group_changed();
}

void FilterComponent::check_grouping_loop(const FilterComponent& group) const
{
    const FilterComponent* outer = &group;
    while (!outer->get_group_name().empty())
    {
        if (outer->get_group_name() == get_name())
            throw Zelk::LogicError(
                format(L"There is a groupping loop of instances for the component '%ls'", get_name().c_str()));
        if (outer->get_class_info().get_class_name() == get_class_info().get_class_name())
            throw Zelk::LogicError(
                format(L"There is a groupping loop of class types for the component '%ls'", get_name().c_str()));
        outer = get_component_manager()->get_component(outer->get_group_name());
    }
}

void FilterComponent::fetch_name(const DataItem& item)
{
    if (item.has_item(L"Name"))
        m_localized_name = item.get_item(L"Name").get_parameter(L"value").get_string();
}

void FilterComponent::store_name(DataItem& item) const
{
    if (m_localized_name.get_value().empty())
        return;
    item.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(m_localized_name);
}

void FilterComponent::create_component_schema(Schema& item)
{
    item.add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
    item.add_parameter(L"master", TYPE_ID, PARAMETER_OPTIONAL);
    item.add_item(L"Name", ITEM_UNIQUE).add_parameter(L"value", TYPE_STRING, PARAMETER_REQUIRED);
}

void FilterComponent::create_preset_schema(Schema& item)
{
    throw Zelk::RuntimeError(L"Preset schema is not supported.");
}

void FilterComponent::create_defaults_schema(Schema& item)
{
    throw Zelk::RuntimeError(L"Component defaults schema is not supported.");
}

// ---------------------------------------------------------------------------------------------
// NonRenderableComponent

NonRenderableComponent::NonRenderableComponent(ComponentManager* manager) : FilterComponent(manager)
{
}

NonRenderableComponent::~NonRenderableComponent()
{
    prepare_destruction();
}

void NonRenderableComponent::fetch(FetchItemHolder& holder)
{
    holder.mark_handled();
    fetch_name(holder.get_item());
}

void NonRenderableComponent::store(StoreItemHolder& holder) const
{
    holder.mark_handled();
    store_name(holder.get_item());
}

// ---------------------------------------------------------------------------------------------
// RenderableComponent

RenderableComponent::RenderableComponent(ComponentManager* manager, const ComponentCreateParams& params,
                                         const ComponentInterfaceDescription& description)
    : FilterComponent(manager), m_is_service(params.is_service()), m_interface(manager, this, description)
{
    try
    {
        set_localized_name(Zelk::LocalizedString(std::wstring()));
    }
    catch (...)
    {
        release();
        throw;
    }
}

RenderableComponent::~RenderableComponent()
{
    prepare_destruction();
}

void RenderableComponent::release()
{
    Zelk::DeferredException deferred;
    if (m_master != nullptr)
        deferred.run([&] { m_master->remove_slave(this); });
    deferred.run([&] {
        const uint64_t limit = m_slaves.size();
        uint64_t passes = 0;
        while (!m_slaves.empty())
        {
            if (++passes > limit)
                throw Zelk::RuntimeError(format(
                    L"Slave pointers container for component %ls ('%ls') has exceeded its iteraton limit of %llu.",
                    get_name().c_str(), Zelk::describe_object(this).c_str(), static_cast<unsigned long long>(limit)));
            remove_slave(*m_slaves.begin());
        }
    });
    if (!deferred.has_exception() && !m_outgoing.empty())
        deferred.keep(Zelk::StateError(
            format(L"Could not release component '%ls'(%ls) because it still has %i outgoing connections.",
                   get_name().c_str(), Zelk::describe_object(this).c_str(), static_cast<int>(m_outgoing.size()))));
    deferred.run([&] { m_interface.release(); });
    deferred.run([&] { FilterComponent::release(); });
    deferred.raise_if_any();
}

void RenderableComponent::dispose()
{
    drop_links();
    FilterComponent::dispose();
}

void RenderableComponent::drop_links()
{
    if (m_master != nullptr)
        m_master->remove_slave(this);
    while (!m_slaves.empty())
        remove_slave(*m_slaves.begin());
}

void RenderableComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    if (interface_id == PROPERTY_INTERFACE_ORDINARY || interface_id == PROPERTY_INTERFACE_ALL)
    {
        for (ConnectionPoint* point : m_interface)
            if (point->is_visible())
                properties.push_back(
                    point->get_property(point->get_name(), get_property_interface_id(interface_id, 1)));
    }
    else if (interface_id == PROPERTY_INTERFACE_PROXY)
    {
        throw Zelk::RuntimeError(L"Components do not support proxy properties.");
    }
    FilterComponent::get_properties(properties, interface_id);
}

Property RenderableComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (ConnectionPoint* point = m_interface.find_connection_point(name))
        return point->get_property(name, interface_id);
    return FilterComponent::get_property(name, interface_id);
}

void RenderableComponent::set_property(const Property& property)
{
    if (ConnectionPoint* point = m_interface.find_connection_point(property.get_name()))
    {
        point->set_property(property);
        return;
    }
    FilterComponent::set_property(property);
}

void RenderableComponent::fetch(FetchItemHolder& holder)
{
    holder.mark_handled();
    const DataItem& item = holder.get_item();
    fetch_name(item);
    for (ConnectionPoint* point : m_interface)
        if (point->is_visible() && item.has_item(point->get_name()))
            point->fetch(item.get_item(point->get_name()));
}

void RenderableComponent::store(StoreItemHolder& holder) const
{
    holder.mark_handled();
    DataItem& item = holder.get_item();
    store_name(item);
    for (ConnectionPoint* point : m_interface)
        if (point->is_visible())
            point->store(item.add_unique_item(point->get_name()));
}

void RenderableComponent::store_defaults(DataItem& item) const
{
    for (ConnectionPoint* point : m_interface)
        if (point->is_visible() && !point->is_connected())
            point->store_value(item.add_unique_item(point->get_name()));
}

void RenderableComponent::fetch_preset(FetchItemHolder& holder)
{
    holder.mark_handled();
}

void RenderableComponent::store_preset(StoreItemHolder& holder) const
{
    holder.mark_handled();
}

bool RenderableComponent::is_connected(bool visible_only) const
{
    if (m_outgoing.empty())
        return false;
    if (!visible_only)
        return true;
    for (const ConnectionPoint* point : m_outgoing)
        if (point->is_visible())
            return true;
    return false;
}

bool RenderableComponent::is_connected_to(const FilterComponent* component, bool through_groups) const
{
    if (component == this)
        return true;
    for (const ConnectionPoint* point : m_outgoing)
    {
        if (!point->is_visible())
            continue;
        const FilterComponent* owner = point->get_component();
        if (through_groups && !owner->get_group_name().empty() && is_group_root(owner))
            owner = get_component_manager()->get_component(owner->get_group_name());
        if (owner->is_connected_to(component, through_groups))
            return true;
    }
    return false;
}

bool RenderableComponent::is_connected_to(const ConnectionPoint* point) const
{
    auto it = m_outgoing.find(const_cast<ConnectionPoint*>(point));
    return it != m_outgoing.end() && point->is_visible();
}

bool RenderableComponent::supports_default_values() const
{
    return get_class_info().has_defaults();
}

RenderableComponent* RenderableComponent::get_samplable_source()
{
    throw Zelk::StateError(
        format(L"Samplable source getting is not supported by the component %ls", Zelk::describe_object(this).c_str()));
}

const RenderableComponent* RenderableComponent::get_samplable_source() const
{
    throw Zelk::StateError(
        format(L"Samplable source getting is not supported by the component %ls", Zelk::describe_object(this).c_str()));
}

void RenderableComponent::register_outgoing_connection(ConnectionPoint* point, bool add)
{
    if (add)
    {
        if (!m_outgoing.insert(point).second)
            throw Zelk::StateError(format(L"Component '%ls'(%ls) already connected to connection point %ls.",
                                          get_name().c_str(), Zelk::describe_object(this).c_str(),
                                          point->describe().c_str()));
    }
    else if (m_outgoing.erase(point) == 0)
    {
        throw Zelk::StateError(format(L"Component '%ls'(%ls) is not connected to connection point %ls.",
                                      get_name().c_str(), Zelk::describe_object(this).c_str(),
                                      point->describe().c_str()));
    }
}

void RenderableComponent::disconnect_outgoing()
{
    if (!is_connected(false))
        return;
    const uint64_t limit = m_outgoing.size();
    for (uint64_t pass = 0; pass < limit && !m_outgoing.empty(); ++pass)
        (*m_outgoing.begin())->connect(nullptr);
    if (!m_outgoing.empty())
        throw Zelk::RuntimeError(format(L"Related container <%hs>@%p has exceeded its iteraton limit of %llu.",
                                        Zelk::demangle_type_name(typeid(m_outgoing).name()).c_str(),
                                        static_cast<const void*>(&m_outgoing), static_cast<unsigned long long>(limit)));
}

void RenderableComponent::disconnect_all()
{
    disconnect_outgoing();
    for (ConnectionPoint* point : m_interface)
        if (point->is_visible() && point->is_connected())
            point->connect(nullptr);
}

void RenderableComponent::notify_changed(ConnectionPoint* point)
{
    ComponentManager* manager = get_component_manager();
    if (manager->are_notifications_locked())
        return;
    manager->begin_change_wave();
    // A connection already told of this change has passed it on.
    if (point != nullptr && !manager->reach_in_change_wave(point))
    {
        manager->end_change_wave();
        return;
    }
    ++m_change_depth;
    try
    {
        propagate_change(point);
    }
    catch (...)
    {
        --m_change_depth;
        manager->end_change_wave();
        throw;
    }
    --m_change_depth;
    manager->end_change_wave();
}

void RenderableComponent::propagate_change(ConnectionPoint* point)
{
    if (m_change_depth > 1)
        return;
    // A notified reader may change the connections; walk a snapshot.
    const std::vector<ConnectionPoint*> fed(m_outgoing.begin(), m_outgoing.end());
    for (ConnectionPoint* fed_point : fed)
        fed_point->get_component()->notify_changed(fed_point);
}

void RenderableComponent::set_custom_class(const CustomClassDefinition& definition)
{
    throw Zelk::LogicError(
        format(L"Custom class setting is not implemented for the component %ls.", Zelk::describe_object(this).c_str()));
}

Perks RenderableComponent::get_own_perks() const
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    return perks;
}

Perks RenderableComponent::collect_perks(PerksMemo& memo) const
{
    Perks perks = get_own_perks();
    for (const ConnectionPoint* point : m_interface)
    {
        if (!point->has_connected_component())
            continue;
        const Perks& source = point->get_connected_component_perks(memo);
        for (size_t i = 0; i < PERKS_COUNT; ++i)
            if (perks[i] == 0)
                perks[i] = source[i];
    }
    return perks;
}

const Perks& RenderableComponent::get_perks(PerksMemo& memo) const
{
    auto it = memo.find(this);
    if (it != memo.end())
        return it->second;
    Perks perks = collect_perks(memo);
    return memo.insert_or_assign(this, perks).first->second;
}

RenderableComponent* RenderableComponent::set_master_component(RenderableComponent* master)
{
    if (master != nullptr && m_master != nullptr)
        throw Zelk::RuntimeError(format(L"Master component already assigned for component %ls ('%ls').",
                                        get_name().c_str(), Zelk::describe_object(this).c_str()));
    if (master == nullptr && m_master == nullptr)
        throw Zelk::RuntimeError(format(L"Missing master component for component %ls ('%ls').", get_name().c_str(),
                                        Zelk::describe_object(this).c_str()));
    RenderableComponent* previous = m_master;
    m_master = master;
    return previous;
}

void RenderableComponent::set_master_by_name(const std::wstring& master_name)
{
    RenderableComponent* master = get_component_manager()->get_renderable_component(master_name);
    if (!can_be_slave_for(master))
        throw Zelk::RuntimeError(format(L"Component %ls ('%ls') cannot be a slave for component %ls ('%ls').",
                                        get_name().c_str(), Zelk::describe_object(this).c_str(),
                                        master->get_name().c_str(), Zelk::describe_object(master).c_str()));
    if (!master->can_be_master_for(this))
        throw Zelk::RuntimeError(format(L"Component %ls ('%ls') cannot be a master for component %ls ('%ls').",
                                        master->get_name().c_str(), Zelk::describe_object(master).c_str(),
                                        get_name().c_str(), Zelk::describe_object(this).c_str()));
    master->add_slave(this);
}

void RenderableComponent::add_slave(RenderableComponent* slave)
{
    if (!m_slaves.insert(slave).second)
        throw Zelk::RuntimeError(format(L"Slave component %ls ('%ls') already present in master component %ls ('%ls').",
                                        slave->get_name().c_str(), Zelk::describe_object(slave).c_str(),
                                        get_name().c_str(), Zelk::describe_object(this).c_str()));
    slave->set_master_component(this);
    on_slaves_changed();
}

void RenderableComponent::remove_slave(RenderableComponent* slave)
{
    if (m_slaves.erase(slave) == 0)
        throw Zelk::RuntimeError(
            format(L"Can't remove missing slave component %ls ('%ls') in master component %ls ('%ls').",
                   slave->get_name().c_str(), Zelk::describe_object(slave).c_str(), get_name().c_str(),
                   Zelk::describe_object(this).c_str()));
    slave->set_master_component(nullptr);
    on_slaves_changed();
}

void RenderableComponent::set_property_on_slaves(const Property& property, const RenderableComponent* except)
{
    if (m_broadcast_guard)
        return;
    m_broadcast_guard = true;
    try
    {
        for (RenderableComponent* slave : m_slaves)
            if (slave != except)
                slave->set_property(property);
    }
    catch (...)
    {
        m_broadcast_guard = false;
        throw;
    }
    m_broadcast_guard = false;
}

namespace
{

// Each source's count is worked out once: sources shared along many paths would otherwise be walked once per
// path. The count is of paths, so it may exceed 64 bits: it stops at the largest value instead of wrapping.
uint64_t samplable_sources(const RenderableComponent& component,
                           std::unordered_map<const RenderableComponent*, uint64_t>& known)
{
    if (const auto found = known.find(&component); found != known.end())
        return found->second;
    uint64_t count = 1;
    for (const ConnectionPoint* point : component.get_interface())
    {
        if (!point->is_visible() || !point->is_connected())
            continue;
        const RenderableComponent* source = point->get_connected_component();
        if (source->has_samplable_source() && !source->is_service_component())
        {
            const uint64_t more = samplable_sources(*source, known);
            count = more > std::numeric_limits<uint64_t>::max() - count ? std::numeric_limits<uint64_t>::max()
                                                                        : count + more;
        }
    }
    known.emplace(&component, count);
    return count;
}

} // namespace

uint64_t RenderableComponent::count_samplable_sources() const
{
    std::unordered_map<const RenderableComponent*, uint64_t> known;
    return samplable_sources(*this, known);
}

void RenderableComponent::collect_upstream(std::set<const RenderableComponent*>& components) const
{
    if (!components.insert(this).second)
        return;
    for (const ConnectionPoint* point : m_interface)
        if (point->is_visible() && point->is_connected())
            point->get_connected_component()->collect_upstream(components);
}

namespace
{

// Each component's depth is worked out once: readers shared along many paths (a chain whose links read the one
// before on two inputs) would otherwise be walked once per path, doubling the work at every link.
uint64_t downstream_depth(const RenderableComponent& component,
                          std::unordered_map<const RenderableComponent*, uint64_t>& known)
{
    if (const auto found = known.find(&component); found != known.end())
        return found->second;
    uint64_t deepest = 0;
    for (const ConnectionPoint* point : component.get_outgoing_connections())
        deepest = std::max(deepest, downstream_depth(*point->get_component(), known));
    known.emplace(&component, deepest + 1);
    return deepest + 1;
}

} // namespace

uint64_t RenderableComponent::get_downstream_depth() const
{
    std::unordered_map<const RenderableComponent*, uint64_t> known;
    return downstream_depth(*this, known);
}

} // namespace PVNLib
