#include "PVNLib/Graph/Controls/AngleControlComponent.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

constexpr const wchar_t* VALUE_NAME = L"Value";
constexpr double RANGE_MIN = 0.0;
constexpr double RANGE_MAX = 360.0;

} // namespace

AngleControlComponent::AngleControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
{
}

AngleControlComponent::~AngleControlComponent()
{
    prepare_destruction();
}

const ClassInfo& AngleControlComponent::get_class_info_static()
{
    static const ClassInfo info =
        make_value_control_class_info(L"AngleControl", L"Angle Control", L"Controls", VALUE_CONTROL_CLASS_KIND);
    return info;
}

Property AngleControlComponent::make_value_property(const std::wstring& name, const std::wstring& display_name,
                                                    uint32_t interface_id, double value) const
{
    Property property(const_cast<AngleControlComponent&>(*this), name, display_name, PROPERTY_ANGLE, 1, interface_id,
                      false);
    property.set_real_range(RANGE_MIN, RANGE_MAX);
    property.set_angle(value);
    return property;
}

void AngleControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if (lists_value_property(*this, interface_id))
        properties.push_back(get_property(VALUE_NAME, get_property_interface_id(interface_id, 1)));
}

Property AngleControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == VALUE_NAME)
        return make_value_property(name, name, interface_id, m_value);
    if (name == L"ControlValue")
        return make_value_property(name, get_class_info().get_display_name(), interface_id, m_value);
    return ControlComponent::get_property(name, interface_id);
}

void AngleControlComponent::set_property(const Property& property)
{
    if (is_value_property(property, VALUE_NAME))
    {
        if (get_proxy_connection_point() == nullptr)
        {
            set_real(property.get_angle());
            return;
        }
        if (routes_to_proxy(*this, property))
        {
            get_proxy_connection_point()->set_real_value(property.get_angle());
            return;
        }
    }
    ControlComponent::set_property(property);
}

void AngleControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    set_real(read_real_value(holder.get_item(), VALUE_NAME));
}

void AngleControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    write_real_value(holder.get_item(), VALUE_NAME, m_value);
}

void AngleControlComponent::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    set_real(read_real_value(holder.get_item(), VALUE_NAME));
}

void AngleControlComponent::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    write_real_value(holder.get_item(), VALUE_NAME, m_value);
}

PVNLIB_DEFINE_REMAPPED_GETTERS(AngleControlComponent, angle, get_real())

void AngleControlComponent::set_real(double value)
{
    if (value < RANGE_MIN || value > RANGE_MAX)
        throw Zelk::ArgumentError(format(L"Control value %g is out of control range [0.0, 360.0] in control '%ls'.",
                                         value, get_name().c_str()));
    if (!Remapper::reals_differ(value, m_value))
        return;
    set_previous_real(m_value);
    m_value = value;
    notify_value_changed(false);
}

void AngleControlComponent::on_proxy_changed()
{
    const ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    set_real(proxy->get_real_value());
}

void AngleControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    RenderableComponent::store_preset(holder);
    write_real_value(holder.get_item(), VALUE_NAME, value.get_angle());
}

Property AngleControlComponent::read_preset_value(const DataItem& item) const
{
    return make_value_property(L"ControlValue", get_class_info().get_display_name(), PROPERTY_INTERFACE_ORDINARY,
                               read_real_value(item, VALUE_NAME));
}

void AngleControlComponent::set_previous_real(double value)
{
    m_previous_value = value;
}

void AngleControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

void AngleControlComponent::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
