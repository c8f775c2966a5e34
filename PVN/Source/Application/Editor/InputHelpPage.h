// The help page of an input: its kind caption ("Checkbox", "Map IntSlider", "HDR Color" and the like) without
// spaces, under the remapper topic of the class that owns it.
#pragma once

#include <string>

namespace PVNLib
{
class ConnectionPoint;
} // namespace PVNLib

namespace PVN
{

// A required colour or greyscale input takes no remapper and so names no remapper target; its page is that of
// its kind all the same, so that asking help for it opens a page instead of failing.
std::wstring input_help_page(const PVNLib::ConnectionPoint& point);

} // namespace PVN
