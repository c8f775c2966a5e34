// The second start of the program: what it hands to the instance that already runs, and the refusal it shows
// when there is nothing to hand over.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace PVN
{

// Hands the links and files among the start arguments (paths made absolute) to the running instance and asks
// it to come forward. True when there was something to hand over and it was handed over; otherwise the message
// is shown (and, for a start by the host plug-in, its exchange is cancelled). prepare_message_box is called
// before the message box is shown, to make the window system ready for it.
bool handle_running_instance(const std::wstring& message, const std::function<void()>& prepare_message_box);

// The arguments as the running instance gets them: every argument that names a file made absolute.
std::vector<std::wstring> make_paths_absolute(const std::vector<std::wstring>& arguments);

} // namespace PVN
