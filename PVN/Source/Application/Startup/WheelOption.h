// The preference on what the mouse wheel does over a scroll box, handed to the controls that could take it.
#pragma once

namespace PVNCommon
{
class Options;
}

namespace PVN
{

// Track bars and combo boxes inside a scroll box pass the wheel on to the box (it scrolls) while the option
// MouseWheelScrollingInScrollbox is on, and take it themselves (they change their value) while it is off. The
// application calls this at start-up and after every change of its options.
void apply_wheel_option(const PVNCommon::Options& options);

} // namespace PVN
