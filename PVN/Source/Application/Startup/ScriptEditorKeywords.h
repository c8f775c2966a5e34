// The names the script editor colours as the script interface, handed to the control library at start-up.
#pragma once

#include <string>

namespace PVN
{

// The two functions a script defines (prepare, get_sample) followed by the host functions a script calls, in the
// host's order, separated by single blanks.
std::string get_script_interface_keywords();

// Gives the script editors made from now on these names as their interface keyword set.
void apply_script_editor_keywords();

} // namespace PVN
