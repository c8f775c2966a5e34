/*
 * Shared logic for the connection points, written as free functions that take the point and the
 * few flags or pointers they need. One group reads and writes values and properties, another
 * decides which source or map a point has and raises the matching errors, and the last manages
 * placeholder components. The placeholder functions take the owner's pointer by reference, so
 * creating or removing a placeholder updates the point's own field.
 */
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib::PointHelpers
{

const DataParameter* find_default_value(const DataItem* defaults, const std::wstring& point_name,
                                        uint32_t parameter_type)
{
    // Null stands for every way a default can be absent: no defaults, no item for the point, no
    // "value" parameter, or one of another type. The caller then needs only one test before using
    // its fallback.
    if (defaults == nullptr || !defaults->has_item(point_name))
        return nullptr;
    const DataItem& child = defaults->get_item(point_name);
    if (!child.has_parameter(L"value"))
        return nullptr;
    const DataParameter& parameter = child.get_parameter(L"value");
    return parameter.get_type() == parameter_type ? &parameter : nullptr;
}

DataParameter& add_value_item(DataItem& item, const std::wstring& name, uint32_t parameter_type)
{
    return item.add_unique_item(name).add_parameter(parameter_type, L"value");
}

const DataParameter* find_value_item(const DataItem& item, const std::wstring& name)
{
    if (!item.has_item(name))
        return nullptr;
    // Only a missing item gives null. The parameter's presence and type are not tested here,
    // unlike in find_default_value.
    return &item.get_item(name).get_parameter(L"value");
}

std::optional<Property> get_scalar_value_property(const ConnectionPoint& point, const std::wstring& name,
                                                  uint32_t interface_id, uint32_t property_type, bool samplable,
                                                  const std::function<void(Property&, bool)>& fill)
{
    RenderableComponent& owner = *point.get_component();
    // Three names are answered: the point's own, "CurrentValue" and "StoredValue". For another
    // name the result is empty, so the caller can go on to its other properties.
    if (name == point.get_name())
    {
        check_proxy_interface(point, interface_id);
        const uint32_t kind = samplable ? 2 : 3;
        // A samplable point may hold a map or a control, so a connection of either sort turns the
        // value into a reference; a point that is not samplable does so only under a control.
        const bool holds_component = samplable ? point.is_connected() : point.is_controlled();
        if (holds_component)
            return make_reference_property(point, name, kind, interface_id, point.get_connected_component());
        Property property(owner, name, point.get_display_name(), property_type, kind, interface_id, false);
        property.set_editor_hint(point.get_editor_style());
        fill(property, false);
        return property;
    }
    if (name == L"CurrentValue" || name == L"StoredValue")
    {
        const bool current = name == L"CurrentValue";
        Property property(owner, name, name, property_type, 3, interface_id, current);
        // The second argument tells fill which number to write: true for the value in effect,
        // false for the stored constant.
        fill(property, current);
        return property;
    }
    return std::nullopt;
}

bool set_scalar_value_property(ConnectionPoint& point, const Property& property,
                               const std::function<void(const Property&)>& set_value)
{
    if (property.get_name() == point.get_name())
    {
        // Throws while a control drives the point. "StoredValue" below skips this check, so the
        // constant can still be changed under a control. "CurrentValue" is not handled and returns
        // false.
        check_own_value_settable(point, property);
        set_value(property);
        return true;
    }
    if (property.get_name() == L"StoredValue")
    {
        set_value(property);
        return true;
    }
    return false;
}

void raise_unexpected_type(uint32_t type, bool state_error)
{
    const std::wstring message = format(L"Unexpected type %i.", static_cast<int>(type));
    if (state_error)
        throw Zelk::StateError(message);
    throw Zelk::ArgumentError(message);
}

// ---- Connection and values ----

int32_t class_connection_result(const ClassInfo& info, int32_t map, int32_t curve, int32_t value)
{
    // The caller supplies its verdict for maps, curves and values; non-renderable classes are
    // unconnectable for every point. A list without the map flag passes CONNECTION_INCOMPATIBLE
    // for map, so a map class gets that result.
    switch (info.get_class_type())
    {
    case CLASS_TYPE_MAP:
        return map;
    case CLASS_TYPE_CURVE:
        return curve;
    case CLASS_TYPE_VALUE:
        return value;
    case CLASS_TYPE_NON_RENDERABLE:
        return CONNECTION_UNCONNECTABLE;
    default:
        throw Zelk::StateError(format(L"Unexpected class type %i.", static_cast<int>(info.get_class_type())));
    }
}

namespace
{

// Being noreturn lets the map getters end with this call and no return statement.
[[noreturn]] void raise_unconnected_map(const ConnectionPoint& point)
{
    throw Zelk::RuntimeError(
        format(L"Cannot get map value for unconnected connection point %ls.", point.describe().c_str()));
}

} // namespace

void check_samplable_map(const ConnectionPoint& point, bool samplable)
{
    if (!samplable)
        throw Zelk::RuntimeError(
            format(L"Cannot get map value for non-samplable connection point %ls.", point.describe().c_str()));
}

Map* get_flagged_map(const ConnectionPoint& point, bool samplable)
{
    // Tested before the connection, so a point that cannot be sampled gets that message even when
    // it is also unconnected.
    check_samplable_map(point, samplable);
    if (point.is_connected())
        return point.get_map_source();
    raise_unconnected_map(point);
}

Map* get_fed_map(const ConnectionPoint& point, bool required, RenderableComponent* placeholder)
{
    // Amounts to: connected, or required with a placeholder. A required, unconnected point whose
    // placeholder is null therefore falls through to the error.
    if ((required || point.is_connected()) && (placeholder != nullptr || point.is_connected()))
    {
        if (point.is_connected())
            return point.get_map_source();
        auto* map = dynamic_cast<Map*>(placeholder);
        if (map == nullptr)
            Zelk::raise_type_cast_error(placeholder, "PVNLib::Map");
        return map;
    }
    raise_unconnected_map(point);
}

RenderableComponent* get_source_or_placeholder(const ConnectionPoint& point, RenderableComponent* placeholder)
{
    if (!point.is_connected() && placeholder != nullptr)
        return placeholder;
    // The qualified call bypasses virtual dispatch. PlaceholderFedPoint's override calls this
    // function, so an unqualified call would recurse without end.
    return point.ConnectionPoint::get_connected_component();
}

bool has_fed_component(const ConnectionPoint& point, bool required, const RenderableComponent* placeholder)
{
    // Visibility comes first: a hidden point reports no component even with a real connection.
    if (!point.is_visible())
        return false;
    if (point.is_connected())
        return true;
    return required && placeholder != nullptr;
}

void raise_mapped_value(const ConnectionPoint& point, const wchar_t* value_kind)
{
    throw Zelk::RuntimeError(
        format(L"Cannot get %ls value for mapped connection point %ls.", value_kind, point.describe().c_str()));
}

void check_unconnected(const ConnectionPoint& point, const wchar_t* what)
{
    if (point.is_connected())
        throw Zelk::StateError(
            format(L"Unable to set %ls for connected connection point %ls.", what, point.describe().c_str()));
}

std::pair<uint32_t, uint32_t> source_unsigned_range(const ConnectionPoint& point)
{
    // The range comes from the controlling component, so the point must be controlled when this is
    // called; source_real_range has the same precondition.
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    point.get_source_control_component().get_unsigned_range(minimum, maximum);
    return {minimum, maximum};
}

std::pair<double, double> source_real_range(const ConnectionPoint& point)
{
    double minimum = 0.0;
    double maximum = 0.0;
    point.get_source_control_component().get_real_range(minimum, maximum);
    return {minimum, maximum};
}

bool is_int_slider_controlled(const ConnectionPoint& point)
{
    // The order matters: the control is fetched only once the point is known to be controlled. The
    // pointer form of dynamic_cast gives null for another kind of control instead of throwing.
    return point.is_controlled() &&
           dynamic_cast<IntSliderControlComponent*>(&point.get_source_control_component()) != nullptr;
}

std::pair<uint32_t, uint32_t> get_int_slider_range(const ConnectionPoint& point)
{
    if (!is_int_slider_controlled(point))
        throw Zelk::RuntimeError(
            L"Cannot get input range for a connection point which is not controlled by IntSlider.");
    return source_unsigned_range(point);
}

// ---- Files ----

bool has_remapper_settings(const ConnectionPoint& point)
{
    return point.is_controlled() && point.get_source_control_component().supports_remapping();
}

// ---- Properties ----

void check_proxy_interface(const ConnectionPoint& point, uint32_t interface_id)
{
    // Only the proxy bit is tested, so an id without it passes for any point, and one with it
    // needs a group interface point.
    if ((interface_id & PROPERTY_INTERFACE_PROXY) != 0 && !point.is_group_interface_point())
        throw Zelk::StateError(format(L"Proxy interface is not supported by non-group connection point '%ls'(%ls).",
                                      point.get_name().c_str(), Zelk::describe_object(&point).c_str()));
}

void check_own_value_settable(const ConnectionPoint& point, const Property& property)
{
    check_proxy_interface(point, property.get_interface());
    if (point.is_controlled())
        throw Zelk::StateError(format(L"Cannot set property '%ls' value for connection point %ls.",
                                      property.get_name().c_str(), point.describe().c_str()));
}

Property make_reference_property(const ConnectionPoint& point, const std::wstring& name, uint32_t kind,
                                 uint32_t interface_id, RenderableComponent* component)
{
    Property property(*point.get_component(), name, point.get_display_name(), PROPERTY_ITEM_REFERENCE, kind,
                      interface_id, true);
    property.set_item_reference(component);
    return property;
}

Property make_clamp_warning(const ConnectionPoint& point, const std::wstring& name, uint32_t interface_id,
                            const std::wstring& text)
{
    Property property(*point.get_component(), name, L"Clamp Warning", PROPERTY_FLAGGED_STRING, 6, interface_id, true);
    property.set_string(text);
    property.set_string_flag(false);
    return property;
}

Property make_input_switch(const ConnectionPoint& point, const std::wstring& name, uint32_t interface_id, bool required,
                           bool hdr)
{
    // Any name other than "RequiredInput" produces the HDR switch, so callers must pass only the
    // two switch names.
    const bool is_required_switch = name == L"RequiredInput";
    Property property(*point.get_component(), name, is_required_switch ? L"Required" : L"HDR", PROPERTY_BOOL, 1,
                      interface_id, false);
    property.set_attributes(is_required_switch ? 265 : 257);
    property.set_bool(is_required_switch ? required : hdr);
    return property;
}

// ---- Placeholder sources ----

bool placeholder_feeds(const RenderableComponent& placeholder, const ConnectionPoint& point)
{
    // The const_cast only matches the key type of the connection set; the lookup does not change
    // the point.
    return placeholder.get_outgoing_connections().count(const_cast<ConnectionPoint*>(&point)) != 0;
}

void create_placeholder(ConnectionPoint& point, const wchar_t* class_name, RenderableComponent*& placeholder)
{
    // Writes straight into the point's field, so the pointer is already set when the notification
    // below makes listeners ask for the source. With a real source connected, the placeholder is
    // created but stays idle.
    placeholder = point.get_component_manager()->create_service_component(class_name);
    if (!point.is_connected())
    {
        placeholder->register_outgoing_connection(&point, true);
        point.notify_changed();
    }
}

void remove_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder)
{
    if (placeholder == nullptr)
        return;
    // An idle placeholder is removed without a notification, since the point's source does not
    // change. The owner's pointer is cleared last, so it is still set while listeners are being
    // notified.
    if (placeholder_feeds(*placeholder, point))
    {
        placeholder->register_outgoing_connection(&point, false);
        point.notify_changed();
    }
    point.get_component_manager()->remove_component(placeholder->get_name());
    placeholder = nullptr;
}

void release_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder, Zelk::DeferredException& deferred)
{
    if (placeholder == nullptr)
        return;
    RenderableComponent* component = placeholder;
    // Cleared before any step that may throw, so the point no longer refers to the component
    // whatever happens next; the local copy serves the remaining steps. Unlike remove_placeholder,
    // this sends no change notification.
    placeholder = nullptr;
    deferred.run([&] {
        if (placeholder_feeds(*component, point))
            component->register_outgoing_connection(&point, false);
    });
    // A separate deferred step, so that a failure while disconnecting does not keep the component
    // in the manager.
    deferred.run([&] { point.get_component_manager()->remove_component(component->get_name()); });
}

void release_with_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder)
{
    Zelk::DeferredException deferred;
    release_placeholder(point, placeholder, deferred);
    // The base release runs even if dropping the placeholder failed, and the error is raised only
    // afterwards. The qualified name is needed because PlaceholderFedPoint::release() calls this
    // function.
    deferred.run([&] { point.ConnectionPoint::release(); });
    deferred.raise_if_any();
}

void update_placeholder_feeding(ConnectionPoint& point, RenderableComponent& placeholder)
{
    const bool feeds = placeholder_feeds(placeholder, point);
    // For a placeholder-fed point this virtual call returns the placeholder only while nothing is
    // connected. When a map is connected it returns the map, so a placeholder still feeding is
    // unregistered; when the map goes, it is registered again. Comparing with feeds first avoids
    // registering or unregistering twice.
    if (point.get_connected_component() == &placeholder)
    {
        if (!feeds)
            placeholder.register_outgoing_connection(&point, true);
    }
    else if (feeds)
    {
        placeholder.register_outgoing_connection(&point, false);
    }
}

void update_placeholder_visibility(ConnectionPoint& point, RenderableComponent& placeholder)
{
    if (point.is_visible() != placeholder_feeds(placeholder, point))
        placeholder.register_outgoing_connection(&point, point.is_visible());
}

} // namespace PVNLib::PointHelpers
