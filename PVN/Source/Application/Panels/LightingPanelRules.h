// The lighting panel's rules that need no window: the random direction of a new light, the shadowing mode of
// the two occlusion boxes, the environment part of lighting settings, the wheel column of the panel, and where
// a dialog opens the first time and how it is brought back into its display.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

#include "Controls/Control.h"

#include <cstdint>

namespace PVN
{

// Six steps of s <- s * 1103515245 + 12345; x and y from -1 to 1, z from 0 to 1 (never a backlight),
// normalised; (0, 1, 0) for a zero vector.
void random_light_direction(std::uint32_t& state, double direction[3]);

// 0 without ambient occlusion; 2 with both boxes on and filter type 0; else 1.
std::int32_t shadowing_mode(bool ambient, bool reflective, std::int32_t filter_type);

// Copies the environment part (identifier, brightness, saturation, rotation, height scale, ambient colour,
// occlusion flags and records, black point, midtones, white point) of one record into another; the lights,
// the elevation mode and the custom height of the target stay.
void copy_environment_part(const PVNLib::LightingSettings& from, PVNLib::LightingSettings& to);

// Whether the pointer's horizontal position in the scroll box lies over the column of the value sliders.
bool is_in_wheel_column(double x);

// The first place of a dialog: left `gap` right of the clicked control's right edge, its top `above` points
// above the bottom of the panel's parent (screen coordinates, y down), its size kept.
Controls::ControlRect first_dialog_place(const Controls::ControlRect& dialog, double control_right,
                                         double parent_bottom, double gap, double above);
// A dialog opened again: its left edge and its bottom edge at the given offsets from the window's left and
// bottom edges, its size kept.
Controls::ControlRect later_dialog_place(const Controls::ControlRect& dialog, const Controls::ControlRect& window,
                                         double offset_x, double offset_y);
// The dialog moved into the display: right and bottom edges first, then left and top.
Controls::ControlRect clamp_into_display(const Controls::ControlRect& dialog, const Controls::ControlRect& display);

} // namespace PVN
