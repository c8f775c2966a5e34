// What the colour adjustments share: their class information, the Source input they adjust, and the
// clamp of a channel into [0, 1].
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "Zelk_Core/Exception.h"

#include <string>

namespace PVNLib
{
namespace ColorAdjustments
{

// The current generation of an adjustment is listed under "Adjustments"; older ones stay hidden under
// "Obsolete" with the release of their last change in the display name.
inline ClassInfo adjustment_class(const wchar_t* class_name, const wchar_t* display_name)
{
    return ClassInfo(class_name, display_name, L"Adjustments", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
}
inline ClassInfo obsolete_class(const wchar_t* class_name, const wchar_t* display_name)
{
    return ClassInfo(class_name, display_name, L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
}

// A channel clamped into [0, 1]: above 1 gives 1, anything not above 0 (NaN included) gives 0.
inline double clamp_unit(double v)
{
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// The luminance with the weights the adjustments use unless a generation says otherwise.
inline double simple_luminance(double red, double green, double blue)
{
    return (red * 0.3 + green * 0.59) + blue * 0.11;
}

// Refuses a setting that initialize found unusable. The component stays marked changed, so that the next pass
// reads and checks its inputs again instead of sampling with what this one left.
[[noreturn]] inline void refuse_setting(RenderableComponent& component, const std::wstring& message)
{
    component.notify_changed(nullptr);
    throw Zelk::StateError(message);
}

} // namespace ColorAdjustments
} // namespace PVNLib
