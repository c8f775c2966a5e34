// A file's new content written beside it and renamed into place.
#include "Zelk_IO/ReplacementFile.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/FlushBatch.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::IO
{

namespace
{

// A device or a FIFO renamed over would stop being what other programs rely on (a test once replaced
// /dev/full): only a regular file, a link (itself replaced, never what it points to) or nothing is replaced.
void refuse_special_target(const std::string& native, const std::wstring& path)
{
    struct stat status {};
    if (::lstat(native.c_str(), &status) != 0)
        return;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        throw NotRegularFile(Zelk::Strings::format(L"Cannot replace '%ls': it is not a regular file.", path.c_str()));
}

// The process's file-creation mask, read without changing it (umask(2) would change it for every thread).
mode_t current_umask()
{
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status == -1)
        return 022;
    char text[4096];
    const ssize_t count = ::read(status, text, sizeof(text) - 1);
    ::close(status);
    if (count <= 0)
        return 022;
    text[count] = '\0';
    const char* line = std::strstr(text, "Umask:");
    return line != nullptr ? static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) : 022;
}

}  // namespace

void ReplacementFile::commit_with_user_permissions()
{
    if (m_temporary.empty())
        return;
    struct stat existing {};
    const std::string target = to_native_path(get_path());
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777)
                                                                                           : (0666 & ~current_umask());
    if (::fchmod(get_descriptor(), mode) != 0) {
        const int code = errno;
        discard_temporary();
        Detail::raise_call_error<Zelk::SystemCallError>(code, L"%ls(file '%ls')", L"::fchmod", get_path().c_str());
    }
    commit();
}

void ReplacementFile::check_replaceable(const std::wstring& path)
{
    refuse_special_target(to_native_path(path), path);
}

ReplacementFile::Temporary ReplacementFile::create_temporary(const std::wstring& path)
{
    // A path without a file name names no file to replace (and would put the temporary file elsewhere).
    if (path.empty() || path.back() == L'/')
        throw FileNotFound(Zelk::Strings::format(L"File '%ls' not found.", path.c_str()));
    refuse_special_target(to_native_path(path), path);
    Temporary temporary{to_native_path(path) + ".XXXXXX"};
    temporary.descriptor = ::mkostemp(temporary.native.data(), O_CLOEXEC);
    if (temporary.descriptor == -1)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::mkostemp(file '%ls')", path.c_str());
    return temporary;
}

ReplacementFile::ReplacementFile(const std::wstring& path) : ReplacementFile(path, create_temporary(path)) {}

ReplacementFile::ReplacementFile(const std::wstring& path, Temporary temporary)
    : File(path, OpenDescriptor{temporary.descriptor}), m_temporary(std::move(temporary.native))
{
}

ReplacementFile::~ReplacementFile()
{
    prepare_destruction();
}

void ReplacementFile::discard_temporary() noexcept
{
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

void ReplacementFile::commit()
{
    rename_into_place(true);
}

void ReplacementFile::commit_unflushed()
{
    rename_into_place(false);
}

void ReplacementFile::rename_into_place(bool flush)
{
    if (m_temporary.empty())
        return;
    const int descriptor = get_descriptor();
    const auto fail = [&](const wchar_t* call, int code) {
        discard_temporary();
        Detail::raise_call_error<Zelk::SystemCallError>(code, L"%ls(file '%ls')", call, get_path().c_str());
    };
    FlushBatch* batch = flush ? FlushBatch::current() : nullptr;
    if (batch != nullptr) {
        try {
            batch->add(descriptor, get_path());
        } catch (...) {
            discard_temporary();
            throw;
        }
    } else if (flush && Detail::retry_on_interrupt([&] { return ::fsync(descriptor); }) != 0) {
        fail(L"::fsync", errno);
    }
    const std::string target = to_native_path(get_path());
    try {
        refuse_special_target(target, get_path());
    } catch (...) {
        discard_temporary();
        throw;
    }
    if (::rename(m_temporary.c_str(), target.c_str()) != 0)
        fail(L"::rename", errno);
    m_temporary.clear();
}

void ReplacementFile::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { File::release(); });
    discard_temporary();
    deferred.raise_if_any();
}

void ReplacementFile::dispose()
{
    File::dispose();
    discard_temporary();
}

namespace
{

void write_replacement(const std::wstring& path, const void* data, std::uint64_t size, bool flush)
{
    ReplacementFile file(path);
    StreamCloser closer(file);
    file.write(size, data);
    if (flush)
        file.commit();
    else
        file.commit_unflushed();
    closer.close();
}

}  // namespace

// Declared in Utils.h, beside the other file operations.
void replace_file_contents(const std::wstring& path, const void* data, std::uint64_t size)
{
    write_replacement(path, data, size, true);
}

void replace_cache_file_contents(const std::wstring& path, const void* data, std::uint64_t size)
{
    write_replacement(path, data, size, false);
}

}  // namespace Zelk::IO
