// What the colour adjustments share: their class information, the Source input they adjust, and the
// clamp of a channel into [0, 1].
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "Zelk_Core/Exception.h"

#include <cstddef>
#include <initializer_list>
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

// The row path of an adjustment (Map::compute_span) while no input but Source is fed by a map that varies over
// the picture this pass: `adjust(record, read_source)` is the adjustment's own step at one point, run at every
// point of the span with read_source(record, hdr) standing for Source's reading step: it leaves Source's colour
// at the point in the record, clamped as the cached read hands it out unless `hdr`. Source's span is read once;
// the other inputs are read by their own reading steps. False (nothing written) while another input is fed by
// a varying map or Source answers single samples only.
template <class Adjust>
bool adjust_span(const ColorInput& source, std::initializer_list<const Map*> other_maps, double* rgba, int32_t count,
                 double x, double dx, double y, SamplingContext& context, uint64_t key, const Adjust& adjust)
{
    for (const Map* map : other_maps)
        if (map_varies(map))
            return false;
    if (!source.sample_span(rgba, count, x, dx, y, context, key, true))
        return false;
    for (double* pixel = rgba; pixel != rgba + 4 * std::ptrdiff_t(count); pixel += 4, x += dx)
    {
        SampleRecord record;
        record.x = x;
        record.y = y;
        const auto read_source = [&source, pixel](SampleRecord& at, bool hdr) {
            source.read_span_point(at, pixel, hdr);
        };
        adjust(record, read_source);
        pixel[0] = record.red;
        pixel[1] = record.green;
        pixel[2] = record.blue;
        pixel[3] = record.alpha;
    }
    return true;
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
