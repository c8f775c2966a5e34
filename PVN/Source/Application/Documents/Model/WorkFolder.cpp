#include "Application/Documents/Model/WorkFolder.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN
{

namespace
{

[[noreturn]] void raise_system(const wchar_t* call, const std::wstring& path, int error)
{
    throw Zelk::SystemCallError(Zelk::Strings::format(L"%ls(path '%ls')", call, path.c_str()), error);
}

// Deletes the entries of an open directory, depth first; the descriptor stays open.
void clear_directory(int directory, const std::wstring& path, int depth)
{
    if (depth > WorkFolder::MAX_DEPTH)
        throw Zelk::StateError(Zelk::Strings::format(L"The folder tree of %ls is too deep.", path.c_str()));
    const int listing = ::dup(directory);
    if (listing < 0)
        raise_system(L"::dup", path, errno);
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr)
    {
        const int error = errno;
        ::close(listing);
        raise_system(L"::fdopendir", path, error);
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(stream))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(stream);
    for (const std::string& name : names)
    {
        const std::wstring child_path = path + L"/" + Zelk::IO::from_native_path(name);
        struct stat status;
        if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno == ENOENT)
                continue;
            raise_system(L"::fstatat", child_path, errno);
        }
        if (S_ISDIR(status.st_mode))
        {
            const int child = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                raise_system(L"::openat", child_path, errno);
            try
            {
                clear_directory(child, child_path, depth + 1);
            }
            catch (...)
            {
                ::close(child);
                throw;
            }
            ::close(child);
            if (::unlinkat(directory, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                raise_system(L"::unlinkat", child_path, errno);
        }
        else if (::unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT)
            raise_system(L"::unlinkat", child_path, errno);
    }
}

} // namespace

void WorkFolder::clear(const std::wstring& folder)
{
    const std::string native = Zelk::IO::to_native_path(folder);
    const int directory = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
    {
        if (errno == ENOENT)
            return;
        raise_system(L"::open", folder, errno);
    }
    try
    {
        clear_directory(directory, folder, 0);
    }
    catch (...)
    {
        ::close(directory);
        throw;
    }
    ::close(directory);
}

void WorkFolder::create(const std::wstring& folder, const std::wstring& base)
{
    std::string root = Zelk::IO::to_native_path(Zelk::IO::get_absolute_path(base));
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const std::string native = Zelk::IO::to_native_path(Zelk::IO::get_absolute_path(folder));
    const std::string prefix = root == "/" ? root : root + "/";
    if (native != root && native.rfind(prefix, 0) != 0)
        throw Zelk::StateError(
            Zelk::Strings::format(L"The folder %ls is not inside %ls.", folder.c_str(), base.c_str()));
    struct stat status;
    if (::stat(root.c_str(), &status) != 0)
    {
        if (errno != ENOENT)
            raise_system(L"::stat", base, errno);
        Zelk::IO::create_directories(Zelk::IO::from_native_path(root));
    }
    else if (!S_ISDIR(status.st_mode))
        throw Zelk::StateError(Zelk::Strings::format(L"The path %ls is not a folder.", base.c_str()));
    std::string path = root == "/" ? std::string() : root;
    std::size_t start = native.size() > root.size() ? prefix.size() : native.size();
    int depth = 0;
    while (start < native.size())
    {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        if (end > start)
        {
            if (++depth > MAX_DEPTH)
                throw Zelk::StateError(Zelk::Strings::format(L"The folder path %ls is too deep.", folder.c_str()));
            path += '/';
            path.append(native, start, end - start);
            if (::lstat(path.c_str(), &status) != 0)
            {
                if (errno != ENOENT)
                    raise_system(L"::lstat", Zelk::IO::from_native_path(path), errno);
                if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                    raise_system(L"::mkdir", Zelk::IO::from_native_path(path), errno);
                if (::lstat(path.c_str(), &status) != 0)
                    raise_system(L"::lstat", Zelk::IO::from_native_path(path), errno);
            }
            if (!S_ISDIR(status.st_mode))
                throw Zelk::StateError(
                    Zelk::Strings::format(L"The path %ls is not a folder.", Zelk::IO::from_native_path(path).c_str()));
        }
        start = end + 1;
    }
}

void WorkFolder::prepare(const std::wstring& folder)
{
    const std::string native = Zelk::IO::to_native_path(folder);
    struct stat status;
    if (::lstat(native.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
    {
        // A link or a file where the folder belongs goes; what a link points to stays.
        if (::unlink(native.c_str()) != 0)
            raise_system(L"::unlink", folder, errno);
    }
    std::wstring parent;
    std::wstring name;
    Zelk::IO::split_path(Zelk::IO::get_absolute_path(folder), parent, name);
    create(folder, parent);
    clear(folder);
}

} // namespace PVN
