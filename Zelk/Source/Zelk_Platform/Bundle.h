// The program's main bundle: on this platform the folder that holds the program file.
#pragma once

#include <string>

namespace Zelk::Platform
{

// POSIX path of the main bundle in the file-system encoding; empty when it cannot be found.
std::string get_main_bundle_path();

} // namespace Zelk::Platform
