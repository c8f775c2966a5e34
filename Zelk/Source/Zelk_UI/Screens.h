// The displays as windows may use them: each one's available area (screen coordinates, top-left origin,
// without panels and docks), the primary display first. The toolkit layer installs the query; without one
// (headless programs) there are no displays and windows keep the places they ask for.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <functional>
#include <vector>

namespace Zelk {

using ScreensQuery = std::function<std::vector<NativeRect>()>;

// Installs the query (empty restores none); returns the one it replaces.
ScreensQuery set_screens_query(ScreensQuery query);
std::vector<NativeRect> get_screens_visible_frames();

// The window's rectangle moved, and shrunk where it is larger, into the display it overlaps most; a
// rectangle that overlaps no display (one stored while a display now gone was attached) comes back
// centred on the primary display. Without displays the rectangle stays as it is.
NativeRect clamp_to_screens(const NativeRect& window, const std::vector<NativeRect>& screens);

}  // namespace Zelk
