// Helpers shared by the typed connection points: default values, value items, control change comparison
// and the value properties of the scalar points.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib::PointHelpers
{

// The "value" parameter of the defaults item's child named after the point, when it has the given type.
const Serialization::DataParameter* find_default_value(const Serialization::DataItem* defaults,
                                                       const std::wstring& point_name, uint32_t parameter_type);

// A unique child item holding one "value" parameter.
Serialization::DataParameter& add_value_item(Serialization::DataItem& item, const std::wstring& name,
                                             uint32_t parameter_type);
// The "value" parameter of a child item, or null when the child is absent.
const Serialization::DataParameter* find_value_item(const Serialization::DataItem& item, const std::wstring& name);

// The point's conversions from each control value kind into one target kind.
template <class R>
struct Conversions
{
    R (ConnectionPoint::*from_bool)(bool) const;
    R (ConnectionPoint::*from_ranged_unsigned)(uint32_t, uint32_t, uint32_t) const;
    R (ConnectionPoint::*from_real)(double) const;
    R (ConnectionPoint::*from_big_value)(double) const;
    R (ConnectionPoint::*from_angle)(double) const;
    R (ConnectionPoint::*from_color)(const RGBAColor&) const;
};

#define PVNLIB_POINT_CONVERSIONS(target)                                                                           \
    ::PVNLib::PointHelpers::Conversions<decltype(std::declval<ConnectionPoint>().convert_bool_to_##target(false))> \
    {                                                                                                              \
        &ConnectionPoint::convert_bool_to_##target, &ConnectionPoint::convert_ranged_unsigned_to_##target,         \
            &ConnectionPoint::convert_real_to_##target, &ConnectionPoint::convert_big_value_to_##target,           \
            &ConnectionPoint::convert_angle_to_##target, &ConnectionPoint::convert_color_to_##target               \
    }

// Converts the control's current and previous value with the point's conversion for the control's type.
// Returns true or false for value controls; none for the map controls, the curve control and unknown types.
template <class R, class Differ>
std::optional<bool> control_values_differ(const ConnectionPoint& point, const ControlComponent& control,
                                          const Conversions<R>& conversions, Differ differ)
{
    switch (control.get_control_type())
    {
    case CONTROL_COLOR:
        return differ((point.*conversions.from_color)(control.get_color()),
                      (point.*conversions.from_color)(control.get_previous_color()));
    case CONTROL_SLIDER:
        return differ((point.*conversions.from_real)(control.get_real()),
                      (point.*conversions.from_real)(control.get_previous_real()));
    case CONTROL_ANGLE:
        return differ((point.*conversions.from_angle)(control.get_real()),
                      (point.*conversions.from_angle)(control.get_previous_real()));
    case CONTROL_INT_SLIDER:
    {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        uint32_t previous_minimum = 0;
        uint32_t previous_maximum = 0;
        control.get_unsigned_range(minimum, maximum);
        control.get_previous_unsigned_range(previous_minimum, previous_maximum);
        return differ((point.*conversions.from_ranged_unsigned)(control.get_unsigned(), minimum, maximum),
                      (point.*conversions.from_ranged_unsigned)(control.get_previous_unsigned(), previous_minimum,
                                                                previous_maximum));
    }
    case CONTROL_VALUE:
        return differ((point.*conversions.from_big_value)(control.get_value()),
                      (point.*conversions.from_big_value)(control.get_previous_value()));
    case CONTROL_CHECKBOX:
        return differ((point.*conversions.from_bool)(control.get_bool()),
                      (point.*conversions.from_bool)(control.get_previous_bool()));
    default:
        return std::nullopt;
    }
}

// Runs the base reaction to a change of the connected control's value, then notifies the point's owner when the
// converted value changed. A control with no value kind (map and curve controls) notifies when
// unknown_changes(control type) says so.
template <class R, class Differ, class Unknown>
void notify_control_value_change(ConnectionPoint& point, const ControlComponent& control, bool force,
                                 const Conversions<R>& conversions, Differ differ, Unknown unknown_changes)
{
    point.ConnectionPoint::connected_control_value_changed(control, force);
    if (force)
        return;
    const std::optional<bool> changed = control_values_differ(point, control, conversions, differ);
    if (changed.has_value() ? *changed : unknown_changes(control.get_control_type()))
        point.notify_changed();
}

// The control types that drive a point through a map rather than a value.
inline bool is_map_control(uint32_t type)
{
    return type == CONTROL_COLOR_MAP || type == CONTROL_GRAYSCALE_MAP;
}

// Bit-for-bit difference of two colours.
inline bool colors_differ(const RGBAColor& a, const RGBAColor& b)
{
    return !colors_identical(a, b);
}

// The value properties every scalar point shares: its own name, "CurrentValue" and "StoredValue".
// fill(property, current) stores the point's current (true) or stored (false) value. None for other names.
std::optional<Property> get_scalar_value_property(const ConnectionPoint& point, const std::wstring& name,
                                                  uint32_t interface_id, uint32_t property_type, bool samplable,
                                                  const std::function<void(Property&, bool)>& fill);
// Sets the shared names through the setter; false for other names.
bool set_scalar_value_property(ConnectionPoint& point, const Property& property,
                               const std::function<void(const Property&)>& set_value);

[[noreturn]] void raise_unexpected_type(uint32_t type, bool state_error);

// ---- Connection and values ----

// The value type's verdict for a candidate class: the given answers for map, curve and value classes; a
// non-renderable class cannot connect; any other class type is an error.
int32_t class_connection_result(const ClassInfo& info, int32_t map, int32_t curve, int32_t value);

// Refuses maps to a point that is not samplable.
void check_samplable_map(const ConnectionPoint& point, bool samplable);
// The map source of a point that takes maps only when samplable.
Map* get_flagged_map(const ConnectionPoint& point, bool samplable);
// The map of a point that a placeholder feeds while it is required and unconnected: the source when connected,
// else the placeholder.
Map* get_fed_map(const ConnectionPoint& point, bool required, RenderableComponent* placeholder);
// The source, or the placeholder while nothing is connected.
RenderableComponent* get_source_or_placeholder(const ConnectionPoint& point, RenderableComponent* placeholder);
// A visible point has a component while connected, or while required and fed by its placeholder.
bool has_fed_component(const ConnectionPoint& point, bool required, const RenderableComponent* placeholder);

[[noreturn]] void raise_mapped_value(const ConnectionPoint& point, const wchar_t* value_kind);
// Refuses setting the constant (what: "value", "ui value") while a source is connected.
void check_unconnected(const ConnectionPoint& point, const wchar_t* what);

// The connected control's ranges; the point must be controlled.
std::pair<uint32_t, uint32_t> source_unsigned_range(const ConnectionPoint& point);
std::pair<double, double> source_real_range(const ConnectionPoint& point);
// True while an IntSlider control drives the point.
bool is_int_slider_controlled(const ConnectionPoint& point);
// The driving IntSlider's range; an error when no IntSlider drives the point.
std::pair<uint32_t, uint32_t> get_int_slider_range(const ConnectionPoint& point);

// The fraction of a value in a range; an empty range gives 0.
inline double range_fraction(double value, double minimum, double maximum)
{
    return maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum);
}

// The fraction of a value in a range, the differences taken as unsigned integers; an empty range gives 0.
inline double unsigned_fraction(uint32_t value, uint32_t minimum, uint32_t maximum)
{
    const uint32_t width = maximum - minimum;
    return width == 0 ? 0.0 : static_cast<double>(value - minimum) / width;
}

// The mean of a colour's channels, weighted by its alpha: the number a colour control hands to numeric points.
inline double color_level(const RGBAColor& value)
{
    return (value.r + value.g + value.b) * value.a / 3.0;
}

// ---- Files ----

// Remapper settings are read and written while a control that supports remapping drives the point.
bool has_remapper_settings(const ConnectionPoint& point);

// ---- Properties ----

// The entry of a property table with the given name, or null.
template <class Entry>
const Entry* find_named(const std::vector<Entry>& table, const std::wstring& name)
{
    for (const Entry& entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Which remapper properties a colour or greyscale point shows by its HDR flag.
enum class RemapperRange
{
    ANY,
    HDR_ONLY,
    LDR_ONLY,
};

inline bool is_shown(RemapperRange range, bool hdr)
{
    return range == RemapperRange::ANY || (range == RemapperRange::HDR_ONLY) == hdr;
}

// Lists the remapper properties of a table (entries with name, types and range) after the base properties:
// every entry the HDR flag allows for PROPERTY_INTERFACE_ALL, those of the driving control's type on the ordinary
// interface while remapping is used, and the "RequiredInput" and "HDRInput" switches where the point has them.
template <class Entry>
void list_remapper_properties(const ConnectionPoint& point, PropertiesList& properties, uint32_t interface_mask,
                              const std::vector<Entry>& table, bool hdr, bool has_remapper, bool has_switches)
{
    auto add_switches = [&](uint32_t id) {
        if (!has_switches)
            return;
        properties.push_back(point.get_property(L"RequiredInput", id));
        properties.push_back(point.get_property(L"HDRInput", id));
    };
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        const uint32_t id = get_property_interface_id(PROPERTY_INTERFACE_ALL, PROPERTY_INTERFACE_PROXY);
        if (has_remapper)
            for (const Entry& entry : table)
                if (is_shown(entry.range, hdr))
                    properties.push_back(point.get_property(entry.name, id));
        add_switches(id);
    }
    else if (interface_mask == PROPERTY_INTERFACE_PROXY)
    {
        add_switches(PROPERTY_INTERFACE_PROXY);
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY)
    {
        if (!has_remapper || !point.is_controlled() || !point.is_remapping_used())
            return;
        const uint32_t type = point.get_source_control_component().get_control_type();
        if (type < CONTROL_COLOR || type > CONTROL_CHECKBOX)
            raise_unexpected_type(type, true);
        for (const Entry& entry : table)
            if (is_shown(entry.range, hdr) &&
                std::find(entry.types.begin(), entry.types.end(), type) != entry.types.end())
                properties.push_back(point.get_property(entry.name, PROPERTY_INTERFACE_ORDINARY));
    }
}

// Runs visit(entry) for each entry of a remapper table (entries with types and range) that the driving
// control's type keeps in files and the HDR flag shows, in table order: the items fetch_remapper reads and
// store_remapper writes. A control type with no remapper is an error.
template <class Entry, class Visit>
void visit_remapper_items(const ConnectionPoint& point, const std::vector<Entry>& table, bool hdr, Visit&& visit)
{
    const uint32_t type = point.get_source_control_component().get_control_type();
    if (type < CONTROL_COLOR || type > CONTROL_CHECKBOX)
        raise_unexpected_type(type, false);
    for (const Entry& entry : table)
        if (is_shown(entry.range, hdr) && std::find(entry.types.begin(), entry.types.end(), type) != entry.types.end())
            visit(entry);
}

// Refuses the proxy interface on a point that is not a group interface point.
void check_proxy_interface(const ConnectionPoint& point, uint32_t interface_id);
// Checks before the point's own value is set through its property: the proxy interface, and no control driving it.
void check_own_value_settable(const ConnectionPoint& point, const Property& property);
// The read-only reference to the component that feeds the point.
Property make_reference_property(const ConnectionPoint& point, const std::wstring& name, uint32_t kind,
                                 uint32_t interface_id, RenderableComponent* component);
// The read-only warning shown while the driving IntSlider reaches beyond the point's range.
Property make_clamp_warning(const ConnectionPoint& point, const std::wstring& name, uint32_t interface_id,
                            const std::wstring& text);
// The "RequiredInput" or "HDRInput" switch of a group interface point.
Property make_input_switch(const ConnectionPoint& point, const std::wstring& name, uint32_t interface_id, bool required,
                           bool hdr);

// ---- Placeholder sources of required colour and greyscale points ----
// A placeholder is a service component of the point's component manager that feeds the point while nothing
// else is connected to it, so that the owner always finds a map to sample.

// True when the placeholder has the point among its outgoing connections (whatever the point's visibility).
bool placeholder_feeds(const RenderableComponent& placeholder, const ConnectionPoint& point);
// Creates the service component of the class into the slot; it starts feeding the point when nothing is
// connected. The slot is filled before the change notification, so that handlers see the placeholder.
void create_placeholder(ConnectionPoint& point, const wchar_t* class_name, RenderableComponent*& placeholder);
// Stops the feeding (notifying the point's owner) and deletes the placeholder; clears the pointer.
void remove_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder);
// As remove_placeholder without notification; each step is tried and the first failure kept.
void release_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder, Zelk::DeferredException& deferred);
// Releases the placeholder, then the point itself; every step is tried and the first failure raised.
void release_with_placeholder(ConnectionPoint& point, RenderableComponent*& placeholder);
// After a connect or disconnect: the placeholder feeds the point exactly while it is the point's source.
void update_placeholder_feeding(ConnectionPoint& point, RenderableComponent& placeholder);
// After a visibility change: the placeholder feeds the point exactly while the point is visible.
void update_placeholder_visibility(ConnectionPoint& point, RenderableComponent& placeholder);

} // namespace PVNLib::PointHelpers
