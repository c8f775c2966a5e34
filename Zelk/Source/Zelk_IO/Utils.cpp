// Paths, folders and file-system helpers.
#include "Zelk_IO/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/FlushBatch.h"
#include "Zelk_Core/Log.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_Platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <limits>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zelk::IO
{

using Zelk::Strings::format;

namespace
{

// ENOTDIR belongs here because a path that goes through a file, such as "a/b" where "a" is a file,
// cannot name a node either.
bool is_missing_node_error(int code)
{
    return code == ENOENT || code == ENOTDIR || code == ENODEV;
}

// Only the whole seconds of the modification time are used, so two changes within the same second
// give the same time.
std::uint64_t file_time_of(const struct stat& status)
{
    return static_cast<std::uint64_t>(Zelk::OS::unix_time_to_file_time(status.st_mtime));
}

// Links get no type of their own. Callers that pass the mode from `stat` see the type of the
// link's target; devices, FIFOs and sockets become `type_other`.
int node_type_of(mode_t mode)
{
    if (S_ISREG(mode))
        return NodeInfo::type_file;
    if (S_ISDIR(mode))
        return NodeInfo::type_directory;
    return NodeInfo::type_other;
}

// The user database comes first and HOME is only the fallback. Either is taken only when it is an
// absolute path; an empty result means that there is no usable home folder, which callers must
// check.
std::string home_folder()
{
    // `getpwuid_r` puts the strings that `entry` points to into this buffer, so it must live until
    // `pw_dir` has been copied into the result.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    return std::string();
}

// ERANGE means that the buffer is too small, so it grows by 1024 bytes and the call is repeated.
// Any other error, such as a current folder that has been deleted, is thrown.
std::string current_folder()
{
    std::vector<char> buffer(1024);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            throw Zelk::SystemCallError(L"::getcwd");
        buffer.resize(buffer.size() + 1024);
    }
}

// Escapes the characters glob treats specially so that they match only themselves.
std::string escape_glob(const std::string& text)
{
    // A folder named "a[1]" becomes "a\[1\]"; unescaped, glob would look for "a1" instead.
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']')
            result += '\\';
        result += c;
    }
    return result;
}

// Error code of the first failing folder read of the current glob call.
thread_local int glob_error_code = 0;

int record_glob_error(const char*, int code)
{
    // Only the first error is kept, as it is the one that get_node_list reports. That function
    // also resets the variable before each glob call, since it outlives the call.
    if (glob_error_code == 0)
        glob_error_code = code;
    return 1; // stop: the listing is reported as failed
}

// Owns the memory that glob allocates for its matches. Copying is disabled because two owners
// would free the same list twice.
class GlobResult
{
public:
    // Zeroed at once, so that the destructor's `globfree` has a valid empty structure even when
    // glob was never reached or found nothing.
    GlobResult() { std::memset(&m_result, 0, sizeof(m_result)); }
    ~GlobResult() { ::globfree(&m_result); }
    GlobResult(const GlobResult&) = delete;
    GlobResult& operator=(const GlobResult&) = delete;
    glob_t* get() { return &m_result; }

private:
    glob_t m_result;
};

// Owns an open folder stream, which must not be null: callers check the result of opening first.
// Closing the stream also closes the descriptor under it, so nobody else may close that one.
class DirectoryHandle
{
public:
    explicit DirectoryHandle(DIR* directory) : m_directory(directory) {}
    ~DirectoryHandle() { ::closedir(m_directory); }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DIR* get() const { return m_directory; }

private:
    DIR* m_directory;
};

} // namespace

// ---- Path text ----

std::wstring get_path_separator()
{
    return L"/";
}

bool is_absolute_path(const std::wstring& path)
{
    return !path.empty() && path[0] == L'/';
}

// An absolute name wins over the folder, and an empty part yields the other one. Otherwise exactly
// one separator is put in where the folder has none: "a" and "b" give "a/b", as do "a/" and "b".
std::wstring combine_path(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    if (name[0] == L'/')
        return name;
    if (folder.back() == L'/')
        return folder + name;
    return folder + L"/" + name;
}

// The folder keeps its trailing separator, so folder and name put together give the path again:
// "/a/b/" splits into "/a/" and "b", "b" into "" and "b", and "/" into "/" and "". Absolute paths
// are normalized first, while relative ones keep their "." and ".." segments.
void split_path(const std::wstring& path, std::wstring& folder, std::wstring& name)
{
    std::wstring text = path;
    std::wstring root;
    if (!text.empty() && text[0] == L'/')
    {
        text = get_absolute_path(text);
        root = L"/";
        if (text.compare(0, root.size(), root) != 0)
            throw Zelk::ArgumentError(
                format(L"Target path '%ls' does not start with associated root path '%ls' (path '%ls').", text.c_str(),
                       root.c_str(), path.c_str()));
    }
    text.erase(0, root.size());
    if (text.find_first_not_of(L'/') != std::wstring::npos)
    {
        // Without this, a trailing separator would be found as the last slash and the name would
        // come out empty.
        while (!text.empty() && text.back() == L'/')
            text.pop_back();
    }
    const std::size_t slash = text.rfind(L'/');
    if (slash == std::wstring::npos)
    {
        folder = root;
        name = text;
    }
    else
    {
        folder = root + text.substr(0, slash + 1);
        name = text.substr(slash + 1);
    }
}

// The last dot decides: "a.tar.gz" gives "a.tar" and "gz", and ".x" gives an empty base. Pass a
// bare name, because a dot in a folder counts too: "a.b/c" would split into "a" and "b/c". "a" and
// "a." both give "a" with an empty extension.
void split_extension(const std::wstring& name, std::wstring& base, std::wstring& extension)
{
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
    {
        base = name;
        extension.clear();
    }
    else
    {
        // Copy first: the outputs may alias the input.
        std::wstring head = name.substr(0, dot);
        std::wstring tail = name.substr(dot + 1);
        base = std::move(head);
        extension = std::move(tail);
    }
}

// Backslashes separate here too, unlike in split_path: "a/b\c" gives "c". A path that ends in a
// separator gives an empty name.
std::wstring get_file_name(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring to_forward_slashes(const std::wstring& path)
{
    std::wstring result = path;
    for (wchar_t& c : result)
    {
        if (c == L'\\')
            c = L'/';
    }
    return result;
}

void ensure_trailing_separator(std::wstring& path)
{
    // An empty path becomes "/", so callers that mean the current folder must not pass an empty
    // one.
    if (path.empty() || path.back() != L'/')
        path += L'/';
}

// Works on the text alone, apart from looking up the home or current folder: the path need not
// exist and links are not resolved, so ".." drops the segment written before it, even when that
// one is a link. "/a/./b/../c/" becomes "/a/c". An empty path gives the current folder.
std::wstring get_absolute_path(const std::wstring& path)
{
    std::string text = path.empty() ? std::string(".") : to_native_path(path);
    if (!text.empty() && text[0] == '~')
    {
        const std::string home = home_folder();
        // Without a home folder the tilde stays as an ordinary first segment, and the result is a
        // path below "/~". get_application_support_directory therefore checks home_folder before
        // it relies on the tilde.
        if (!home.empty())
            text = home + text.substr(1);
    }
    else if (text.empty() || text[0] != '/')
    {
        text = current_folder() + "/" + text;
    }

    const bool rooted = !text.empty() && text[0] == '/';
    std::vector<std::string> segments;
    std::size_t begin = 0;
    // `begin` may equal the size, after a trailing slash; `substr` then gives an empty segment,
    // which is dropped. The next `begin` is one past the size and ends the loop.
    while (begin <= text.size())
    {
        std::size_t end = text.find('/', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string segment = text.substr(begin, end - begin);
        if (segment.empty() || segment == ".")
        {
            // dropped
        }
        else if (segment == ".." && rooted)
        {
            // A ".." at the root has nothing to remove and is ignored, so "/../a" becomes "/a".
            if (!segments.empty())
                segments.pop_back();
        }
        else
        {
            segments.push_back(segment);
        }
        begin = end + 1;
    }

    std::string result;
    for (const std::string& segment : segments)
        result += "/" + segment;
    // Every segment was dropped, as for "/" or "/a/..": what remains is the root.
    if (result.empty())
        result = "/";
    return from_native_path(result);
}

// ---- File-system form of paths ----

// File names are bytes: they are taken as UTF-8, and bytes that are not are kept through escapes, so that every
// name the system lists can be opened, renamed and deleted again.
std::string to_native_path(const std::wstring& path)
{
    return resolve_aliases(Zelk::Strings::to_utf8_escaped(path));
}

std::wstring from_native_path(const std::string& path)
{
    return Zelk::Strings::from_utf8_escaped(path);
}

std::string resolve_aliases(const std::string& path)
{
    // This system has no alias files: symbolic links are resolved by the system itself.
    return path;
}

// ---- Single nodes ----

bool get_node_info(const std::wstring& path, NodeInfo& info)
{
    const std::string native = to_native_path(path);
    struct stat status;
    // `stat` follows links, so a link is described by what it leads to, and one that leads nowhere
    // counts as missing.
    if (::stat(native.c_str(), &status) != 0)
    {
        // Saved at once, since the calls that build the message may change errno.
        const int code = errno;
        // A path that is too long or not valid cannot name an existing node, so it is reported as
        // missing. Other errors, such as a denied access, leave the question open and are thrown.
        if (is_missing_node_error(code) || code == EINVAL || code == ENAMETOOLONG)
            return false;
        throw Zelk::SystemCallError(format(L"::stat(path '%ls')", path.c_str()), code);
    }
    std::wstring folder;
    // The name comes from the path as given, not from the target of a link; the folder part is not
    // needed here.
    split_path(path, folder, info.name);
    info.type = node_type_of(status.st_mode);
    info.time = file_time_of(status);
    return true;
}

bool file_exists(const std::wstring& path)
{
    NodeInfo info;
    // False covers both a missing node and one of another type. get_node_info must run first, as
    // it fills `info`, and its exceptions pass through: a folder that may not be searched throws
    // here rather than giving false.
    return get_node_info(path, info) && info.type == NodeInfo::type_file;
}

bool directory_exists(const std::wstring& path)
{
    NodeInfo info;
    return get_node_info(path, info) && info.type == NodeInfo::type_directory;
}

std::uint64_t get_file_time(const std::wstring& path)
{
    NodeInfo info;
    // A folder under this name is reported as not found as well, just like a missing file.
    if (!get_node_info(path, info) || info.type != NodeInfo::type_file)
        throw FileNotFound(format(L"File not found (file '%ls').", path.c_str()));
    return info.time;
}

std::uint64_t get_directory_time(const std::wstring& path)
{
    NodeInfo info;
    if (!get_node_info(path, info) || info.type != NodeInfo::type_directory)
        throw DirectoryNotFound(format(L"Directory not found (directory '%ls').", path.c_str()));
    return info.time;
}

std::uint64_t get_free_space(const std::wstring& path)
{
    std::uint64_t free_bytes = 0;
    // The platform call returns its error code rather than setting errno, with 0 for success.
    const int code = Zelk::Platform::get_volume_free_space(to_native_path(path), free_bytes);
    if (code != 0)
        throw Zelk::SystemCallError(format(L"::statvfs(path '%ls')", path.c_str()), code);
    return free_bytes;
}

// Removes a link itself, never its target. False is returned only for a tolerated missing node;
// every other failure throws, also in tolerant mode.
bool delete_file(const std::wstring& path, bool tolerant)
{
    const std::string native = to_native_path(path);
    if (::unlink(native.c_str()) == 0)
        return true;
    const int code = errno;
    if (tolerant && is_missing_node_error(code))
        return false;
    throw Zelk::SystemCallError(format(L"::unlink(path '%ls')", path.c_str()), code);
}

// Tells whether a node is the root or lies below it without a link leading elsewhere on the way.
// The text is compared first, then the resolved paths. Links in the path up to and including the
// root are accepted for nodes below it, because the root is resolved too.
bool is_inside_without_links(const std::wstring& path, const std::wstring& root)
{
    if (path.empty() || root.empty())
        return false;
    const std::string node = to_native_path(get_absolute_path(path));
    std::string top = to_native_path(get_absolute_path(root));
    if (node != top)
    {
        // The separator keeps a sibling with the same beginning out: "/ab" starts with "/a" but
        // not with "/a/". The root "/" already ends in one.
        if (top.back() != '/')
            top += '/';
        if (node.compare(0, top.size(), top) != 0)
            return false;
    }
    struct stat status;
    // `lstat` looks at the node itself. A missing node passes on its text alone; any other error
    // counts as outside.
    if (::lstat(node.c_str(), &status) != 0)
        return is_missing_node_error(errno);
    // This comes before the comparison with the root, so a root that is itself a link is refused
    // when it is asked about directly.
    if (S_ISLNK(status.st_mode))
        return false;
    if (node == top)
        return true;
    const auto resolve = [](const std::string& folder) {
        // With a null buffer `realpath` allocates the result, which the pointer frees. An empty
        // string stands for a path that could not be resolved.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    };
    const std::string resolved_top = resolve(top);
    const std::size_t slash = node.rfind('/');
    // For a node directly below "/" this is empty, and "/" is resolved in its place.
    const std::string folder = node.substr(0, slash);
    const std::string resolved_folder = resolve(folder.empty() ? "/" : folder);
    if (resolved_top.empty() || resolved_folder.empty())
        return false;
    // The part below the root, as written, must lead to the same place from the resolved root.
    std::string expected = resolved_top;
    // `top` ends in a separator here, which the added 1 makes up for. With top "/r/" and node
    // "/r/a/f" the folder is "/r/a": 5 is greater than 3, so "a" is appended to the resolved root.
    // If "/r/a" is a link to "/x", the resolved folder is "/x" and the comparison fails. For node
    // "/r/f", 3 is not greater than 3 and the resolved root is expected as it is.
    if (folder.size() + 1 > top.size())
    {
        if (expected.back() != '/')
            expected += '/';
        expected += folder.substr(top.size());
    }
    return resolved_folder == expected;
}

// Makes the last folder only: its parent must exist, and a node that is already there is an error.
// create_directories is the tolerant way. The process's umask reduces the 0777.
void make_directory(const std::wstring& path)
{
    if (::mkdir(to_native_path(path).c_str(), 0777) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::mkdir(path '%ls')", path.c_str());
}

// The system removes empty folders only, so the content has to go first, as in delete_directory.
void remove_directory(const std::wstring& path)
{
    if (::rmdir(to_native_path(path).c_str()) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::rmdir(path '%ls')", path.c_str());
}

// An existing target file is replaced in one step. The system refuses to rename across file
// systems, and that error is thrown like any other.
void rename(const std::wstring& source, const std::wstring& target)
{
    if (::rename(to_native_path(source).c_str(), to_native_path(target).c_str()) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::rename(source '%ls', target '%ls')", source.c_str(),
                                                        target.c_str());
}

namespace
{

// When this program started, as far as its files are concerned: the time its framework was loaded. Read
// from the coarse clock the kernel stamps files with: the precise clock runs up to a tick (more under load)
// ahead of it, so a file written just after start-up would look older than the start.
const struct timespec program_start = [] {
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

// Exactly six ASCII letters or digits, the form that mkostemp gives its suffix. A shorter text
// fails at its terminating zero, so nothing behind it is read.
bool is_temporary_suffix(const char* text)
{
    for (int i = 0; i < 6; ++i)
    {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return text[6] == '\0';
}

// Decides whether a file may be deleted, so every test must pass: the name is another name plus a
// dot and six characters, it is a regular file of this user with mode 0600, it was last changed
// before the program started, and the file it would replace exists beside it.
bool is_stale_replacement(int folder, const std::string& name)
{
    // The dot and suffix take the last seven characters, and eight is the least that leaves a name
    // before them. "a.txt.Ab12Cd" has 12 characters, so the dot is expected at 5 and the original
    // is "a.txt".
    const std::size_t dot = name.size() >= 8 ? name.size() - 7 : std::string::npos;
    if (dot == std::string::npos || name[dot] != '.' || !is_temporary_suffix(name.c_str() + dot + 1))
        return false;
    struct stat status;
    // Links are not followed, so a link is never taken for a stale file. Mode 0600 is what
    // mkostemp creates; a file whose mode was changed since is kept.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0600)
        return false;
    // Strictly older, by seconds and then by nanoseconds: a file stamped with the very time of the
    // start is kept.
    const bool older = status.st_mtim.tv_sec < program_start.tv_sec || (status.st_mtim.tv_sec == program_start.tv_sec &&
                                                                        status.st_mtim.tv_nsec < program_start.tv_nsec);
    struct stat original;
    return older && ::fstatat(folder, name.substr(0, dot).c_str(), &original, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(original.st_mode);
}

// The folder is taken over (closed here).
std::size_t remove_stale_replacements_in(int folder, const std::string& shown, int depth)
{
    // `fdopendir` takes the descriptor over, yet it stays usable for the calls relative to it
    // until `directory` closes it at the end of the function. When the call fails, the descriptor
    // is still ours to close.
    DIR* opened = ::fdopendir(folder);
    if (opened == nullptr)
    {
        ::close(folder);
        return 0;
    }
    DirectoryHandle directory(opened);
    // Names are collected first and handled after the loop, because removing entries during
    // `readdir` leaves it open whether they still show up.
    std::vector<std::string> folders;
    std::vector<std::string> stale;
    while (const struct dirent* entry = ::readdir(directory.get()))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            folders.push_back(name);
        else if (is_stale_replacement(folder, name))
            stale.push_back(name);
    }
    std::size_t removed = 0;
    for (const std::string& name : stale)
    {
        // A file that cannot be removed is neither counted nor reported; the cleanup goes on with
        // the next one.
        if (::unlinkat(folder, name.c_str(), 0) == 0)
        {
            ++removed;
            Zelk::Kernel::log_message(
                format(L"Removed the stale temporary file '%ls'.\n", from_native_path(shown + "/" + name).c_str()));
        }
    }
    // Each level keeps its folder open while the inner ones run, so the depth also bounds the open
    // descriptors: starting from 64, at most 65 folders are open at once.
    if (depth > 0)
    {
        for (const std::string& name : folders)
        {
            // Opened relative to the parent and without following links, so a folder that was
            // exchanged for a link after the listing is not entered. The called function closes
            // `inner`.
            const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner != -1)
                removed += remove_stale_replacements_in(inner, shown + "/" + name, depth - 1);
        }
    }
    return removed;
}

} // namespace

std::size_t remove_stale_replacements(const std::wstring& folder)
{
    const std::string native = to_native_path(folder);
    // Unlike the inner folders, the starting folder may itself be a link. If it cannot be opened,
    // there is nothing to clean up and no error.
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor == -1)
        return 0;
    return remove_stale_replacements_in(descriptor, native, 64);
}

// Moves the file aside and returns its new path. With suffix ".bad", "a.dat" becomes "a.dat.bad",
// or "a.dat (1).bad" when that name is taken.
std::wstring keep_unreadable_file(const std::wstring& path, const std::wstring& suffix)
{
    const std::wstring kept = make_unique_path(path, suffix);
    rename(path, kept);
    return kept;
}

void copy_file(const std::wstring& source, const std::wstring& target)
{
    File input(source, File::mode_read);
    StreamCloser input_closer(input);
    // The size is taken once: bytes appended during the copy are left out, and a file that shrinks
    // meanwhile makes the read throw.
    std::uint64_t remaining = input.get_size();
    ReplacementFile output(target);
    StreamCloser output_closer(output);

    std::vector<std::uint8_t> buffer(Zelk::OS::get_page_size());
    while (remaining > 0)
    {
        const std::uint64_t chunk = std::min<std::uint64_t>(remaining, buffer.size());
        input.read(chunk, buffer.data());
        output.write(chunk, buffer.data());
        remaining -= chunk;
    }
    // Commit only after the last byte has been written; an exception in the loop skips it.
    output.commit();
    // Closed explicitly, because `close` lets a failure through to the caller.
    output_closer.close();
    input_closer.close();
}

// Never throws for a file that cannot be read: a missing file, another node type or any failure
// gives false. False therefore means "not shown to be equal" rather than "different".
bool files_equal(const std::wstring& a, const std::wstring& b)
{
    try
    {
        if (!file_exists(a) || !file_exists(b))
            return false;
        File first(a, File::mode_read);
        StreamCloser first_closer(first);
        File second(b, File::mode_read);
        StreamCloser second_closer(second);

        std::uint64_t remaining = first.get_size();
        // Different sizes settle it without reading. Two empty files skip the loop and are equal.
        if (remaining != second.get_size())
            return false;
        const std::size_t page = Zelk::OS::get_page_size();
        std::vector<std::uint8_t> buffer_a(page);
        std::vector<std::uint8_t> buffer_b(page);
        while (remaining > 0)
        {
            const std::uint64_t chunk = std::min<std::uint64_t>(remaining, page);
            first.read(chunk, buffer_a.data());
            second.read(chunk, buffer_b.data());
            if (std::memcmp(buffer_a.data(), buffer_b.data(), static_cast<std::size_t>(chunk)) != 0)
                return false;
            remaining -= chunk;
        }
        // Still inside the try block, so a failure to close gives false as well.
        first_closer.close();
        second_closer.close();
        return true;
    }
    catch (const Zelk::Exception&)
    {
        return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// ---- Folders and trees ----

void get_node_list(const std::wstring& folder, const std::wstring& mask, int type_filter, NodeInfoList& list)
{
    // Lists what glob finds for the mask, in no particular order. By glob's rules "*" does not
    // match a leading dot, so such names appear only when the mask spells the dot out;
    // list_directory_entries returns them too.
    if (folder.empty())
        throw Zelk::ArgumentError(L"Empty node list path.");
    if (mask.empty())
        throw Zelk::ArgumentError(format(L"Empty node list mask (path '%ls').", folder.c_str()));
    // Bits outside the known filters are refused and shown in the message, rather than ignored.
    if ((type_filter & ~filter_all) != 0)
        throw Zelk::ArgumentError(format(L"Invalid node list filter types %i (path '%ls', mask '%ls').",
                                         type_filter & ~filter_all, folder.c_str(), mask.c_str()));

    // The separator joins folder and mask, and the same text is later cut off the front of each
    // match.
    std::string native_folder = to_native_path(folder);
    if (native_folder.empty() || native_folder.back() != '/')
        native_folder += '/';
    // The folder matches only itself (brackets included); the mask's wildcards stay active.
    std::string pattern = escape_glob(native_folder);
    for (const char c : to_native_path(mask))
    {
        // A backslash in the mask is doubled to stand for itself, as glob would otherwise take it
        // as an escape for the next character.
        if (c == '\\')
            pattern += '\\';
        pattern += c;
    }

    GlobResult matches;
    glob_error_code = 0;
    const int result = ::glob(pattern.c_str(), GLOB_ERR | GLOB_MARK | GLOB_NOSORT, record_glob_error, matches.get());
    // Cleared before the result is looked at, so a listing without matches returns an empty list
    // and not the caller's old entries.
    list.clear();
    if (result != 0)
    {
        // The code recorded by the callback names the folder read that failed; errno is only the
        // fallback when the callback did not run.
        const int code = glob_error_code != 0 ? glob_error_code : errno;
        // No match and a missing folder both give an empty list. Callers that must tell them apart
        // check directory_exists first.
        if (result == GLOB_NOMATCH || is_missing_node_error(code))
            return;
        throw Zelk::SystemCallError(format(L"::glob(path '%ls', mask '%ls')", folder.c_str(), mask.c_str()), code);
    }

    for (std::size_t i = 0; i < matches.get()->gl_pathc; ++i)
    {
        std::string match = matches.get()->gl_pathv[i];
        // The mark of folders goes first: a trailing '/' would make lstat follow a link to a folder.
        while (match.size() > 1 && match.back() == '/')
            match.pop_back();
        struct stat status;
        if (::lstat(match.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            // A link may lead anywhere: what it names is not part of the folder.
            Zelk::Kernel::log_message(
                format(L"Skipped the link '%ls' in a folder listing.\n", from_native_path(match).c_str()));
            continue;
        }
        if (::stat(match.c_str(), &status) != 0)
        {
            // A node that vanished since is not there.
            if (is_missing_node_error(errno))
                continue;
            Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::stat(file '%hs')", match.c_str());
        }
        const int type = node_type_of(status.st_mode);
        // `type_other` matches neither filter, so devices, FIFOs and sockets are never listed,
        // even with `filter_all`.
        if (!((type == NodeInfo::type_directory && (type_filter & filter_directories) != 0) ||
              (type == NodeInfo::type_file && (type_filter & filter_files) != 0)))
            continue;
        // Names are relative to the folder: "/a/b.txt" listed from "/a/" becomes "b.txt".
        if (match.compare(0, native_folder.size(), native_folder) == 0)
            match.erase(0, native_folder.size());
        NodeInfo info;
        info.name = from_native_path(match);
        info.type = type;
        info.time = file_time_of(status);
        list.push_back(std::move(info));
    }
}

// Reads the folder directly instead of through glob. Names with a leading dot are included, a
// folder that cannot be opened throws instead of giving an empty list, and `time` is not filled
// in. The delete functions rely on this listing, since a folder can be removed only when its
// hidden files are gone too.
void list_directory_entries(const std::wstring& folder, int type_filter, NodeInfoList& list)
{
    if (folder.empty())
        throw Zelk::ArgumentError(L"Empty node list path.");
    list.clear();
    const std::string native_folder = to_native_path(folder);
    DIR* opened = ::opendir(native_folder.c_str());
    if (opened == nullptr)
        Detail::raise_call_error<Zelk::OSCallError>(errno, L"::opendir:Cannot open specified directory %ls.",
                                                    folder.c_str());
    DirectoryHandle directory(opened);

    for (;;)
    {
        // `readdir` returns null both at the end and on failure. Only errno tells them apart, so
        // it must be zero before each call.
        errno = 0;
        const struct dirent* entry = ::readdir(directory.get());
        if (entry == nullptr)
        {
            if (errno != 0)
                Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::readdir(path '%ls')", folder.c_str());
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char kind = entry->d_type;
        if (kind == DT_UNKNOWN)
        {
            // Some file systems leave the type open: ask without following links.
            struct stat status;
            // An entry that cannot be examined, for instance because it vanished meanwhile, is
            // left out.
            if (::fstatat(::dirfd(directory.get()), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kind = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : DT_UNKNOWN;
        }
        int type = 0;
        // Links and special nodes fall through to the last branch whatever the filter is, so
        // nobody who walks this list follows a link.
        if (kind == DT_DIR && (type_filter & filter_directories) != 0)
            type = NodeInfo::type_directory;
        else if (kind == DT_REG && (type_filter & filter_files) != 0)
            type = NodeInfo::type_file;
        else
            continue;
        NodeInfo info;
        info.name = from_native_path(name);
        info.type = type;
        list.push_back(std::move(info));
    }
}

// Makes the missing folders from the root downwards, each after its parent. Folders made before a
// failure stay.
void create_directories(const std::wstring& path)
{
    if (directory_exists(path))
        return;
    const std::wstring absolute = get_absolute_path(path);
    std::wstring prefix = L"/";
    std::size_t begin = 1;
    while (begin < absolute.size())
    {
        std::size_t end = absolute.find(L'/', begin);
        // The prefix grows by one segment with its separator: for "/a/b" it is "/a/" and then
        // "/a/b". `end` points behind the separator, so the next segment starts there.
        end = (end == std::wstring::npos) ? absolute.size() : end + 1;
        prefix += absolute.substr(begin, end - begin);
        // Another process may create the same folder between the check and the call: a folder that
        // exists afterwards is what was asked for.
        if (!directory_exists(prefix) && ::mkdir(to_native_path(prefix).c_str(), 0777) != 0)
        {
            // Kept in a variable, because directory_exists makes system calls that may change
            // errno before it is reported.
            const int error = errno;
            // EEXIST is accepted only for a folder; a file of that name in the way still throws.
            if (error != EEXIST || !directory_exists(prefix))
                Detail::raise_call_error<Zelk::SystemCallError>(error, L"::mkdir(path '%ls')", prefix.c_str());
        }
        begin = end;
    }
}

namespace
{

void copy_directory_files(const std::wstring& source, const std::wstring& target, ProgressCallback callback,
                          void* argument)
{
    NodeInfoList nodes;
    // Listed before the target is created, so a new target inside the source does not turn up in
    // the listing and get copied into itself.
    get_node_list(source, L"*", filter_all, nodes);
    create_directories(target);
    copy_folder_attributes(source, target);
    for (const NodeInfo& node : nodes)
    {
        const std::wstring from = combine_path(source, node.name);
        const std::wstring to = combine_path(target, node.name);
        if (node.type == NodeInfo::type_directory)
        {
            copy_directory_files(from, to, callback, argument);
        }
        else
        {
            copy_file(from, to);
            // The callback runs once for each copied file and once for each folder after its
            // content. That makes as many calls as count_nodes counts for an unchanged source with
            // files included, which serves as the total of a progress display.
            if (callback != nullptr)
                callback(argument);
        }
    }
    if (callback != nullptr)
        callback(argument);
}

} // namespace

void copy_directory(const std::wstring& source, const std::wstring& target, ProgressCallback callback, void* argument)
{
    // A missing source is no error: nothing is copied, and the callback does not run.
    if (!directory_exists(source))
        return;
    // The copied files are flushed together, before what the caller writes next (a stamp saying the copy is
    // complete).
    FlushBatch batch;
    // An exception in here leaves the function before the flush, so a caller that gets a normal
    // return knows the flush was done.
    copy_directory_files(source, target, callback, argument);
    batch.flush();
}

void copy_directory(const std::wstring& source, const std::wstring& target)
{
    copy_directory(source, target, nullptr, nullptr);
}

bool directories_equal(const std::wstring& a, const std::wstring& b, ProgressCallback callback, void* argument)
{
    // Two missing folders are not equal either.
    if (!directory_exists(a) || !directory_exists(b))
        return false;
    NodeInfoList nodes;
    get_node_list(a, L"*", filter_all, nodes);
    // Each node listed in `a` is looked up under the same name in `b`, and the first mismatch ends
    // the walk. The callback follows only files and folders that compared equal, so a mismatch
    // means fewer calls than a full walk.
    for (const NodeInfo& node : nodes)
    {
        const std::wstring first = combine_path(a, node.name);
        const std::wstring second = combine_path(b, node.name);
        if (node.type == NodeInfo::type_directory)
        {
            if (!directories_equal(first, second, callback, argument))
                return false;
        }
        else
        {
            // A counterpart that is missing or of another type makes files_equal return false, so
            // no separate check is needed.
            if (!files_equal(first, second))
                return false;
            if (callback != nullptr)
                callback(argument);
        }
    }
    if (callback != nullptr)
        callback(argument);
    return true;
}

bool directories_equal(const std::wstring& a, const std::wstring& b)
{
    return directories_equal(a, b, nullptr, nullptr);
}

namespace
{

// Deletes the folder's files and folders, depth first; the callback follows each deleted file and each removed
// folder. Links and other nodes are not listed and stay, so the folder that holds one cannot be removed.
void delete_tree_entries(const std::wstring& folder, ProgressCallback callback, void* argument)
{
    // The whole list is read before the first deletion, so removing entries cannot disturb the
    // reading.
    NodeInfoList entries;
    list_directory_entries(folder, filter_all, entries);
    for (const NodeInfo& entry : entries)
    {
        const std::wstring path = combine_path(folder, entry.name);
        if (entry.type == NodeInfo::type_directory)
        {
            // Calls back into delete_directory, which empties the inner folder, removes it and
            // reports it.
            delete_directory(path, callback, argument);
        }
        else
        {
            // Not tolerant: a file that someone else removed since the listing makes the deletion
            // throw.
            delete_file(path, false);
            if (callback != nullptr)
                callback(argument);
        }
    }
}

} // namespace

void delete_directory(const std::wstring& folder, ProgressCallback callback, void* argument)
{
    // A link named as the folder is removed itself: entering it would delete what it leads to, and the link
    // could still not be removed as a folder.
    struct stat status;
    const std::string native = to_native_path(folder);
    // Both tests are needed: `lstat` sees the link itself, directory_exists what it leads to. A
    // link to a file or to nothing is not removed here and ends at the next check.
    if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && directory_exists(folder))
    {
        delete_file(folder, false);
        if (callback != nullptr)
            callback(argument);
        return;
    }
    // A missing folder is already the wanted result, so there is no error and no callback.
    if (!directory_exists(folder))
        return;
    // The content has to go first, since the system removes only empty folders. An exception on
    // the way leaves the folder with whatever was not deleted yet.
    delete_tree_entries(folder, callback, argument);
    remove_directory(folder);
    if (callback != nullptr)
        callback(argument);
}

void delete_directory(const std::wstring& folder)
{
    delete_directory(folder, nullptr, nullptr);
}

// Empties the folder but keeps it. A link directly inside it just stays, as the folder itself is
// not removed; a link further down makes the removal of its own folder throw.
void clear_directory(const std::wstring& folder)
{
    if (!directory_exists(folder))
        return;
    delete_tree_entries(folder, nullptr, nullptr);
}

// Empty means that get_node_list finds nothing: a missing folder counts as empty, and so does one
// that holds only links, special nodes or names with a leading dot.
bool is_directory_empty(const std::wstring& folder)
{
    NodeInfoList nodes;
    get_node_list(folder, L"*", filter_all, nodes);
    return nodes.empty();
}

std::size_t count_nodes(const std::wstring& folder, bool files_excluded)
{
    if (!directory_exists(folder))
        return 0;
    NodeInfoList nodes;
    get_node_list(folder, L"*", filter_all, nodes);
    // The folder counts itself. One with two files and an empty subfolder gives 4, or 2 with
    // `files_excluded`; a missing folder gives 0.
    std::size_t count = 1;
    for (const NodeInfo& node : nodes)
    {
        if (node.type == NodeInfo::type_directory)
            count += count_nodes(combine_path(folder, node.name), files_excluded);
        else if (!files_excluded)
            ++count;
    }
    return count;
}

// The mask selects files only, and folders are listed separately with "*". So "*.txt" also finds
// files in folders whose own names do not match: two here and three in a subfolder give 5.
std::size_t count_files(const std::wstring& folder, const std::wstring& mask)
{
    if (!directory_exists(folder))
        return 0;
    NodeInfoList nodes;
    get_node_list(folder, mask, filter_files, nodes);
    // Taken before the second listing, which clears and refills `nodes`.
    std::size_t count = nodes.size();
    get_node_list(folder, L"*", filter_directories, nodes);
    for (const NodeInfo& node : nodes)
        count += count_files(combine_path(folder, node.name), mask);
    return count;
}

void copy_folder_attributes(const std::wstring&, const std::wstring&)
{
    // Folders carry no attributes to copy on this system.
}

// ---- Unique names ----

// The place the exhausted-counter checks name in their message, the same in every build.
constexpr const char* UNIQUE_NAME_CHECK_SOURCE = "Zelk/Source/Zelk_IO/Utils";
constexpr unsigned UNIQUE_PATH_CHECK_LINE = 384;
constexpr unsigned UNIQUE_COPY_CHECK_LINE = 401;

// For "a" and ".txt" it tries "a.txt", "a (1).txt", "a (2).txt" and so on, and returns the first
// that does not exist. The name is only looked up, not reserved; creating the node is up to the
// caller.
std::wstring make_unique_path(const std::wstring& stem, const std::wstring& suffix)
{
    std::wstring candidate = stem + suffix;
    NodeInfo info;
    for (unsigned name_id = 1; get_node_info(candidate, info); ++name_id)
    {
        // Checked before the increment, which would wrap to 0 and try the same names over again
        // without end.
        if (!(name_id < std::numeric_limits<unsigned>::max()))
            Zelk::Helpers::raise_check_failed("name_id < std::numeric_limits<unsigned>::max()",
                                              L"unique name identifier overflow", "make_unique_path",
                                              UNIQUE_NAME_CHECK_SOURCE, UNIQUE_PATH_CHECK_LINE);
        candidate = format(L"%ls (%u)%ls", stem.c_str(), name_id, suffix.c_str());
    }
    return candidate;
}

// A free path is returned unchanged. Otherwise "x" becomes "x - Copy", then "x - Copy (2)"; the
// numbers start at 2 because the plain copy is the first. The addition goes to the end of the
// text, so the path must not end in a separator.
std::wstring make_unique_copy_directory(const std::wstring& path)
{
    NodeInfo info;
    if (!get_node_info(path, info))
        return path;
    const std::wstring base = path + L" - Copy";
    std::wstring candidate = base;
    for (unsigned name_id = 2; get_node_info(candidate, info); ++name_id)
    {
        if (!(name_id < std::numeric_limits<unsigned>::max()))
            Zelk::Helpers::raise_check_failed("name_id < std::numeric_limits<unsigned>::max()",
                                              L"unique name identifier overflow", "make_unique_copy_directory",
                                              UNIQUE_NAME_CHECK_SOURCE, UNIQUE_COPY_CHECK_LINE);
        candidate = format(L"%ls (%u)", base.c_str(), name_id);
    }
    return candidate;
}

// ---- System folders ----

std::wstring find_folder(int domain, std::uint32_t folder_type)
{
    // An empty path means that the platform knows no such folder. It is passed on as an empty
    // result, which callers must check before they build paths from it.
    const std::string path = Zelk::Platform::find_special_folder(domain, folder_type);
    if (path.empty())
        return std::wstring();
    return from_native_path(resolve_aliases(path));
}

std::wstring get_temp_directory()
{
    std::wstring folder = find_folder(domain_on_appropriate_disk, folder_type_temporary);
    if (folder.empty())
    {
        // Only the fallback folder is created when missing; a folder named by the platform is
        // returned as it is.
        folder = get_absolute_path(L"/tmp");
        create_directories(folder);
    }
    return folder;
}

std::wstring get_application_support_directory()
{
    std::wstring folder = find_folder(domain_user, folder_type_application_support);
    if (folder.empty())
    {
        // Without a home folder "~" names no folder of this user: the data would go to a place shared with others.
        if (home_folder().empty())
            throw Zelk::StateError(L"Could not find the user's home folder for the application's data.");
        // get_absolute_path replaces the tilde with the home folder, whose existence was checked
        // just before. The folders below it are created when missing, so the caller can write
        // there at once.
        folder = get_absolute_path(L"~/.local/share");
        create_directories(folder);
    }
    return folder;
}

} // namespace Zelk::IO
