// Giving a control the native view it created.
#pragma once

namespace Zelk
{
class NSView_Wrapper;
}

namespace Controls
{

class Control;

// Attaches the view as the control's handle; when that fails, a view the control did not take is
// disposed before the failure passes on.
void attach_view(Control& control, Zelk::NSView_Wrapper* view);

} // namespace Controls
