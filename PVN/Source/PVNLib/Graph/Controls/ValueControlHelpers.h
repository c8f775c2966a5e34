// The remapped getters of the controls: for the value controls, the control's value converted by the asking
// point's conversion from the control's own value kind; for the controls whose points sample, refusals. Also
// the steps every value control class shares: its class information, the listing and routing of its value
// property, the range refusal and its value items in files and presets.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

[[noreturn]] inline void raise_unexpected_point_type(const ConnectionPoint& point)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected type %i.", static_cast<int>(point.get_type())));
}

class ControlComponent;
class Property;

// Class kinds of the value controls' class information.
constexpr uint32_t VALUE_CONTROL_CLASS_KIND = 10;
constexpr uint32_t OBSOLETE_CONTROL_CLASS_KIND = 3;

// The long-form class information of a value control: public, a control value output, serialized and part of
// presets; `class_kind` is 10, or 3 for the obsolete colour control.
ClassInfo make_value_control_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category,
                                        uint32_t class_kind);

// ArgumentError "Control value %g is out of control range [%g, %g] in control '%ls'.".
[[noreturn]] void raise_out_of_range(double value, double minimum, double maximum, const ControlComponent& control);

// Whether get_properties lists the value property: no proxy point and the ordinary interface asked, or all
// interfaces asked.
bool lists_value_property(const ControlComponent& control, uint32_t interface_id);

// Whether the property names the control's value: `value_name` or "ControlValue".
bool is_value_property(const Property& property, const wchar_t* value_name);

// Whether set_property hands a value property to the proxy point: a proxy point is set and the property was
// listed for all interfaces (its interface id carries 0x80).
bool routes_to_proxy(const ControlComponent& control, const Property& property);

// The real "value" of the unique child item `name`, and its writing as a new unique item.
double read_real_value(const Serialization::DataItem& item, const wchar_t* name);
void write_real_value(Serialization::DataItem& item, const wchar_t* name, double value);
bool read_bool_value(const Serialization::DataItem& item, const wchar_t* name);
void write_bool_value(Serialization::DataItem& item, const wchar_t* name, bool value);

// Defines the five remapped getters of Class, whose value of kind `source` is read by `value_expression`.
#define PVNLIB_DEFINE_REMAPPED_GETTERS(Class, source, value_expression)       \
    bool Class::get_remapped_bool(const ConnectionPoint& point) const         \
    {                                                                         \
        return point.convert_##source##_to_bool(value_expression);            \
    }                                                                         \
    uint32_t Class::get_remapped_unsigned(const ConnectionPoint& point) const \
    {                                                                         \
        switch (point.get_type())                                             \
        {                                                                     \
        case CONNECTION_POINT_CURVE:                                          \
        case CONNECTION_POINT_LIST:                                           \
            return point.convert_##source##_to_list(value_expression);        \
        case CONNECTION_POINT_UNSIGNED:                                       \
            return point.convert_##source##_to_unsigned(value_expression);    \
        default:                                                              \
            raise_unexpected_point_type(point);                               \
        }                                                                     \
    }                                                                         \
    double Class::get_remapped_real(const ConnectionPoint& point) const       \
    {                                                                         \
        switch (point.get_type())                                             \
        {                                                                     \
        case CONNECTION_POINT_GRAYSCALE:                                      \
            return point.convert_##source##_to_real(value_expression);        \
        case CONNECTION_POINT_ANGLE:                                          \
            return point.convert_##source##_to_angle(value_expression);       \
        default:                                                              \
            raise_unexpected_point_type(point);                               \
        }                                                                     \
    }                                                                         \
    double Class::get_remapped_value(const ConnectionPoint& point) const      \
    {                                                                         \
        if (point.get_type() != CONNECTION_POINT_GRAYSCALE)                   \
            raise_unexpected_point_type(point);                               \
        return point.convert_##source##_to_big_value(value_expression);       \
    }                                                                         \
    RGBAColor Class::get_remapped_color(const ConnectionPoint& point) const   \
    {                                                                         \
        return point.convert_##source##_to_color(value_expression);           \
    }

// Defines the five remapped getters of Class as "not implemented" errors: its points sample the control.
#define PVNLIB_DEFINE_REFUSED_REMAPPED_GETTERS(Class)                   \
    bool Class::get_remapped_bool(const ConnectionPoint&) const         \
    {                                                                   \
        raise_remapped_not_implemented(L"bool");                        \
    }                                                                   \
    uint32_t Class::get_remapped_unsigned(const ConnectionPoint&) const \
    {                                                                   \
        raise_remapped_not_implemented(L"unsigned value");              \
    }                                                                   \
    double Class::get_remapped_real(const ConnectionPoint&) const       \
    {                                                                   \
        raise_remapped_not_implemented(L"real");                        \
    }                                                                   \
    double Class::get_remapped_value(const ConnectionPoint&) const      \
    {                                                                   \
        raise_remapped_not_implemented(L"big value");                   \
    }                                                                   \
    RGBAColor Class::get_remapped_color(const ConnectionPoint&) const   \
    {                                                                   \
        raise_remapped_not_implemented(L"color");                       \
    }

// Declares the remapped getters in a control class.
#define PVNLIB_DECLARE_REMAPPED_GETTERS                                          \
    bool get_remapped_bool(const ConnectionPoint& point) const override;         \
    uint32_t get_remapped_unsigned(const ConnectionPoint& point) const override; \
    double get_remapped_real(const ConnectionPoint& point) const override;       \
    double get_remapped_value(const ConnectionPoint& point) const override;      \
    RGBAColor get_remapped_color(const ConnectionPoint& point) const override;

} // namespace PVNLib
