/*
 * Implements a control that holds a grey value together with image settings, and feeds both to two
 * service components, one for the image and one for sampling. Changes to m_value made here are
 * followed by push_value(), which updates the two components and then notifies. Without a proxy
 * point, a value set by property is stored directly. With one, a value set through the
 * all-properties listing goes to the point instead, and on_proxy_changed() copies the point's
 * number back into m_value. Files and presets add the grey number to what the base class stores.
 */
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"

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

// Reader and writer must agree on the "Value" item and its real "value" parameter, which the
// component and preset schemas also declare as required.
double read_value_item(const DataItem& item)
{
    return item.get_item(L"Value").get_parameter(L"value").get_real();
}

void write_value_item(DataItem& item, double value)
{
    item.add_unique_item(L"Value").add_parameter(TYPE_REAL, L"value").set_real(value);
}

} // namespace

GrayscaleMapControlComponent::GrayscaleMapControlComponent(ComponentManager* manager,
                                                           const ComponentCreateParams& params)
    : MapControlComponent(manager, ComponentInterfaceDescription(), params)
{
    // Set before the sources exist, so that the first push already carries it.
    m_value.set_value(0.33);
    build_or_release([&] {
        create_service_component(L"GrayscaleMapControlImageSource", "PVNLib::GrayscaleMapControlImageSource",
                                 m_image_source);
        create_service_component(L"GrayscaleMapControlSampleSource", "PVNLib::GrayscaleMapControlSampleSource",
                                 m_sample_source);
        // Comes last because it needs both sources; they hold nothing of this control's value
        // until it runs.
        push_value();
    });
}

GrayscaleMapControlComponent::~GrayscaleMapControlComponent()
{
    prepare_destruction();
}

// The steps go through the deferred holder, and raise_if_any() is reached only after the base
// release has had its turn. dispose() makes the same calls directly, so there an exception skips
// the steps that remain.
void GrayscaleMapControlComponent::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { delete_service_component(m_image_source); });
    deferred.run([&] { delete_service_component(m_sample_source); });
    deferred.run([&] { MapControlComponent::release(); });
    deferred.raise_if_any();
}

void GrayscaleMapControlComponent::dispose()
{
    delete_service_component(m_image_source);
    delete_service_component(m_sample_source);
    MapControlComponent::dispose();
}

MapControlImageSource& GrayscaleMapControlComponent::get_image_source() const
{
    return checked_source(m_image_source, L"Image source is not initialized");
}

MapControlSampleSource& GrayscaleMapControlComponent::get_sample_source() const
{
    return checked_source(m_sample_source, L"Sample source is not initialized");
}

// Must follow every change of m_value, or the sources go on working with the old one. The sample
// source gets just the HDR flag, and listeners are told last, when both sources are up to date.
void GrayscaleMapControlComponent::push_value()
{
    checked_source(m_image_source, L"Image source is not initialized").set_value(m_value);
    get_sample_source().set_hdr(m_value.get_settings().is_hdr_enabled());
    notify_changed(nullptr);
}

void GrayscaleMapControlComponent::set_image_settings(const MapControlImageSettings& settings)
{
    // Equal settings end here, so setting them again causes no push and no notification.
    if (settings == m_value.get_settings())
        return;
    m_value.assign(settings);
    push_value();
}

double GrayscaleMapControlComponent::get_real() const
{
    // Exactly one of get_real() and get_value() works at a time, chosen by the HDR flag. With 0.33
    // stored and HDR off, this returns 0.33 and get_value() throws; with HDR on it is the other
    // way round. Callers must check the mode first.
    if (m_value.get_settings().is_hdr_enabled())
        throw Zelk::StateError(format(L"Unable to get big value for %ls beause the control is in HDR mode",
                                      Zelk::describe_object(this).c_str()));
    return m_value.get_value();
}

double GrayscaleMapControlComponent::get_value() const
{
    if (!m_value.get_settings().is_hdr_enabled())
        throw Zelk::StateError(format(L"Unable to get big value for %ls beause the control is in LDR mode",
                                      Zelk::describe_object(this).c_str()));
    return m_value.get_value();
}

// ---- Properties ----

void GrayscaleMapControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapControlComponent::get_properties(properties, interface_id);
    // Once a proxy is linked, the control's own properties appear only in the listing for all
    // interfaces, where the mask must be equal to that constant and not merely contain the
    // ordinary bit.
    if (interface_id == PROPERTY_INTERFACE_ALL ||
        ((interface_id & PROPERTY_INTERFACE_ORDINARY) != 0 && get_proxy_connection_point() == nullptr))
    {
        // The 0x80 bit in 0x81 is what set_property() later tests to recognise a property taken
        // from the full listing.
        const uint32_t id = interface_id == PROPERTY_INTERFACE_ALL ? 0x81 : 1;
        for (const wchar_t* name : {L"Value", L"AllowImages", L"EnableHDR"})
            properties.push_back(get_property(name, id));
    }
}

Property GrayscaleMapControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Value" || name == L"ControlValue")
    {
        // Keeps the name that was asked for, so "ControlValue" comes back under that name and
        // set_property() treats it like "Value".
        Property property(const_cast<GrayscaleMapControlComponent&>(*this), name, L"Value", PROPERTY_GRAYSCALE_MAP, 1,
                          interface_id, false);
        property.set_attributes(0x10);
        property.set_grayscale_map_value(m_value);
        return property;
    }
    return MapControlComponent::get_property(name, interface_id);
}

void GrayscaleMapControlComponent::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    const bool value_name = name == L"Value" || name == L"ControlValue";
    ConnectionPoint* proxy = get_proxy_connection_point();
    // Without a proxy the control owns its value: the whole map value is taken over, settings
    // included, unless it equals the present one.
    if (value_name && proxy == nullptr)
    {
        if (property.get_grayscale_map_value() == m_value)
            return;
        m_value = property.get_grayscale_map_value();
        push_value();
        return;
    }
    const bool listed_for_all = proxy != nullptr && (property.get_interface() & 0x80) != 0;
    if (value_name && listed_for_all)
    {
        // The control takes the value back when the point reports its change.
        if (proxy->is_required())
            return;
        // Only the grey number travels to the point; image settings carried by the property are
        // not forwarded.
        const double grey = property.get_grayscale_map_value().get_value();
        // The setter has to fit the kind of value the point holds. on_proxy_changed() makes the
        // same choice when it reads the number back.
        if (proxy->has_extended_values())
            proxy->set_big_value(grey);
        else
            proxy->set_real_value(grey);
        return;
    }
    if (name == L"EnableHDR" && listed_for_all)
    {
        // The point receives the flag under its own property name. There is no return afterwards,
        // so the base class below also applies "EnableHDR" to the control.
        Property hdr(L"HDRInput", L"HDRInput", PROPERTY_BOOL, 1, 0x81, false);
        hdr.set_bool(property.get_bool());
        proxy->set_property(hdr);
    }
    MapControlComponent::set_property(property);
}

// ---- Files and presets ----

void GrayscaleMapControlComponent::fetch(FetchItemHolder& holder)
{
    MapControlComponent::fetch(holder);
    // Follows the base fetch, and the push comes after it so that the sources receive the loaded
    // number.
    m_value.set_value(read_value_item(holder.get_item()));
    push_value();
}

void GrayscaleMapControlComponent::store(StoreItemHolder& holder) const
{
    MapControlComponent::store(holder);
    write_value_item(holder.get_item(), m_value.get_value());
}

void GrayscaleMapControlComponent::fetch_preset(FetchItemHolder& holder)
{
    MapControlComponent::fetch_preset(holder);
    m_value.set_value(read_value_item(holder.get_item()));
    push_value();
}

void GrayscaleMapControlComponent::store_preset(StoreItemHolder& holder) const
{
    MapControlComponent::store_preset(holder);
    write_value_item(holder.get_item(), m_value.get_value());
}

// The image and its placement are the control's own: the value property holds the grey value only.
void GrayscaleMapControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    // Calling this class's store_preset() instead would add a "Value" item with the control's
    // present number, next to the one written below.
    MapControlComponent::store_preset(holder);
    write_value_item(holder.get_item(), value.get_grayscale_map_value().get_value());
}

Property GrayscaleMapControlComponent::read_preset_value(const DataItem& item) const
{
    // Starts from a copy of the present value, so the image settings stay and only the grey number
    // comes from the preset. The control itself is left unchanged.
    GrayscaleMapControlValue value = m_value;
    value.set_value(read_value_item(item));
    Property property = get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
    property.set_grayscale_map_value(value);
    return property;
}

void GrayscaleMapControlComponent::create_component_schema(Schema& item)
{
    MapControlComponent::create_component_schema(item);
    Utils::create_real_value_schema(item.add_item(L"Value", ITEM_REQUIRED_UNIQUE));
    get_class_interface_description().create_schema(item);
}

void GrayscaleMapControlComponent::create_preset_schema(Schema& item)
{
    MapControlComponent::create_preset_schema(item);
    Utils::create_real_value_schema(item.add_item(L"Value", ITEM_REQUIRED_UNIQUE));
}

// ---- Proxy link ----

void GrayscaleMapControlComponent::on_proxy_changed()
{
    MapControlComponent::on_proxy_changed();
    const ConnectionPoint* proxy = get_proxy_connection_point();
    // A point that offers something to sample has no single number to copy, so the control keeps
    // its own value. The same holds when the link has been removed.
    if (proxy == nullptr || proxy->has_samplable_source())
        return;
    GrayscaleMapControlValue value = m_value;
    value.set_value(proxy->has_extended_values() ? proxy->get_big_value() : proxy->get_real_value());
    // Stops repeated reports. If the control holds 0.33 and the point reports 0.7, the value is
    // stored and pushed once; another report of 0.7 ends here.
    if (value == m_value)
        return;
    m_value = value;
    push_value();
}

const ClassInfo& GrayscaleMapControlComponent::get_class_info_static()
{
    static const ClassInfo info(L"GrayscaleMapControl", L"Grayscale Control", L"Controls", PLACEMENT_CONTROLS, true,
                                CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
    return info;
}

} // namespace PVNLib
