// Special folders and volume information of the system.
#pragma once

#include <cstdint>
#include <string>

namespace Zelk::Platform
{

// Path (UTF-8) of a special folder, created when missing. Known types:
// 'temp' (the temporary folder: $TMPDIR, else /tmp) and 'asup' (per-user
// application data: $XDG_DATA_HOME, else ~/.local/share). Empty when the type
// is unknown or the folder cannot be found or created. The domain selects
// nothing on this system.
std::string find_special_folder(int domain, std::uint32_t folder_type);

// Free bytes available to the user on the volume holding `path`.
// Answers 0 on success, else the system's error code.
int get_volume_free_space(const std::string& path, std::uint64_t& free_bytes);

} // namespace Zelk::Platform
