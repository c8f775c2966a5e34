// The lighting clipboard: three slots of the program's own (not the system pasteboard), shared by every
// lighting panel of the process for its life, used on the UI thread only: one light, the environment part of
// lighting settings, and whole lighting settings. Filling a slot replaces its content; slots are never cleared.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

namespace PVN
{

bool is_light_clipboard_empty();
void copy_light_to_clipboard(const PVNLib::AreaLight& light);
// StateError "Unable to get area light clipboard content because the clipboard is empty.".
const PVNLib::AreaLight& get_light_clipboard();

// The slot holds whole settings of which only the environment part is read.
bool is_environment_clipboard_empty();
void copy_environment_to_clipboard(const PVNLib::LightingSettings& settings);
// StateError "Unable to get environment clipboard content because the clipboard is empty.".
const PVNLib::LightingSettings& get_environment_clipboard();

bool is_lighting_clipboard_empty();
void copy_lighting_to_clipboard(const PVNLib::LightingSettings& settings);
// StateError "Unable to get lighting settings clipboard content because the clipboard is empty.".
const PVNLib::LightingSettings& get_lighting_clipboard();

} // namespace PVN
