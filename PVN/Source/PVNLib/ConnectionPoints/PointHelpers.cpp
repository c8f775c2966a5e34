/*
 * Gives connection point code shared ways to read values from serialized items, to serve the
 * common value properties and to manage a placeholder component that feeds a point. The property
 * helpers report whether they recognised a name, so a caller can go on to its own properties. A
 * placeholder is created through the component manager, held in a pointer that the caller passes
 * by reference, and counted as feeding the point while the point is among its outgoing
 * connections. The update functions adjust that registration, and removal undoes it before the
 * component goes away.
 */
#include "PVNLib/ConnectionPoints/PointHelpers.h"

#include "PVNLib/ComponentManager.h"
#include "PVNLib/FilterComponent.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib::PointHelpers
{

// Null tells the caller to use its own fallback. A value of the wrong type is treated like a
// missing one, so the caller can read the result as the requested type without checking.
const DataParameter* find_default_value(const DataItem* defaults, const std::wstring& point_name,
                                        uint32_t parameter_type)
{
    if (defaults == nullptr || !defaults->has_item(point_name))
        return nullptr;
    const DataItem& child = defaults->get_item(point_name);
    if (!child.has_parameter(L"value"))
        return nullptr;
    const DataParameter& parameter = child.get_parameter(L"value");
    return parameter.get_type() == parameter_type ? &parameter : nullptr;
}

// Builds the layout that find_value_item reads, a named item with one parameter called value, and
// returns that parameter for the caller to fill.
DataParameter& add_value_item(DataItem& item, const std::wstring& name, uint32_t parameter_type)
{
    return item.add_unique_item(name).add_parameter(parameter_type, L"value");
}

// Null means only that the item is absent. Once the item exists, its value parameter is expected
// to be there too.
const DataParameter* find_value_item(const DataItem& item, const std::wstring& name)
{
    if (!item.has_item(name))
        return nullptr;
    return &item.get_item(name).get_parameter(L"value");
}

// An empty result means that the name is not one of the common value properties. The flag passed
// to fill selects the value to write: true for the current one, false for the stored one.
std::optional<Property> get_scalar_value_property(const ConnectionPoint& point, const std::wstring& name,
                                                  uint32_t interface_id, uint32_t property_type, bool samplable,
                                                  const std::function<void(Property&, bool)>& fill)
{
    RenderableComponent& owner = *point.get_component();
    if (name == point.get_name())
    {
        if ((interface_id & PROPERTY_INTERFACE_PROXY) != 0 && !point.is_group_interface_point())
            throw Zelk::StateError(format(L"Proxy interface is not supported by non-group connection point '%ls'(%ls).",
                                          point.get_name().c_str(), Zelk::describe_object(&point).c_str()));
        const uint32_t kind = samplable ? 2 : 3;
        // A samplable point shows any connected source as a reference, others only a control;
        // without such a source the stored value is shown for editing.
        const bool holds_component = samplable ? point.is_connected() : point.is_controlled();
        if (holds_component)
        {
            Property property(owner, name, point.get_display_name(), PROPERTY_ITEM_REFERENCE, kind, interface_id,
                              true);
            property.set_item_reference(point.get_connected_component());
            return property;
        }
        Property property(owner, name, point.get_display_name(), property_type, kind, interface_id, false);
        property.set_editor_hint(point.get_editor_style());
        fill(property, false);
        return property;
    }
    if (name == L"CurrentValue" || name == L"StoredValue")
    {
        const bool current = name == L"CurrentValue";
        // The same flag makes CurrentValue read-only and leaves StoredValue editable.
        Property property(owner, name, name, property_type, 3, interface_id, current);
        fill(property, current);
        return property;
    }
    return std::nullopt;
}

// Returns true once the property has been handled. CurrentValue is not accepted and gives false,
// as any unknown name does.
bool set_scalar_value_property(ConnectionPoint& point, const Property& property,
                               const std::function<void(const Property&)>& set_value)
{
    if (property.get_name() == point.get_name())
    {
        if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0 && !point.is_group_interface_point())
            throw Zelk::StateError(format(L"Proxy interface is not supported by non-group connection point '%ls'(%ls).",
                                          point.get_name().c_str(), Zelk::describe_object(&point).c_str()));
        // Only a control is refused here, and only under the point's own name; set_value has to
        // deal with other connections and with StoredValue.
        if (point.is_controlled())
            throw Zelk::StateError(format(L"Cannot set property '%ls' value for connection point %ls.",
                                          property.get_name().c_str(), point.describe().c_str()));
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

// Always throws, so code after a call is not reached. The flag chooses the error class: a state
// error for true, an argument error for false.
void raise_unexpected_type(uint32_t type, bool state_error)
{
    const std::wstring message = format(L"Unexpected type %i.", static_cast<int>(type));
    if (state_error)
        throw Zelk::StateError(message);
    throw Zelk::ArgumentError(message);
}

// ---- Placeholder sources ----

bool placeholder_feeds(const RenderableComponent& placeholder, const ConnectionPoint& point)
{
    // The cast is there because the lookup takes a non-const pointer; the point is used only as a
    // key.
    return placeholder.get_outgoing_connections().count(const_cast<ConnectionPoint*>(&point)) != 0;
}

// The pointer is overwritten without a look at its old value, so it should not still hold a
// placeholder. If the point already has a source, the component is created but does not feed it.
void create_placeholder(ConnectionPoint& point, const wchar_t* class_name, RenderableComponent*& placeholder)
{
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
    // Disconnecting comes before removal, so the point is not left registered with a component
    // that is gone. The change is announced only if the placeholder was really feeding the point.
    if (placeholder_feeds(*placeholder, point))
    {
        placeholder->register_outgoing_connection(&point, false);
        point.notify_changed();
    }
    point.get_component_manager()->remove_component(placeholder->get_name());
    placeholder = nullptr;
}

// Teardown variant of remove_placeholder: it does not notify the point, and errors are handed to
// deferred.
void release_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder, Zelk::DeferredException& deferred)
{
    if (placeholder == nullptr)
        return;
    RenderableComponent* component = placeholder;
    // Cleared before any step that may fail, so the caller is not left with a pointer to a removed
    // component.
    placeholder = nullptr;
    deferred.run([&] {
        if (placeholder_feeds(*component, point))
            component->register_outgoing_connection(&point, false);
    });
    // A separate step from the disconnection above, so each one is run through deferred on its
    // own.
    deferred.run([&] { point.get_component_manager()->remove_component(component->get_name()); });
}

// Brings the registration into line with the point's connected component. If the two already agree
// nothing is done, which avoids registering twice or removing an absent entry, and the point is
// not notified.
void update_placeholder_feeding(ConnectionPoint& point, RenderableComponent& placeholder)
{
    const bool feeds = placeholder_feeds(placeholder, point);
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
    // Here visibility alone decides: a visible point should be fed and a hidden one not. A hidden
    // point that is still fed gets unregistered, and a visible one that is not fed gets
    // registered.
    if (point.is_visible() != placeholder_feeds(placeholder, point))
        placeholder.register_outgoing_connection(&point, point.is_visible());
}

} // namespace PVNLib::PointHelpers
