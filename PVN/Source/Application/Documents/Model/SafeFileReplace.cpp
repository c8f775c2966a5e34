#include "Application/Documents/Model/SafeFileReplace.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cctype>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN
{

namespace
{

[[noreturn]] void raise_system(const wchar_t* call, const std::string& path, int error)
{
    throw Zelk::SystemCallError(
        Zelk::Strings::format(L"%ls(path '%ls')", call, Zelk::IO::from_native_path(path).c_str()), error);
}

// The process's file-creation mask, read without changing it.
mode_t current_umask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

void sync_folder(const std::string& folder)
{
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0)
    {
        ::fsync(directory);
        ::close(directory);
    }
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name of a replacement's temporary file: "." + a picture's or a project's name + "." + 6 letters or digits.
bool is_replacement_name(const std::string& name)
{
    if (name.size() < 10 || name[0] != '.' || name[name.size() - 7] != '.')
        return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    const std::string target = name.substr(1, name.size() - 8);
    const std::size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = target.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const written[] = {"bmp", "dib", "jpg", "jpeg", "jpe", "tif", "tiff",
                                          "tga", "png", "exr", "pfm",  "pvproj"};
    return std::any_of(std::begin(written), std::end(written), [&](const char* known) { return extension == known; });
}

} // namespace

std::size_t SafeFileReplace::remove_leftovers(const std::wstring& folder)
{
    const std::string native = Zelk::IO::to_native_path(folder.empty() ? L"." : folder);
    const int directory = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return 0;
    DIR* listing = ::fdopendir(directory);
    if (listing == nullptr)
    {
        ::close(directory);
        return 0;
    }
    std::size_t removed = 0;
    while (const struct dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (!is_replacement_name(name))
            continue;
        const int file = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat status;
        // A replacement under way holds its lock; the lock taken here keeps a new one from starting on the name.
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            (status.st_mode & 07777) == 0600 && ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(directory, name.c_str(), 0) == 0)
        {
            ++removed;
            Zelk::Kernel::log_message(Zelk::Strings::format(
                L"Removed the leftover temporary file '%ls'.\n", Zelk::IO::from_native_path(native + "/" + name).c_str()));
        }
        ::close(file);
    }
    ::closedir(listing);
    return removed;
}

std::wstring SafeFileReplace::create_temporary_file(const std::wstring& folder, const std::wstring& prefix)
{
    std::string pattern = Zelk::IO::to_native_path(Zelk::IO::combine_path(folder, prefix + L"XXXXXX"));
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int file = ::mkstemp(buffer.data());
    if (file < 0)
        raise_system(L"::mkstemp", pattern, errno);
    ::close(file);
    return Zelk::IO::from_native_path(buffer.data());
}

SafeFileReplace::SafeFileReplace(const std::wstring& target) : m_target(target)
{
    // A device, a FIFO or a folder at the target is never replaced.
    Zelk::IO::ReplacementFile::check_replaceable(target);
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(target, folder, name);
    if (folder.empty())
        folder = L".";
    remove_leftovers(folder);
    std::string pattern = Zelk::IO::to_native_path(Zelk::IO::combine_path(folder, L"." + name + L".XXXXXX"));
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_lock = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (m_lock < 0)
        raise_system(L"::mkstemp", pattern, errno);
    m_temporary = Zelk::IO::from_native_path(buffer.data());
    ::flock(m_lock, LOCK_EX);
}

SafeFileReplace::~SafeFileReplace()
{
    if (!m_committed)
        discard();
    release_lock();
}

void SafeFileReplace::release_lock()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

void SafeFileReplace::discard()
{
    if (!m_temporary.empty() && !m_committed)
        ::unlink(Zelk::IO::to_native_path(m_temporary).c_str());
    release_lock();
}

void SafeFileReplace::commit()
{
    const std::string temporary = Zelk::IO::to_native_path(m_temporary);
    const std::string target = Zelk::IO::to_native_path(m_target);
    const int file = ::open(temporary.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        raise_system(L"::open", temporary, errno);
    struct stat existing;
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? (existing.st_mode & 07777)
                            : (0666 & ~current_umask());
    if (::fchmod(file, mode) != 0 || ::fsync(file) != 0)
    {
        const int error = errno;
        ::close(file);
        raise_system(L"::fsync", temporary, error);
    }
    if (::close(file) != 0)
        raise_system(L"::close", temporary, errno);
    Zelk::IO::ReplacementFile::check_replaceable(m_target);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        raise_system(L"::rename", target, errno);
    m_committed = true;
    release_lock();
    sync_folder(folder_of(target));
}

void SafeFileReplace::copy_over(const std::wstring& source, const std::wstring& target)
{
    SafeFileReplace replacement(target);
    const std::string from = Zelk::IO::to_native_path(source);
    const std::string to = Zelk::IO::to_native_path(replacement.get_temporary_path());
    const int input = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        raise_system(L"::open", from, errno);
    const int output = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (output < 0)
    {
        const int error = errno;
        ::close(input);
        raise_system(L"::open", to, error);
    }
    std::vector<char> buffer(1 << 16);
    int error = 0;
    for (;;)
    {
        const ssize_t count = ::read(input, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            error = count < 0 ? errno : 0;
            break;
        }
        const char* data = buffer.data();
        std::size_t left = static_cast<std::size_t>(count);
        while (left > 0 && error == 0)
        {
            const ssize_t written = ::write(output, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                error = errno;
            else
            {
                data += written;
                left -= static_cast<std::size_t>(written);
            }
        }
        if (error != 0)
            break;
    }
    ::close(input);
    if (::close(output) != 0 && error == 0)
        error = errno;
    if (error != 0)
        raise_system(L"::write", to, error);
    replacement.commit();
}

} // namespace PVN
