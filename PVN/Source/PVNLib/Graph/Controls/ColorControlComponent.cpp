#include "PVNLib/Graph/Controls/ColorControlComponent.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Core/Utils.h"


using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

constexpr const wchar_t* VALUE_NAME = L"Color";

// The colour of the "Color" item, each component clamped into [0, 1] (not above 0, NaN included, gives 0).
RGBAColor read_clamped_color(const DataItem& item)
{
    RGBAColor color;
    Utils::read_color(item.get_item(VALUE_NAME), color.r, color.g, color.b, color.a);
    return {Remapper::clamp_unit(color.r), Remapper::clamp_unit(color.g), Remapper::clamp_unit(color.b),
            Remapper::clamp_unit(color.a)};
}

void write_color_item(DataItem& item, const RGBAColor& color)
{
    Utils::write_color(item.add_unique_item(VALUE_NAME), color.r, color.g, color.b, color.a);
}

} // namespace

ColorControlComponent::ColorControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
{
}

ColorControlComponent::~ColorControlComponent()
{
    prepare_destruction();
}

const ClassInfo& ColorControlComponent::get_class_info_static()
{
    static const ClassInfo info =
        make_value_control_class_info(L"ColorControl", L"Color 2.009", L"Obsolete", OBSOLETE_CONTROL_CLASS_KIND);
    return info;
}

Property ColorControlComponent::make_value_property(const std::wstring& name, const std::wstring& display_name,
                                                    uint32_t interface_id, const RGBAColor& value) const
{
    Property property(const_cast<ColorControlComponent&>(*this), name, display_name, PROPERTY_COLOR, 1, interface_id,
                      false);
    property.set_color(value);
    return property;
}

void ColorControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if (lists_value_property(*this, interface_id))
        properties.push_back(get_property(VALUE_NAME, get_property_interface_id(interface_id, 1)));
}

Property ColorControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == VALUE_NAME)
        return make_value_property(name, name, interface_id, m_color);
    if (name == L"ControlValue")
        return make_value_property(name, get_class_info().get_display_name(), interface_id, m_color);
    return ControlComponent::get_property(name, interface_id);
}

void ColorControlComponent::set_property(const Property& property)
{
    // While a proxy point is set every property goes to the base.
    if (is_value_property(property, VALUE_NAME) && get_proxy_connection_point() == nullptr)
    {
        set_color(property.get_color());
        return;
    }
    ControlComponent::set_property(property);
}

void ColorControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    set_color(read_clamped_color(holder.get_item()));
}

void ColorControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    write_color_item(holder.get_item(), m_color);
}

void ColorControlComponent::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    set_color(read_clamped_color(holder.get_item()));
}

void ColorControlComponent::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    write_color_item(holder.get_item(), m_color);
}

PVNLIB_DEFINE_REMAPPED_GETTERS(ColorControlComponent, color, get_color())

void ColorControlComponent::set_color(const RGBAColor& value)
{
    if (colors_identical(value, m_color))
        return;
    set_previous_color(m_color);
    m_color = value;
    notify_value_changed(false);
}

void ColorControlComponent::on_proxy_changed()
{
    const ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    set_color(proxy->get_color_value());
}

void ColorControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    RenderableComponent::store_preset(holder);
    write_color_item(holder.get_item(), value.get_color());
}

Property ColorControlComponent::read_preset_value(const DataItem& item) const
{
    return make_value_property(L"ControlValue", get_class_info().get_display_name(), PROPERTY_INTERFACE_ORDINARY,
                               read_clamped_color(item));
}

void ColorControlComponent::set_previous_color(const RGBAColor& value)
{
    m_previous_color = value;
}

void ColorControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    Utils::create_color_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    // Declared so that files holding it load; never read or written.
    Utils::create_bool_value_schema(item.add_item(L"HDR", ITEM_UNIQUE));
}

void ColorControlComponent::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    Utils::create_color_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
