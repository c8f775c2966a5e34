#include "CmdRenderer/ResultPathChecks.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace PVN_CmdRenderer
{

using Zelk::Strings::format;

namespace
{

// A limit of the folder's file system, or the fallback when the system tells none.
long folder_limit(const std::string& folder, int name, long fallback)
{
    const long limit = ::pathconf(folder.c_str(), name);
    return limit > 0 ? limit : fallback;
}

// The nearest folder of the path that exists ("/" at the latest).
std::string nearest_folder(const std::string& path)
{
    std::string folder = path;
    for (;;)
    {
        const std::size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
        struct stat status
        {
        };
        if (folder == "/" || (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
            return folder;
    }
}

} // namespace

std::wstring check_result_names_file(const std::wstring& typed)
{
    if (typed.empty())
        return L"The task's result path is empty.\n";
    const std::size_t slash = typed.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? typed : typed.substr(slash + 1);
    if (name.empty() || name == L"." || name == L"..")
        return format(L"Cannot save the result to '%ls': the path names a folder, not a file.\n", typed.c_str());
    return std::wstring();
}

std::wstring check_result_path_length(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    const std::string native = Zelk::IO::to_native_path(Zelk::IO::get_absolute_path(path));
    const std::string folder = nearest_folder(native);
    // The system's limit counts the terminating zero byte.
    const std::size_t longest_path = static_cast<std::size_t>(folder_limit(folder, _PC_PATH_MAX, PATH_MAX)) - 1;
    const std::size_t longest_name = static_cast<std::size_t>(folder_limit(folder, _PC_NAME_MAX, NAME_MAX));
    if (native.size() > longest_path)
        return format(L"Cannot save the result to '%ls': the path is %zu bytes long, and the system allows %zu.\n",
                      path.c_str(), native.size(), longest_path);
    for (std::size_t begin = 0; begin < native.size();)
    {
        std::size_t end = native.find('/', begin);
        if (end == std::string::npos)
            end = native.size();
        if (end - begin > longest_name)
            return format(L"Cannot save the result to '%ls': the name '%ls' is %zu bytes long, and the file system "
                          L"allows %zu.\n",
                          path.c_str(), Zelk::IO::from_native_path(native.substr(begin, end - begin)).c_str(),
                          end - begin, longest_name);
        begin = end + 1;
    }
    return std::wstring();
}

std::wstring check_result_is_no_input(const std::wstring& path, const std::vector<TaskInput>& inputs)
{
    // The save replaces the entry at the path (a link there is replaced, not written through).
    struct stat result
    {
    };
    if (path.empty() || ::lstat(Zelk::IO::to_native_path(path).c_str(), &result) != 0)
        return std::wstring();
    for (const TaskInput& input : inputs)
    {
        struct stat read
        {
        };
        if (!input.path.empty() && ::stat(Zelk::IO::to_native_path(input.path).c_str(), &read) == 0 &&
            read.st_dev == result.st_dev && read.st_ino == result.st_ino)
            return format(L"Cannot replace '%ls': it is %ls.\n", path.c_str(), input.name);
    }
    return std::wstring();
}

} // namespace PVN_CmdRenderer
