#include "Zelk_Platform/Processes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::Platform
{

namespace
{

bool all_digits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

std::string system_error(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

} // namespace

std::vector<ProcessEntry> list_user_processes(const std::string& proc_root)
{
    std::vector<ProcessEntry> processes;
    DIR* folder = ::opendir(proc_root.c_str());
    if (folder == nullptr)
        return processes;
    const uid_t user = ::getuid();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(folder))
    {
        if (!all_digits(entry->d_name))
            continue;
        const std::string base = proc_root + "/" + entry->d_name;
        struct stat info
        {
        };
        // The owner of a process's folder is its real user.
        if (::stat(base.c_str(), &info) != 0 || info.st_uid != user)
            continue;
        const long id = std::strtol(entry->d_name, nullptr, 10);
        if (id <= 0 || id > INT_MAX || static_cast<pid_t>(id) == self)
            continue;
        char target[PATH_MAX];
        const ssize_t length = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
        std::string path;
        if (length > 0)
            path.assign(target, static_cast<std::size_t>(length));
        else
        {
            // Without access to the executable link, the kernel's short name of the command.
            const int descriptor = ::open((base + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor == -1)
                continue;
            const ssize_t read = ::read(descriptor, target, 64);
            ::close(descriptor);
            if (read <= 0)
                continue;
            path.assign(target, static_cast<std::size_t>(read));
            while (!path.empty() && path.back() == '\n')
                path.pop_back();
        }
        const std::size_t slash = path.rfind('/');
        processes.push_back({static_cast<pid_t>(id), slash == std::string::npos ? path : path.substr(slash + 1)});
    }
    ::closedir(folder);
    return processes;
}

std::string private_runtime_folder(const std::string& program, std::string& error)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/" + program;
    else
        folder = "/tmp/" + program + "-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = system_error("mkdir '" + folder + "'", errno);
        return std::string();
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0)
    {
        error = system_error("lstat '" + folder + "'", errno);
        return std::string();
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    {
        error = "'" + folder + "' is not a private folder of this user";
        return std::string();
    }
    return folder;
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::acquire(const std::string& path, std::string& error)
{
    unlock();
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor == -1)
    {
        error = system_error("open '" + path + "'", errno);
        return Result::failed;
    }
    int result;
    do
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const int code = errno;
        ::close(descriptor);
        if (code == EWOULDBLOCK)
            return Result::held_elsewhere;
        error = system_error("flock '" + path + "'", code);
        return Result::failed;
    }
    m_descriptor = descriptor;
    return Result::acquired;
}

void InstanceLock::unlock()
{
    if (m_descriptor != -1)
    {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

} // namespace Zelk::Platform
