// What the files of the filter controls panel share: the row metrics, the control types and small helpers for
// the controls they make. Private to the panel.
#pragma once

#include "Application/Panels/DroppedControl.h"
#include "Controls/Control.h"
#include "Controls/Widgets/SuppressedEvent.h"

#include "Zelk_Core/Exception.h"

#include <cstdint>

namespace Controls
{
class Bevel;
class MappableControl;
class Panel;
class ValueControl;
} // namespace Controls

namespace PVN
{

class FilterControls;

namespace FilterControlsParts
{

inline constexpr std::uint32_t ALL_SIDES = 15;
inline constexpr std::uint32_t LEFT_TOP = 3;
inline constexpr std::uint32_t LEFT_TOP_RIGHT = 7;
inline constexpr double ROW_WIDTH = 362;
inline constexpr double ROW_PITCH = 23;
inline constexpr double RIGHT_EDGE = 327;
inline constexpr std::int32_t CAPTION_COLOR = 1000;
inline constexpr std::uint32_t ROW_TAB_ORDER = 1000000;

// Gives the event a copy of the slot's handler, unmuted.
void copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event);

using PVN::drop;

// Runs the load with the event muted, so that no owner handler hears it.
template <class Load>
void muted(Controls::ControlEvent& event, const Load& load)
{
    const Controls::SuppressedEvent quiet(event);
    load();
}

void move_top(Controls::ChildControl* control, double top);
Controls::Bevel* make_separator(Controls::Panel* content);
Controls::ValueControl* make_value_control(Controls::Control* parent, std::int32_t kind);
// Copies of the panel's handlers of the map events into a map control.
void forward_map_events(Controls::MappableControl& control, FilterControls& panel);

} // namespace FilterControlsParts
} // namespace PVN
