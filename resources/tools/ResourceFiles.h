// Files that the build generates next to the programs are read by every user of the build or of its
// installation; the programs' own files for a user keep their private permissions.
#pragma once

#include <filesystem>

inline void make_resource_readable(const std::filesystem::path& path)
{
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}
