#include "PVNLib/Graph/Controls/ControlComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"

#include "Zelk_Core/Strings.h"

#include <vector>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

ControlComponent::ControlComponent(ComponentManager* manager, const ComponentInterfaceDescription& description,
                                   const ComponentCreateParams& params, bool supports_remapping)
    : RenderableComponent(manager, params, description), m_supports_remapping(supports_remapping)
{
    if (params.is_service())
    {
        Zelk::ArgumentError error(
            format(L"Cannot create service instance for component %ls.", Zelk::describe_object(this).c_str()));
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw error;
    }
}

ControlComponent::~ControlComponent()
{
    prepare_destruction();
}

void ControlComponent::detach_proxy_connection_point()
{
    if (m_proxy_connection_point != nullptr)
        m_proxy_connection_point->set_proxy_control_component(nullptr);
    m_proxy_connection_point = nullptr;
}

void ControlComponent::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { detach_proxy_connection_point(); });
    m_proxy_connection_point = nullptr;
    deferred.run([&] { RenderableComponent::release(); });
    deferred.raise_if_any();
}

void ControlComponent::dispose()
{
    detach_proxy_connection_point();
    RenderableComponent::dispose();
}

void ControlComponent::set_proxy_connection_point(ConnectionPoint* point)
{
    if (point == m_proxy_connection_point)
        return;
    m_proxy_connection_point = point;
    on_proxy_changed();
}

void ControlComponent::on_proxy_changed()
{
    throw Zelk::LogicError(format(L"Proxy change handling is not supported by the '%ls' class",
                                  get_class_info().get_class_name().c_str()));
}

void ControlComponent::set_use_remapping(bool use_remapping)
{
    if (!m_supports_remapping)
        throw Zelk::StateError(format(L"Control %ls does not support remapping", Zelk::describe_object(this).c_str()));
    if (use_remapping == m_use_remapping)
        return;
    m_use_remapping = use_remapping;
    const std::vector<ConnectionPoint*> driven(outgoing_connections_begin(), outgoing_connections_end());
    for (ConnectionPoint* point : driven)
        point->control_component_use_remapping_change(*this);
}

void ControlComponent::notify_value_changed(bool notify)
{
    ComponentManager* manager = get_component_manager();
    manager->lock_notifications();
    try
    {
        const std::vector<ConnectionPoint*> driven(outgoing_connections_begin(), outgoing_connections_end());
        for (ConnectionPoint* point : driven)
            point->connected_control_value_changed(*this, notify);
    }
    catch (...)
    {
        manager->unlock_notifications();
        throw;
    }
    manager->unlock_notifications();
    notify_changed(nullptr);
}

// ---- Properties ----

Property ControlComponent::make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type,
                                         uint32_t interface_id) const
{
    return Property(const_cast<ControlComponent&>(*this), name, display_name, type, 1, interface_id, false);
}

void ControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    const uint32_t id = interface_id == PROPERTY_INTERFACE_ALL ? 0x81 : 1;
    properties.push_back(get_property(L"Name", id));
    if (m_proxy_connection_point != nullptr)
        m_proxy_connection_point->get_properties(
            properties, interface_id == PROPERTY_INTERFACE_ALL ? PROPERTY_INTERFACE_ALL : PROPERTY_INTERFACE_PROXY);
    if (m_supports_remapping)
        properties.push_back(get_property(L"UseRemapping", id));
    FilterItem::get_properties(properties, interface_id);
}

Property ControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"UseRemapping")
    {
        if (!m_supports_remapping)
            throw Zelk::StateError(
                format(L"Control %ls does not support remapping", Zelk::describe_object(this).c_str()));
        Property property(const_cast<ControlComponent&>(*this), L"UseRemapping", L"Use Remapping", PROPERTY_BOOL, 5,
                          interface_id, false);
        property.set_bool(m_use_remapping);
        property.set_enabled(is_connected(false));
        return property;
    }
    if (name == L"Name")
    {
        Property property = make_property(L"Name", L"Name", PROPERTY_LOCALIZED_STRING, interface_id);
        property.set_attributes(0x80);
        property.set_localized_string(get_localized_name());
        return property;
    }
    if (m_proxy_connection_point != nullptr)
        return m_proxy_connection_point->get_property(name, interface_id);
    return FilterItem::get_property(name, interface_id);
}

void ControlComponent::set_property(const Property& property)
{
    if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0)
    {
        if (m_proxy_connection_point == nullptr)
            throw Zelk::RuntimeError(format(L"Failed to set proxied property '%ls' for control '%ls'(%ls),because "
                                            L"proxy connection is missing.",
                                            property.get_name().c_str(), get_name().c_str(),
                                            Zelk::describe_object(this).c_str()));
        m_proxy_connection_point->set_property(property);
        return;
    }
    if (property.get_name() == L"Name")
    {
        set_localized_name(property.get_localized_string());
        if (m_proxy_connection_point != nullptr)
            m_proxy_connection_point->set_property(property);
        return;
    }
    if (property.get_name() == L"UseRemapping")
    {
        if (!m_supports_remapping)
            throw Zelk::StateError(
                format(L"Control %ls does not support remapping", Zelk::describe_object(this).c_str()));
        set_use_remapping(property.get_bool());
        return;
    }
    FilterItem::set_property(property);
}

bool ControlComponent::accepts_property(const Property& property) const
{
    if (!get_group_name().empty())
        return true;
    return (property.get_interface() & PROPERTY_INTERFACE_PROXY) == 0;
}

// ---- Files ----

void ControlComponent::fetch(FetchItemHolder& holder)
{
    RenderableComponent::fetch(holder);
    const DataItem& item = holder.get_item();
    if (m_supports_remapping && item.has_item(L"UseRemapping"))
        set_use_remapping(item.get_item(L"UseRemapping").get_parameter(L"value").get_boolean());
}

void ControlComponent::store(StoreItemHolder& holder) const
{
    RenderableComponent::store(holder);
    if (m_supports_remapping)
        holder.get_item()
            .add_unique_item(L"UseRemapping")
            .add_parameter(TYPE_BOOLEAN, L"value")
            .set_boolean(m_use_remapping);
}

void ControlComponent::create_component_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    item.add_item(L"UseRemapping", ITEM_UNIQUE).add_parameter(L"value", TYPE_BOOLEAN, PARAMETER_REQUIRED);
}

Perks ControlComponent::collect_perks(PerksMemo& memo) const
{
    Perks perks = get_own_perks();
    if (m_proxy_connection_point != nullptr && m_proxy_connection_point->has_connected_component())
    {
        const Perks source = m_proxy_connection_point->get_connected_component_perks(memo);
        for (size_t i = 0; i < PERKS_COUNT; ++i)
            if (perks[i] == 0)
                perks[i] = source[i];
    }
    return perks;
}

Property ControlComponent::get_name_property(const FilterItem& item)
{
    return item.get_property(L"Name", PROPERTY_INTERFACE_ORDINARY);
}

Property ControlComponent::get_control_value_property(const FilterItem& item)
{
    return item.get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
}

void ControlComponent::store_preset_value(StoreItemHolder&, const Property&) const
{
    throw InvalidControlValueType(
        format(L"Control component %ls keeps no preset value.", Zelk::describe_object(this).c_str()));
}

Property ControlComponent::read_preset_value(const DataItem&) const
{
    throw InvalidControlValueType(
        format(L"Control component %ls keeps no preset value.", Zelk::describe_object(this).c_str()));
}

void ControlComponent::raise_remapped_not_implemented(const wchar_t* what) const
{
    throw Zelk::LogicError(
        format(L"Getting of the remapped %ls is not implemented for %ls", what, Zelk::describe_object(this).c_str()));
}

// ---- Typed defaults ----

namespace
{

[[noreturn]] void raise_control_type(const wchar_t* kind, const ControlComponent& control)
{
    throw InvalidControlValueType(
        format(L"Incompatible type (%ls) for control component %ls.", kind, Zelk::describe_object(&control).c_str()));
}

} // namespace

Map* ControlComponent::get_map() const
{
    raise_control_type(L"map", *this);
}
Curve* ControlComponent::get_curve() const
{
    raise_control_type(L"curve", *this);
}
bool ControlComponent::get_bool() const
{
    raise_control_type(L"bool", *this);
}
bool ControlComponent::get_previous_bool() const
{
    raise_control_type(L"bool", *this);
}
uint32_t ControlComponent::get_unsigned() const
{
    raise_control_type(L"unsigned", *this);
}
uint32_t ControlComponent::get_previous_unsigned() const
{
    raise_control_type(L"unsigned", *this);
}
double ControlComponent::get_real() const
{
    raise_control_type(L"real", *this);
}
double ControlComponent::get_previous_real() const
{
    raise_control_type(L"real", *this);
}
RGBAColor ControlComponent::get_color() const
{
    raise_control_type(L"color", *this);
}
RGBAColor ControlComponent::get_previous_color() const
{
    raise_control_type(L"color", *this);
}
double ControlComponent::get_value() const
{
    raise_control_type(L"value", *this);
}
double ControlComponent::get_previous_value() const
{
    raise_control_type(L"value", *this);
}
void ControlComponent::set_bool(bool)
{
    raise_control_type(L"bool", *this);
}
void ControlComponent::set_unsigned(uint32_t)
{
    raise_control_type(L"unsigned", *this);
}
void ControlComponent::set_real(double)
{
    raise_control_type(L"real", *this);
}
void ControlComponent::set_color(const RGBAColor&)
{
    raise_control_type(L"color", *this);
}
void ControlComponent::set_value(double)
{
    raise_control_type(L"value", *this);
}

namespace
{

[[noreturn]] void raise_item_access(const wchar_t* access, const ControlComponent& control)
{
    throw Zelk::StateError(format(L"Item %ls is not supported for control component %ls.", access,
                                  Zelk::describe_object(&control).c_str()));
}

} // namespace

std::wstring ControlComponent::get_item(uint32_t) const
{
    raise_item_access(L"getter", *this);
}
void ControlComponent::set_item(uint32_t, const std::wstring&)
{
    raise_item_access(L"setter", *this);
}
void ControlComponent::add_item(const std::wstring&)
{
    raise_item_access(L"adder", *this);
}
void ControlComponent::delete_item(uint32_t)
{
    raise_item_access(L"deleter", *this);
}

void ControlComponent::get_unsigned_range(uint32_t&, uint32_t&) const
{
    throw Zelk::StateError(
        format(L"Range (unsigned) is not supported by control component %ls.", Zelk::describe_object(this).c_str()));
}

void ControlComponent::get_previous_unsigned_range(uint32_t&, uint32_t&) const
{
    throw Zelk::StateError(format(L"Previous range (unsigned) is not supported by control component %ls.",
                                  Zelk::describe_object(this).c_str()));
}

void ControlComponent::get_real_range(double&, double&) const
{
    throw Zelk::StateError(
        format(L"Range (real) is not supported by control component %ls.", Zelk::describe_object(this).c_str()));
}

void ControlComponent::get_previous_real_range(double&, double&) const
{
    throw Zelk::StateError(format(L"Previous range (real) is not supported by control component %ls.",
                                  Zelk::describe_object(this).c_str()));
}

void ControlComponent::set_unsigned_range(uint32_t)
{
    throw Zelk::StateError(
        format(L"Range (unsigned) is not supported by control component %ls.", Zelk::describe_object(this).c_str()));
}

void ControlComponent::set_previous_unsigned_range(uint32_t)
{
    throw Zelk::StateError(format(L"Previous range (unsigned) is not supported by control component %ls.",
                                  Zelk::describe_object(this).c_str()));
}

const ClassInfo& ControlComponent::get_control_class_info(uint32_t control_type)
{
    const ClassInfo* info = find_control_class_info(control_type);
    if (info == nullptr)
        throw Zelk::StateError(format(L"Cannot get control class information for unexpected control type %i.",
                                      static_cast<int>(control_type)));
    return *info;
}

} // namespace PVNLib
