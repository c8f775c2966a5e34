#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

RGBAColor read_color_item(const DataItem& item)
{
    RGBAColor color;
    Utils::read_color(item.get_item(L"Color"), color.r, color.g, color.b, color.a);
    return color;
}

void write_color_item(DataItem& item, const RGBAColor& color)
{
    Utils::write_color(item.add_unique_item(L"Color"), color.r, color.g, color.b, color.a);
}

} // namespace

ColorMapControlComponent::ColorMapControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : MapControlComponent(manager, ComponentInterfaceDescription(), params)
{
    m_value.set_color(175.0 / 255.0, 1.0, 170.0 / 255.0, 1.0);
    build_or_release([&] {
        create_service_component(L"ColorMapControlImageSource", "PVNLib::ColorMapControlImageSource", m_image_source);
        create_service_component(L"ColorMapControlSampleSource", "PVNLib::ColorMapControlSampleSource",
                                 m_sample_source);
        push_value();
    });
}

ColorMapControlComponent::~ColorMapControlComponent()
{
    prepare_destruction();
}

void ColorMapControlComponent::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { delete_service_component(m_image_source); });
    deferred.run([&] { delete_service_component(m_sample_source); });
    deferred.run([&] { MapControlComponent::release(); });
    deferred.raise_if_any();
}

void ColorMapControlComponent::dispose()
{
    delete_service_component(m_image_source);
    delete_service_component(m_sample_source);
    MapControlComponent::dispose();
}

MapControlImageSource& ColorMapControlComponent::get_image_source() const
{
    return checked_source(m_image_source, L"Image source is not initialized");
}

MapControlSampleSource& ColorMapControlComponent::get_sample_source() const
{
    return checked_source(m_sample_source, L"Sample source is not initialized");
}

void ColorMapControlComponent::push_value()
{
    checked_source(m_image_source, L"Image source is not initialized").set_value(m_value);
    auto& sample_source = checked_source(m_sample_source, L"Sample source is not initialized");
    sample_source.set_hdr(m_value.get_settings().is_hdr_enabled());
    sample_source.set_alpha_enabled(m_value.is_alpha_enabled());
    notify_value_changed(false);
}

void ColorMapControlComponent::set_image_settings(const MapControlImageSettings& settings)
{
    if (settings == m_value.get_settings())
        return;
    m_value.assign(settings);
    push_value();
}

// ---- Properties ----

void ColorMapControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapControlComponent::get_properties(properties, interface_id);
    if (interface_id == PROPERTY_INTERFACE_ALL ||
        ((interface_id & PROPERTY_INTERFACE_ORDINARY) != 0 && get_proxy_connection_point() == nullptr))
    {
        const uint32_t id = interface_id == PROPERTY_INTERFACE_ALL ? 0x81 : 1;
        for (const wchar_t* name : {L"Color", L"AllowImages", L"EnableAlpha", L"EnableHDR"})
            properties.push_back(get_property(name, id));
    }
}

Property ColorMapControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Color" || name == L"ControlValue")
    {
        Property property(const_cast<ColorMapControlComponent&>(*this), name, L"Color", PROPERTY_COLOR_MAP, 1,
                          interface_id, false);
        property.set_attributes(0x10);
        property.set_color_map_value(m_value);
        return property;
    }
    if (name == L"EnableAlpha")
    {
        Property property(const_cast<ColorMapControlComponent&>(*this), name, L"Enable Alpha", PROPERTY_BOOL, 1,
                          interface_id, false);
        property.set_attributes(0x1);
        property.set_bool(m_value.is_alpha_enabled());
        return property;
    }
    return MapControlComponent::get_property(name, interface_id);
}

void ColorMapControlComponent::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    const bool value_name = name == L"Color" || name == L"ControlValue";
    ConnectionPoint* proxy = get_proxy_connection_point();
    if (value_name && proxy == nullptr)
    {
        if (property.get_color_map_value() == m_value)
            return;
        m_value = property.get_color_map_value();
        push_value();
        return;
    }
    if (value_name && (property.get_interface() & 0x80) != 0)
    {
        // The control takes the value back when the point reports its change.
        if (!proxy->is_required())
            proxy->set_color_value(property.get_color_map_value().get_color());
        return;
    }
    if (name == L"EnableAlpha")
    {
        if (property.get_bool() != m_value.is_alpha_enabled())
        {
            m_value.set_alpha_enabled(property.get_bool());
            push_value();
        }
        return;
    }
    MapControlComponent::set_property(property);
}

// ---- Files and presets ----

void ColorMapControlComponent::fetch(FetchItemHolder& holder)
{
    MapControlComponent::fetch(holder);
    const DataItem& item = holder.get_item();
    // The alpha mode is applied before the colour: a colour read while alpha is still disabled would lose its
    // stored alpha.
    const uint32_t alpha_mode = item.get_item(L"AlphaMode").get_parameter(L"value").get_unsigned();
    if (alpha_mode > 3)
        throw Zelk::RuntimeError(format(L"Invalid alpha mode = %d", static_cast<int>(alpha_mode)));
    m_value.set_alpha_enabled(alpha_mode != 0);
    const RGBAColor color = read_color_item(item);
    m_value.set_color(color.r, color.g, color.b, color.a);
    push_value();
}

void ColorMapControlComponent::store(StoreItemHolder& holder) const
{
    MapControlComponent::store(holder);
    DataItem& item = holder.get_item();
    write_color_item(item, m_value.get_color());
    item.add_unique_item(L"AlphaMode")
        .add_parameter(TYPE_UNSIGNED, L"value")
        .set_unsigned(m_value.is_alpha_enabled() ? 1 : 0);
}

void ColorMapControlComponent::fetch_preset(FetchItemHolder& holder)
{
    MapControlComponent::fetch_preset(holder);
    const RGBAColor color = read_color_item(holder.get_item());
    m_value.set_color(color.r, color.g, color.b, color.a);
    push_value();
}

void ColorMapControlComponent::store_preset(StoreItemHolder& holder) const
{
    MapControlComponent::store_preset(holder);
    write_color_item(holder.get_item(), m_value.get_color());
}

// The image and its placement are the control's own: the value property holds the colour only.
void ColorMapControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    MapControlComponent::store_preset(holder);
    write_color_item(holder.get_item(), value.get_color_map_value().get_color());
}

Property ColorMapControlComponent::read_preset_value(const DataItem& item) const
{
    ColorMapControlValue value = m_value;
    const RGBAColor color = read_color_item(item);
    value.set_color(color.r, color.g, color.b, color.a);
    Property property = get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
    property.set_color_map_value(value);
    return property;
}

void ColorMapControlComponent::create_component_schema(Schema& item)
{
    MapControlComponent::create_component_schema(item);
    Utils::create_color_schema(item.add_item(L"Color", ITEM_REQUIRED_UNIQUE));
    Utils::create_unsigned_value_schema(item.add_item(L"AlphaMode", ITEM_REQUIRED_UNIQUE));
    get_class_interface_description().create_schema(item);
}

void ColorMapControlComponent::create_preset_schema(Schema& item)
{
    MapControlComponent::create_preset_schema(item);
    Utils::create_color_schema(item.add_item(L"Color", ITEM_REQUIRED_UNIQUE));
}

// ---- Groups and proxy links ----

void ColorMapControlComponent::on_group_changed()
{
    MapControlComponent::on_group_changed();
    if (!get_group_name().empty() && !m_value.is_alpha_enabled())
    {
        m_value.set_alpha_enabled(true);
        push_value();
    }
}

void ColorMapControlComponent::on_proxy_changed()
{
    MapControlComponent::on_proxy_changed();
    const ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    ColorMapControlValue value = m_value;
    value.set_alpha_enabled(true);
    if (!proxy->has_samplable_source())
    {
        const RGBAColor color = proxy->get_color_value();
        value.set_color(color.r, color.g, color.b, color.a);
    }
    if (value == m_value)
        return;
    m_value = value;
    push_value();
}

const ClassInfo& ColorMapControlComponent::get_class_info_static()
{
    static const ClassInfo info(L"ColorMapControl", L"Color Control", L"Controls", PLACEMENT_CONTROLS, true,
                                CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
    return info;
}

} // namespace PVNLib
