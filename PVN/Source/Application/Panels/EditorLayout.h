// The editor form's layout constants that its commands rely on, and the place of a component made by a double
// click in the palette. Lengths are points, multiplied by the scale factor before use.
#pragma once

#include <cstdint>

namespace PVN::EditorLayout
{

constexpr double SCALE = 1.0;
// A component class's palette icon.
constexpr double PALETTE_ICON_WIDTH = 48 * SCALE;
constexpr double PALETTE_ICON_HEIGHT = 48 * SCALE;
// The new group's root lies this far left of the grouped selection.
constexpr double GROUP_ROOT_GAP = 80 * SCALE;
// A component added from the settings panel lies this far right of the component the panel shows.
constexpr double ADDED_COMPONENT_GAP = 200 * SCALE;
// A component made by a double click lies within this spread around the centre of the view.
constexpr std::uint32_t DOUBLE_CLICK_SPREAD = 200;
constexpr std::uint32_t DOUBLE_CLICK_HALF_SPREAD = 200;
// The width recent image paths are shortened to.
constexpr double RECENT_PATH_WIDTH = 400 * SCALE;
// A value dialog opens this far right of its control and this far above the workspace's bottom.
constexpr double DIALOG_GAP = 12 * SCALE;
constexpr double DIALOG_BOTTOM_GAP = 30 * SCALE;
constexpr const wchar_t* IMAGE_TEXT = L"Image";

struct Point
{
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The workspace point of a component made by a double click: the centre of the view (origin o in workspace
// units, view size in points, zoom level z: one point covers 2^z units), moved in x and then in y by
// (r mod 200) - 100 for one fresh number r of the generator each.
Point double_click_position(Point origin, double width, double height, std::int32_t zoom, std::uint32_t& random_state);

// The generator's first state: the low 32 bits of the processor's tick counter.
std::uint32_t seed_random_state();

} // namespace PVN::EditorLayout
