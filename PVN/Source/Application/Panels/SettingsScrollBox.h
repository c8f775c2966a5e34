// What the settings panels (component settings, filter controls, lighting) do with their scroll boxes: the wheel
// over the column of value controls, which the controls there take instead of the box when the preference says
// so, and the frame told whether the box shows a scroll bar. UI thread only.
#pragma once

namespace Controls
{
class MouseWheelEventArgs;
class Panel;
class ScrollBox;
} // namespace Controls

namespace PVNCommon
{
class Options;
}

namespace PVN
{

// The column of the value controls in the component settings and filter controls panels, in the scroll box's
// coordinates: strictly between 124 (135 - 11) and 237 (273 - 36).
bool is_in_value_column(double x);

// With the option MouseWheelScrollingInScrollbox off, marks the wheel taken (so that the box does not scroll) exactly
// when the pointer lies in the column; with the option on, or without the application's options (null), leaves the
// wheel alone.
void take_wheel_in_column(const PVNCommon::Options* options, const Controls::ScrollBox& box,
                          const Controls::MouseWheelEventArgs& arguments, bool (*in_column)(double x));

// The frame's scroll-bar flag: whether the box shows its vertical or, else, its horizontal scroll bar. The frame
// repaints only when the flag changes.
void show_scroll_bar_state(Controls::Panel& frame, const Controls::ScrollBox& box);

} // namespace PVN
