#include "Application/Documents/Model/SafeFileReplace.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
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

} // namespace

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
    m_temporary = create_temporary_file(folder, L"." + name + L".");
}

SafeFileReplace::~SafeFileReplace()
{
    if (!m_committed)
        discard();
}

void SafeFileReplace::discard()
{
    if (!m_temporary.empty() && !m_committed)
        ::unlink(Zelk::IO::to_native_path(m_temporary).c_str());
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
