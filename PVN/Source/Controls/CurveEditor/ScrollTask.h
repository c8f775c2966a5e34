// The curve editor control's automatic scrolling task: while a rubber band or a drag lies outside the
// control, its form's environment steps it every 15 ms and each step scrolls the control once (kind 1).
#pragma once

#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/Lists/AutoScrollTask.h"

namespace Controls
{

using ScrollTask = AutoScrollTask<CurveEditorControl, &CurveEditorControl::scroll_step, 1>;

} // namespace Controls
