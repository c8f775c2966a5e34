// Durable file replacements of one step flushed together.
#include "Zelk_IO/FlushBatch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::IO
{

namespace
{

// Gathers one duplicated descriptor per file system and syncs each of them once. The thread's open
// batch is a thread-local pointer that the constructor replaces and the destructor puts back, so
// batches must end in reverse order of creation, on their own thread.
thread_local FlushBatch* open_batch = nullptr;

} // namespace

FlushBatch::FlushBatch() : m_outer(open_batch)
{
    open_batch = this;
}

FlushBatch::~FlushBatch()
{
    open_batch = m_outer;
    for (const FileSystem& file_system : m_file_systems)
        ::syncfs(file_system.descriptor);
    close_all();
}

FlushBatch* FlushBatch::current()
{
    return open_batch;
}

void FlushBatch::add(int descriptor, const std::wstring& path)
{
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::fstat(file '%ls')", path.c_str());
    for (const FileSystem& file_system : m_file_systems)
        if (file_system.device == status.st_dev)
            return;
    // The duplicate stays open after the caller closes its own descriptor, so the later sync still
    // has a handle.
    const int kept = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (kept == -1)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::fcntl(file '%ls', F_DUPFD_CLOEXEC)", path.c_str());
    m_file_systems.push_back({status.st_dev, kept, path});
}

void FlushBatch::flush()
{
    int failure = 0;
    std::wstring failed;
    // A failure does not stop the loop: the remaining file systems are still synced, and the first
    // error is reported.
    for (const FileSystem& file_system : m_file_systems)
        if (::syncfs(file_system.descriptor) != 0 && failure == 0)
        {
            failure = errno;
            failed = file_system.path;
        }
    // Emptying the list before the throw keeps the destructor from syncing again.
    close_all();
    if (failure != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(failure, L"::syncfs(file '%ls')", failed.c_str());
}

void FlushBatch::close_all() noexcept
{
    for (const FileSystem& file_system : m_file_systems)
        ::close(file_system.descriptor);
    m_file_systems.clear();
}

} // namespace Zelk::IO
