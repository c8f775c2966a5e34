#include "Application/Startup/PrivateTemporaryFolder.h"

#include "Application/Services/BuildInfo.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

std::wstring error_text(int error)
{
    return Zelk::Strings::from_utf8(std::strerror(error));
}

} // namespace

std::wstring PrivateTemporaryFolder::get_folder_name()
{
    return format(L"%ls-%u", get_product_name(true).c_str(), static_cast<unsigned>(::getuid()));
}

bool PrivateTemporaryFolder::is_private_folder(const std::wstring& path, std::wstring& reason)
{
    struct stat status;
    if (::lstat(Zelk::IO::to_native_path(path).c_str(), &status) != 0)
    {
        reason = format(L"'%ls' cannot be examined: %ls", path.c_str(), error_text(errno).c_str());
        return false;
    }
    if (S_ISLNK(status.st_mode))
        reason = format(L"'%ls' is a symbolic link", path.c_str());
    else if (!S_ISDIR(status.st_mode))
        reason = format(L"'%ls' is not a folder", path.c_str());
    else if (status.st_uid != ::getuid())
        reason = format(L"'%ls' belongs to another user", path.c_str());
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        reason = format(L"'%ls' is open to other users (mode %o)", path.c_str(),
                        static_cast<unsigned>(status.st_mode & 07777));
    else
        return true;
    return false;
}

std::wstring PrivateTemporaryFolder::prepare(const std::wstring& parent, bool& fresh)
{
    fresh = false;
    const std::wstring base = parent.empty() ? Zelk::IO::get_temp_directory() : parent;
    const std::wstring path = Zelk::IO::combine_path(base, get_folder_name());
    const std::string native = Zelk::IO::to_native_path(path);
    std::wstring reason;
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        reason = format(L"'%ls' cannot be created: %ls", path.c_str(), error_text(errno).c_str());
    else if (is_private_folder(path, reason))
        return path;

    std::string pattern = native + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        Zelk::Kernel::log_message(format(L"No private temporary folder in '%ls': %ls; a folder of its own cannot be "
                                         L"made either: %ls.\n",
                                         base.c_str(), reason.c_str(), error_text(errno).c_str()));
        return std::wstring();
    }
    fresh = true;
    const std::wstring own = Zelk::IO::from_native_path(pattern);
    Zelk::Kernel::log_message(
        format(L"The temporary folder is not used: %ls. This run uses '%ls'.\n", reason.c_str(), own.c_str()));
    return own;
}

} // namespace PVN
