// The lock a settings panel shows beside a randomizable value: the lock, hover and dice pictures of the
// application's filter storage look at scales 1 and 2 (plain faces without it), text offset 6, 6, visible.
#pragma once

namespace Controls
{
class Control;
class LockedControl;
} // namespace Controls

namespace PVN
{

class ApplicationResources;


// The pictures come from the resources' filter library (plain faces without one).
Controls::LockedControl* make_panel_lock(Controls::Control* parent, ApplicationResources& resources);

} // namespace PVN
