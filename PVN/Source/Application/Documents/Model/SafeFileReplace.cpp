#include "Application/Documents/Model/SafeFileReplace.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    static const char* const written[] = {"bmp",  "dib", "jpg", "jpeg", "jpe", "tif",
                                          "tiff", "tga", "png", "exr",  "pfm", "pvproj"};
    return std::any_of(std::begin(written), std::end(written), [&](const char* known) { return extension == known; });
}

} // namespace

void SafeFileReplace::name_target_in(Zelk::Exception& error) const
{
    if (m_temporary.empty())
        return;
    std::wstring message = error.get_message();
    bool replaced = false;
    for (std::size_t at = message.find(m_temporary); at != std::wstring::npos;
         at = message.find(m_temporary, at + m_target.size()))
    {
        message.replace(at, m_temporary.size(), m_target);
        replaced = true;
    }
    // The failure keeps its kind and its own fields; only its message (and the stack it was built at) is new.
    if (replaced)
        error = Zelk::Exception(message);
}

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
            Zelk::Kernel::log_message(Zelk::Strings::format(L"Removed the leftover temporary file '%ls'.\n",
                                                            Zelk::IO::from_native_path(native + "/" + name).c_str()));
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
    remove_leftovers(folder.empty() ? L"." : folder);
    m_file = std::make_unique<Zelk::IO::ReplacementFile>(target, rule);
    m_temporary = m_file->get_temporary_path();
}

SafeFileReplace::~SafeFileReplace()
{
    discard();
}

void SafeFileReplace::discard()
{
    if (m_file == nullptr)
        return;
    Zelk::DeferredException deferred;
    deferred.run([&] { m_file->release(); });
    m_file.reset();
}

void SafeFileReplace::commit()
{
    if (m_file == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"The replacement of '%ls' has ended.", m_target.c_str()));
    m_file->commit();
    m_file->release();
    m_file.reset();
}

void SafeFileReplace::copy_over(const std::wstring& source, const std::wstring& target)
{
    SafeFileReplace replacement(target);
    Zelk::IO::File input(source, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(input);
    std::vector<char> buffer(1 << 16);
    for (std::uint64_t left = input.get_size(); left > 0;)
    {
        const std::uint64_t count = std::min<std::uint64_t>(left, buffer.size());
        input.read(count, buffer.data());
        replacement.m_file->write(count, buffer.data());
        left -= count;
    }
    closer.close();
    replacement.commit();
}

} // namespace PVN
