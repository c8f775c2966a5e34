/*
 * Reads a folder tree into a flat list of entries and later puts a folder back to that state.
 * Construction walks the tree recursively and sorts the entries by path; the binary search in
 * has() and the parent-first creation in restore() both depend on that order. restore() works in
 * two passes: prune() deletes what has no match in the list by path and kind, then the list is
 * replayed to make missing folders and write the files. Folders are opened with O_NOFOLLOW and
 * entries are reached relative to open descriptors. A failure ends the process through fail().
 */
#include "FolderSnapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ParvaneFuzz
{

namespace
{

// Prints the current errno, so call it straight after the failing call, before anything else can
// change errno.
[[noreturn]] void fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "fuzz: snapshot: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::abort();
}

std::string join(const std::string& relative, const char* name)
{
    return relative.empty() ? std::string(name) : relative + "/" + name;
}

// The names in the folder, read before any of them is removed.
std::vector<std::pair<std::string, unsigned char>> list_folder(int descriptor, const std::string& path)
{
    // closedir() also closes the descriptor given to fdopendir(), so a duplicate is handed over
    // and the caller's stays usable. Duplicates share one read position, hence the rewind before
    // reading.
    const int copy = ::dup(descriptor);
    DIR* folder = copy < 0 ? nullptr : ::fdopendir(copy);
    if (folder == nullptr)
        fail("cannot list", path);
    ::rewinddir(folder);
    std::vector<std::pair<std::string, unsigned char>> names;
    while (const dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name, entry->d_type);
    ::closedir(folder);
    return names;
}

// Some file systems list entries as DT_UNKNOWN; only then is the entry itself examined, without
// following a link. Anything neither folder nor regular file comes back as DT_LNK, which suffices
// because callers test only for DT_DIR and DT_REG.
unsigned char type_of(int parent, const std::string& name, unsigned char listed)
{
    if (listed != DT_UNKNOWN)
        return listed;
    struct stat status
    {
    };
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
}

// Removes `name` in the folder `parent` with everything below it, never following a link.
void remove_entry(int parent, const std::string& name, unsigned char type, const std::string& path)
{
    if (type != DT_DIR)
    {
        if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
            return;
        // EISDIR means the entry is a folder after all, for example when its type stayed unknown,
        // so control falls through to the folder removal below.
        if (errno != EISDIR)
            fail("cannot remove", path);
    }
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        fail("cannot open", path);
    // The contents go first, since AT_REMOVEDIR removes only an empty folder. One descriptor stays
    // open per level of nesting.
    for (const auto& [below, below_type] : list_folder(folder, path))
        remove_entry(folder, below, type_of(folder, below, below_type), path + "/" + below);
    ::close(folder);
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
        fail("cannot remove", path);
}

} // namespace

FolderSnapshot::FolderSnapshot(const std::string& folder)
{
    read_folder(folder, std::string());
    // A folder's path is a prefix of the paths below it, so it sorts earlier, though not always
    // directly before them: "a", "a-b", "a/c", because '-' is less than '/'.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
}

void FolderSnapshot::read_folder(const std::string& root, const std::string& relative)
{
    const std::string path = relative.empty() ? root : root + "/" + relative;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        fail("cannot open", path);
    for (const auto& [name, listed] : list_folder(descriptor, path))
    {
        Entry entry;
        entry.path = join(relative, name.c_str());
        const unsigned char type = type_of(descriptor, name, listed);
        if (type == DT_DIR)
        {
            entry.folder = true;
            m_entries.push_back(entry);
            read_folder(root, entry.path);
            continue;
        }
        if (type != DT_REG)
            fail("neither a folder nor a file:", root + "/" + entry.path);
        const int file = ::openat(descriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status
        {
        };
        if (file < 0 || ::fstat(file, &status) != 0)
            fail("cannot read", root + "/" + entry.path);
        // Keeps the permission, set-id and sticky bits and drops the file type bits.
        entry.mode = status.st_mode & 07777;
        entry.modified = status.st_mtim;
        char buffer[65536];
        for (;;)
        {
            const ssize_t got = ::read(file, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail("cannot read", root + "/" + entry.path);
            if (got == 0)
                break;
            entry.bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(file);
        m_entries.push_back(std::move(entry));
    }
    ::close(descriptor);
}

bool FolderSnapshot::has(const std::string& path, bool folder) const
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), path,
                                        [](const Entry& entry, const std::string& key) { return entry.path < key; });
    // The kind must match too: a file now standing where the snapshot has a folder counts as
    // absent, so prune() removes it.
    return found != m_entries.end() && found->path == path && found->folder == folder;
}

void FolderSnapshot::prune(int descriptor, const std::string& relative) const
{
    for (const auto& [name, listed] : list_folder(descriptor, relative))
    {
        const std::string path = join(relative, name.c_str());
        const unsigned char type = type_of(descriptor, name, listed);
        if (type == DT_DIR && has(path, true))
        {
            const int below = ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0)
                fail("cannot open", path);
            prune(below, path);
            ::close(below);
        }
        else if (!(type == DT_REG && has(path, false)))
        {
            remove_entry(descriptor, name, type, path);
        }
    }
}

void FolderSnapshot::restore(const std::string& folder) const
{
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0)
        fail("cannot open", folder);
    prune(root, std::string());
    // What is left are the snapshot's folders and files of the same names: folders stay, files are made anew.
    for (const Entry& entry : m_entries)
    {
        const char* path = entry.path.c_str();
        if (entry.folder)
        {
            // EEXIST is the normal case of a folder that prune() kept.
            if (::mkdirat(root, path, 0755) != 0 && errno != EEXIST)
                fail("cannot make", entry.path);
            continue;
        }
        // The name must be free for O_EXCL below; ENOENT means the file was already gone.
        if (::unlinkat(root, path, 0) != 0 && errno != ENOENT)
            fail("cannot remove", entry.path);
        const int file = ::openat(root, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.mode);
        if (file < 0)
            fail("cannot write", entry.path);
        std::size_t done = 0;
        // write() may take only part: if 60 of 100 bytes go out, the next round starts at offset
        // 60 with 40 left. An empty file skips the loop.
        while (done < entry.bytes.size())
        {
            const ssize_t written = ::write(file, entry.bytes.data() + done, entry.bytes.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                fail("cannot write", entry.path);
            done += static_cast<std::size_t>(written);
        }
        // Set after the last write, which would otherwise move the modification time. The access
        // time gets the same value.
        const timespec times[2] = {entry.modified, entry.modified};
        if (::futimens(file, times) != 0)
            fail("cannot date", entry.path);
        ::close(file);
    }
    ::close(root);
}

} // namespace ParvaneFuzz
