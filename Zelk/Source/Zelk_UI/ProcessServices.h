// Process services of the window layer: starting a second instance of the application, and
// numbers in the user's locale.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Zelk
{

// Starts the application's own executable with exactly the two arguments and returns at once.
// The child inherits no descriptor but standard input, output and error (not the locked log nor
// the pipes), and it is reaped when it ends. Throws Zelk::SystemCallError when it cannot start.
void launch_application_instance(const std::wstring& first, const std::wstring& second);

// Starts the executable with the arguments as above; returns the child's process id.
pid_t launch_detached_process(const std::string& executable, const std::vector<std::string>& arguments);

// The decimal separator of the user's locale.
std::u16string get_decimal_separator();
// The number the text writes in the user's locale; otherwise the longest leading number with a
// decimal point after any leading white space; 0 when the text starts with no number.
double parse_number(const std::u16string& text);

} // namespace Zelk
