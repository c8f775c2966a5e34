/*
 * Works out the process's folders from environment variables, the executable's own path and the
 * user's home. Each lookup reports "not found" as an empty string, which makes its caller take the
 * next source; only the installation folder has no last resort and throws.
 */
#include "Application/Startup/ProductFolders.h"

#include "Application/Services/BuildInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace PVN
{

namespace
{

// An absolute folder named by the variable, else empty (a relative value is ignored, as the XDG rules say).
std::wstring absolute_variable(const char* name)
{
    // Unset, empty and relative values all end up as empty: "cache" is ignored, "/var/cache" is
    // taken.
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::wstring();
    return Zelk::IO::get_absolute_path(Zelk::IO::from_native_path(value));
}

std::wstring cache_home()
{
    std::wstring folder = absolute_variable("XDG_CACHE_HOME");
    if (folder.empty())
        folder = Zelk::IO::get_absolute_path(L"~/.cache");
    return folder;
}

} // namespace

std::string ProductFolders::get_executable_path()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure returns -1 and gives the empty path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length <= 0 ? std::string() : std::string(path, static_cast<std::size_t>(length));
}

std::wstring ProductFolders::find_installation_folder()
{
    std::wstring folder = absolute_variable("PARVANE_PREFIX");
    if (folder.empty())
    {
        const std::string executable = get_executable_path();
        const std::size_t slash = executable.rfind('/');
        // The slash is kept so that an executable directly under the root, "/parvane", gives "/"
        // and not an empty folder, which would throw below.
        if (slash != std::string::npos)
            folder = Zelk::IO::from_native_path(executable.substr(0, slash + 1));
    }
    if (folder.empty())
        throw Zelk::StateError(L"Could not get bundle identifier for Parvane.");
    return Zelk::IO::get_absolute_path(folder);
}

ProductFolders ProductFolders::from_environment()
{
    ProductFolders folders;
    folders.m_application_folder = find_installation_folder();
    folders.m_resources_folder =
        Zelk::IO::get_absolute_path(Zelk::IO::combine_path(folders.m_application_folder, L"Resources"));
    const std::wstring product = get_product_name(true);
    folders.m_user_data_folder =
        Zelk::IO::get_absolute_path(Zelk::IO::combine_path(Zelk::IO::get_application_support_directory(), product));
    folders.m_log_folder = Zelk::IO::combine_path(cache_home(), product);
    return folders;
}

} // namespace PVN
