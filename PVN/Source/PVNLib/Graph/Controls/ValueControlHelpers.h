// The remapped getters of the controls: for the value controls, the control's value converted by the asking
// point's conversion from the control's own value kind; for the controls whose points sample, refusals.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

[[noreturn]] inline void raise_unexpected_point_type(const ConnectionPoint& point)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected type %i.", static_cast<int>(point.get_type())));
}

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
