/*
 * Keeps one real number as a control's value and moves it between properties, saved items and
 * connection points. Values from files, presets, the proxy point and direct property writes all
 * meet in set_value, which ignores an unchanged value, remembers the outgoing one and notifies.
 * While a proxy connection point exists, a property write can go to that point instead, and
 * on_proxy_changed copies the point's value into the control.
 */
#include "PVNLib/Graph/Controls/ValueControlComponent.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Core/Utils.h"


using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Serves as property name, item name and schema name at once, so changing it would stop existing
// files and presets from loading.
constexpr const wchar_t* VALUE_NAME = L"Value";

} // namespace

ValueControlComponent::ValueControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
{
}

ValueControlComponent::~ValueControlComponent()
{
    prepare_destruction();
}

const ClassInfo& ValueControlComponent::get_class_info_static()
{
    // Built once on the first call; the returned reference stays valid afterwards because the
    // object is static.
    static const ClassInfo info =
        make_value_control_class_info(L"ValueControl", L"Value Control", L"Controls", VALUE_CONTROL_CLASS_KIND);
    return info;
}

Property ValueControlComponent::make_value_property(const std::wstring& name, const std::wstring& display_name,
                                                    uint32_t interface_id, double value) const
{
    Property property(const_cast<ValueControlComponent&>(*this), name, display_name, PROPERTY_VALUE, 1, interface_id,
                      false);
    property.set_value(value);
    return property;
}

void ValueControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if (lists_value_property(*this, interface_id))
        properties.push_back(get_property(VALUE_NAME, get_property_interface_id(interface_id, 1)));
}

Property ValueControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // Both names give the same number and differ in the display name: "Value" shows itself,
    // "ControlValue" shows the class's display name.
    if (name == VALUE_NAME)
        return make_value_property(name, name, interface_id, m_value);
    if (name == L"ControlValue")
        return make_value_property(name, get_class_info().get_display_name(), interface_id, m_value);
    return ControlComponent::get_property(name, interface_id);
}

void ValueControlComponent::set_property(const Property& property)
{
    if (is_value_property(property, VALUE_NAME))
    {
        if (get_proxy_connection_point() == nullptr)
        {
            // Without a proxy the property's interface does not matter. With one, only a property
            // that routes_to_proxy accepts is handled here; others go on to the base class.
            set_value(property.get_value());
            return;
        }
        if (routes_to_proxy(*this, property))
        {
            // Leaves m_value alone; on_proxy_changed is what brings the point's value into the
            // control.
            get_proxy_connection_point()->set_big_value(property.get_value());
            return;
        }
    }
    ControlComponent::set_property(property);
}

void ValueControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    // Loading goes through set_value, so it notifies like an edit: a control at 0 that loads 5
    // ends with 5 and a previous value of 0.
    set_value(read_real_value(holder.get_item(), VALUE_NAME));
}

void ValueControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    write_real_value(holder.get_item(), VALUE_NAME, m_value);
}

void ValueControlComponent::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    set_value(read_real_value(holder.get_item(), VALUE_NAME));
}

void ValueControlComponent::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    write_real_value(holder.get_item(), VALUE_NAME, m_value);
}

// The second argument is pasted into the conversion names, giving calls such as
// convert_big_value_to_bool on the asking point.
PVNLIB_DEFINE_REMAPPED_GETTERS(ValueControlComponent, big_value, get_value())

void ValueControlComponent::set_value(double value)
{
    // An equal value must stop here, or it would overwrite the previous value with the current
    // one. Going from 2 to 5 leaves 2 as previous, and setting 5 again changes nothing.
    if (!Remapper::reals_differ(value, m_value))
        return;
    set_previous_value(m_value);
    m_value = value;
    // Notifies last, so that a listener reading the control back gets the new value.
    notify_value_changed(false);
}

void ValueControlComponent::on_proxy_changed()
{
    const ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    set_value(proxy->get_big_value());
}

void ValueControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    RenderableComponent::store_preset(holder);
    // Writes the value handed in, not m_value, in the layout of store_preset so that
    // read_preset_value can read it.
    write_real_value(holder.get_item(), VALUE_NAME, value.get_value());
}

Property ValueControlComponent::read_preset_value(const DataItem& item) const
{
    // Only reports the preset's value as a property; the control itself keeps its own.
    return make_value_property(L"ControlValue", get_class_info().get_display_name(), PROPERTY_INTERFACE_ORDINARY,
                               read_real_value(item, VALUE_NAME));
}

void ValueControlComponent::set_previous_value(double value)
{
    m_previous_value = value;
}

void ValueControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    // Required, because fetch reads the item without testing for it.
    Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

void ValueControlComponent::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
