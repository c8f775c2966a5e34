// Special folders from the environment and the password database; volume
// information from statvfs.
#include "Zelk_Platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace Zelk::Platform
{

namespace
{

constexpr std::uint32_t type_temporary = 0x74656d70;           // 'temp'
constexpr std::uint32_t type_application_support = 0x61737570; // 'asup'

// An environment variable holding an absolute path, else empty.
std::string absolute_variable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    return value;
}

std::string home_folder()
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return absolute_variable("HOME");
}

// Creates every missing folder of an absolute path (new ones private to the user).
bool ensure_folder(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string find_special_folder(int, std::uint32_t folder_type)
{
    std::string path;
    if (folder_type == type_temporary)
    {
        path = absolute_variable("TMPDIR");
        if (path.empty())
            path = "/tmp";
    }
    else if (folder_type == type_application_support)
    {
        path = absolute_variable("XDG_DATA_HOME");
        if (path.empty())
        {
            const std::string home = home_folder();
            if (home.empty())
                return std::string();
            path = home + (home.back() == '/' ? "" : "/") + ".local/share";
        }
    }
    else
    {
        return std::string();
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return ensure_folder(path) ? path : std::string();
}

int get_volume_free_space(const std::string& path, std::uint64_t& free_bytes)
{
    struct statvfs status;
    if (::statvfs(path.c_str(), &status) != 0)
        return errno;
    free_bytes = static_cast<std::uint64_t>(status.f_bavail) * static_cast<std::uint64_t>(status.f_frsize);
    return 0;
}

} // namespace Zelk::Platform
