// The automatic order of a filter's controls: by control type, then by the displayed name in the language
// (letter case ignored), then by the component name (code by code, a prefix first). The editor's controls
// order dialog and the component manager order controls with this one rule.
#pragma once

#include <string>

namespace PVNLib
{

class ControlComponent;

// True when a comes before b; never for a control against itself.
bool is_before_in_automatic_controls_order(const ControlComponent* a, const ControlComponent* b,
                                           const std::string& language);
// The same in the current language.
bool is_before_in_automatic_controls_order(const ControlComponent* a, const ControlComponent* b);

} // namespace PVNLib
