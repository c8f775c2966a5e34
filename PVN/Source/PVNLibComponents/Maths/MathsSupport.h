// What the maths components share: their colour inputs (unclamped), the error colour, and the angular units
// of the trigonometry ("Rotations", "Radians", "Degrees"), chosen per pass or, in the current generations,
// by a map per point.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>

namespace PVNLib
{

// An unclamped colour input.
constexpr InputDeclaration colour_input(const wchar_t* name, const wchar_t* caption)
{
    return {name, caption, CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR};
}

// The angular units list; a map may choose per point when mapped.
constexpr InputDeclaration units_input(bool mapped)
{
    return {L"Units", L"Units", CONNECTION_POINT_LIST, mapped ? CONNECTION_POINT_SAMPLABLE : 0u};
}

// A maths class: current ones are listed under "RGB Math", obsolete ones under their versioned names.
inline ClassInfo maths_class_info(const wchar_t* class_name, const wchar_t* display_name, bool obsolete)
{
    return obsolete ? obsolete_class_info(class_name, display_name, CLASS_TYPE_MAP)
                    : current_class_info(class_name, display_name, L"RGB Math", CLASS_TYPE_MAP);
}

// Taken where an operation is undefined.
constexpr RGBAColor ERROR_COLOUR = {1.0, 0.0, 1.0, 1.0};

constexpr uint32_t UNITS_COUNT = 3;
// Radians in one unit of each choice.
constexpr double UNITS_DIVISORS[UNITS_COUNT] = {6.283185307179586, 1.0, 0.017453292519943295};

// The divisor of a units index; StateError "Unexpected angular units %u in component '%ls'." past the list.
inline double units_divisor_checked(const FilterComponent& component, uint32_t index)
{
    if (index >= UNITS_COUNT)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected angular units %u in component '%ls'.", index,
                                                     component.get_name().c_str()));
    return UNITS_DIVISORS[index];
}

// Binds the Units point: its three choices, "Rotations" selected unless a stored default says otherwise.
inline IntegerInput make_units_input(ConnectionPoint& point, const Serialization::DataItem* defaults)
{
    IntegerInput units(point);
    point.add_string(L"Rotations");
    point.add_string(L"Radians");
    point.add_string(L"Degrees");
    units.apply_default(defaults, 0);
    return units;
}

} // namespace PVNLib
