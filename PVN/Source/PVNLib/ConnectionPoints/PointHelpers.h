// Helpers shared by the typed connection points: default values, value items, control change comparison
// and the value properties of the scalar points.
#pragma once

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Controls/ControlComponent.h"
#include "PVNLib/Serialization.h"

#include <functional>
#include <optional>
#include <string>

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

#define PVNLIB_POINT_CONVERSIONS(target)                                                                  \
    ::PVNLib::PointHelpers::Conversions<decltype(std::declval<ConnectionPoint>().convert_bool_to_##target( \
        false))>                                                                                          \
    {                                                                                                     \
        &ConnectionPoint::convert_bool_to_##target, &ConnectionPoint::convert_ranged_unsigned_to_##target, \
            &ConnectionPoint::convert_real_to_##target, &ConnectionPoint::convert_big_value_to_##target,  \
            &ConnectionPoint::convert_angle_to_##target, &ConnectionPoint::convert_color_to_##target      \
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
// After a connect or disconnect: the placeholder feeds the point exactly while it is the point's source.
void update_placeholder_feeding(ConnectionPoint& point, RenderableComponent& placeholder);
// After a visibility change: the placeholder feeds the point exactly while the point is visible.
void update_placeholder_visibility(ConnectionPoint& point, RenderableComponent& placeholder);

} // namespace PVNLib::PointHelpers
