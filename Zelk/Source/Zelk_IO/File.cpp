// Unbuffered file stream over a POSIX descriptor.
#include "Zelk_IO/File.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zelk::IO
{

using Zelk::Strings::format;

class File::Implementation : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    Implementation(const std::wstring& path, int mode);
    Implementation(const std::wstring& path, int descriptor, bool writable)
        : m_path(path), m_descriptor(descriptor), m_writable(writable)
    {
    }
    ~Implementation() override { prepare_destruction(); }

    void release() override;
    void dispose() override;

    int get_descriptor() const;
    void read(std::uint64_t size, void* buffer);
    void write(std::uint64_t size, const void* data);
    std::uint64_t get_size() const;
    std::int64_t get_position() const;
    std::int64_t seek(std::int64_t offset, int method);
    std::uint64_t get_modification_time() const;

    std::wstring m_path;
    int m_descriptor = -1;
    bool m_writable = false;
};

File::Implementation::Implementation(const std::wstring& path, int mode) : m_path(path)
{
    if (static_cast<unsigned>(mode) >= 3)
        throw Zelk::ArgumentError(format(L"Invalid file access mode %i for file '%ls'.", mode, path.c_str()));
    m_writable = (mode != 0);
    if (m_writable)
        Zelk::OS::ignore_write_signal(SIGXFSZ);

    const std::string native = to_native_path(path);
    int flags = O_CLOEXEC;
    mode_t permissions = 0;
    switch (mode)
    {
    case 0:
        // A FIFO would block the open until a writer appears: nothing waits, and only a regular file is kept.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case 1:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        permissions = 0600;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    const int descriptor = Detail::retry_on_interrupt([&] { return ::open(native.c_str(), flags, permissions); });
    if (descriptor == -1)
    {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR || code == ENODEV)
            throw FileNotFound(format(L"File '%ls' not found.", path.c_str()));
        throw Zelk::SystemCallError(format(L"::open(file '%ls')", path.c_str()), code);
    }
    m_descriptor = descriptor;
    if (mode == 0)
    {
        try
        {
            get_size(); // refuses anything but a regular file
            const int status_flags = ::fcntl(descriptor, F_GETFL);
            if (status_flags == -1 || ::fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK) == -1)
                Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::fcntl(descriptor %i, file '%ls')",
                                                                descriptor, path.c_str());
        }
        catch (...)
        {
            Detail::close_descriptor_silently(m_descriptor);
            throw;
        }
    }
}

void File::Implementation::release()
{
    const int descriptor = m_descriptor;
    if (const int code = Detail::close_descriptor(m_descriptor); code != 0)
    {
        Zelk::Object::release();
        throw Zelk::SystemCallError(format(L"::close(descriptor %i, file '%ls')", descriptor, m_path.c_str()), code);
    }
    Zelk::Object::release();
}

void File::Implementation::dispose()
{
    Detail::close_descriptor_silently(m_descriptor);
}

int File::Implementation::get_descriptor() const
{
    return Detail::check_descriptor(m_descriptor, L"file", m_path);
}

namespace
{

// The most bytes one read or write call transfers on this platform (Linux caps every transfer there); a larger
// request takes one call per such part.
constexpr std::uint64_t most_bytes_per_call = 0x7FFFF000;

} // namespace

void File::Implementation::read(std::uint64_t size, void* buffer)
{
    if (size == 0)
        return;
    const int descriptor = get_descriptor();
    auto* place = static_cast<std::uint8_t*>(buffer);
    for (std::uint64_t done = 0; done < size;)
    {
        const std::uint64_t part = std::min(size - done, most_bytes_per_call);
        const ssize_t result = Detail::retry_on_interrupt([&] { return ::read(descriptor, place + done, part); });
        // No retry for a short read: end of file or fewer bytes fail as an error does.
        if (result < 0 || static_cast<std::uint64_t>(result) != part)
        {
            if (result >= 0)
                errno = 0;
            Detail::raise_call_error<IOError>(errno, L"::read(descriptor %i, size %llu, file '%ls')", descriptor,
                                              static_cast<unsigned long long>(size), m_path.c_str());
        }
        done += part;
    }
}

void File::Implementation::write(std::uint64_t size, const void* data)
{
    if (size == 0)
        return;
    if (!m_writable)
        throw InvalidFileAccessMode(format(L"Invalid file access mode for writing to file '%ls'.", m_path.c_str()));
    const int descriptor = get_descriptor();
    const auto* place = static_cast<const std::uint8_t*>(data);
    // One call per largest transfer; a call that stores fewer bytes than it was given (the disk filled up, a
    // file-size limit) fails the write with E2BIG and the count stored, without trying the rest.
    for (std::uint64_t done = 0; done < size;)
    {
        const std::uint64_t part = std::min(size - done, most_bytes_per_call);
        const ssize_t result = Detail::retry_on_interrupt([&] { return ::write(descriptor, place + done, part); });
        if (result == -1 && done == 0)
            Detail::raise_call_error<IOError>(errno, L"::write(descriptor %i, size %llu, file '%ls')", descriptor,
                                              static_cast<unsigned long long>(size), m_path.c_str());
        if (result < 0 || static_cast<std::uint64_t>(result) != part)
        {
            if (result >= 0)
            {
                errno = E2BIG;
                done += static_cast<std::uint64_t>(result);
            }
            Detail::raise_call_error<IOError>(errno, L"::write(descriptor %i, size %llu, file '%ls') wrote %llu.",
                                              descriptor, static_cast<unsigned long long>(size), m_path.c_str(),
                                              static_cast<unsigned long long>(done));
        }
        done += part;
    }
}

std::uint64_t File::Implementation::get_size() const
{
    const int descriptor = get_descriptor();
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::fstat(descriptor %i, file '%ls')", descriptor,
                                                        m_path.c_str());
    if (!S_ISREG(status.st_mode))
        throw Zelk::RuntimeError(format(L"Unexpected mode %i for file '%ls' (descriptor %i).",
                                        static_cast<int>(status.st_mode), m_path.c_str(), descriptor));
    return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t File::Implementation::get_position() const
{
    const int descriptor = get_descriptor();
    const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position == -1)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::lseek(descriptor %i, get pointer, file '%ls')",
                                                        descriptor, m_path.c_str());
    return position;
}

std::int64_t File::Implementation::seek(std::int64_t offset, int method)
{
    if (static_cast<unsigned>(method) >= 3)
        throw Zelk::ArgumentError(format(L"Invalid seek method %i for file '%ls'.", method, m_path.c_str()));
    const int descriptor = get_descriptor();
    static constexpr int origins[] = {SEEK_SET, SEEK_END, SEEK_CUR};
    const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), origins[method]);
    if (position == -1)
        Detail::raise_call_error<SeekError>(errno, L"::lseek(descriptor %i, offset %lli, method %i, file '%ls')",
                                            descriptor, static_cast<long long>(offset), method, m_path.c_str());
    return position;
}

std::uint64_t File::Implementation::get_modification_time() const
{
    const int descriptor = get_descriptor();
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::fstat(file '%ls')", m_path.c_str());
    return static_cast<std::uint64_t>(Zelk::OS::unix_time_to_file_time(status.st_mtime));
}

// ---- File ----

File::File(const std::wstring& path, int mode) : m_implementation(new Implementation(path, mode))
{
}

File::File(const std::wstring& path, OpenDescriptor open)
{
    try
    {
        m_implementation = new Implementation(path, open.descriptor, true);
    }
    catch (...)
    {
        Detail::close_descriptor_silently(open.descriptor);
        throw;
    }
    Zelk::OS::ignore_write_signal(SIGXFSZ);
}

File::~File()
{
    prepare_destruction();
}

std::wstring File::get_description() const
{
    return format(L"file '%ls'", get_path().c_str());
}

void File::read(std::uint64_t size, void* buffer)
{
    if (size == 0)
        return;
    m_implementation->read(size, buffer);
}

void File::write(std::uint64_t size, const void* data)
{
    if (size == 0)
        return;
    m_implementation->write(size, data);
}

std::uint64_t File::get_size() const
{
    return m_implementation->get_size();
}

std::int64_t File::get_position() const
{
    return m_implementation->get_position();
}

std::int64_t File::seek(std::int64_t offset, int method)
{
    return m_implementation->seek(offset, method);
}

int File::get_descriptor() const
{
    return m_implementation->get_descriptor();
}

const std::wstring& File::get_path() const
{
    return m_implementation->m_path;
}

bool File::is_writable() const
{
    return m_implementation->m_writable;
}

std::uint64_t File::get_modification_time() const
{
    return m_implementation->get_modification_time();
}

void File::release()
{
    Zelk::DeferredException deferred;
    if (m_implementation != nullptr && m_implementation->get_release_count() == 0)
        deferred.run([&] { m_implementation->release(); });
    Stream::release();
    deferred.raise_if_any();
}

void File::dispose()
{
    Detail::destroy_implementation(m_implementation);
}

} // namespace Zelk::IO
