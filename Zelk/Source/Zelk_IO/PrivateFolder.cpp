/*
 * Finds or makes a folder that only the current user can enter. prepare_private_folder tries the
 * named folder first, has is_private_folder judge it whether it was just made or already there,
 * and turns to a fresh randomly named one on refusal. Failures travel as texts in the result, and
 * an empty path tells the caller that there is no folder.
 */
#include "Zelk_IO/PrivateFolder.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::IO
{

namespace
{

std::wstring error_text(int error)
{
    return Zelk::Strings::from_utf8(std::strerror(error));
}

} // namespace

bool is_private_folder(const std::wstring& path, std::wstring* reason)
{
    using Zelk::Strings::format;
    struct stat status
    {
    };
    std::wstring why;
    // lstat examines the entry itself; stat would follow a link and report on the folder behind
    // it, so the link test could never match.
    if (::lstat(to_native_path(path).c_str(), &status) != 0)
        why = format(L"'%ls' cannot be examined: %ls", path.c_str(), error_text(errno).c_str());
    else if (S_ISLNK(status.st_mode))
        why = format(L"'%ls' is a symbolic link", path.c_str());
    else if (!S_ISDIR(status.st_mode))
        why = format(L"'%ls' is not a folder", path.c_str());
    else if (status.st_uid != ::getuid())
        why = format(L"'%ls' belongs to another user", path.c_str());
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        why = format(L"'%ls' is open to other users (mode %o)", path.c_str(),
                     static_cast<unsigned>(status.st_mode & 07777));
    else
        return true;
    if (reason != nullptr)
        *reason = why;
    return false;
}

PreparedPrivateFolder prepare_private_folder(const std::wstring& parent, const std::wstring& name)
{
    PreparedPrivateFolder prepared;
    const std::wstring path = combine_path(parent, name);
    const std::string native = to_native_path(path);
    // EEXIST is no failure here: the entry already there goes on to the check below.
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        prepared.reason =
            Zelk::Strings::format(L"'%ls' cannot be created: %ls", path.c_str(), error_text(errno).c_str());
    else if (is_private_folder(path, &prepared.reason))
    {
        prepared.path = path;
        return prepared;
    }
    // mkdtemp overwrites the six X in this string with the name it chose and creates the folder
    // with mode 0700.
    std::string pattern = native + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        prepared.fresh_failure = error_text(errno);
        return prepared;
    }
    prepared.path = from_native_path(pattern);
    prepared.fresh = true;
    return prepared;
}

std::wstring prepare_private_temp_folder(const std::wstring& name)
{
    std::wstring parent;
    try
    {
        parent = get_temp_directory();
    }
    catch (const Exception&)
    {
        return std::wstring();
    }
    // The user id keeps users of a shared temporary folder apart: "log" becomes "log-1000" for
    // user 1000.
    return prepare_private_folder(parent, name + L"-" + std::to_wstring(static_cast<unsigned long>(::getuid()))).path;
}

} // namespace Zelk::IO
