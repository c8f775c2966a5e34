// A home folder of the program's own under its output folder, so that the user's settings, data and cache
// are neither read nor written: HOME, the XDG folders and TMPDIR point into "<output folder>/home", emptied.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace ParvaneTest
{

// Answers the home folder.
inline std::filesystem::path use_private_home(const std::filesystem::path& output_folder)
{
    const std::filesystem::path home = output_folder / "home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "tmp");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    return home;
}

} // namespace ParvaneTest
