#include "Application/Services/FolderTree.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace PVN
{

FolderTree::Kind FolderTree::get_kind(const std::wstring& path)
{
    struct stat status;
    if (path.empty() || ::lstat(Zelk::IO::to_native_path(path).c_str(), &status) != 0)
        return Kind::missing;
    if (S_ISLNK(status.st_mode))
        return Kind::link;
    return S_ISDIR(status.st_mode) ? Kind::folder : Kind::other;
}

bool FolderTree::remove(const std::wstring& path, std::wstring& error)
{
    if (get_kind(path) == Kind::missing)
        return true;
    // remove_all removes links as links and does not descend through them.
    std::error_code code;
    std::filesystem::remove_all(std::filesystem::path(Zelk::IO::to_native_path(path)), code);
    if (!code)
        return true;
    error = Zelk::Strings::from_utf8(code.message());
    return false;
}

bool FolderTree::remove(const std::wstring& path)
{
    std::wstring ignored;
    return remove(path, ignored);
}

bool FolderTree::rename(const std::wstring& source, const std::wstring& target, std::wstring& error)
{
    if (std::rename(Zelk::IO::to_native_path(source).c_str(), Zelk::IO::to_native_path(target).c_str()) == 0)
        return true;
    error = Zelk::Strings::from_utf8(std::strerror(errno));
    return false;
}

} // namespace PVN
