#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"

#include "PVNLib/Core/Utils.h"


using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

constexpr const wchar_t* VALUE_NAME = L"Checked";

} // namespace

CheckboxControlComponent::CheckboxControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
{
}

CheckboxControlComponent::~CheckboxControlComponent()
{
    prepare_destruction();
}

const ClassInfo& CheckboxControlComponent::get_class_info_static()
{
    static const ClassInfo info =
        make_value_control_class_info(L"CheckboxControl", L"Checkbox Control", L"Controls", VALUE_CONTROL_CLASS_KIND);
    return info;
}

Property CheckboxControlComponent::make_value_property(const std::wstring& name, const std::wstring& display_name,
                                                       uint32_t interface_id, bool value) const
{
    Property property(const_cast<CheckboxControlComponent&>(*this), name, display_name, PROPERTY_BOOL, 1, interface_id,
                      false);
    property.set_bool(value);
    return property;
}

void CheckboxControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if (lists_value_property(*this, interface_id))
        properties.push_back(get_property(VALUE_NAME, get_property_interface_id(interface_id, 1)));
}

Property CheckboxControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == VALUE_NAME)
        return make_value_property(name, name, interface_id, m_checked);
    if (name == L"ControlValue")
        return make_value_property(name, get_class_info().get_display_name(), interface_id, m_checked);
    return ControlComponent::get_property(name, interface_id);
}

void CheckboxControlComponent::set_property(const Property& property)
{
    if (is_value_property(property, VALUE_NAME))
    {
        if (get_proxy_connection_point() == nullptr)
        {
            set_bool(property.get_bool());
            return;
        }
        if (routes_to_proxy(*this, property))
        {
            get_proxy_connection_point()->set_bool_value(property.get_bool());
            return;
        }
    }
    ControlComponent::set_property(property);
}

void CheckboxControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    set_bool(read_bool_value(holder.get_item(), VALUE_NAME));
}

void CheckboxControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    write_bool_value(holder.get_item(), VALUE_NAME, m_checked);
}

void CheckboxControlComponent::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    set_bool(read_bool_value(holder.get_item(), VALUE_NAME));
}

void CheckboxControlComponent::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    write_bool_value(holder.get_item(), VALUE_NAME, m_checked);
}

PVNLIB_DEFINE_REMAPPED_GETTERS(CheckboxControlComponent, bool, get_bool())

void CheckboxControlComponent::set_bool(bool value)
{
    if (value == m_checked)
        return;
    set_previous_bool(m_checked);
    m_checked = value;
    notify_value_changed(false);
}

void CheckboxControlComponent::on_proxy_changed()
{
    const ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    set_bool(proxy->get_bool_value());
}

void CheckboxControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    RenderableComponent::store_preset(holder);
    write_bool_value(holder.get_item(), VALUE_NAME, value.get_bool());
}

Property CheckboxControlComponent::read_preset_value(const DataItem& item) const
{
    return make_value_property(L"ControlValue", get_class_info().get_display_name(), PROPERTY_INTERFACE_ORDINARY,
                               read_bool_value(item, VALUE_NAME));
}

void CheckboxControlComponent::set_previous_bool(bool value)
{
    m_previous_checked = value;
}

void CheckboxControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    Utils::create_bool_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

void CheckboxControlComponent::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    Utils::create_bool_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
