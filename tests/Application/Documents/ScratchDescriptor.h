// Closes, behind the cache's back, the descriptor of a bitmap cache's scratch file, so that the cache's release
// fails as it does when the system refuses to close the file.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ScratchFile.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ParvaneTest
{

// False when no open descriptor of the process leads to the cache's scratch file.
inline bool close_scratch_descriptor(const PVNLib::BitmapCache& cache)
{
    const std::string path = Zelk::Strings::to_utf8(cache.get_scratch_file().get_path());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    {
        // The file is unlinked at once: the link reads "<path> (deleted)".
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind(path, 0) != 0)
            continue;
        return ::close(std::stoi(entry.path().filename().string())) == 0;
    }
    return false;
}

} // namespace ParvaneTest
