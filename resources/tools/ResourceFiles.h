// What the programs that generate the build's resources share: the permissions of the files they write, and
// how a failure ends them.
#pragma once

#include "Zelk_Core/Exception.h"

#include <cstdio>
#include <exception>
#include <filesystem>

// Files that the build generates next to the programs are read by every user of the build or of its
// installation; the programs' own files for a user keep their private permissions.
inline void make_resource_readable(const std::filesystem::path& path)
{
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

// Runs a tool's work and gives its exit status: a failure is told on the standard error and ends it with 1, so
// that the build stops at the tool whose output is missing. `work_name` says what failed when the failure carries
// no message of its own.
template <typename Work>
int run_tool(const char* work_name, Work&& work)
{
    try
    {
        return work();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "%s failed\n", work_name);
    }
    return 1;
}
