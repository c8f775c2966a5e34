/*
 * Opens a project archive with minizip and gets its content out, either one named entry into
 * memory or the whole archive into a folder. Extraction runs in two passes: the first walks the
 * central directory, checks each entry and remembers where its record lies, the second jumps back
 * to those positions and streams the data to disk. Both ways of reading use the same inflating
 * loop, which hands its chunks to a callback. They also move the current entry of one shared
 * handle, so such calls on one object must not overlap.
 */
#include "Application/Documents/Model/ProjectArchive.h"

#include "Application/Documents/Model/WorkFolder.h"

#include "PVNLib/Core/Zipper.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/Utils.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace PVN
{

namespace
{

constexpr std::size_t BUFFER_SIZE = 64 * 1024;
// The host system number of Unix in the "version made by" field, whose external attributes carry a file mode.
constexpr unsigned long HOST_UNIX = 3;

[[noreturn]] void raise_failed(const wchar_t* call)
{
    throw PVNLib::Utils::ZipOperationError(Zelk::Strings::format(L"%ls failed", call));
}

std::wstring display_name(const std::string& name)
{
    std::wstring text;
    for (const unsigned char c : name)
        text += (c >= 0x20 && c < 0x7F) ? static_cast<wchar_t>(c) : L'?';
    return text;
}

[[noreturn]] void refuse(const std::string& name, const wchar_t* reason)
{
    throw Zelk::RuntimeError(
        Zelk::Strings::format(L"The project archive entry '%ls' is refused: %ls.", display_name(name).c_str(), reason));
}

// Reads the open current entry into the sink, failing once more than `limit` bytes come out.
template <class Sink>
void inflate_current(unzFile handle, const std::string& name, std::uint64_t limit, Sink&& sink)
{
    if (unzOpenCurrentFile(handle) != UNZ_OK)
        raise_failed(L"unzOpenCurrentFile");
    std::vector<std::uint8_t> buffer(BUFFER_SIZE);
    std::uint64_t total = 0;
    // Whether a refusal or the sink throws, the entry is closed before the exception leaves, or
    // the handle would keep it open. The result of that close is dropped in favour of the first
    // error.
    try
    {
        for (;;)
        {
            const int count = unzReadCurrentFile(handle, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (count == 0)
                break;
            if (count < 0)
                refuse(name, L"its data are damaged (unzReadCurrentFile failed)");
            total += static_cast<std::uint64_t>(count);
            // The test comes before the sink, so the sink never receives a byte beyond the limit:
            // with a limit of 100000, a first chunk of 65536 is passed on, and a second one of
            // that size makes 131072 and is refused whole.
            if (total > limit)
                refuse(name, L"it inflates past its declared size");
            sink(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    catch (...)
    {
        unzCloseCurrentFile(handle);
        throw;
    }
    // The checksum of the whole entry is compared here; the reader stops at the declared size, so an entry that
    // holds more fails it.
    const int closed = unzCloseCurrentFile(handle);
    if (closed == UNZ_OK)
        return;
    // Both cases arrive as a checksum error; the entry is examined again only to choose the
    // clearer message.
    if (closed == UNZ_CRCERROR && PVNLib::Utils::entry_inflates_past(handle, limit))
        refuse(name, L"it is larger than its declared size");
    refuse(name, L"its data do not match its checksum (unzCloseCurrentFile failed)");
}

} // namespace

ProjectArchive::ProjectArchive(const std::wstring& path)
{
    // The archive library only says that it failed: the reason a user can act on is found out first.
    const std::string native = Zelk::IO::to_native_path(path);
    const std::wstring name = Zelk::IO::get_file_name(path);
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer. The descriptor
    // only serves to learn the errno and the file type; minizip opens the path again by itself.
    const int probe = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"The project '%ls' cannot be opened: %ls.", name.c_str(),
                                                       Zelk::describe_read_failure(errno).c_str()));
    // Zeroed, so that after a failed fstat the mode is neither a regular file nor a folder and the
    // second message is chosen.
    struct stat status
    {
    };
    const bool regular = ::fstat(probe, &status) == 0 && S_ISREG(status.st_mode);
    const bool folder = !regular && S_ISDIR(status.st_mode);
    ::close(probe);
    if (!regular)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"The project '%ls' cannot be opened: %ls.", name.c_str(),
                                                       folder ? L"it is a folder" : L"it is not a regular file"));
    m_handle = unzOpen64(native.c_str());
    if (m_handle == nullptr)
        throw Zelk::RuntimeError(Zelk::Strings::format(
            L"The project '%ls' cannot be opened: it is damaged or not a Parvane project.", name.c_str()));
}

ProjectArchive::~ProjectArchive()
{
    // A failure to close is ignored here, as a destructor must not throw; calling close() first
    // gets it reported.
    if (m_handle != nullptr)
        unzClose(static_cast<unzFile>(m_handle));
}

void ProjectArchive::close()
{
    if (m_handle == nullptr)
        return;
    // The member is emptied before the call, so a throw from here cannot make the destructor close
    // the same handle twice.
    void* handle = m_handle;
    m_handle = nullptr;
    if (unzClose(static_cast<unzFile>(handle)) != UNZ_OK)
        raise_failed(L"unzClose");
}

bool ProjectArchive::is_safe_name(const std::string& name, std::size_t max_bytes, int max_depth)
{
    if (name.empty() || name.size() > max_bytes || name.front() == '/')
        return false;
    int depth = 0;
    std::size_t start = 0;
    // One trailing slash marks a folder and is left out of the parts: for "a/b/" the end is 3 and
    // the parts are "a" and "b". For "a//" the end is 2, and because the loop runs while start <=
    // end, it still visits the empty part there and refuses it.
    const std::size_t end_of_name = name.back() == '/' ? name.size() - 1 : name.size();
    while (start <= end_of_name)
    {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos || end > end_of_name)
            end = end_of_name;
        const std::string part = name.substr(start, end - start);
        // The file name counts towards the depth too, so "a/b/c.txt" needs a max_depth of at least
        // 3.
        if (part.empty() || part == "." || part == ".." || part.size() > 255 || ++depth > max_depth)
            return false;
        for (const unsigned char c : part)
            if (c < 0x20 || c == 0x7F || c == '\\')
                return false;
        start = end + 1;
    }
    return true;
}

std::vector<ProjectArchive::Entry> ProjectArchive::check_entries(const Limits& limits)
{
    unzFile handle = static_cast<unzFile>(m_handle);
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    int status = unzGoToFirstFile(handle);
    while (status == UNZ_OK)
    {
        if (entries.size() >= limits.max_entries)
            throw Zelk::RuntimeError(Zelk::Strings::format(L"The project archive holds more than %llu entries.",
                                                           static_cast<unsigned long long>(limits.max_entries)));
        unz_file_info64 info;
        std::memset(&info, 0, sizeof(info));
        // The first call fetches the name's length without the name, so that it is capped before a
        // buffer of that size is allocated; the second call fills the buffer.
        if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            raise_failed(L"unzGetCurrentFileInfo64");
        if (info.size_filename > limits.max_name_bytes)
            refuse(std::string("(long name)"), L"its name is too long");
        // The extra zero byte terminates the name, which lets the strlen comparison below find a
        // NUL inside it: the text then ends before size_filename.
        std::vector<char> raw(info.size_filename + 1, 0);
        if (unzGetCurrentFileInfo64(handle, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            raise_failed(L"unzGetCurrentFileInfo64");
        Entry entry;
        unz64_file_pos position;
        if (unzGetFilePos64(handle, &position) != UNZ_OK)
            raise_failed(L"unzGetFilePos64");
        entry.directory_offset = position.pos_in_zip_directory;
        entry.file_number = position.num_of_file;
        entry.name.assign(raw.data(), info.size_filename);
        if (std::strlen(raw.data()) != info.size_filename)
            refuse(entry.name, L"its name holds a NUL character");
        if (!is_safe_name(entry.name, limits.max_name_bytes, limits.max_depth))
            refuse(entry.name, L"its name leaves the project folder or is not a plain path");
        if ((info.flag & 1) != 0)
            refuse(entry.name, L"it is encrypted");
        if ((info.version >> 8) == HOST_UNIX)
        {
            // The upper 16 bits hold the Unix mode: a symbolic link with mode 0120777 masks to
            // 0120000 and is refused. A type of 0 means that none was stored, and it passes.
            const unsigned long mode = (info.external_fa >> 16) & S_IFMT;
            if (mode != 0 && mode != S_IFREG && mode != S_IFDIR)
                refuse(entry.name, L"it is not a regular file");
        }
        // Calling back() needs a name that is not empty, which is_safe_name has ensured.
        entry.directory = entry.name.back() == '/';
        entry.size = info.uncompressed_size;
        if (entry.directory && entry.size != 0)
            refuse(entry.name, L"a folder entry holds data");
        if (entry.size > limits.max_entry_size)
            refuse(entry.name, L"it is too large");
        // The sum is tested after each addition of an already capped size, so with the default
        // limits it stays within 20 GiB and cannot wrap.
        total += entry.size;
        if (total > limits.max_total_size)
            throw Zelk::RuntimeError(L"The project archive's content is too large.");
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(handle);
    }
    // The loop also ends on an error; without this test a damaged directory would pass for a
    // shorter archive.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        raise_failed(L"unzGoToNextFile");
    return entries;
}

// Expects an entry that check_entries has passed, as the name is joined to the folder without
// another check of its parts.
void ProjectArchive::extract_entry(const Entry& entry, const std::wstring& folder)
{
    const std::wstring relative = Zelk::Strings::from_utf8(entry.name);
    const std::wstring path = Zelk::IO::combine_path(folder, relative);
    if (entry.directory)
    {
        WorkFolder::create(path, folder);
        return;
    }
    std::wstring parent;
    std::wstring file_name;
    Zelk::IO::split_path(path, parent, file_name);
    // An archive may list a file without an entry for its folder, so the parent is created first.
    WorkFolder::create(parent, folder);

    unzFile handle = static_cast<unzFile>(m_handle);
    const unz64_file_pos position{entry.directory_offset, entry.file_number};
    if (unzGoToFilePos64(handle, &position) != UNZ_OK)
        raise_failed(L"unzGoToFilePos64");
    const std::string native = Zelk::IO::to_native_path(path);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_TRUNC
    // lets an entry with a repeated name replace the content written earlier.
    const int file = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        throw Zelk::SystemCallError(Zelk::Strings::format(L"::open(path '%ls')", path.c_str()), errno);
    try
    {
        inflate_current(handle, entry.name, entry.size, [&](const std::uint8_t* data, std::size_t size) {
            while (size > 0)
            {
                // A write may take fewer bytes than asked, so the remainder is offered again; a
                // call interrupted by a signal is repeated.
                const ssize_t written = ::write(file, data, size);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    throw Zelk::SystemCallError(Zelk::Strings::format(L"::write(path '%ls')", path.c_str()), errno);
                }
                data += written;
                size -= static_cast<std::size_t>(written);
            }
        });
    }
    catch (...)
    {
        ::close(file);
        throw;
    }
    // Some file systems report a failed write only on closing, so the result counts here, unlike
    // in the handler above, where an error is already on its way.
    if (::close(file) != 0)
        throw Zelk::SystemCallError(Zelk::Strings::format(L"::close(path '%ls')", path.c_str()), errno);
}

void ProjectArchive::extract_all(const std::wstring& folder, const Limits& limits)
{
    const std::vector<Entry> entries = check_entries(limits);
    std::uint64_t total = 0;
    for (const Entry& entry : entries)
        total += entry.size;
    struct statvfs space;
    // The free space is a count of blocks times their size: 1000 blocks of 4096 bytes give
    // 4096000, so 5000000 declared bytes are refused. When statvfs itself fails the test is
    // skipped, and a full disk shows up later as a write error.
    if (::statvfs(Zelk::IO::to_native_path(folder).c_str(), &space) == 0 &&
        total > static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize)
        throw Zelk::RuntimeError(L"There is not enough free space for the project's files.");
    for (const Entry& entry : entries)
        extract_entry(entry, folder);
}

std::vector<std::uint8_t> ProjectArchive::read_entry(const std::string& name, std::uint64_t max_size)
{
    unzFile handle = static_cast<unzFile>(m_handle);
    // The 1 asks for a case-sensitive comparison of the names.
    if (unzLocateFile(handle, name.c_str(), 1) != UNZ_OK)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"The project archive has no entry '%ls'.", display_name(name).c_str()));
    unz_file_info64 info;
    std::memset(&info, 0, sizeof(info));
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        raise_failed(L"unzGetCurrentFileInfo64");
    if (info.uncompressed_size > max_size)
        refuse(name, L"it is too large");
    std::vector<std::uint8_t> bytes;
    // The declared size has passed the max_size test, so it bounds both this reservation and the
    // inflating below.
    bytes.reserve(static_cast<std::size_t>(info.uncompressed_size));
    inflate_current(handle, name, info.uncompressed_size,
                    [&](const std::uint8_t* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); });
    return bytes;
}

} // namespace PVN
