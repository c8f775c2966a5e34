// A file's new content written beside it and renamed into place.
#include "Zelk_IO/ReplacementFile.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/FlushBatch.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/TerminationCleanup.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    struct stat status
    {
    };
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

// The folder's entry on the disk too; a folder that cannot be opened or flushed leaves the rename as it is.
void flush_folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0)
    {
        ::fsync(directory);
        ::close(directory);
    }
}

} // namespace

void ReplacementFile::check_replaceable(const std::wstring& path)
{
    refuse_special_target(to_native_path(path), path);
}

ReplacementFile::Temporary ReplacementFile::create_temporary(const std::wstring& path, ReplacementTemporary where)
{
    // A path without a file name names no file to replace (and would put the temporary file elsewhere).
    if (path.empty() || path.back() == L'/')
        throw FileNotFound(Zelk::Strings::format(L"File '%ls' not found.", path.c_str()));
    const std::string native = to_native_path(path);
    refuse_special_target(native, path);
    Temporary temporary;
    if (where == ReplacementTemporary::hidden_locked)
    {
        const std::size_t slash = native.rfind('/');
        const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
        temporary.native = native.substr(0, name) + "." + native.substr(name) + ".XXXXXX";
    }
    else
    {
        temporary.native = native + ".XXXXXX";
    }
    temporary.descriptor = TerminationCleanup::create_remembered(temporary.native, O_CLOEXEC, temporary.cleanup_token);
    if (temporary.descriptor == -1)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::mkostemp(file '%ls')", path.c_str());
    // Nobody else has the file yet, so the lock is had at once; it ends when the descriptor is closed.
    if (where == ReplacementTemporary::hidden_locked)
        ::flock(temporary.descriptor, LOCK_EX);
    return temporary;
}

ReplacementFile::ReplacementFile(const std::wstring& path, ReplacementRule rule)
    : ReplacementFile(path, rule, create_temporary(path, rule.temporary))
{
}

ReplacementFile::ReplacementFile(const std::wstring& path, ReplacementRule rule, Temporary temporary)
    : File(path, OpenDescriptor{temporary.descriptor}), m_rule(rule), m_temporary(std::move(temporary.native)),
      m_created(m_temporary), m_cleanup_token(temporary.cleanup_token)
{
}

std::wstring ReplacementFile::get_temporary_path() const
{
    return from_native_path(m_created);
}

ReplacementFile::~ReplacementFile()
{
    prepare_destruction();
}

void ReplacementFile::discard_temporary() noexcept
{
    if (!m_temporary.empty())
    {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    TerminationCleanup::forget(m_cleanup_token);
    m_cleanup_token = -1;
}

void ReplacementFile::commit()
{
    rename_into_place(true);
}

void ReplacementFile::commit_unflushed()
{
    rename_into_place(false);
}

void ReplacementFile::apply_permissions()
{
    if (m_rule.permissions == ReplacementPermissions::owner_only)
        return;
    struct stat existing
    {
    };
    const std::string target = to_native_path(get_path());
    mode_t mode = 0600;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    else if (m_rule.permissions == ReplacementPermissions::kept_or_user_mask)
        mode = 0666 & ~current_umask();
    if (::fchmod(get_descriptor(), mode) != 0)
    {
        const int code = errno;
        discard_temporary();
        Detail::raise_call_error<Zelk::SystemCallError>(code, L"%ls(file '%ls')", L"::fchmod", get_path().c_str());
    }
}

void ReplacementFile::rename_into_place(bool flush)
{
    if (m_temporary.empty())
        return;
    apply_permissions();
    const int descriptor = get_descriptor();
    const auto fail = [&](const wchar_t* call, int code) {
        discard_temporary();
        Detail::raise_call_error<Zelk::SystemCallError>(code, L"%ls(file '%ls')", call, get_path().c_str());
    };
    FlushBatch* batch = flush ? FlushBatch::current() : nullptr;
    if (batch != nullptr)
    {
        try
        {
            batch->add(descriptor, get_path());
        }
        catch (...)
        {
            discard_temporary();
            throw;
        }
    }
    else if (flush && Detail::retry_on_interrupt([&] { return ::fsync(descriptor); }) != 0)
    {
        fail(L"::fsync", errno);
    }
    const std::string target = to_native_path(get_path());
    try
    {
        refuse_special_target(target, get_path());
    }
    catch (...)
    {
        discard_temporary();
        throw;
    }
    if (::rename(m_temporary.c_str(), target.c_str()) != 0)
        fail(L"::rename", errno);
    m_temporary.clear();
    TerminationCleanup::forget(m_cleanup_token);
    m_cleanup_token = -1;
    if (flush && batch == nullptr && m_rule.flush_folder)
        flush_folder_of(target);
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

} // namespace

// Declared in Utils.h, beside the other file operations.
void replace_file_contents(const std::wstring& path, const void* data, std::uint64_t size)
{
    write_replacement(path, data, size, true);
}

void replace_cache_file_contents(const std::wstring& path, const void* data, std::uint64_t size)
{
    write_replacement(path, data, size, false);
}

} // namespace Zelk::IO
