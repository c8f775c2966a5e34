#include "Zelk_IO/PrivateFolder.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::IO
{

bool is_private_folder(const std::wstring& path)
{
    struct stat status {};
    return ::lstat(to_native_path(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::wstring prepare_private_temp_folder(const std::wstring& name)
{
    std::wstring parent;
    try {
        parent = get_temp_directory();
    } catch (const Exception&) {
        return std::wstring();
    }
    const std::wstring path =
        combine_path(parent, name + L"-" + std::to_wstring(static_cast<unsigned long>(::getuid())));
    const std::string native = to_native_path(path);
    ::mkdir(native.c_str(), 0700);
    if (is_private_folder(path))
        return path;
    std::string pattern = native + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::wstring();
    return from_native_path(pattern);
}

}  // namespace Zelk::IO
