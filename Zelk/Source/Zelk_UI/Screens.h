// The displays as windows may use them: each one's available area (screen coordinates, top-left origin,
// without panels and docks), the primary display first. The toolkit layer installs the query; without one
// (headless programs) there are no displays and windows keep the places they ask for.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <functional>
#include <vector>

namespace Zelk
{

using ScreensQuery = std::function<std::vector<NativeRect>()>;

// Installs the query (empty restores none); returns the one it replaces.
ScreensQuery set_screens_query(ScreensQuery query);
std::vector<NativeRect> get_screens_visible_frames();

// The window's rectangle moved, and shrunk where it is larger, into the display it overlaps most; a
// rectangle that overlaps no display (one stored while a display now gone was attached) comes back
// centred on the primary display. Without displays the rectangle stays as it is.
NativeRect clamp_to_screens(const NativeRect& window, const std::vector<NativeRect>& screens);

// A window's place as it is stored: the left and top of its frame (the window manager's title bar
// and borders included) and the size of its client area.
struct WindowPlacement
{
    double left = 0.0;
    double top = 0.0;
    double client_width = 0.0;
    double client_height = 0.0;
};

// What the frame adds to the client area on each side (title bar, borders, a menu bar above the
// client).
struct FrameMargins
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The placement whose whole frame lies on a display (clamp_to_screens of the frame): the title bar
// is always reachable; a client too large for the display shrinks, never below the minimum size.
WindowPlacement fit_placement_to_screens(const WindowPlacement& placement, const FrameMargins& margins,
                                         const std::vector<NativeRect>& screens, double min_client_width = 0,
                                         double min_client_height = 0);

} // namespace Zelk
